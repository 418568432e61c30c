// Which effects hide while the world is frozen and which still draw, and that the frame deletes dead objects
// it did not draw.
#include "effects/Alarm.h"
#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "effects/FloatingNumeral.h"
#include "effects/ScreenFlash.h"
#include "effects/SnoreZ.h"
#include "effects/SparkBurst.h"
#include "engine/core/Engine.h"
#include "engine/state/GameCalls.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Compares what effects put into an ordering table, and what the engine does with them, while
// gFreezeCounter is zero and while it is set. One test renders objects directly through Drawn; the
// others run whole frames with Step, which updates objects and deletes dead ones. The freeze
// counter is global, so each test that sets it puts it back to zero.
class FrameOrderTest : public testing::Test, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(Layout::L555);
        // The alarm count and the active alarm id are globals, so they are reset before the alarm
        // row makes its own.
        gAlarmCount = 0;
        GameCall_SetActiveAlarmId(-1);
        PutAnim(349, 9912, 8, 4, {0x7FFF, 0x7FFF, 0x7FFF});
    }
    void TearDown() override { Stop(); }
    // The number of primitives the object adds to the test's table.
    size_t Drawn(GameObject* o)
    {
        o->Render(Table());
        size_t n = 0;
        // Effects use different layers, so all 43 are counted; the table is then cleared so the
        // next count starts from nothing.
        for (int layer = 0; layer < 43; ++layer) {
            n += CodesAt(layer).size();
        }
        ClearTable();
        return n;
    }
};

TEST_F(FrameOrderTest, WhatDrawsWhileTheWorldIsFrozen)
{
    struct Row
    {
        const char* name;
        // A factory rather than an object, so each effect comes into being only on its own turn.
        std::function<GameObject*()> make;
        bool drawnFrozen;
    } rows[] = {
        {"alarm",
         [] {
             Alarm* a = Alarm::AlarmTimed(100, 0, 0, 39);
             a->state = AlarmState::Hold; // at full red
             a->intensity = 100;
             a->timerFrame = 1000;
             return a;
         },
         false},
        {"debris", [] { return new DebrisBurst(100 * 65536, 100 * 65536, 3, 0x10000, DebrisKind::WhiteSparks, 13); },
         false},
        {"screen flash", [] { return new ScreenFlash(40, 255, 255, 255, 0, 1, 1); }, true},
        {"floating numeral", [] { return new FloatingNumeral(100 * 65536, 100 * 65536, 30, 4, 1); }, true},
        {"snore Z", [] { return new SnoreZ(100 * 65536, 100 * 65536, 30, 0x10000); }, true},
        {"spark burst", [] { return new SparkBurst(100 * 65536, 100 * 65536, 0x10000, 6, 0, 255, 1); }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GameObject* o = r.make();
        o->Update();
        EXPECT_GT(Drawn(o), 0u) << "drawn while the world runs";
        // No update happens between the two renders, so the freeze counter alone accounts for any
        // difference.
        gFreezeCounter = 1;
        EXPECT_EQ(Drawn(o) > 0, r.drawnFrozen);
        gFreezeCounter = 0;
    }
}

TEST_F(FrameOrderTest, FrozenNumeralsKeepTheirPlaceAndColour)
{
    auto* n = new FloatingNumeral(100 * 65536, 100 * 65536, 30, 4, 1);
    Step(3);
    const int32_t y = n->y;
    const uint16_t red = n->red;
    gFreezeCounter = 1;
    // Without the flag the checks below could pass merely because the frame skipped the numeral's
    // update.
    n->flags |= ObjectFlag::UpdateWhenFrozen; // even when updated, a frozen numeral stands still
    Step(5);
    EXPECT_EQ(n->y, y);
    EXPECT_EQ(n->red, red);
    gFreezeCounter = 0;
}

TEST_F(FrameOrderTest, DeadObjectsThatWereNotDrawnAreDeletedInTheSameFrame)
{
    auto* flash = new ScreenFlash(40, 255, 255, 255, 0, 1, 0); // ends in its first update
    auto* numeral = new FloatingNumeral(100 * 65536, 100 * 65536, 30, 4, 0);
    Step(1);
    EXPECT_FALSE(Harness_IsLive(flash));
    EXPECT_TRUE(Harness_IsLive(numeral));
    // The numeral is removed by the frame, not by this call, so one more step comes before the
    // check.
    numeral->OnCameraChange();
    Step(1);
    EXPECT_FALSE(Harness_IsLive(numeral));
}

} // namespace
