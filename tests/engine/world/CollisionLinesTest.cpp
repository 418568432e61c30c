// Collision lines: casts against hand-computed fixed-point results, masks and ties, neighbour search, the walk
// along chains, moving-line slots and the checks on line data.
#include "engine/world/CollisionLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tools/datakit/ByteWriter.h"

// Its own namespace: the test programs compile their files in batches.
namespace collision_lines_test {

namespace {

constexpr int32_t U(int32_t units)
{
    return units * 65536;
}

struct Line
{
    int16_t x1, y1, x2, y2;
    uint8_t type = 0;
    int16_t previous = -1;
    int16_t next = -1;
};

// 'Path' data with `lead` bytes in front of the lines (where the camera grid would be).
std::vector<uint8_t> LineBytes(const std::vector<Line>& lines, size_t lead = 0)
{
    ByteWriter w;
    w.Zeros(lead);
    for (const Line& l : lines) {
        w.S16(l.x1).S16(l.y1).S16(l.x2).S16(l.y2).U8(l.type).U8(0xEE).S16(l.previous).S16(l.next);
        w.U8(1).U8(2).U8(3).U8(4).U16(77);
    }
    return w.Bytes();
}

CollisionInfo InfoFor(size_t count, uint32_t offset = 0)
{
    CollisionInfo info{};
    info.create = &CollisionLines_Create;
    info.linesOffset = offset;
    info.lineCount = uint32_t(count);
    return info;
}

// A table of the given lines made current, as the map manager does.
class CollisionLinesTest : public ::testing::Test
{
protected:
    void Make(const std::vector<Line>& lines)
    {
        bytes_ = LineBytes(lines);
        info_ = InfoFor(lines.size());
        table_.reset(CollisionLines_Create(&info_, bytes_.data(), bytes_.size()));
        ASSERT_NE(table_, nullptr);
        ASSERT_EQ(gCollisionLines, table_.get());
    }
    void TearDown() override { gCollisionLines = nullptr; }

    CollisionLines& T() { return *table_; }

