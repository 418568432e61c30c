// The flash the map manager shows on drawn objects before a movie, seen in the frame the headless run shows,
// in both pixel layouts.
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/PSXEMU.h"
#include "effects/EffectAnimation.h"
#include "engine/core/Shell.h"
#include "engine/render/DisplayBuffers.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/engine/MapFixture.h"

#include <gtest/gtest.h>

namespace {

class MovieFlashTest : public MapFixture
{
protected:
    void Run(DispType layout)
    {
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(layout), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        gDisplayBuffers.Init();
        CompSprite_Install();
        gMapManager.Init(1, 2, 1, 0, 0, 0);
        gShellState.noSkip = 1;

        // A drawn object that asks for the flash, and the flash's art (green, longer than the 12 frames).
        ASSERT_NE(EffectsFixture::PutAnim(500, 64, 16, 16, {0x001F}), nullptr);
        ASSERT_NE(EffectsFixture::PutAnim(349, 9912, 30, 12, std::vector<uint16_t>(14, 0x03E0)), nullptr);
        auto* target = new EffectAnimation(150 * 65536, 100 * 65536, 64, 16, 16,
                                           ResourceHeap_Find(kResourceTypeAnim, 500, 0, 0));
        ASSERT_FALSE(target->Has(ObjectFlag::ConstructionFailed));
        target->renderFlags |= kRenderFlashBeforeMovie;
        target->anim.flags |= AnimFlag::Visible;

        gMapManager.FlashVisibleObjects(1);
        // The flash stands below the object's middle, at twice the object's scale.
        int green = 0, red = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint16_t p = EffectsFixture::Pixel(x, y);
                green += p == EffectsFixture::Native(248, 248, 0) || p == EffectsFixture::Native(0, 248, 0) ? 1 : 0;
                red += p == EffectsFixture::Native(248, 0, 0) ? 1 : 0;
            }
        }
        EXPECT_GT(green, 30 * 12) << "the flash is in the frame";
        EXPECT_EQ(red, 0) << "the object is hidden from the fifth flash frame on";
        EXPECT_TRUE(target->anim.flags & AnimFlag::Visible) << "and visible again afterwards";
        gShellState.noSkip = 0;
    }
    void TearDown() override
    {
        MapFixture::TearDown();
        PSXEMU_VideoRelease();
    }
};

TEST_F(MovieFlashTest, VisibleInTheFrameIn555)
{
    Run(DISPTYPE_RGB555);
}

TEST_F(MovieFlashTest, VisibleInTheFrameIn565)
{
    Run(DISPTYPE_RGB565);
}

} // namespace
