// The pulsing glow: made at a place it takes from any other glow there, its brightness ramp and one-shot end, and
// the sprite drawn at that brightness with its screen rectangle marked dirty.
#include "effects/PulsingGlow.h"
#include "engine/core/Engine.h"
#include "engine/render/CameraBackground.h"
#include "tests/effects/EffectsFixture.h"

#include <gtest/gtest.h>

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace pulsing_glow_test {

namespace {

constexpr uint16_t kWhite = 0x7FFF;
// PutAnim and the glow must be given the same offset for the art to be found. The first test skips
// PutAnim, which is what leaves its glow without art.
constexpr int32_t kSet = 700;

class PulsingGlowTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(GetParam());
        gMapManager.level = 0;
        gMapManager.path = 0;
        // Created by hand because the drawing test asks this background which tiles were marked
        // dirty. Its position comes from the camera member, which stays at 0, 0.
        gCameraBackground = new CameraBackground(nullptr, camera);
        ASSERT_FALSE(gCameraBackground->Has(ObjectFlag::ConstructionFailed));
    }
    void TearDown() override
    {
        Stop();
        // Cleared after Stop, so the global does not carry this test's background over into the
        // next one.
        gCameraBackground = nullptr;
    }
    // Records the brightness after each update and stops early when the glow dies. The value of
    // the fatal update is left out, so a one-shot ramp ends at 40 and not at the 32 that would
    // follow.
    static std::vector<int> Ramp(PulsingGlow* glow, int frames)
    {
        std::vector<int> seen;
        for (int f = 0; f < frames && !glow->Has(ObjectFlag::Dead); ++f) {
            glow->Update();
            if (!glow->Has(ObjectFlag::Dead)) {
                seen.push_back(glow->brightness);
            }
        }
        return seen;
    }
    // A member rather than a local of SetUp, so the address handed to the background stays valid
    // until the test is over.
    int32_t camera[2] = {0, 0};
};

TEST_P(PulsingGlowTest, WithoutItsArtTheGlowDiesAtOnce)
{
    auto* glow = new PulsingGlow(100 << 16, 50 << 16, kSet, 1);
    EXPECT_TRUE(glow->Has(ObjectFlag::Dead));
    EXPECT_FALSE(glow->Has(ObjectFlag::Drawable));
}

TEST_P(PulsingGlowTest, ANewGlowTakesThePlaceOfAnotherAtTheSamePointOnly)
{
    PutAnim(kPulsingGlowAnimId, kSet, 20, 10, {kWhite});
    auto* first = new PulsingGlow(100 << 16, 50 << 16, kSet, 0);
    // Differs from the first glow only in x, by 40 units, which shows that the replacement goes by
    // the point and not by the shared animation set.
    auto* elsewhere = new PulsingGlow(140 << 16, 50 << 16, kSet, 0);
    ASSERT_FALSE(first->Has(ObjectFlag::Dead));
    EXPECT_EQ(first->type, uint16_t(ObjectType::PulsingGlow));
    EXPECT_EQ(first->anim.animSetOffset, kSet);
    EXPECT_EQ(first->red, 128);
    auto* second = new PulsingGlow(100 << 16, 50 << 16, kSet, 0);
    EXPECT_TRUE(first->Has(ObjectFlag::Dead)) << "the old glow at the point goes";
    EXPECT_FALSE(elsewhere->Has(ObjectFlag::Dead));
    EXPECT_FALSE(second->Has(ObjectFlag::Dead));
}

TEST_P(PulsingGlowTest, BrightnessClimbsByEightToTheTopAndFallsBack)
{
    PutAnim(kPulsingGlowAnimId, kSet, 20, 10, {kWhite});
    std::vector<int> climb;
    // The first update already adds 8 to a starting value of 40, so the climb is 48 to 128 in 11
    // values. The fall from 120 to 40 adds another 11, making a pulse of 22 updates; a looping
    // glow's 23rd value is 48 again.
    for (int b = 48; b <= 128; b += 8) {
        climb.push_back(b);
    }
    std::vector<int> once = climb;
    for (int b = 120; b >= 40; b -= 8) {
        once.push_back(b);
    }
    auto* oneShot = new PulsingGlow(10 << 16, 10 << 16, kSet, 1);
    EXPECT_EQ(Ramp(oneShot, 100), once);
    EXPECT_TRUE(oneShot->Has(ObjectFlag::Dead)) << "gone once it falls below 40";

    auto* looping = new PulsingGlow(20 << 16, 10 << 16, kSet, 0);
    const std::vector<int> seen = Ramp(looping, 60);
    ASSERT_EQ(seen.size(), 60u);
    EXPECT_FALSE(looping->Has(ObjectFlag::Dead));
    const std::vector<int> firstPulse(seen.begin(), seen.begin() + ptrdiff_t(once.size()));
    EXPECT_EQ(firstPulse, once);
    EXPECT_EQ(seen[once.size()], 48) << "climbs again from 40";
}

TEST_P(PulsingGlowTest, TheSpriteIsDrawnAtItsBrightnessAndItsRectangleMarkedDirty)
{
    PutAnim(kPulsingGlowAnimId, kSet, 20, 10, {kWhite});
    const uint16_t back = Native(0, 0, 0);
    FillFrame(back);
    auto* glow = new PulsingGlow(100 << 16, 50 << 16, kSet, 0);
    ASSERT_FALSE(glow->Has(ObjectFlag::Dead));
    // Blending is switched off so that the pixel read below shows the tinted sprite alone.
    glow->anim.flags &= uint16_t(~AnimFlag::SemiTransparent);
    for (int f = 0; f < 10; ++f) {
        glow->Update(); // 40 + 80 = 120
    }
    ASSERT_EQ(glow->brightness, 120);
    // Wipes the dirty marks first, so a mark found afterwards comes from this draw. It must be the
    // current set, the one queried below.
    gCameraBackground->ClearSet(gCameraBackground->currentSet);
    Draw({glow});
    const SpriteRect rect = glow->anim.GetScreenRect();
    ASSERT_LT(rect.left, rect.right);
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    int r, g, b;
    Levels(cx, cy, &r, &g, &b);
    // White at a tint of 120 of the neutral 128.
    EXPECT_NEAR(r, 248 * 120 / 128, 16);
    EXPECT_EQ(g, r);
    EXPECT_EQ(b, r);
    EXPECT_EQ(Pixel(rect.right + 4, cy), back);
    EXPECT_TRUE(gCameraBackground->IsTileDirty(gCameraBackground->currentSet, cx, cy));
    // The glow at 100 units sits near pixel 174, so a tile at 600 must stay unmarked; this rules
    // out marking the whole screen.
    EXPECT_FALSE(gCameraBackground->IsTileDirty(gCameraBackground->currentSet, 600, 200));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PulsingGlowTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace

} // namespace pulsing_glow_test