    std::vector<uint8_t> bytes_;
    CollisionInfo info_{};
    std::unique_ptr<CollisionLines> table_;
};

TEST_F(CollisionLinesTest, CopiesTheLinesAndAddsFortyEmptySpareSlots)
{
    bytes_ = LineBytes({{1, 2, 3, 4, 8, 1, -1}, {3, 4, 9, 9, 0, -1, 0}}, 24);
    info_ = InfoFor(2, 24);
    table_.reset(CollisionLines_Create(&info_, bytes_.data(), bytes_.size()));
    ASSERT_NE(table_, nullptr);
    EXPECT_EQ(T().pathLineCount, 2);
    EXPECT_EQ(T().firstSpare, 2);
    EXPECT_EQ(T().totalSlots, 42);
    const CollisionLine* l = T().GetLine(0);
    EXPECT_EQ(l->x1, 1);
    EXPECT_EQ(l->y2, 4);
    EXPECT_EQ(l->type, 8);
    EXPECT_EQ(l->previous, 1);
    EXPECT_EQ(l->next, -1);
    EXPECT_EQ(l->extra[3], 4);
    EXPECT_EQ(l->length, 77);
    for (int i = 2; i < 42; ++i) {
        EXPECT_TRUE(T().GetLine(i)->IsEmpty()) << i;
    }
    EXPECT_EQ(T().GetLine(-1), nullptr);
    EXPECT_EQ(T().GetLine(42), nullptr);
    EXPECT_EQ(T().GetLine(-7), nullptr);
}

TEST(CollisionLinesData, BadLineDataIsRefused)
{
    struct Case
    {
        const char* name;
        std::vector<Line> lines;
        size_t count;
        size_t cut;
    };
    const std::vector<Case> cases = {
        {"more lines than the data holds", {{0, 0, 10, 0}}, 2, 0},
        {"last line cut short", {{0, 0, 10, 0}, {10, 0, 20, 0}}, 2, 1},
        {"next link past the lines", {{0, 0, 10, 0, 0, -1, 1}}, 1, 0},
        {"previous link below -1", {{0, 0, 10, 0, 0, -2, -1}}, 1, 0},
        {"link into the spare slots", {{0, 0, 10, 0, 0, -1, 5}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = LineBytes(c.lines);
        bytes.resize(bytes.size() - c.cut);
        CollisionInfo info = InfoFor(c.count);
        gCollisionLines = reinterpret_cast<CollisionLines*>(&info); // must be overwritten
        EXPECT_EQ(CollisionLines_Create(&info, bytes.data(), bytes.size()), nullptr);
        EXPECT_EQ(gCollisionLines, nullptr);
    }
    CollisionInfo past = InfoFor(0, 100);
    uint8_t none[4] = {};
    EXPECT_EQ(CollisionLines_Create(&past, none, sizeof none), nullptr);
    EXPECT_EQ(CollisionLines_Create(nullptr, none, sizeof none), nullptr);
}

// The cast works in 1/256 units; every expectation below is worked out by hand from that arithmetic.
TEST_F(CollisionLinesTest, CastsHitFloorsWallsCeilingsAndSlopesWhereTheArithmeticSays)
{
    Make({
        {0, 100, 200, 100, uint8_t(LineType::Floor)},   // 0
        {100, 0, 100, 100, uint8_t(LineType::WallA)},   // 1
        {0, 20, 200, 20, uint8_t(LineType::Ceiling)},   // 2
        {300, 200, 500, 100, uint8_t(LineType::Floor)}, // 3: slope rising to the right
        {600, 0, 600, 100, uint8_t(LineType::WallB)},   // 4
        {0, 300, 201, 300, uint8_t(LineType::Floor)},   // 5: odd length
    });
    struct Case
    {
        const char* name;
        int32_t x1, y1, x2, y2;
        uint32_t mask;
        int hit;
        int line;
        int32_t x, y;
    };
    const Case cases[] = {
        {"down onto the floor", U(50), U(50), U(50), U(150), kLineMaskFloor, 1, 0, U(50), U(100)},
        {"ray ending exactly on the floor", U(50), U(50), U(50), U(100), kLineMaskFloor, 1, 0, U(50), U(100)},
        {"ray ending one unit short", U(50), U(50), U(50), U(99), kLineMaskFloor, 0, -1, 0, 0},
        {"along the floor (parallel)", U(10), U(100), U(150), U(100), kLineMaskFloor, 0, -1, 0, 0},
        {"across wall A with the wall mask", U(50), U(50), U(150), U(50), kLineMaskWalls, 1, 1, U(100), U(50)},
        {"across wall B with the wall mask", U(550), U(50), U(650), U(50), kLineMaskWalls, 1, 4, U(600), U(50)},
        {"floor mask passes through walls", U(50), U(50), U(150), U(50), kLineMaskFloor, 0, -1, 0, 0},
        {"wall mask passes through floors", U(50), U(50), U(50), U(150), kLineMaskWalls, 0, -1, 0, 0},
        // t = -1,536,000 / -10,000 = 153 (of 256); y = 12800 - 7650 = 5150 / 256 units.
        {"up into the ceiling, truncated", U(50), U(50), U(50), U(0), kLineMaskCeiling, 1, 2, U(50), 5150 * 256},
        {"solid mask meets the ceiling first", U(50), U(50), U(50), U(0), kLineMaskSolid, 1, 2, U(50), 5150 * 256},
        {"slope at its middle", U(400), U(0), U(400), U(300), kLineMaskFloor, 1, 3, U(400), U(150)},
        // t = 9,472,000 / 60,000 = 157; y = 76800 * 157 / 256 = 47100 / 256 units (exact: 185).
        {"slope off its middle", U(330), U(0), U(330), U(300), kLineMaskFloor, 1, 3, U(330), 47100 * 256},
        // D = 25601 * 201 is no multiple of 256: t = 2,572,800 / (D / 256) = 128, not 127.
        {"fractional ray end, divisor cut first", U(50), U(250), U(50), U(350) + 256, kLineMaskFloor, 1, 5, U(50),
         U(300)},
        // |D| = 201 is below the threshold: nearly parallel lines are skipped, never divided by.
        {"nearly parallel ray", U(50), U(300) - 256, U(150), U(300), kLineMaskFloor, 0, -1, 0, 0},
        {"box test excludes a line beside the ray", U(250), U(0), U(250), U(300), kLineMaskFloor, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionLine* line = reinterpret_cast<CollisionLine*>(this);
        Fixed16 x = Fx16(-123), y = Fx16(-456);
        EXPECT_EQ(T().Raycast(Fx16(c.x1), Fx16(c.y1), Fx16(c.x2), Fx16(c.y2), &line, &x, &y, c.mask), c.hit);
        if (c.hit) {
            EXPECT_EQ(T().IndexOf(line), c.line);
            EXPECT_EQ(x.raw(), c.x);
            EXPECT_EQ(y.raw(), c.y);
        } else {
            EXPECT_EQ(line, nullptr);
            EXPECT_EQ(x.raw(), -123); // untouched on a miss
            EXPECT_EQ(y.raw(), -456);
        }
    }
}

TEST_F(CollisionLinesTest, TiesGoToTheLowerIndexAndTheNearerLineWins)
{
    Make({
        {0, 120, 200, 120, 0}, // 0: farther
        {0, 100, 200, 100, 0}, // 1: nearer, same distance as 2
        {0, 100, 200, 100, 0}, // 2
        {0, 100, 200, 100, 4}, // 3: background floor, not in the mask
    });
    CollisionLine* line = nullptr;
    Fixed16 x, y;
    ASSERT_EQ(
        T().Raycast(Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(150)), &line, &x, &y, kLineMaskFloor),
        1);
    EXPECT_EQ(T().IndexOf(line), 1);
    EXPECT_EQ(y.raw(), U(100));
    ASSERT_EQ(T().Raycast(Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(150)), &line, &x, &y,
                          kLineMaskBgFloor),
              1);
    EXPECT_EQ(T().IndexOf(line), 3);
}

TEST_F(CollisionLinesTest, PlatformLinesAnswerTheFloorMaskOfTheirLayer)
{
    Make({});
    CollisionLine* platform = T().AddLine(0, 100, 200, 100, uint8_t(LineType::Platform));
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(T().IndexOf(platform), 0); // spare slots are cast against too
    CollisionLine* line = nullptr;
    Fixed16 x, y;
    EXPECT_EQ(
        T().Raycast(Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(150)), &line, &x, &y, kLineMaskFloor),
        1);
    EXPECT_EQ(line, platform);
    EXPECT_EQ(T().Raycast(Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(150)), &line, &x, &y,
                          kLineMaskBgFloor),
              0);
    platform->type = uint8_t(LineType::BgPlatform);
    EXPECT_EQ(T().Raycast(Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(150)), &line, &x, &y,
                          kLineMaskBgFloor),
              1);
    EXPECT_EQ(
        T().Raycast(Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(150)), &line, &x, &y, kLineMaskFloor),
        0);
    CollisionLines_RemoveLine(platform);
    EXPECT_EQ(T().Raycast(Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(50)), Fx16(Units(150)), &line, &x, &y,
                          kLineMaskBgFloor),
              0);
}

