// The lightning bolt: which updates draw and when it ends, the jitter's range by age, the wave that flips with
// the frame counter, the spline through the control points, its sprites in video memory in both layouts, and
// the camera test on its first end.
#include "effects/LightningBolt.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/world/MapManager.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// Its own namespace: the test programs compile their files in batches.
namespace lightning_bolt_test {

namespace {

constexpr int32_t U(int32_t units)
{
    return units * 65536;
}

// Console colour of the spark: levels 64, 32, 0.
constexpr uint16_t kSparkColour = 8 | (4 << 5);

class LightningBoltTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(GetParam());
        ASSERT_NE(PutAnim(kLightningAnimId, kLightningWaveSet, 4, 4, {kSparkColour}, 1, {kLightningRandomSet}),
                  nullptr);
    }
    void TearDown() override { Stop(); }
    // Renders into the test's table and returns the codes at the bolt's layer.
    std::vector<uint8_t> Drawn(LightningBolt* bolt)
    {
        bolt->Render(Table());
        std::vector<uint8_t> codes = CodesAt(28);
        ClearTable();
        return codes;
    }
};

TEST_P(LightningBoltTest, DrawnFromTheThirdUpdateAndEndsByItselfOnlyAsAWave)
{
    struct Case
    {
        int16_t kind;
        size_t sprites;
        int blend;
        int diesInUpdate; // 0: lives on
    } cases[] = {{0, 280, 1, 9}, {1, 240, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* bolt = new LightningBolt(U(100), U(100), U(300), U(120), 8, c.kind, 28);
        ASSERT_FALSE(bolt->Has(ObjectFlag::Dead));
        EXPECT_EQ(bolt->anim.layer, 28);
        int died = 0;
        for (int update = 1; update <= 30 && !died; ++update) {
            bolt->Update();
            if (bolt->Has(ObjectFlag::Dead)) {
                died = update;
                break;
            }
            bolt->Render(Table());
            const std::vector<uint8_t> codes = CodesAt(28);
            const uint16_t page = codes.empty() ? 0 : Arena_As<TPagePrim>(Table()[28])->tpage;
            ClearTable();
            if (update < 3) {
                EXPECT_TRUE(codes.empty()) << update;
                continue;
            }
            ASSERT_EQ(codes.size(), c.sprites + 1) << update;
            EXPECT_EQ(codes[0], PRIM_SET_TPAGE) << "the draw mode takes effect before the sprites";
            EXPECT_EQ(codes[1], 0x67) << "free-size sprites, raw and semi-transparent";
            EXPECT_EQ(page, MakeTPage(0, c.blend, bolt->anim.vramRect.x, bolt->anim.vramRect.y));
        }
        EXPECT_EQ(died, c.diesInUpdate);
        if (!died) {
            bolt->flags |= ObjectFlag::Dead;
        }
        gObjectList->Remove(bolt);
        bolt->Destroy(1);
    }
}

TEST_P(LightningBoltTest, JitterGrowsAfterTheFirstUpdatesAndTheWaveFlipsEveryEightFrames)
{
    // Both ends at one point: the control points are the jitter alone.
    gRandomIndex = 0;
    auto* bolt = new LightningBolt(U(200), U(100), U(200), U(100), 40, 0, 28);
    const int32_t sx = bolt->startX * 65536, sy = bolt->startY * 65536;
    auto spread = [&] {
        int32_t most = 0;
        for (int i = 1; i < bolt->pointCount - 1; ++i) {
            most = std::max({most, std::abs(bolt->points[i].x - sx), std::abs(bolt->points[i].y - sy)});
        }
        return most / 65536;
    };
    int widest[6] = {};
    for (int update = 1; update <= 5; ++update) {
        bolt->Update();
        widest[update] = spread();
    }
    EXPECT_LE(widest[1], 4) << "range 8 while young";
    EXPECT_LE(widest[3], 4);
    EXPECT_GT(widest[5], 4) << "range 16 from the fifth update's new points";
    EXPECT_LE(widest[5], 8);
    gObjectList->Remove(bolt);
    bolt->Destroy(1);

    // A level bolt: the same random bytes with bit 3 of the counter clear and set put the middle of the wave on
    // opposite sides of the line.
    int32_t side[2] = {};
    for (int k = 0; k < 2; ++k) {
        gFrameCounter = k * 8;
        gRandomIndex = 50;
        auto* wave = new LightningBolt(U(100), U(100), U(300), U(100), 40, 0, 28);
        wave->Update();
        side[k] = wave->points[4].y - wave->startY * 65536;
        gObjectList->Remove(wave);
        wave->Destroy(1);
    }
    EXPECT_GT(std::abs(side[0]), U(8));
    EXPECT_LT(int64_t(side[0]) * side[1], 0);
}

TEST_P(LightningBoltTest, PiecesFollowTheControlPointsFromEndToEnd)
{
    auto* bolt = new LightningBolt(U(100), U(100), U(300), U(100), 40, 0, 28);
    bolt->Update(); // the spline weights
    for (int i = 0; i < bolt->pointCount; ++i) {
        bolt->points[i] = {U(10 + 7 * i), U(20 + 3 * i)};
    }
    bolt->PlacePieces();
    EXPECT_EQ(bolt->pieces[0].x, 10);
    EXPECT_EQ(bolt->pieces[0].y, 20);
    const int last = bolt->pointCount - 1;
    const LightningBolt::Piece end = bolt->pieces[bolt->pieceCount - 1];
    EXPECT_NEAR(end.x, 10 + 7 * last, 1);
    int previousX = -1;
    for (int k = 0; k < bolt->pieceCount; ++k) {
        const LightningBolt::Piece p = bolt->pieces[k];
        // On the line y = 20 + 3 (x - 10) / 7, to a pixel.
        EXPECT_NEAR(p.y * 7, 140 + 3 * (p.x - 10), 7 + 3) << k;
        EXPECT_GE(p.x, previousX) << k;
        previousX = p.x;
    }
    gObjectList->Remove(bolt);
    bolt->Destroy(1);
}

TEST_P(LightningBoltTest, SparksAddTheirColourAlongTheCurveInVideoMemory)
{
    const uint16_t back = Native(64, 64, 64);
    auto* bolt = new LightningBolt(U(100), U(100), U(300), U(140), 8, 0, 28);
    for (int i = 0; i < 3; ++i) {
        bolt->Update();
    }
    FillFrame(back);
    Draw({bolt});
    int lit = 0;
    for (int k = 0; k < bolt->pieceCount; k += 7) {
        int r = 0, g = 0, b = 0;
        Levels(bolt->pieces[k].x + 1, bolt->pieces[k].y + 1, &r, &g, &b);
        // Neighbouring sparks overlap: each one there adds its colour once more.
        const int n = (g - 64) / 32;
        EXPECT_GE(n, 1) << k;
        if (g < 248) {
            EXPECT_EQ(g, 64 + 32 * n) << k;
        }
        EXPECT_EQ(r, std::min(64 + 64 * n, 248)) << k;
        EXPECT_EQ(b, 64) << k;
        ++lit;
    }
    EXPECT_GT(lit, 30);
    EXPECT_EQ(Pixel(600, 20), back) << "nothing away from the bolt";
    EXPECT_EQ(Pixel(20, 200), back);
    gObjectList->Remove(bolt);
    bolt->Destroy(1);

    // The first end outside the camera: nothing at all, even though the other end is inside.
    auto* outside = new LightningBolt(U(-50), U(100), U(200), U(100), 8, 0, 28);
    for (int i = 0; i < 4; ++i) {
        outside->Update();
    }
    EXPECT_TRUE(Drawn(outside).empty());
    gObjectList->Remove(outside);
    outside->Destroy(1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LightningBoltTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace

} // namespace lightning_bolt_test
