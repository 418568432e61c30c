// The hero's jumps, falls, landings and ledges on synthetic levels, frame by frame with a scripted pad.
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/world/Grid.h"
#include "engine/world/PathData.h"
#include "engine/world/records/EdgeRecord.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/SoftLandingRecord.h"
#include "tests/hero/HeroFixture.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>

// Its own namespace: the test programs compile their files in batches.
namespace kiv_air_test {

namespace {

constexpr int32_t kFull = 0x10000;
constexpr int32_t kHalf = 0x8000;

// A 2 x 2 camera path of level 1 (path 3) for the synthetic levels.
constexpr PathLayout kAirLayout{750, 520, 24, 1024, 0, 0, 4};
constexpr PathInfo kAirInfo = PathInfo_FromLayout(kAirLayout);
constexpr CollisionInfo kAirLines = CollisionInfo_FromLayout(kAirLayout);

PathRecordDesc Hoist(MapRect rect, int16_t facing, int16_t kind = 0, int16_t layer = 0)
{
    return PathRecord_Of(MapRecordType::Hoist, rect, HoistRecord{kind, facing, layer});
}

PathRecordDesc Edge(MapRect rect, int16_t facing, int16_t catchable = 1, int16_t layer = 0)
{
    return PathRecord_Of(MapRecordType::Edge, rect, EdgeRecord{facing, catchable, layer});
}

class KivAirTest : public HeroWorldTest
{
protected:
    void SetUp() override
    {
        HeroWorldTest::SetUp();
        for (int16_t set = 2; set < kKivAnimSetCount; ++set) {
            ASSERT_NE(HeroArt_MakeSet(set), nullptr);
        }
    }
    void TearDown() override
    {
        gPathData = nullptr;
        HeroWorldTest::TearDown();
    }
    Kiv* MakeHero(int32_t atScale, int16_t atX, int16_t aboveY) { return DropHero(atScale, atX, aboveY, 60); }
    // Lines and records made the current path.
    void Level(const std::vector<PathLineDesc>& lines, const std::vector<PathRecordDesc>& records = {})
    {
        PathDescription d;
        d.level = 1;
        d.path = 3;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}, {0, 1, 3, ""}, {1, 1, 4, ""}};
        d.lines = lines;
        d.records = records;
        std::string error;
        pathBytes_.clear();
        ASSERT_TRUE(PathWriter_WriteData(d, kAirInfo, kAirLines, &pathBytes_, &error)) << error;
        Lines(kAirLines, pathBytes_);
        ASSERT_TRUE(path_.Bind(&kAirInfo, 1, 3, 1, pathBytes_.data(), pathBytes_.size()));
        gPathData = &path_;
    }
    // The hero in the motion as if it had just begun: its first frame is the next update's.
    static void Enter(Kiv* hero, int16_t motion)
    {
        hero->currentMotion = motion;
        hero->anim.SetAnimation(KivAnimSet_Offset(motion), hero->SelectAnimSet(motion));
        hero->anim.Step();
    }
    static void Face(Kiv* hero, bool left)
    {
        hero->anim.flags = uint16_t(left ? hero->anim.flags | AnimFlag::FlipX : hero->anim.flags & ~AnimFlag::FlipX);
    }
    // A hero in mid-air at (x, y), falling with the speed given and no drag, facing that way.
    Kiv* Falling(int32_t atScale, int16_t atX, int16_t atY, int32_t speed, bool left)
    {
        Kiv* hero = DropHero(atScale, atX, atY, 0);
        hero->kivFlags &= uint16_t(~KivFlag::SoftLanding);
        hero->lastFloorY = U(atY);
        Enter(hero, KivMotion::FreeFall);
        hero->vx = speed;
        hero->airDrag = 0;
        Face(hero, left);
        return hero;
    }
    static int16_t After(const HeroTrace& trace, int16_t motion)
    {
        const std::vector<int16_t> chain = trace.Motions();
        const auto at = std::find(chain.begin(), chain.end(), motion);
        return at == chain.end() || at + 1 == chain.end() ? int16_t(-1) : *(at + 1);
    }
    static bool Has(const HeroTrace& trace, int16_t motion) { return trace.First(motion) >= 0; }
    static int32_t HighestY(const HeroTrace& trace)
    {
        int32_t top = trace.rows.front().y;
        for (const HeroTraceRow& r : trace.rows) {
            top = std::min(top, r.y);
        }
        return top;
    }

