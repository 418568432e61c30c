// Water drips: the ramp up and down of a full flow, the running flow kept on a revisit, a timed flow that ends by
// itself, bounded counts and splash lengths from the record, splash animations on every fourth landing only while
// in view, frozen drops out of view, and the drop quads with their transparent palette entry in both layouts.
#include "effects/WaterDrip.h"
#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/PtrArrayIter.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/WaterDripRecord.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/effects/RecordBytes.h"

#include <gtest/gtest.h>

// Its own namespace: the test programs compile their files in batches.
namespace water_drip_test {

namespace {

// Runs a WaterDrip through its states Idle, Starting, Running and Stopping, mostly by turning
// kSwitch and calling Frame. Make writes the record, including the saved state byte, and Frame
// advances the counter before updating the drip. Drops come from a pool whose size is the record's
// bounded count; they fall, land and splash before they are freed, so a flow that has stopped
// needs more frames to empty. Splash animations are separate objects in gObjectList, which tests
// count there and clear with Sweep.
constexpr int16_t kSwitch = 40;

class WaterDripTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(GetParam());
        gRandomIndex = 0;
        SwitchTable_Set(kSwitch, 0);
        PutAnim(368, 104, 11, 7, {0x7FFF});
        PutAnim(369, 332, 17, 7, {0x7FFF, 0x7FFF});
    }
    void TearDown() override { Stop(); }

    WaterDrip* Make(int16_t count, int16_t splashFrames = 4, int16_t runTime = 0, uint8_t state = 0)
    {
        WaterDripRecord fields;
        fields.count = count;
        fields.switchId = kSwitch;
        fields.splashFrames = splashFrames;
        fields.runTime = runTime;
        bytes = RecordBytes(MapRecordType::WaterDrip, MapRect{100, 40, 160, 200}, fields, 28);
        // Byte 1 holds the saved flow state. It is written before the constructor runs, because
        // that is where a stored running flow is picked up.
        bytes[1] = state;
        return new WaterDrip(MapRecord(bytes.data(), uint32_t(bytes.size())), 5);
    }
    static void Frame(WaterDrip* w)
    {
        ++gFrameCounter;
        w->Update();
    }
    static int SplashAnimations()
    {
        int n = 0;
        for (int16_t i = 0; i < gObjectList->count; ++i) {
            // The comparison adds 1 for an EffectAnimation and 0 for anything else.
            n += dynamic_cast<EffectAnimation*>(static_cast<GameObject*>(gObjectList->items[i])) != nullptr;
        }
        return n;
    }
    static void Sweep()
    {
        PtrArrayIter it(gObjectList);
        while (auto* object = static_cast<GameObject*>(it.Next())) {
            if (object->Has(ObjectFlag::Dead)) {
                // Unlinked through the iterator before it is destroyed, so the walk goes on
                // correctly and the list keeps no pointer to a deleted object.
                it.RemoveCurrent();
                object->Destroy(1);
            }
        }
    }
    std::vector<uint8_t> bytes;
};

TEST_P(WaterDripTest, FullFlowRampsUpRunsAndRampsDown)
{
    gFrameCounter = 3;
    WaterDrip* w = Make(128);
    // With the switch still off the flow must stay Idle.
    Frame(w);
    EXPECT_EQ(w->state, WaterState::Idle);
    SwitchTable_Set(kSwitch, 1);
    Frame(w);
    EXPECT_EQ(w->state, WaterState::Starting);
    std::vector<int16_t> rates;
    // The limit of 40 keeps a flow that never reaches Running from hanging the test.
    while (w->state == WaterState::Starting && rates.size() < 40) {
        Frame(w);
        rates.push_back(w->rate);
    }
    EXPECT_EQ(w->state, WaterState::Running);
    EXPECT_LE(rates.size(), 17u) << "1 to 4 over 16 frames";
    EXPECT_EQ(rates.back(), 4);
    for (int f = 0; f < 50; ++f) {
        Frame(w);
        EXPECT_LT(w->rate, 8);
        EXPECT_LE(w->activeDrops, 128);
    }
    EXPECT_GT(w->activeDrops, 0);
    SwitchTable_Set(kSwitch, 0);
    Frame(w);
    EXPECT_EQ(w->state, WaterState::Stopping);
    // The ramp down starts from the full rate of 4, not from 0, so the flow thins out instead of
    // breaking off.
    EXPECT_EQ(w->rate, 4);
    int frames = 0;
    while (w->state == WaterState::Stopping && frames < 40) {
        Frame(w);
        ++frames;
    }
    // Without a run time the drip goes back to Idle instead of dying, and holds no looping voice
    // there.
    EXPECT_EQ(w->state, WaterState::Idle);
    EXPECT_LE(frames, 17);
    EXPECT_EQ(w->loopVoices, 0u);
}

