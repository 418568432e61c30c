// Blood sprays: the stand-still update, five moving, then ten drops fewer a frame; the private random index;
// drawing only in camera but moving anyway; drops drawn as sprite copies, in both layouts.
#include "effects/BloodSpray.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

class BloodSprayTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(GetParam());
        ASSERT_NE(PutAnim(366, 308, 6, 4, {0x001F, 0x001F}), nullptr); // red drops
    }
    void TearDown() override { Stop(); }
};

TEST_P(BloodSprayTest, StandsMovesThinsOutAndDies)
{
    gRandomIndex = 77;
    gFrameCounter = 0x1234;
    auto* spray = new BloodSpray(100 * 65536, 100 * 65536, 0, 0, 0x10000, 8);
    EXPECT_EQ(gRandomIndex, 77) << "the spray draws from its own index";
    EXPECT_EQ(spray->randomIndex, uint8_t(0x34 + 16)) << "seeded from the frame counter's low byte";
    const int32_t b1 = gRandomTable[0x34], b2 = gRandomTable[0x35];
    EXPECT_EQ(spray->drops[0].vx, 85197 * (b1 / 16 - 8));
    EXPECT_EQ(spray->drops[0].vy, 85197 * (b2 / 16 - 8));
    const int32_t x0 = spray->drops[3].x;
    spray->Update();
    EXPECT_EQ(spray->drops[3].x, x0) << "the first update stands still";
    int updates = 1;
    while (!spray->Has(ObjectFlag::Dead) && updates < 20) {
        spray->Update();
        ++updates;
    }
    EXPECT_EQ(updates, 7) << "a spray of 8 dies at its 7th update";

    auto* big = new BloodSpray(100 * 65536, 100 * 65536, 0, 0, 0x10000, 30);
    std::vector<int> counts;
    for (int i = 0; i < 9 && !big->Has(ObjectFlag::Dead); ++i) {
        big->Update();
        counts.push_back(big->dropCount);
    }
    EXPECT_EQ(counts, (std::vector<int>{30, 30, 30, 30, 30, 30, 20, 10, 0}));
}

TEST_P(BloodSprayTest, DrawsItsDropsInCameraOnly)
{
    gFrameCounter = 40;
    auto* spray = new BloodSpray(120 * 65536, 100 * 65536, 0, -2 * 65536, 0x10000, 12);
    for (int i = 0; i < 3; ++i) {
        spray->Update();
    }
    FillFrame(0);
    spray->Render(Table());
    EXPECT_EQ(CodesAt(36).size(), 12u) << "the own sprite and eleven copies";
    DrawOrderTable(Table());
    ClearTable();
    ExpectGolden(std::string("blood") + (GetParam() == Layout::L555 ? "_555" : "_565"), 120, 40, 120, 80);
    int red = 0;
    for (int y = 40; y < 120; ++y) {
        for (int x = 120; x < 240; ++x) {
            int r, g, b;
            Levels(x, y, &r, &g, &b);
            red += r > 0 && g == 0 && b == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 50) << "red drops";

    auto* away = new BloodSpray(2000 * 65536, 100 * 65536, 0, 0, 0x10000, 5);
    away->Update();
    away->Update();
    const int32_t y = away->drops[0].y;
    away->Render(Table());
    EXPECT_TRUE(CodesAt(36).empty()) << "outside the camera nothing is drawn";
    away->Update();
    EXPECT_NE(away->drops[0].y, y) << "but the drops keep moving";
}

INSTANTIATE_TEST_SUITE_P(Layouts, BloodSprayTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