    PathData path_;
    std::vector<uint8_t> pathBytes_;
};

// Walking off a ledge onto a floor below: under 180 units times the scale he lands, from there on he is smashed.
TEST_F(KivAirTest, FallHeightDecidesLandOrSmash)
{
    struct Case
    {
        int32_t scale;
        int16_t drop;
        int16_t expected;
    } cases[] = {{kFull, 170, KivMotion::Land},  {kFull, 179, KivMotion::Land}, {kFull, 180, KivMotion::Smash},
                 {kFull, 200, KivMotion::Smash}, {kHalf, 89, KivMotion::Land},  {kHalf, 90, KivMotion::Smash}};
    for (const Case& c : cases) {
        Lines({{0, 100, 140, 100}, {0, int16_t(100 + c.drop), 740, int16_t(100 + c.drop)}});
        Kiv* hero = MakeHero(c.scale, 112, 80);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        ASSERT_EQ(hero->kivFlags & KivFlag::SoftLanding, 0) << "the new hero's soft landing is used up";
        const HeroTrace trace = Run(hero, "hold Right 80", 80);
        const int edge = trace.First(KivMotion::WalkOffEdge);
        ASSERT_GE(edge, 0) << "drop " << c.drop;
        const int landed = trace.First(c.expected);
        ASSERT_GT(landed, edge) << "drop " << c.drop;
        EXPECT_EQ(trace.rows[size_t(landed)].y, U(100 + c.drop));
        if (c.expected == KivMotion::Smash) {
            EXPECT_EQ(trace.rows[size_t(landed)].health, 0);
            EXPECT_EQ(hero->healFrame, trace.rows[size_t(landed)].frame - 1 + 900);
        } else {
            EXPECT_EQ(trace.rows[size_t(landed)].health, kFixedOne);
        }
        Remove(hero);
    }
}

// A fall that would smash him ends in a landing on a switched-on soft-landing area, or with the soft-landing flag.
TEST_F(KivAirTest, SoftLandingSavesHimFromAnyHeight)
{
    struct Case
    {
        bool record;
        int16_t switchValue;
        bool flag;
        int16_t expected;
    } cases[] = {{true, 1, false, KivMotion::Land},
                 {true, 0, false, KivMotion::Smash},
                 {false, 0, true, KivMotion::Land},
                 {false, 0, false, KivMotion::Smash}};
    for (const Case& c : cases) {
        std::vector<PathRecordDesc> records;
        if (c.record) {
            records.push_back(
                PathRecord_Of(MapRecordType::SoftLanding, MapRect{140, 330, 360, 370}, SoftLandingRecord{7}));
        }
        Level({{0, 100, 140, 100}, {0, 350, 740, 350}}, records);
        Kiv* hero = MakeHero(kFull, 112, 80);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        SwitchTable_Set(7, c.switchValue);
        if (c.flag) {
            hero->kivFlags |= KivFlag::SoftLanding;
        }
        const HeroTrace trace = Run(hero, "hold Right 10", 80);
        EXPECT_EQ(After(trace, KivMotion::FreeFall), c.expected) << c.record << c.switchValue << c.flag;
        if (c.expected == KivMotion::Land) {
            const int land = trace.First(KivMotion::Land);
            ASSERT_GE(land, 0);
            EXPECT_EQ(trace.rows[size_t(land)].health, kFixedOne);
            // The landing uses the flag up.
            EXPECT_EQ(trace.rows.back().kivFlags & KivFlag::SoftLanding, 0);
        }
        Remove(hero);
    }
}

