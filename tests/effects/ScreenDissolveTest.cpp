// The screen dissolve frame by frame: its level rising by the speed, the curtain lifted above the screen at 0
// and covering it green at 255 in both layouts, its shared phases from the random table, its count kept on
// every way out, and its ends on Reset and camera changes.
#include "effects/ScreenDissolve.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/world/MapManager.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// Drives a ScreenDissolve through the effects fixture, once for each of the two pixel layouts. One
// test renders it by hand at level 0, then steps the engine until it reports done, and compares
// pixels over a flat grey frame. The other ends it in several ways and watches
// gScreenDissolveCount, a global that goes up with each new dissolve and must come back to 0. The
// engine is started before a dissolve is made and stopped after the last check.
class ScreenDissolveTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Stop(); }
};

TEST_P(ScreenDissolveTest, TheCurtainSlidesDownAndCoversTheScreenGreen)
{
    // A fixed start makes the bytes drawn countable: 2 grids of 5 x 5 points are 50 points, and 50
    // x 2 = 100 takes the index from 10 to 110.
    gRandomIndex = 10;
    auto* dissolve = new ScreenDissolve(39, 2);
    EXPECT_EQ(gRandomIndex, uint8_t(10 + 100)) << "two bytes for each of the 50 points";
    EXPECT_EQ(gScreenDissolveCount, 1);
    for (uint8_t step : {ScreenDissolve::shared.step[0][0][0], ScreenDissolve::shared.step[1][4][4]}) {
        EXPECT_GE(step, 2);
        EXPECT_LE(step, 5);
    }

    const uint16_t grey = Native(96, 96, 96);
    FillFrame(grey);
    dissolve->Render(Table());
    EXPECT_EQ(CodesAt(39).size(), 33u) << "two grids of 16 Gouraud quads and the draw mode";
    DrawOrderTable(Table());
    ClearTable();
    EXPECT_EQ(Pixel(100, 120), grey) << "at level 0 the curtain hangs above the screen";
    EXPECT_EQ(Pixel(320, 200), grey);

    int updates = 0;
    // At 2 a step, 127 updates reach 254 and the 128th is held at 255. The limit of 300 ends the
    // loop should done never be set.
    while (!dissolve->done && updates < 300) {
        Step(1);
        ++updates;
    }
    EXPECT_EQ(updates, 128) << "speed 2: 255 in the 128th update, done when drawn there";
    EXPECT_EQ(dissolve->level, 255);
    FillFrame(grey);
    Draw({dissolve});
    int r, g, b;
    Levels(320, 100, &r, &g, &b);
    EXPECT_EQ(r, 96);
    EXPECT_EQ(b, 96);
    EXPECT_GE(g, 96 + 16) << "green added to the picture";
    Step(1);
    EXPECT_EQ(dissolve->level, 255) << "it keeps its look when done";
}

TEST_P(ScreenDissolveTest, TheCountBalancesOnResetCameraChangesAndDeletion)
{
    auto* a = new ScreenDissolve(39, 2);
    EXPECT_EQ(gScreenDissolveCount, 1);
    EventBoard_Post(Event::Reset, EventSender());
    Step(1);
    // The second step is needed because a posted event is read a frame later.
    Step(1);
    EXPECT_FALSE(Harness_IsLive(a)) << "Reset ends it";
    EXPECT_EQ(gScreenDissolveCount, 0);

    struct Case
    {
        const char* what;
        int16_t nextLevel;
        bool dies;
    } cases[] = {{"another level", 3, true}, {"the same level, no hero", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* d = new ScreenDissolve(39, 2);
        gMapManager.level = 0;
        gMapManager.nextLevel = c.nextLevel;
        d->OnCameraChange();
        EXPECT_EQ(d->Has(ObjectFlag::Dead), c.dies);
        // OnCameraChange only marks the dissolve dead; the count is checked after a step has
        // cleared it away.
        Step(1);
        EXPECT_EQ(gScreenDissolveCount, 0);
    }
    gMapManager.nextLevel = gMapManager.level;
    new ScreenDissolve(39, 2);
    new ScreenDissolve(39, 2);
    EXPECT_EQ(gScreenDissolveCount, 2);
    Engine_DeleteAllObjects();
    EXPECT_EQ(gScreenDissolveCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScreenDissolveTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