TEST_F(CollisionLinesTest, NeighboursByLinkOrByEndPointWithinEightUnitsOfTheSameType)
{
    Make({
        {0, 100, 20, 100, 0, -1, 3}, // 0: linked forward to 3
        {28, 92, 40, 100, 0},        // 1: starts 8 units from 0's end
        {-9, 100, -9, 100, 0},       // 2: a point 9 units before 0's start
        {20, 100, 60, 100, 0, 0, -1},
        {100, 0, 120, 0, 32},    // 4: platform
        {120, 0, 140, 0, 0},     // 5: floor after the platform
        {140, 0, 160, 0, 32},    // 6: platform after the floor
        {300, 300, 304, 304, 0}, // 7: a short line alone
    });
    EXPECT_EQ(T().IndexOf(T().NextLine(T().GetLine(0))), 3);
    EXPECT_EQ(T().IndexOf(T().PrevLine(T().GetLine(3))), 0);
    EXPECT_EQ(T().IndexOf(T().NextLine(T().GetLine(1))), -1);
    EXPECT_EQ(T().PrevLine(T().GetLine(0)), nullptr); // 2 ends 9 units away
    T().GetLine(0)->next = -1;
    EXPECT_EQ(T().IndexOf(T().NextLine(T().GetLine(0))), 1); // first by index within 8 units
    // The neighbour's type must equal this line's type mod 32.
    EXPECT_EQ(T().IndexOf(T().NextLine(T().GetLine(4))), 5);
    EXPECT_EQ(T().NextLine(T().GetLine(5)), nullptr);
    // A line short enough to reach itself is not its own neighbour.
    EXPECT_EQ(T().NextLine(T().GetLine(7)), nullptr);
    EXPECT_EQ(T().PrevLine(T().GetLine(7)), nullptr);
    EXPECT_EQ(T().NextLine(nullptr), nullptr);
}