// The standing jump hops 17 units at frame 9 and leaves the ground with (13.57, -2.7) times the scale.
TEST_F(KivAirTest, StandingJumpVelocitiesAtBothScales)
{
    struct Case
    {
        int32_t scale;
        int32_t hop, vx, vy, rise;
    } cases[] = {{kFull, 0x110000, 0xD91EB, -0x2B333, 235930}, {kHalf, 0x88000, 0x6C8F5, -0x15999, 117964}};
    Lines({{0, 200, 740, 200}});
    for (const Case& c : cases) {
        Kiv* hero = MakeHero(c.scale, 100, 170);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        const HeroTrace trace = Run(hero, "hold Jump 2; wait 40", 42);
        const int start = trace.First(KivMotion::StandingJumpStart);
        const int jump = trace.First(KivMotion::StandingJump);
        ASSERT_GE(start, 0);
        ASSERT_GT(jump, start);
        int hop = -1;
        for (int i = start; i < jump; ++i) {
            if (trace.rows[size_t(i)].frameIndex == 9) {
                hop = i;
            }
        }
        ASSERT_GT(hop, 0);
        EXPECT_EQ(trace.rows[size_t(hop + 1)].x - trace.rows[size_t(hop)].x, c.hop) << c.scale;
        EXPECT_EQ(trace.rows[size_t(jump)].vx, c.vx) << c.scale;
        EXPECT_EQ(trace.rows[size_t(jump)].vy, c.vy) << c.scale;
        const int32_t ground = trace.rows[size_t(jump)].y - trace.rows[size_t(jump)].vy;
        EXPECT_EQ(ground - HighestY(trace), c.rise) << c.scale;
        EXPECT_EQ(After(trace, KivMotion::StandingJump), KivMotion::StandingJumpLand) << c.scale;
        EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle);
        Remove(hero);
    }
}

// The running jump leaves the ground with (7.6, -9.6) times the scale, rises 30.6 units times the scale and
// carries him about 81 units times the scale on level ground.
TEST_F(KivAirTest, RunningJumpVelocitiesHeightAndDistance)
{
    struct Case
    {
        int32_t scale;
        int32_t vx, vy, rise;
        double distance;
    } cases[] = {{kFull, 0x79999, -0x99999, 2005410, 80.92}, {kHalf, 0x3CCCC, -0x4CCCC, 1002702, 40.46}};
    Lines({{0, 200, 740, 200}});
    for (const Case& c : cases) {
        Kiv* hero = MakeHero(c.scale, 100, 170);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        Enter(hero, KivMotion::RunJumpStart);
        hero->vx = hero->BlockSpeed(4);
        const HeroTrace trace = Run(hero, "wait 40", 40);
        const int jump = trace.First(KivMotion::RunJump);
        const int land = trace.First(KivMotion::RunJumpLand);
        ASSERT_GE(jump, 0);
        ASSERT_GT(land, jump);
        EXPECT_EQ(trace.rows[size_t(jump)].vx, c.vx) << c.scale;
        EXPECT_EQ(trace.rows[size_t(jump)].vy, c.vy) << c.scale;
        const int32_t ground = trace.rows[size_t(jump)].y - trace.rows[size_t(jump)].vy;
        EXPECT_EQ(ground - HighestY(trace), c.rise) << c.scale;
        EXPECT_NEAR((trace.rows[size_t(land)].x - trace.rows[size_t(jump)].x) / 65536.0, c.distance, 0.1) << c.scale;
        EXPECT_EQ(trace.rows[size_t(land)].y, ground);
        Remove(hero);
    }
}

// What he does after a running jump lands, by what is held.
TEST_F(KivAirTest, RunningJumpLandingGoesOnByTheHeldInput)
{
    const int32_t run = 0x64000;  // a block / 4
    const int32_t walk = 0x2C71C; // a block / 9
    struct Case
    {
        const char* script;
        bool wall;
        int16_t next;
        int32_t vx;
        int16_t then;
    } cases[] = {
        {"wait 40", false, KivMotion::RunStop, run, -1},
        {"hold Right+Run 40", false, KivMotion::RunJumpLandToRun, run, KivMotion::Run},
        {"hold Right 40", false, KivMotion::RunJumpLandToWalk, walk, KivMotion::Walk},
        {"hold Right 40", true, KivMotion::RunStop, run, -1},
        {"hold Left 40", false, KivMotion::RunTurn, run, -1},
        {"wait 20; hold Jump 20", false, KivMotion::StandingJumpStart, -1, -1},
        {"hold Right 20; hold Right+Jump 20", false, KivMotion::RunJumpStart, -1, -1},
    };
    for (const Case& c : cases) {
        std::vector<KitLine> lines = {{0, 200, 740, 200}};
        if (c.wall) {
            lines.push_back({250, 140, 250, 200, 1});
        }
        Lines(lines);
        Kiv* hero = MakeHero(kFull, 100, 170);
        Enter(hero, KivMotion::RunJumpStart);
        hero->vx = run;
        const HeroTrace trace = Run(hero, c.script, 40);
        EXPECT_EQ(After(trace, KivMotion::RunJumpLand), c.next) << c.script << (c.wall ? " wall" : "");
        const int next = trace.First(c.next);
        if (c.vx >= 0 && next >= 0) {
            EXPECT_EQ(trace.rows[size_t(next)].vx, c.vx) << c.script;
        }
        if (c.then >= 0) {
            EXPECT_EQ(After(trace, c.next), c.then) << c.script;
        }
        Remove(hero);
    }
}

