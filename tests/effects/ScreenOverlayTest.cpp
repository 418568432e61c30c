// Screen overlays: the pixels of each blend in both layouts, the primitives and dirty marks, the alarm's pulse,
// its count on every way it ends, and the fade's end in the render step.
#include "effects/Alarm.h"
#include "effects/ScreenFade.h"
#include "effects/ScreenFlash.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Shell.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/state/GameCalls.h"
#include "engine/state/SaveFile.h"
#include "engine/world/MapManager.h"
#include "platform/faults.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// Checks full-screen overlays at two depths: the pixels they leave in the frame and the primitives
// they link into the order table. The pixel tests set an overlay's level directly and draw it
// alone over a known pattern, in both layouts. The alarm tests run whole lifetimes and check that
// two globals, the alarm count and the active alarm's id, come back to rest however an alarm ends.
// The last test calls a fade's Update and Render by hand, since the fade finishes in Render and
// not in Update.
class OverlayPixels : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Stop(); }
};

TEST_P(OverlayPixels, EachBlendAgainstItsGolden)
{
    const std::string layout = GetParam() == Layout::L555 ? "_555" : "_565";
    // Alarm at full red (blend 3): back + a quarter of (100, 0, 0).
    Alarm* alarm = Alarm::AlarmTimed(100, 0, 0, 39);
    ASSERT_NE(alarm, nullptr);
    // Set by hand, since the pulse would need several updates to bring red up to 100.
    alarm->red = 100;
    FillPattern();
    int r0, g0, b0;
    Levels(7, 3, &r0, &g0, &b0);
    Draw({alarm});
    int r, g, b;
    Levels(7, 3, &r, &g, &b);
    // Colour channels move in steps of 8, so the exact 100 / 4 = 25 can't be hit; the margin of 9
    // allows one step of rounding.
    EXPECT_NEAR(r, r0 + 25, 9) << "a quarter of red added";
    // A whole-screen fill goes through the port's table that drops each pixel's two lowest bits.
    EXPECT_NEAR(g, g0, 8);
    EXPECT_NEAR(b, b0, 8);
    ExpectGolden("alarm" + layout, 0, 0, 16, 4);

    // Fade at level 160 (blend 2): back minus 160, clamped at 0.
    auto* fade = new ScreenFade(40, 1, 0, 8, 2);
    fade->fadeLevel = 160;
    FillPattern();
    Draw({fade});
    for (int x = 0; x < 16; ++x) {
        int rr, gg, bb;
        Levels(x, 0, &rr, &gg, &bb);
        // The brightest value a channel can show is 248, so after the subtraction nothing may be
        // above 88.
        ASSERT_LE(rr, 248 - 160) << x;
    }
    ExpectGolden("fade" + layout, 0, 0, 16, 4);

    // White flash (blend 1) saturates every channel.
    auto* flash = new ScreenFlash(40, 255, 255, 255, 0, 1, 1);
    FillPattern();
    Draw({flash});
    Levels(5, 2, &r, &g, &b);
    EXPECT_EQ(r, 248);
    EXPECT_EQ(g, 248);
    EXPECT_EQ(b, 248);
    ExpectGolden("flash" + layout, 0, 0, 16, 4);
}

TEST_P(OverlayPixels, BlackOverlayAddsNothingAndMarksNothing)
{
    int32_t camera[2] = {0, 0};
    // A background has to exist for its dirtyMarks to be counted; it is built with no picture, as
    // only the counter matters here.
    gCameraBackground = new CameraBackground(nullptr, camera);
    auto* fade = new ScreenFade(40, 1, 0, 8, 2); // level 0
    fade->Render(Table());
    EXPECT_TRUE(CodesAt(40).empty());
    EXPECT_EQ(gCameraBackground->dirtyMarks, 0);
    ClearTable();

    // One update's worth at speed 8, enough for the fade to draw and mark the background once.
    fade->fadeLevel = 8;
    fade->Render(Table());
    // The draw mode is linked in after the tile, so it is walked first.
    EXPECT_EQ(CodesAt(40), (std::vector<uint8_t>{PRIM_SET_TPAGE, 0x62}));
    EXPECT_EQ(gCameraBackground->dirtyMarks, 1);
    ClearTable();

    // Under "-qvfast" an additive overlay marks nothing; a subtractive one still does.
    gShellState.fastMode = 1;
    auto* flash = new ScreenFlash(40, 255, 255, 255, 0, 1, 1);
    flash->Render(Table());
    // Still 1 from the fade above: the flash drew without marking. The fade's next render then
    // takes it to 2.
    EXPECT_EQ(gCameraBackground->dirtyMarks, 1);
    fade->Render(Table());
    EXPECT_EQ(gCameraBackground->dirtyMarks, 2);
    ClearTable();
    // The mode is a global, so it is put back before other tests run.
    gShellState.fastMode = 0;
    // It leaves the object list before it is deleted, and the global is cleared after, so neither
    // keeps a pointer to freed memory.
    gObjectList->Remove(gCameraBackground);
    delete gCameraBackground;
    gCameraBackground = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Layouts, OverlayPixels, testing::Values(Layout::L555, Layout::L565), LayoutName);

