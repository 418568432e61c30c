// Screen shake and rumble: the copy offsets each frame sets, the silent first frames, the end, and the last
// primitive walked winning.
#include "effects/ScreenRumble.h"
#include "effects/ScreenShake.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "engine/core/EventBoard.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Measures how far shake and rumble objects move the picture. Offsets renders one object into the
// order table, walks the table and reads back the global copy offsets that the walk leaves behind.
// The tests either set a shake's framesLeft directly to look at one frame, or run updates and
// renders in turn to follow a whole life. The table is cleared after each measurement so that one
// object's primitives can't reach the next.
class ShakeTest : public testing::Test, public EffectsFixture
{
protected:
    void SetUp() override { Start(Layout::L555); }
    void TearDown() override { Stop(); }
    // Draws the object alone and returns the copy offsets in frame pixels (the walk doubles x for the screen).
    std::pair<int, int> Offsets(GameObject* o, bool* drew)
    {
        // No row expects 77 / 2 = 38, so a stale value can't pass for a fresh offset.
        gPsxSeamShakeX = 77;
        o->Render(Table());
        *drew = !CodesAt(0).empty();
        DrawOrderTable(Table());
        ClearTable();
        return {gPsxSeamShakeX / 2, gPsxSeamShakeY};
    }
};

TEST_F(ShakeTest, OffsetsByFramesLeft)
{
    struct Row
    {
        int16_t framesLeft;
        int16_t reduced;
        int x, y;
    } rows[] = {
        {13, 0, -15, 0}, {12, 0, 0, -9}, {13, 1, -6, 0}, {12, 1, 0, -4},
        {11, 0, -4, 3},  {2, 0, 2, -1},  {0, 0, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "frames left " << r.framesLeft << " reduced " << r.reduced);
        // Each row gets a new shake, because the render at 0 frames left marks it dead. That last
        // frame still draws, with offset (0, -1).
        auto* shake = new ScreenShake(0, r.reduced);
        shake->framesLeft = r.framesLeft;
        bool drew = false;
        EXPECT_EQ(Offsets(shake, &drew), std::make_pair(r.x, r.y));
        EXPECT_TRUE(drew);
        EXPECT_EQ(shake->Has(ObjectFlag::Dead), r.framesLeft == 0);
    }
}

TEST_F(ShakeTest, SilentFirstFramesThenSixteenUpdatesAndTheLoudEvent)
{
    auto* shake = new ScreenShake(1, 0);
    int drawn = 0, updates = 0;
    while (Harness_IsLive(shake) && updates < 40) {
        bool drew = false;
        // The first pass renders the shake as built, without an update, so 17 passes hold 16
        // updates. Of the 17 renders 14 draw, which leaves 3 silent ones.
        if (updates > 0) {
            shake->Update();
            EXPECT_EQ(EventBoard_Get(Event::ScreenShake), nullptr) << "read next frame";
        }
        Offsets(shake, &drew);
        drawn += drew ? 1 : 0;
        ++updates;
        if (shake->Has(ObjectFlag::Dead)) {
            break;
        }
    }
    EXPECT_EQ(updates, 17) << "16 updates after construction";
    EXPECT_EQ(drawn, 14);
    EventBoard_Flip();
    EXPECT_EQ(EventBoard_Get(Event::ScreenShake), shake);

    auto* quiet = new ScreenShake(1, 1);
    // The loud shake's event is still readable here. Two flips come before the quiet shake's
    // update, so the null below speaks for the quiet one alone.
    EventBoard_Flip();
    EventBoard_Flip();
    quiet->Update();
    EventBoard_Flip();
    EXPECT_EQ(EventBoard_Get(Event::ScreenShake), nullptr) << "a reduced shake is silent";
}

TEST_F(ShakeTest, TheLastWalkedSetsTheOffsetsAndEveryWalkResetsThem)
{
    auto* a = new ScreenShake(0, 0);
    auto* b = new ScreenShake(0, 0);
    a->framesLeft = 13;
    b->framesLeft = 12;
    a->Render(Table());
    b->Render(Table()); // linked in last, walked first
    DrawOrderTable(Table());
    ClearTable();
    // b is walked first and sets (0, -9), then a is walked and replaces it with its own (-15, 0).
    EXPECT_EQ(gPsxSeamShakeX / 2, -15);
    EXPECT_EQ(gPsxSeamShakeY, 0);
    // The table is empty now, so the zeros come from the walk itself and not from a primitive.
    DrawOrderTable(Table());
    EXPECT_EQ(gPsxSeamShakeX, 0);
    EXPECT_EQ(gPsxSeamShakeY, 0);
}

TEST_F(ShakeTest, RumbleCyclesThenStopsWithOneZeroOffset)
{
    auto* rumble = new ScreenRumble();
    std::vector<std::pair<int, int>> seen;
    // The offset table has 18 entries, so 20 frames go past its end: frames 18 and 19 must show
    // entries 0 and 1 again.
    for (int i = 0; i < 20; ++i) {
        bool drew = false;
        seen.push_back(Offsets(rumble, &drew));
        EXPECT_TRUE(drew);
        rumble->Update();
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        const RumbleOffset o = RumbleOffsets[i % 18];
        EXPECT_EQ(seen[i], std::make_pair(int(o.dx), int(o.dy))) << i;
    }
    // One render does both jobs: it draws the zero offset and marks the rumble dead.
    rumble->stop = 1;
    bool drew = false;
    EXPECT_EQ(Offsets(rumble, &drew), std::make_pair(0, 0));
    EXPECT_TRUE(drew);
    EXPECT_TRUE(rumble->Has(ObjectFlag::Dead));
}

} // namespace
