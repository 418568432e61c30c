// Particles: debris pieces drawn through sprite copies of the burst's own sprite, the spark burst's streaks
// and flare, and sparks, with the random index pinned; pixels in both layouts.
#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "effects/Spark.h"
#include "effects/SparkBurst.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class Particles : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(GetParam());
        gRandomIndex = 0;
    }
    void TearDown() override { Stop(); }
    // Takes an object out of the list and deletes it.
    static void Discard(GameObject* o)
    {
        // Taken off the list before it is destroyed, so the list is not left with a pointer to a
        // deleted object. Tests that call Update and Render by hand use this to end an object's
        // life at a chosen point.
        gObjectList->Remove(o);
        o->Destroy(1);
    }
    std::string Suffix() const { return GetParam() == Layout::L555 ? "_555" : "_565"; }
};

TEST_P(Particles, DebrisPiecesAreSpriteCopiesOfTheBurstsSprite)
{
    ASSERT_NE(PutAnim(349, 9912, 24, 12, {0x03FF, 0x03FF}), nullptr); // yellow
    struct Count
    {
        // Pieces requested and pieces expected. 7 and 35 come out halved and rounded down, to 3
        // and 17, while 5 stays 5 and 0 gives an empty burst that must still construct and discard
        // cleanly.
        int16_t asked, made;
    } counts[] = {{7, 3}, {35, 17}, {5, 5}, {0, 0}};
    for (const Count& c : counts) {
        auto* burst = new DebrisBurst(0, 0, c.asked, 0x10000, DebrisKind::WhiteSparks, 13);
        EXPECT_EQ(burst->pieceCount, c.made) << c.asked;
        Discard(burst);
    }
    // Spreads beyond either end are pulled to the nearest accepted value: 0 becomes 1 and 20
    // becomes 13.
    for (uint16_t spread : {0, 20}) {
        auto* burst = new DebrisBurst(0, 0, 1, 0x10000, DebrisKind::Debris, spread);
        EXPECT_EQ(burst->spread, spread == 0 ? 1 : 13);
        Discard(burst);
    }

    // Pinned again because the bursts built above may have moved the index. From 0, three pieces
    // at three draws each leave it at 9.
    gRandomIndex = 0;
    auto* burst = new DebrisBurst(200 * 65536, 120 * 65536, 3, 0x10000, DebrisKind::OrangeSparks, 11);
    ASSERT_FALSE(burst->Has(ObjectFlag::ConstructionFailed));
    EXPECT_EQ(gRandomIndex, 9) << "three draws a piece";
    for (int i = 0; i < 4; ++i) {
        burst->Update();
    }
    FillFrame(0);
    burst->Render(Table());
    EXPECT_EQ(CodesAt(39).size(), 3u) << "the burst's own sprite and two copies";
    DrawOrderTable(Table());
    // Empties the order table after drawing. Otherwise the first render's three sprites would
    // still be linked at 39 when the frozen render is checked for drawing nothing.
    ClearTable();
    ExpectGolden("debris" + Suffix(), 310, 90, 80, 60);
    int lit = 0;
    // Scans the same rectangle as the golden image. The burst at 200 units lands near pixel 348,
    // since 200 * 40 / 23 is about 347.8, so the pieces spread around the middle of the 310 to 390
    // span.
    for (int y = 90; y < 150; ++y) {
        for (int x = 310; x < 390; ++x) {
            int r, g, b;
            Levels(x, y, &r, &g, &b);
            if (r > 0) {
                ++lit;
                ASSERT_GT(r, b) << "tinted orange";
            }
        }
    }
    EXPECT_GT(lit, 20);

    gFreezeCounter = 1;
    burst->Render(Table());
    EXPECT_TRUE(CodesAt(39).empty()) << "hidden while the world is frozen";
    // The counter is global, so it goes back to 0 before anything else runs.
    gFreezeCounter = 0;
    Discard(burst);
}