TEST_P(WaterDripTest, TimedFlowEndsByItselfAndRunningResumesWithoutRamp)
{
    SwitchTable_Set(kSwitch, 1);
    // A run time of 30 with the stored state Running: the flow skips Starting, and the switch
    // stays on throughout, so it is the timer that ends it.
    WaterDrip* w = Make(64, 4, 30, uint8_t(WaterState::Running));
    EXPECT_EQ(w->state, WaterState::Running) << "a stored running flow comes back running";
    int frames = 0;
    while (!w->Has(ObjectFlag::Dead) && frames < 400) {
        Frame(w);
        ++frames;
    }
    EXPECT_TRUE(w->finished);
    EXPECT_TRUE(w->Has(ObjectFlag::Dead));
    EXPECT_EQ(w->activeDrops, 0) << "its drops land before it dies";
    // The drip outlives its 30 frames because drops still in the air have to land first.
    EXPECT_GT(frames, 30);
}

// Counts below 16 have no running rate; counts of 0 or less and splash lengths of 0 or less keep no drop for good.
TEST_P(WaterDripTest, RecordCountsAndSplashLengthsAreBounded)
{
    struct Case
    {
        int16_t count;
        int16_t splashFrames;
        int16_t pool;
    };
    // The last number is the pool expected: 1000 is cut to 128, 0 and -5 give an empty pool, and 8
    // is kept as it is. The splash length does not change the pool.
    const Case cases[] = {{8, 4, 8}, {0, 4, 0}, {-5, 4, 0}, {1000, 4, 128}, {64, 0, 64}, {64, -3, 64}};
    SwitchTable_Set(kSwitch, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " splash " << c.splashFrames);
        WaterDrip* w = Make(c.count, c.splashFrames);
        EXPECT_EQ(w->count, c.pool);
        for (int f = 0; f < 200; ++f) {
            Frame(w);
            ASSERT_GE(w->activeDrops, 0);
            ASSERT_LE(w->activeDrops, c.pool);
        }
        SwitchTable_Set(kSwitch, 0);
        // No new flow with the switch off, and 200 frames give every drop time to fall, splash and
        // be freed, even with a splash length of 0 or -3.
        for (int f = 0; f < 200; ++f) {
            Frame(w);
        }
        EXPECT_EQ(w->activeDrops, 0) << "every drop is freed after it lands";
        // Back on before the next case makes its drip.
        SwitchTable_Set(kSwitch, 1);
        // The drip leaves the list before it is destroyed, so the Sweep below cannot meet it; that
        // call clears other dead objects.
        gObjectList->Remove(w);
        w->Destroy(1);
        Sweep();
    }
}