// Falling past a ledge: which records catch him, from which motion, by facing, layer and speed.
TEST_F(KivAirTest, LedgeCatchingRulesInTheAir)
{
    const int32_t right = 0x4000, left = -0x4000;
    struct Case
    {
        const char* what;
        PathRecordDesc record;
        int32_t vx;
        bool facesLeft;
        int16_t expected;
    } cases[] = {
        {"edge for the right", Edge({177, 100, 197, 130}, 1), right, false, KivMotion::CatchLedge},
        {"edge for either", Edge({177, 100, 197, 130}, 2), left, true, KivMotion::CatchLedge},
        {"edge for the left", Edge({177, 100, 197, 130}, 0), right, false, KivMotion::Land},
        {"edge not catchable", Edge({177, 100, 197, 130}, 2, 0), right, false, KivMotion::Land},
        {"edge of the background", Edge({177, 100, 197, 130}, 2, 1, 1), right, false, KivMotion::Land},
        {"straight down", Edge({177, 100, 197, 130}, 2), 0, false, KivMotion::Land},
        {"hoist", Hoist({177, 100, 197, 180}, 1), right, false, KivMotion::CatchLedge},
        {"short hoist", Hoist({177, 100, 197, 150}, 1), right, false, KivMotion::ClimbUp},
        {"hoist for either", Hoist({177, 100, 197, 180}, 2), right, false, KivMotion::Land},
        {"hoist for the left", Hoist({177, 100, 197, 180}, 0), right, false, KivMotion::Land},
    };
    for (const Case& c : cases) {
        // The ledge's floor starts at 185, just right of where he falls; the floor below is 100 units further down.
        Level({{185, 100, 360, 100}, {0, 200, 740, 200}}, {c.record});
        Kiv* hero = Falling(kFull, 179, 40, c.vx, c.facesLeft);
        const HeroTrace trace = Run(hero, "wait 60", 60);
        EXPECT_EQ(After(trace, KivMotion::FreeFall), c.expected) << c.what;
        const int caught = trace.First(c.expected);
        ASSERT_GE(caught, 0) << c.what;
        const HeroTraceRow& r = trace.rows[size_t(caught)];
        if (c.expected == KivMotion::Land) {
            EXPECT_EQ(r.y, U(200)) << c.what;
            Remove(hero);
            continue;
        }
        // He hangs at the record's middle, on the ledge's floor, still.
        EXPECT_EQ(r.x, U(187)) << c.what;
        EXPECT_EQ(r.y, U(100)) << c.what;
        EXPECT_EQ(r.vx, 0) << c.what;
        EXPECT_EQ(r.vy, 0) << c.what;
        ASSERT_NE(hero->shadow, nullptr);
        if (c.expected == KivMotion::ClimbUp) {
            EXPECT_EQ(r.frameIndex, 12) << "a short hoist is climbed from frame 12";
        } else {
            EXPECT_NE(hero->shadow->flags & CreatureShadow::Flag::FromBoxBottom, 0) << c.what;
            EXPECT_EQ(After(trace, KivMotion::CatchLedge), KivMotion::HangOnLedge) << c.what;
        }
        Remove(hero);
    }
}