TEST_P(Particles, SparkBurstDrawsNineNineThreeStreaksAndItsFlare)
{
    ASSERT_NE(PutAnim(312, 1632, 8, 4, {0x7FFF, 0x7FFF}, 1, {1672}), nullptr);
    auto* burst = new SparkBurst(150 * 65536, 100 * 65536, 0x10000, 9, 0, 255, 0);
    std::vector<GameObject*> flares = Harness_ObjectsOfType(ObjectType::EffectAnimation);
    ASSERT_EQ(flares.size(), 1u);
    EXPECT_EQ(static_cast<EffectAnimation*>(flares[0])->anim.layer, 36);
    auto* flared = new SparkBurst(150 * 65536, 100 * 65536, 0x10000, 3, 0, 255, 1);
    flares = Harness_ObjectsOfType(ObjectType::EffectAnimation);
    ASSERT_EQ(flares.size(), 2u);
    EXPECT_EQ(static_cast<EffectAnimation*>(flares[1])->y, 96 * 65536) << "flare kind 1: a flare 4 units up";
    flared->flags |= ObjectFlag::Dead;

    std::vector<size_t> lines;
    for (int frame = 0; frame < 4; ++frame) {
        burst->Update();
        // The fourth update is expected to end the burst. The loop stops before rendering it,
        // which is why the list holds three counts and not four.
        if (burst->Has(ObjectFlag::Dead)) {
            break;
        }
        FillFrame(0);
        burst->Render(Table());
        const std::vector<uint8_t> codes = CodesAt(36);
        // One code at this depth is the draw mode and the others are streaks, so 10 codes mean 9
        // streaks. The empty case is separate because size() - 1 would wrap around on an unsigned
        // 0.
        lines.push_back(codes.empty() ? 0 : codes.size() - 1);
        if (frame == 1) {
            EXPECT_EQ(codes.front(), PRIM_SET_TPAGE) << "the draw mode is walked first";
            DrawOrderTable(Table());
            ExpectGolden("spark_burst" + Suffix(), 240, 70, 44, 60);
        }
        ClearTable();
        // Update and Render are called directly here instead of through Step, so the frame counter
        // is moved on by hand.
        ++gFrameCounter;
    }
    EXPECT_EQ(lines, (std::vector<size_t>{9, 9, 3}));
    Discard(burst);
}

TEST_P(Particles, StreaksGoFromHalfToFullColour)
{
    auto* burst = new SparkBurst(150 * 65536, 100 * 65536, 0x10000, 1, 32, 32, 1);
    burst->Update();
    burst->Render(Table());
    const ArenaAddr first = Table()[36];
    const auto* line = Arena_As<LineG>(first);
    // The first primitive is viewed as a line only to reach its tag, which links to the next one.
    ASSERT_NE(line, nullptr);
    // The draw mode is linked last, so the walk meets it first; the line is the next primitive.
    const auto* streak = Arena_As<LineG>(line->tag.next);
    ASSERT_NE(streak, nullptr);
    // The mask drops the two low option bits of the code, so the check holds whatever they are.
    // The colours below then show the halving with rounding down: 31 gives 15 and 127 gives 63.
    EXPECT_EQ(streak->v[0].c.code & 0xFC, 0x50);
    EXPECT_EQ(streak->v[0].c.r, 15);
    EXPECT_EQ(streak->v[0].c.b, 63);
    EXPECT_EQ(streak->v[1].c.r, 31);
    EXPECT_EQ(streak->v[1].c.b, 127);
    ClearTable();
    Discard(burst);
}

TEST_P(Particles, SparkSizeDelayAndDrift)
{
    ASSERT_NE(PutAnim(314, 808, 8, 4, {0x7FFF, 0x7FFF}), nullptr);
    gRandomIndex = 0;
    const uint8_t r = gRandomTable[0];
    auto* spark = new Spark(100 * 65536, 100 * 65536, 0x10000);
    // The byte read before construction is the one the first draw returns, as the index was just
    // set to 0. The factor runs from 7 to 12 tenths, so the scale lies between 45875 (0.7) and
    // 78643 (1.2).
    EXPECT_EQ(spark->scale, 0x10000 * (7 + r % 6) / 10);
    EXPECT_GE(spark->startDelay, 0);
    EXPECT_LE(spark->startDelay, 16);
    EXPECT_EQ(spark->anim.layer, 37);
    EXPECT_EQ(spark->renderFlags & kRenderTintByShadowZones, 0);
    const int16_t delay = spark->startDelay;
    EXPECT_TRUE(spark->anim.flags & AnimFlag::Visible) << "shown while it waits";
    int32_t y = spark->y, vy = spark->vy;
    // At least two updates run even with a delay of 0 or 1, so the movement is always checked. A
    // positive delay has then run out and reads -1, while a delay of 0 stays at 0.
    for (int i = 0; i < std::max<int>(delay, 2); ++i) {
        spark->Update();
        EXPECT_NE(spark->y, y) << "it moves while it waits, update " << i;
        EXPECT_NE(spark->vy, vy) << "gravity acts from the start";
        y = spark->y;
        vy = spark->vy;
    }
    EXPECT_EQ(spark->startDelay, delay > 0 ? -1 : 0);
    int frames = 0;
    while (Harness_IsLive(spark) && frames < 200) {
        Step(1);
        ++frames;
    }
    EXPECT_LT(frames, 200) << "it dies once off camera";
}

INSTANTIATE_TEST_SUITE_P(Layouts, Particles, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
