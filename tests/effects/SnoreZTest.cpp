// Snore Zs: the rise in 40-58 updates, the brightening, the two burst frames, the sway table's bounds, pixels
// in both layouts, and the end on a camera change.
#include "effects/SnoreZ.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/world/MapManager.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// Runs a SnoreZ from its rise through its burst to its death, in both layouts. State 0 is the
// rise; once Update leaves it the burst is shown, and later updates mark the object Dead.
// gRandomIndex decides the course of the rise, so it is set before a Z is constructed. Pixels are
// checked by rendering into the table, drawing it and comparing a small window around the Z.
class SnoreZTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Stop(); }
};

TEST_P(SnoreZTest, RisesBrightensBurstsAndEnds)
{
    int fewest = 1000, most = 0;
    // 52 starting points, 0 to 255 in steps of 5, spread over the random table.
    for (int seed = 0; seed < 256; seed += 5) {
        SCOPED_TRACE(seed);
        gRandomIndex = uint8_t(seed);
        auto* z = new SnoreZ(100 * 65536, 150 * 65536, 30, 0x10000);
        int updates = 0;
        // The cap of 100 ends the loop if a Z never bursts.
        while (z->state == 0 && updates < 100) {
            z->Update();
            ASSERT_LE(z->swayIndex, 37);
            ++updates;
            if (updates == 5) {
                EXPECT_EQ(z->red, 70);
                EXPECT_EQ(z->green, 70);
                EXPECT_EQ(z->blue, 20);
            }
        }
        fewest = std::min(fewest, updates);
        most = std::max(most, updates);
        z->Update();
        EXPECT_FALSE(z->Has(ObjectFlag::Dead)) << "the burst shows for two frames";
        z->Update();
        EXPECT_TRUE(z->Has(ObjectFlag::Dead));
        gObjectList->Remove(z);
        z->Destroy(1);
    }
    EXPECT_GE(fewest, 40);
    // At 0.5 units per update, 20 units take 40 updates.
    EXPECT_LE(most, 59) << "20 units and the update that finds it";
}

TEST_P(SnoreZTest, TheZAndItsBurstInPixels)
{
    gRandomIndex = 7;
    auto* z = new SnoreZ(100 * 65536, 150 * 65536, 30, 0x10000);
    for (int i = 0; i < 6; ++i) {
        z->Update();
    }
    FillFrame(0);
    z->Render(Table());
    EXPECT_EQ(CodesAt(30), (std::vector<uint8_t>{PRIM_SET_TPAGE, 0x5E}));
    DrawOrderTable(Table());
    ClearTable();
    const std::string suffix = GetParam() == Layout::L555 ? "_555" : "_565";
    // Adding 11, half of 23, rounds to the nearest pixel: x = 100 gives 4011 / 23 = 174, where
    // plain division would give 173.
    const int px = (z->x / 65536 * 40 + 11) / 23;
    const int py = z->y / 65536;
    ExpectGolden("snore_z" + suffix, px - 8, py - 6, 16, 12);
    while (z->state == 0) {
        z->Update();
    }
    // The burst's first frame; after a second such update the Z would be Dead.
    z->Update();
    FillFrame(0);
    z->Render(Table());
    EXPECT_EQ(CodesAt(30).size(), 7u) << "six rays and the draw mode";
    DrawOrderTable(Table());
    ClearTable();
    // Worked out again, since the Z has swayed on since px was taken.
    const int bx = (z->x / 65536 * 40 + 11) / 23;
    ExpectGolden("snore_burst" + suffix, bx - 12, z->y / 65536 - 8, 24, 16);
}

TEST_P(SnoreZTest, FrozenItStaysAndAnyCameraChangeEndsIt)
{
    auto* z = new SnoreZ(100 * 65536, 150 * 65536, 30, 0x10000);
    gFreezeCounter = 1;
    z->Update();
    EXPECT_EQ(z->y, 150 * 65536);
    // The counter is global, so it is cleared before the camera change is tried on an unfrozen Z.
    gFreezeCounter = 0;
    z->OnCameraChange();
    EXPECT_TRUE(z->Has(ObjectFlag::Dead));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SnoreZTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