// A running jump across a gap catches an Edge from 60 units above his feet, or a Hoist one step behind him;
// from the hang he climbs up onto the ledge.
TEST_F(KivAirTest, RunningJumpCatchesLedgesAndClimbsUp)
{
    struct Case
    {
        const char* what;
        PathRecordDesc record;
        int16_t caught;
    } cases[] = {
        {"edge", Edge({227, 180, 247, 230}, 1), KivMotion::CatchLedge},
        {"hoist", Hoist({227, 180, 247, 260}, 1), KivMotion::CatchLedge},
        {"short hoist", Hoist({227, 180, 247, 240}, 1), KivMotion::ClimbUp},
        {"hoist at the camera top", Hoist({227, 180, 247, 260}, 1, kHoistAtCameraTop), -1},
        {"hoist for the left", Hoist({227, 180, 247, 260}, 0), -1},
    };
    for (const Case& c : cases) {
        // Takeoff floor to 170, a gap, the ledge 20 units higher from 232 on, a pit floor far below.
        Level({{0, 200, 170, 200}, {232, 180, 400, 180}, {0, 500, 740, 500}}, {c.record});
        Kiv* hero = MakeHero(kFull, 122, 170);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        hero->x = U(122) + 0x8000; // takes off at 160
        Enter(hero, KivMotion::RunJumpStart);
        hero->vx = 0x64000;
        const HeroTrace trace = Run(hero, "wait 30; hold Up 30", 60);
        if (c.caught < 0) {
            EXPECT_FALSE(Has(trace, KivMotion::CatchLedge) || Has(trace, KivMotion::ClimbUp)) << c.what;
            Remove(hero);
            continue;
        }
        EXPECT_EQ(After(trace, KivMotion::RunJump), c.caught) << c.what;
        const int at = trace.First(c.caught);
        ASSERT_GE(at, 0) << c.what;
        EXPECT_EQ(trace.rows[size_t(at)].x, U(237)) << c.what;
        EXPECT_EQ(trace.rows[size_t(at)].y, U(180)) << c.what;
        // An Edge is looked for at his point, a Hoist one step behind it: where he was the frame before.
        EXPECT_EQ(trace.rows[size_t(at - 1)].x >= U(227), c.record.type == MapRecordType::Hoist) << c.what;
        if (c.caught == KivMotion::CatchLedge) {
            EXPECT_EQ(After(trace, KivMotion::CatchLedge), KivMotion::HangOnLedge) << c.what;
            EXPECT_EQ(After(trace, KivMotion::HangOnLedge), KivMotion::ClimbUp) << c.what;
        }
        EXPECT_EQ(After(trace, KivMotion::ClimbUp), KivMotion::Idle) << c.what;
        // Standing on the ledge when the climb ends (Up still held then jumps him up again).
        const int stood = trace.First(KivMotion::Idle, trace.First(KivMotion::ClimbUp));
        ASSERT_GE(stood, 0) << c.what;
        EXPECT_EQ(trace.rows[size_t(stood)].y, U(180)) << c.what;
        EXPECT_TRUE(trace.rows[size_t(stood)].onFloor) << c.what;
        EXPECT_EQ(hero->shadow->flags & CreatureShadow::Flag::FromBoxBottom, 0) << c.what;
        Remove(hero);
    }
}

// A standing jump over a gap catches the Edge beyond it (never a Hoist) when the Edge may be caught.
TEST_F(KivAirTest, StandingJumpCatchesEdges)
{
    struct Case
    {
        const char* what;
        PathRecordDesc record;
        bool caught;
    } cases[] = {
        {"edge", Edge({177, 200, 197, 230}, 1), true},
        {"edge not catchable", Edge({177, 200, 197, 230}, 1, 0), false},
        {"edge for the left", Edge({177, 200, 197, 230}, 0), false},
        {"hoist", Hoist({177, 200, 197, 230}, 1), false},
    };
    for (const Case& c : cases) {
        Level({{0, 200, 150, 200}, {185, 200, 400, 200}, {0, 300, 740, 300}}, {c.record});
        Kiv* hero = MakeHero(kFull, 112, 170);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        const HeroTrace trace = Run(hero, "hold Jump 2; wait 40", 42);
        ASSERT_TRUE(Has(trace, KivMotion::StandingJump)) << c.what;
        if (c.caught) {
            EXPECT_EQ(After(trace, KivMotion::StandingJump), KivMotion::CatchLedge) << c.what;
            const int at = trace.First(KivMotion::CatchLedge);
            ASSERT_GE(at, 0) << c.what;
            EXPECT_EQ(trace.rows[size_t(at)].x, U(187)) << c.what;
            EXPECT_EQ(trace.rows[size_t(at)].y, U(200)) << c.what;
        } else {
            EXPECT_FALSE(Has(trace, KivMotion::CatchLedge) || Has(trace, KivMotion::ClimbUp)) << c.what;
            EXPECT_EQ(trace.rows.back().y, U(300)) << c.what;
        }
        Remove(hero);
    }
}

