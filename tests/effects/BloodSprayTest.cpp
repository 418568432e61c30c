// Blood sprays: the stand-still update, five moving, then ten drops fewer a frame; the private random index;
// drawing only in camera but moving anyway; the drops drawn as free-size sprites at the frame's own size whatever
// the spray's scale, from a working block of the heap, in both layouts.
#include "effects/BloodSpray.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceHeap.h"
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
    EXPECT_EQ(spray->Drops()[0].vx, 85197 * (b1 / 16 - 8));
    EXPECT_EQ(spray->Drops()[0].vy, 85197 * (b2 / 16 - 8));
    const int32_t x0 = spray->Drops()[3].x;
    spray->Update();
    EXPECT_EQ(spray->Drops()[3].x, x0) << "the first update stands still";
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
    EXPECT_EQ(CodesAt(36).size(), 13u) << "twelve drop sprites and the draw mode";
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
    const int32_t y = away->Drops()[0].y;
    away->Render(Table());
    EXPECT_TRUE(CodesAt(36).empty()) << "outside the camera nothing is drawn";
    away->Update();
    EXPECT_NE(away->Drops()[0].y, y) << "but the drops keep moving";
}

// A half-scale creature's spray moves its drops at half speed but draws them at the frame's size, each a sprite
// of the frame less one pixel each way, followed by a draw mode that blends by halves; the drops live in the
// heap's working block, given back with the spray, and without one the spray dies undrawn.
TEST_P(BloodSprayTest, DropsAreFrameSizedSpritesFromTheWorkingBlock)
{
    constexpr uint32_t kBlud = ResourceType_Make("Blud");
    gFrameCounter = 40;
    auto* half = new BloodSpray(120 * 65536, 100 * 65536, 0, 0, 0x8000, 5);
    ASSERT_FALSE(half->Has(ObjectFlag::Dead));
    ResourceHandle block = ResourceHeap_Find(kBlud, 0, 0, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(half->block, block);
    EXPECT_GE(ResourceHeap_GetHeader(block)->size, 5 * kBloodDropBytes);
    EXPECT_EQ(half->anim.layer, 17);
    std::vector<uint8_t> codes;
    half->Render(Table());
    codes = CodesAt(17);
    ASSERT_EQ(codes.size(), 6u);
    BloodSpray::Drop* drops = half->Drops();
    const SpriteP& s = drops[2].sprite[gDisplayBuffers.currentBuffer & 1];
    EXPECT_EQ(s.w, 5) << "6 wide less one, not halved";
    EXPECT_EQ(s.h, 3);
    EXPECT_EQ(s.x, int16_t((drops[2].x / 65536 * 40 + 11) / 23));
    EXPECT_EQ(s.c.r, 127);
    ClearTable();
    gObjectList->Remove(half);
    half->Destroy(1);
    EXPECT_EQ(ResourceHeap_Find(kBlud, 0, 0, 0), nullptr) << "the block goes with the spray";

    // No room in the heap for the block.
    std::vector<ResourceHandle> filler;
    for (uint32_t size : {1u << 16, 1u << 10, 64u}) {
        while (ResourceHandle h = ResourceHeap_AllocHigh(ResourceType_Make("Fill"), uint32_t(filler.size()), size)) {
            filler.push_back(h);
        }
    }
    auto* starved = new BloodSpray(120 * 65536, 100 * 65536, 0, 0, 0x10000, 50);
    EXPECT_TRUE(starved->Has(ObjectFlag::Dead));
    EXPECT_EQ(starved->Drops(), nullptr);
    starved->Render(Table());
    EXPECT_TRUE(CodesAt(36).empty());
    for (ResourceHandle h : filler) {
        ResourceHeap_Release(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BloodSprayTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