TEST_F(CollisionLinesTest, MoveAlongFollowsAChainOfHorizontalLines)
{
    Make({{0, 100, 20, 100, 0}, {20, 100, 40, 100, 0}});
    struct Case
    {
        const char* name;
        int32_t distance;
        int line;
        int32_t x;
    };
    const Case cases[] = {
        {"within the first line", U(5), 0, U(15)},           {"onto the second line", U(15), 1, U(25)},
        {"back to the first line's start", U(-10), 0, U(0)}, {"off the chain's start", U(-15), -1, U(10)},
        {"off the chain's end", U(40), -1, U(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixed16 x = Fx16(U(10)), y = Fx16(U(100));
        CollisionLine* end = T().GetLine(0)->MoveAlong(&x, &y, Fx16(c.distance));
        EXPECT_EQ(T().IndexOf(end), c.line);
        EXPECT_EQ(x.raw(), c.x);
        EXPECT_EQ(y.raw(), U(100));
    }
}

TEST_F(CollisionLinesTest, MoveAlongVerticalAndReversedLines)
{
    Make({
        {50, 0, 50, 100, 1},   // 0: down
        {50, 100, 50, 200, 1}, // 1: continues down
        {80, 100, 80, 0, 1},   // 2: up
        {200, 50, 100, 50, 0}, // 3: runs to the left
    });
    Fixed16 x = Fx16(U(51)), y = Fx16(U(10));
    EXPECT_EQ(T().GetLine(0)->MoveAlong(&x, &y, Fx16(U(20))), T().GetLine(0));
    EXPECT_EQ(x.raw(), U(51)); // x is kept on a vertical line
    EXPECT_EQ(y.raw(), U(30));
    x = Fx16(U(50)), y = Fx16(U(90));
    EXPECT_EQ(T().GetLine(0)->MoveAlong(&x, &y, Fx16(U(20))), T().GetLine(1));
    EXPECT_EQ(y.raw(), U(110));
    x = Fx16(U(80)), y = Fx16(U(90));
    EXPECT_EQ(T().GetLine(2)->MoveAlong(&x, &y, Fx16(U(20))), T().GetLine(2));
    EXPECT_EQ(y.raw(), U(70));
    x = Fx16(U(150)), y = Fx16(U(50));
    EXPECT_EQ(T().GetLine(3)->MoveAlong(&x, &y, Fx16(U(20))), T().GetLine(3));
    EXPECT_EQ(x.raw(), U(130));
}

TEST_F(CollisionLinesTest, MoveAlongSlopesUsesTheGamesFixedPointSteps)
{
    // 3-4-5 lines: 1 / 50.0 is 0x51E in 16.16, so the unit step is (39300, 52400), not (0.6, 0.8) exactly.
    // The long line takes the whole-unit root and the divisor's high-bits quotient, 131 per unit, and ends
    // on the same step.
    Make({{0, 0, 30, 40, 0}, {1000, 0, 1300, 400, 0}});
    Fixed16 x = Fx16(0), y = Fx16(0);
    EXPECT_EQ(T().GetLine(0)->MoveAlong(&x, &y, Fx16(U(10))), T().GetLine(0));
    EXPECT_EQ(x.raw(), 393000);
    EXPECT_EQ(y.raw(), 524000);
    x = Fx16(U(1000)), y = Fx16(0);
    EXPECT_EQ(T().GetLine(1)->MoveAlong(&x, &y, Fx16(U(10))), T().GetLine(1));
    EXPECT_EQ(x.raw(), U(1000) + 393000);
    EXPECT_EQ(y.raw(), 524000);
}

TEST_F(CollisionLinesTest, MoveAlongGivesUpOnALoopThatMakesNoProgress)
{
    // Two zero-length lines linked to each other: the walk ends instead of recursing for ever.
    Make({{10, 10, 10, 10, 0, 1, 1}, {10, 10, 10, 10, 0, 0, 0}});
    Fixed16 x = Fx16(U(10)), y = Fx16(U(10));
    EXPECT_EQ(T().GetLine(0)->MoveAlong(&x, &y, Fx16(U(5))), nullptr);
}

TEST_F(CollisionLinesTest, SpareSlotsAreHandedOutOnceAndReusedAfterRemoval)
{
    Make({{0, 0, 10, 0, 0}});
    std::vector<CollisionLine*> taken;
    for (int i = 0; i < kCollisionSpareSlots; ++i) {
        CollisionLine* l = T().AddLine(int16_t(i + 1), 5, int16_t(i + 2), 5, 32);
        ASSERT_NE(l, nullptr) << i;
        EXPECT_EQ(T().IndexOf(l), 1 + i);
        EXPECT_EQ(l->previous, -1);
        EXPECT_EQ(l->next, -1);
        taken.push_back(l);
    }
    // A full table gives nothing rather than sharing the last slot between two owners.
    EXPECT_EQ(T().AddLine(1, 1, 2, 2, 0), nullptr);
    EXPECT_EQ(taken.back()->x1, 40);
    EXPECT_EQ(CollisionLines_RemoveLine(taken[7]), taken[7]);
    EXPECT_TRUE(taken[7]->IsEmpty());
    EXPECT_EQ(T().AddLine(7, 7, 9, 9, 0), taken[7]);
    EXPECT_EQ(CollisionLines_RemoveLine(nullptr), nullptr);
    EXPECT_EQ(T().GetLine(0)->x2, 10); // path lines are never handed out
}

} // namespace

} // namespace collision_lines_test