// Jumping straight up under a Hoist: grabbed only on the first rising frame, up to 90 units high; under 70 units
// it is climbed at once. A Hoist for the other facing turns him first.
TEST_F(KivAirTest, JumpUpGrabsHoistsOnlyOnItsFirstRisingFrame)
{
    struct Case
    {
        const char* what;
        PathRecordDesc record;
        int16_t ledgeY;
        bool facesLeft;
        int16_t expected;
    } cases[] = {
        {"70 high", Hoist({177, 120, 197, 190}, 1), 120, false, KivMotion::HangOnLedge},
        {"90 high", Hoist({177, 100, 197, 190}, 2), 100, false, KivMotion::HangOnLedge},
        {"60 high", Hoist({177, 130, 197, 190}, 1), 130, false, KivMotion::ClimbUp},
        {"100 high", Hoist({177, 90, 197, 190}, 1), 90, false, KivMotion::JumpUpLand},
        {"reached on the second frame", Hoist({177, 120, 197, 184}, 1), 120, false, KivMotion::JumpUpLand},
        {"background", Hoist({177, 120, 197, 190}, 1, 0, 1), 120, false, KivMotion::JumpUpLand},
        {"turned first", Hoist({177, 120, 197, 190}, 1), 120, true, KivMotion::HangOnLedge},
    };
    for (const Case& c : cases) {
        Level({{0, 200, 740, 200}, {150, c.ledgeY, 360, c.ledgeY}}, {c.record});
        Kiv* hero = MakeHero(kFull, 187, 170);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        Face(hero, c.facesLeft);
        hero->StartJumpUp();
        Enter(hero, hero->currentMotion);
        const HeroTrace trace = Run(hero, "wait 40", 40);
        EXPECT_EQ(After(trace, KivMotion::JumpUpRise), c.expected) << c.what;
        if (c.facesLeft) {
            EXPECT_EQ(trace.Motions().front(), KivMotion::Turn) << c.what;
            EXPECT_FALSE(trace.rows.back().facesLeft) << c.what;
        }
        const int rise = trace.First(KivMotion::JumpUpRise);
        ASSERT_GE(rise, 0) << c.what;
        EXPECT_EQ(trace.rows[size_t(rise)].vy, -0x80000) << c.what;
        const int at = trace.First(c.expected);
        ASSERT_GE(at, 0) << c.what;
        if (c.expected == KivMotion::JumpUpLand) {
            EXPECT_EQ(trace.rows[size_t(at)].y, U(200)) << c.what;
            EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << c.what;
        } else {
            EXPECT_EQ(trace.rows[size_t(at)].y, U(c.ledgeY)) << c.what;
            EXPECT_EQ(trace.rows[size_t(at - 1)].frameIndex, 0) << c.what;
        }
        if (c.expected == KivMotion::ClimbUp) {
            EXPECT_EQ(trace.rows[size_t(at)].frameIndex, 12) << c.what;
            EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << c.what;
            EXPECT_EQ(trace.rows.back().y, U(c.ledgeY)) << c.what;
        }
        Remove(hero);
    }
}

// The jump straight up rises 22 units times the scale and lands where it started.
TEST_F(KivAirTest, JumpUpHeightAtBothScales)
{
    struct Case
    {
        int32_t scale;
        int32_t vy, rise;
    } cases[] = {{kFull, -0x80000, 1441800}, {kHalf, -0x40000, 720900}};
    Lines({{0, 200, 740, 200}});
    for (const Case& c : cases) {
        Kiv* hero = MakeHero(c.scale, 100, 170);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        const int32_t ground = hero->y;
        hero->StartJumpUp();
        Enter(hero, hero->currentMotion);
        const HeroTrace trace = Run(hero, "wait 40", 40);
        const int rise = trace.First(KivMotion::JumpUpRise);
        ASSERT_GE(rise, 0);
        EXPECT_EQ(trace.rows[size_t(rise)].vy, c.vy) << c.scale;
        EXPECT_EQ(ground - HighestY(trace), c.rise) << c.scale;
        EXPECT_EQ(After(trace, KivMotion::JumpUpRise), KivMotion::JumpUpLand);
        EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle);
        EXPECT_EQ(trace.rows.back().y, ground);
        Remove(hero);
    }
}