// Puts the alarm count to 0 and the active id to -1 after the engine starts, because both are
// globals that an earlier test may have changed. ExpectBalanced looks for the same two values at
// the end of a test.
class AlarmTest : public testing::Test, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(Layout::L555);
        gAlarmCount = 0;
        GameCall_SetActiveAlarmId(-1);
    }
    void TearDown() override { Stop(); }
    static void ExpectBalanced()
    {
        EXPECT_EQ(gAlarmCount, 0);
        EXPECT_EQ(GameCall_ActiveAlarmId(), -1);
    }
};

TEST_F(AlarmTest, TimedAlarmFlashesFromFrame31To180AndSetsItsSwitch)
{
    // 150 frames long, switch 12, a wait of 30: it starts on frame 31 and is last alive on frame
    // 30 + 150 = 180.
    Alarm* alarm = Alarm::AlarmTimed(150, 12, 30, 39);
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(gAlarmCount, 1);
    EXPECT_EQ(GameCall_ActiveAlarmId(), alarm->id);
    std::vector<int> reds;
    int started = -1, lastLive = -1;
    for (int frame = 0; frame <= 200 && Harness_IsLive(alarm); ++frame) {
        // Read before the step, which moves the counter on, so the value names the frame being
        // run.
        const int32_t counter = gFrameCounter;
        Step(1);
        // The step may have deleted the alarm, so its fields can't be read until it is known to be
        // live.
        if (!Harness_IsLive(alarm)) {
            break;
        }
        lastLive = counter;
        if (started < 0 && alarm->state != AlarmState::WaitForStart) {
            started = counter;
            EXPECT_EQ(SwitchTable_Get(12), 1) << "its switch goes to 1 at the start";
        }
        if (started >= 0) {
            reds.push_back(alarm->red);
        }
    }
    EXPECT_EQ(started, 31);
    EXPECT_EQ(lastLive, 180);
    // The pulse: 4 frames up (25 each), 15 more at 100, 4 down, 15 more dark.
    ASSERT_GT(reds.size(), 60u);
    // Entry 0 belongs to the frame that left the waiting state; the rise fills entries 1 to 4.
    const std::vector<int> rise(reds.begin() + 1, reds.begin() + 5);
    EXPECT_EQ(rise, (std::vector<int>{25, 50, 75, 100}));
    // Counts how many entries in a row hold the value, beginning at the given index and stopping
    // at the end of the list.
    auto run = [&reds](size_t from, int value) {
        size_t n = 0;
        while (from + n < reds.size() && reds[from + n] == value) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(run(4, 100), 17u) << "reaching 100, 15 frames after, and the frame that starts down";
    const std::vector<int> fall(reds.begin() + 21, reds.begin() + 25);
    EXPECT_EQ(fall, (std::vector<int>{75, 50, 25, 0}));
    EXPECT_EQ(run(24, 0), 17u);
    // The full cycle is 40 frames: 100 fills entries 4 to 20, the fall 21 to 24, and 0 lasts from
    // 24 to 40, so the rise begun at entry 1 comes round at 41.
    EXPECT_EQ(reds[41], 25) << "the next rise";
    EXPECT_FALSE(Harness_IsLive(alarm));
    EXPECT_EQ(SwitchTable_Get(12), 0) << "its switch goes back to 0 when it is destroyed";
    ExpectBalanced();
}

TEST_F(AlarmTest, CountBalancesOnEveryWayAnAlarmEnds)
{
    struct Case
    {
        const char* name;
        void (*end)(Alarm* alarm);
    } cases[] = {
        {"path change", [](Alarm* a) {
             // A next path unlike the current one is what makes this a path change. It is put back
             // before the step, so the step sees no change pending.
             gMapManager.nextPath = int16_t(gMapManager.path + 1);
             a->OnCameraChange();
             gMapManager.nextPath = gMapManager.path;
             Step(1);
         }},
        {"hero dying while waiting", [](Alarm*) {
             // Two steps let the event be read while the alarm, with its wait of 5 frames, has not
             // started yet.
             EventBoard_Post(Event::HeroDying, EventSender());
             Step(2);
         }},
        {"end frame", [](Alarm*) { Step(60); }},
        {"quick load", [](Alarm*) { Objects_DeleteNonPersistent(); }},
        {"game end", [](Alarm*) { Engine_DeleteAllObjects(); }},
    };
    // The cases share the globals, so each must leave them balanced: an alarm left in the count
    // would break the next case's check for 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Alarm* alarm = Alarm::AlarmTimed(20, 0, 5, 39);
        ASSERT_NE(alarm, nullptr);
        EXPECT_EQ(gAlarmCount, 1);
        c.end(alarm);
        EXPECT_FALSE(Harness_IsLive(alarm));
        ExpectBalanced();
    }
}