TEST_P(WaterDripTest, SplashAnimationsOnEveryFourthLandingOnlyInView)
{
    SwitchTable_Set(kSwitch, 1);
    WaterDrip* w = Make(128, 6);
    int16_t landings = 0;
    int made = 0;
    for (int f = 0; f < 120; ++f) {
        const int before = SplashAnimations();
        const int16_t landedBefore = w->landings;
        Frame(w);
        int expected = 0;
        // Counts the landing numbers of this frame that divide by 4. If landings goes from 3 to 6,
        // n is 3, 4 and 5, and one animation is expected.
        for (int16_t n = landedBefore; n < w->landings; ++n) {
            expected += n % 4 == 0;
        }
        made += SplashAnimations() - before;
        EXPECT_EQ(SplashAnimations() - before, expected);
        landings = w->landings;
        // After the counting, since removing finished animations earlier would spoil the
        // difference.
        Sweep();
    }
    EXPECT_GT(landings, 8);
    EXPECT_GT(made, 0);

    // Out of view: no splash animations, and after 90 frames the drops freeze.
    gMapManager.cameraX = 2000 * 65536;
    // One frame more than the 90 after which drops out of view stop moving.
    for (int f = 0; f < 91; ++f) {
        const int before = SplashAnimations();
        Frame(w);
        EXPECT_EQ(SplashAnimations(), before);
    }
    // A copy, so the later comparison is with the old position and not with the same drop.
    const WaterDrop frozen = w->Drops()[0];
    const int16_t active = w->activeDrops;
    Frame(w);
    EXPECT_EQ(w->Drops()[0].y, frozen.y);
    EXPECT_EQ(w->activeDrops, active);
}

// A falling drop is a raw blend-3 quad at layer 39, stretched by its speed and cut at the bottom edge; entry 1
// of the drop palette is 0.
TEST_P(WaterDripTest, DropQuadsAndTheTransparentPaletteEntry)
{
    WaterDrip* w = Make(16);
    // Preset to a nonzero value, so that a 0 afterwards must have come from video memory.
    ConsolePixel entry = 0xFFFF;
    ReadImage16(VramRect{int16_t(w->anim.paletteSlot.x + 1), w->anim.paletteSlot.y, 1, 1}, &entry);
    EXPECT_EQ(entry, 0);
    SwitchTable_Set(kSwitch, 1);
    Frame(w);
    // Forced to Running and given a drop directly, so the test does not wait for the ramp.
    w->state = WaterState::Running;
    w->SpawnDrop();
    WaterDrop* drop = nullptr;
    for (int16_t i = 0; i < w->count; ++i) {
        if (w->Drops()[i].active) {
            drop = &w->Drops()[i];
        }
    }
    ASSERT_NE(drop, nullptr);
    // Fixed position and speed make the quad predictable: x = 50 gives 50 * 40 / 23 = 86 on
    // screen, and the right edge is 10 further, at 96.
    drop->x = 50 * 65536;
    drop->depth = 0;
    drop->y = 150 * 65536;
    drop->vy = 4 * 65536;
    w->Render(Table());
    const std::vector<uint8_t> codes = CodesAt(39);
    ASSERT_EQ(codes.size(), 1u);
    // The mask drops the semi-transparent and raw bits, leaving the code of a flat textured
    // four-point polygon.
    EXPECT_EQ(codes[0] & 0xFC, 0x2C);
    EXPECT_EQ(codes[0] & 3, 3) << "semi-transparent and raw";
    const PolyFT4& q = drop->quad;
    EXPECT_EQ(q.p[0].x, 50 * 40 / 23);
    EXPECT_EQ(q.p[1].x, 50 * 40 / 23 + 10);
    EXPECT_EQ(q.p[0].y, 150);
    // 7 * 4 * 3 / 4 = 21 lines, so the last one is at 170.
    EXPECT_EQ(q.p[2].y, 150 + 7 * 4 * 3 / 4 - 1) << "stretched by three quarters of its speed";
    // The quad is part of the drop itself, so the table is emptied before Render links the same
    // quad a second time.
    ClearTable();
    // Unclipped, the quad would end at 195 + 20 = 215; the record's rectangle ends at 200.
    drop->y = 195 * 65536;
    w->Render(Table());
    EXPECT_EQ(drop->quad.p[2].y, 200) << "cut at the bottom edge";
    ClearTable();
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaterDripTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace

} // namespace water_drip_test