// Lowering himself from a ledge: a short one is stepped down at frame 21; from a taller one he hangs, and down
// drops him 75 units; a drop that lands within the drop's own frames never smashes, a longer fall after it can.
TEST_F(KivAirTest, HoistDownAndLedgeDrop)
{
    struct Case
    {
        const char* what;
        int16_t ledgeY;
        int16_t floorY;
        int16_t landing;
    } cases[] = {
        {"short ledge", 140, 200, KivMotion::Land},
        {"tall ledge", 100, 200, KivMotion::Land},
        {"over a deep pit", 100, 480, KivMotion::Smash},
    };
    for (const Case& c : cases) {
        Level({{100, c.ledgeY, 197, c.ledgeY}, {0, c.floorY, 740, c.floorY}},
              {Hoist({177, c.ledgeY, 197, int16_t(c.ledgeY + (c.ledgeY == 140 ? 60 : 100))}, 1)});
        Kiv* hero = MakeHero(kFull, 187, int16_t(c.ledgeY - 20));
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        ASSERT_EQ(hero->y, U(c.ledgeY));
        Enter(hero, KivMotion::HoistDown);
        const HeroTrace trace = Run(hero, "wait 30; hold Down 40", 70);
        const int landed = trace.First(c.landing);
        ASSERT_GE(landed, 0) << c.what;
        EXPECT_EQ(trace.rows[size_t(landed)].y, U(c.floorY)) << c.what;
        if (c.ledgeY == 140) {
            EXPECT_EQ(After(trace, KivMotion::HoistDown), KivMotion::Land) << c.what;
            EXPECT_EQ(trace.rows[size_t(landed - 1)].frameIndex, 21) << c.what;
            EXPECT_FALSE(Has(trace, KivMotion::HangOnLedge)) << c.what;
        } else {
            EXPECT_EQ(After(trace, KivMotion::HoistDown), KivMotion::HangOnLedge) << c.what;
            EXPECT_EQ(After(trace, KivMotion::HangOnLedge), KivMotion::LedgeDrop) << c.what;
            const int drop = trace.First(KivMotion::LedgeDrop);
            ASSERT_GE(drop, 0) << c.what;
            EXPECT_EQ(trace.rows[size_t(drop)].y, U(c.ledgeY + 75)) << c.what;
            EXPECT_FALSE(trace.rows[size_t(drop)].onFloor) << c.what;
        }
        if (c.landing == KivMotion::Land && c.ledgeY == 100) {
            EXPECT_EQ(After(trace, KivMotion::LedgeDrop), KivMotion::Land) << c.what;
            EXPECT_EQ(hero->restoreMotion, KivMotion::LedgeDrop) << "a landing after a ledge drop";
        }
        if (c.landing == KivMotion::Smash) {
            EXPECT_EQ(After(trace, KivMotion::LedgeDrop), KivMotion::FreeFall) << c.what;
        }
        Remove(hero);
    }
}