// The second alarm counts itself even though it is dead from the start, so the count is 2 until
// the step deletes it. Its deletion must take away only its own count and leave the first alarm's
// id in place.
TEST_F(AlarmTest, SecondAlarmDiesAtOnceAndTheFirstKeepsTheScreen)
{
    Alarm* first = Alarm::AlarmTimed(100, 0, 0, 39);
    Alarm* second = Alarm::AlarmTimed(100, 0, 0, 39);
    EXPECT_TRUE(second->Has(ObjectFlag::Dead));
    EXPECT_EQ(gAlarmCount, 2);
    Step(1);
    EXPECT_FALSE(Harness_IsLive(second));
    EXPECT_EQ(gAlarmCount, 1);
    EXPECT_EQ(GameCall_ActiveAlarmId(), first->id);
    Engine_DeleteAllObjects();
    ExpectBalanced();
}

TEST_F(AlarmTest, FailedConstructionStillBalances)
{
    // A draw list that cannot grow: the overlay cannot join it.
    PtrArray* saved = gDrawList;
    // With room for one entry and that entry taken, the next push has to allocate, and the armed
    // fault makes that allocation fail.
    PtrArray full(1);
    int dummy = 0;
    full.Push(&dummy);
    gDrawList = &full;
    Fault_Arm("PtrArray.Alloc", 0, -1);
    Alarm* alarm = Alarm::AlarmTimed(100, 0, 0, 39);
    Fault_DisarmAll();
    // The real list returns before the step runs and before the local one goes out of scope, or
    // the engine would use the wrong list and then a dangling pointer.
    gDrawList = saved;
    ASSERT_NE(alarm, nullptr);
    EXPECT_TRUE(alarm->Has(ObjectFlag::ConstructionFailed));
    Step(1);
    EXPECT_FALSE(Harness_IsLive(alarm));
    ExpectBalanced();
}

TEST_F(AlarmTest, HiddenWhileFrozenButStillCounted)
{
    Alarm* alarm = Alarm::AlarmTimed(100, 0, 0, 39);
    alarm->red = 100;
    // Render is called directly with no update in between, so the freeze counter is the only
    // difference between an empty slot and the two primitives, tile and draw mode.
    gFreezeCounter = 1;
    alarm->Render(Table());
    EXPECT_TRUE(CodesAt(39).empty());
    gFreezeCounter = 0;
    alarm->Render(Table());
    EXPECT_EQ(CodesAt(39).size(), 2u);
    ClearTable();
}

TEST(FadeTest, EndsInRenderAndTheLatchHoldsItOneFrame)
{
    // This is a plain TEST, so the fixture is a local object and Start and Stop are called by
    // hand.
    EffectsFixture fx;
    fx.Start(Layout::L555);
    auto* fade = new ScreenFade(40, 1, 1, 8, 2);
    EXPECT_EQ(gFadeEndLatch, 1);
    int updates = 0;
    // Speed 8 gives 248 after 31 updates, and the 32nd is held at 255 instead of 256.
    while (fade->fadeLevel < 255 && updates < 100) {
        fade->Update();
        ++updates;
    }
    EXPECT_EQ(updates, 32);
    EXPECT_EQ(fade->done, 0) << "done is found in the render step";
    fade->Render(fx.Table());
    EXPECT_EQ(fade->done, 1);
    EXPECT_FALSE(fade->Has(ObjectFlag::Dead)) << "the latch keeps it one more frame";
    EXPECT_EQ(gFadeEndLatch, 0);
    // The first render at full level set done and used up the latch; with the latch at 0, this one
    // marks the fade dead.
    fade->Render(fx.Table());
    EXPECT_TRUE(fade->Has(ObjectFlag::Dead));
    fx.ClearTable();

    auto* still = new ScreenFade(40, 1, 1, 0, 2);
    for (int i = 0; i < 50; ++i) {
        still->Update();
        still->Render(fx.Table());
        fx.ClearTable();
    }
    EXPECT_EQ(still->fadeLevel, 0);
    EXPECT_EQ(still->done, 0) << "speed 0 never finishes";
    gMapManager.nextPath = int16_t(gMapManager.path + 1);
    still->OnCameraChange();
    gMapManager.nextPath = gMapManager.path;
    EXPECT_FALSE(still->Has(ObjectFlag::Dead)) << "a fade lives through every change";
    fx.Stop();
}

} // namespace