// A jump that has not landed when its animation ends turns into a bounce fall: the standing jump's with half the
// speed and drag 0.55, the running jump's with drag 0.75; both go on as a free fall.
TEST_F(KivAirTest, UnlandedJumpsBecomeBounceFalls)
{
    Lines({{0, 200, 130, 200}, {0, 510, 740, 510}});
    {
        Kiv* hero = MakeHero(kFull, 62, 170);
        HeroTrace trace = Run(hero, "hold Jump 2", 2);
        int32_t drag = -1;
        for (int f = 0; f < 60; ++f) {
            Harness_StepFrames(1);
            trace.Record(hero, gFrameCounter);
            if (drag < 0 && hero->currentMotion == KivMotion::JumpBounceFall) {
                drag = hero->airDrag;
            }
        }
        const int jump = trace.First(KivMotion::StandingJump);
        const int bounce = trace.First(KivMotion::JumpBounceFall);
        ASSERT_GE(jump, 0);
        ASSERT_GT(bounce, jump);
        const HeroTraceRow& before = trace.rows[size_t(bounce - 1)];
        const HeroTraceRow& b = trace.rows[size_t(bounce)];
        EXPECT_EQ(b.vx, 0xD91EB / 2);
        EXPECT_EQ(drag, 0x8CCC);
        // The last jump frame moves him 5 units back and 2 down after the fall step.
        EXPECT_EQ(b.x, before.x + 0xD91EB - U(5));
        EXPECT_EQ(After(trace, KivMotion::JumpBounceFall), KivMotion::FreeFall);
        Remove(hero);
    }
    {
        Kiv* hero = MakeHero(kFull, 62, 170);
        Enter(hero, KivMotion::RunJumpStart);
        hero->vx = 0x64000;
        const HeroTrace trace = Run(hero, "wait 40", 40);
        EXPECT_EQ(After(trace, KivMotion::RunJump), KivMotion::RunJumpBounceFall);
        EXPECT_EQ(After(trace, KivMotion::RunJumpBounceFall), KivMotion::FreeFall);
        const int bounce = trace.First(KivMotion::RunJumpBounceFall);
        ASSERT_GE(bounce, 0);
        EXPECT_EQ(trace.rows[size_t(bounce)].vx, 0x79999);
        // The drag takes 0.75 a frame off from then on.
        EXPECT_EQ(trace.rows[size_t(bounce + 1)].vx, 0x79999 - 0xC000);
        Remove(hero);
    }
}

// Walking and running off the floor's end: the edge motion, then a free fall, then a landing.
TEST_F(KivAirTest, WalkingAndRunningOffEdgesFall)
{
    struct Case
    {
        const char* script;
        int16_t edge;
    } cases[] = {{"hold Right 60", KivMotion::WalkOffEdge}, {"hold Right+Run 60", KivMotion::RunOffEdge}};
    for (const Case& c : cases) {
        Lines({{0, 100, 160, 100}, {0, 250, 740, 250}});
        Kiv* hero = MakeHero(kFull, 112, 80);
        const HeroTrace trace = Run(hero, c.script, 60);
        const int off = trace.First(c.edge);
        ASSERT_GE(off, 0) << c.script;
        EXPECT_EQ(hero->lastFloorY, U(100)) << c.script;
        EXPECT_EQ(After(trace, c.edge), KivMotion::FreeFall) << c.script;
        EXPECT_EQ(After(trace, KivMotion::FreeFall), KivMotion::Land) << c.script;
        // The edge motion's drag slows him while he falls.
        EXPECT_LT(std::abs(trace.rows[size_t(off + 2)].vx), std::abs(trace.rows[size_t(off)].vx)) << c.script;
        Remove(hero);
    }
}

// A landing while a creature he took over is steered returns him to the chant.
TEST_F(KivAirTest, LandingWhileSteeringAnotherGoesBackToTheChant)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = Falling(kFull, 100, 150, 0, false);
    ResourceHandle art = Kit_MakeAnim(9001, {{{-4, -10}, {-4, -10}, {4, 0}}});
    auto* other = new KitCreature(art, U(300), U(200));
    gControlledCharacter = other;
    const HeroTrace trace = Run(hero, "wait 20", 20);
    EXPECT_EQ(After(trace, KivMotion::Land), KivMotion::Chant);
    EXPECT_EQ(trace.LeftAtFrames(KivMotion::Land), std::vector<int16_t>{2});
    gControlledCharacter = hero;
    Remove(hero);
}

// A wall met in the air knocks him back: a step back and the speed stopped.
TEST_F(KivAirTest, AirborneWallHitKnocksBack)
{
    Lines({{0, 200, 740, 200}, {200, 60, 200, 200, 1}});
    Kiv* hero = Falling(kFull, 190, 100, U(3), false);
    const HeroTrace trace = Run(hero, "wait 10", 10);
    EXPECT_EQ(After(trace, KivMotion::FreeFall), KivMotion::KnockBack);
    const int hit = trace.First(KivMotion::KnockBack);
    ASSERT_GE(hit, 0);
    EXPECT_EQ(trace.rows[size_t(hit)].vx, 0);
    EXPECT_LT(trace.rows[size_t(hit)].x, U(200));
    Remove(hero);
}

} // namespace

} // namespace kiv_air_test
