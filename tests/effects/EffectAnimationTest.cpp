// One-shot effect animations: the last frame drawn once, a missing 'Anim', each spawner's row, the spark spray's
// column, and the flash the map manager shows before a movie, in both pixel layouts.
#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/MapManager.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

class EffectAnimationTest : public testing::TestWithParam<Layout>, public EffectsFixture
{
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Stop(); }
};

constexpr uint16_t kRed = 0x001F;   // console colours: 5-bit red
constexpr uint16_t kGreen = 0x03E0; // green
constexpr uint16_t kBlue = 0x7C00;  // blue

TEST_P(EffectAnimationTest, TheLastFrameIsDrawnOnceThenTheEffectIsDeleted)
{
    ResourceHandle art = PutAnim(312, 1632, 8, 8, {kRed, kGreen, kBlue});
    ASSERT_NE(art, nullptr);
    auto* effect = new EffectAnimation(100 * 65536, 100 * 65536, 1632, 39, 21, art);
    ASSERT_FALSE(effect->Has(ObjectFlag::ConstructionFailed));
    const int px = 100 * 40 / 23;
    std::vector<uint16_t> seen;
    for (int frame = 0; frame < 8 && Harness_IsLive(effect); ++frame) {
        FillFrame(0);
        Step(1);
        seen.push_back(Pixel(px, 100));
    }
    EXPECT_FALSE(Harness_IsLive(effect));
    ASSERT_EQ(seen.size(), 4u) << "each frame once, then dead and deleted in the update after the last frame";
    int r, g, b;
    std::vector<int> channel;
    for (uint16_t p : seen) {
        FillFrame(p);
        Levels(0, 0, &r, &g, &b);
        channel.push_back((r > 0 ? 1 : 0) | (g > 0 ? 2 : 0) | (b > 0 ? 4 : 0));
    }
    EXPECT_EQ(channel, (std::vector<int>{1, 2, 4, 0})) << "red, green, blue frames in turn, the last one once";
}

TEST_P(EffectAnimationTest, WithoutItsArtAnEffectDiesAtOnceUndrawn)
{
    auto* effect = Effect_SpawnFlare(100 * 65536, 100 * 65536, 0x10000, 0);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->Has(ObjectFlag::Dead));
    FillFrame(0);
    Step(1);
    EXPECT_FALSE(Harness_IsLive(effect));
    EXPECT_EQ(Pixel(100 * 40 / 23, 100), 0);
    Effect_SpawnSparkSpray(0, 0, 0x10000, 3, 128, 128, 128);
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::EffectAnimation)) {
        EXPECT_TRUE(o->Has(ObjectFlag::Dead));
    }
}

TEST_P(EffectAnimationTest, SpawnerRows)
{
    PutAnim(319, 960, 8, 4, {kRed, kRed});
    PutAnim(344, 2832, 8, 4, {kRed, kRed});
    PutAnim(312, 1632, 8, 4, {kRed, kRed});
    PutAnim(349, 9912, 8, 4, {kRed, kRed});
    PutAnim(354, 5084, 8, 4, {kRed, kRed});
    struct Row
    {
        const char* name;
        EffectAnimation* effect;
        int16_t layer;
        uint8_t blend;
        int16_t colour;
        int32_t scale;
    } rows[] = {
        {"muzzle flash", Effect_SpawnMuzzleFlash(0, 0, 1, 0x10000), 36, 1, 55, 0x10000},
        {"muzzle flash half", Effect_SpawnMuzzleFlash(0, 0, 0, 0x8000), 17, 1, 55, 0x8000},
        {"shot flash", Effect_SpawnShotFlash(0, 0, 0x10000), 36, 1, 55, 0x10000},
        {"flare", Effect_SpawnFlare(0, 0, 0x10000, 0), 36, 1, 128, 0x10000},
        {"flare layer", Effect_SpawnFlare(0, 0, 0x10000, 22), 22, 1, 128, 0x10000},
        {"dim flare", Effect_SpawnDimFlare(0, 0, 0x8000, 0), 17, 1, 100, 0x8000},
        {"flash", static_cast<EffectAnimation*>(Effect_SpawnFlash(0, 0, 0x10000)), 39, 1, 128, 0x20000},
        {"flash half", static_cast<EffectAnimation*>(Effect_SpawnFlash(0, 0, 0x8000)), 17, 1, 128, 0x10000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.effect, nullptr);
        ASSERT_FALSE(r.effect->Has(ObjectFlag::ConstructionFailed));
        EXPECT_EQ(r.effect->anim.layer, r.layer);
        EXPECT_EQ(r.effect->anim.blendMode, r.blend);
        EXPECT_EQ(r.effect->red, r.colour);
        EXPECT_EQ(r.effect->scale, r.scale);
        EXPECT_TRUE(r.effect->anim.flags & AnimFlag::SemiTransparent);
        EXPECT_EQ(r.effect->renderFlags & kRenderTintByShadowZones, 0) << "spared the shadow-zone tint";
    }
    EXPECT_TRUE(rows[0].effect->anim.flags & AnimFlag::FlipX);
    EXPECT_FALSE(rows[1].effect->anim.flags & AnimFlag::FlipX);
}

TEST_P(EffectAnimationTest, SparkSprayStandsInAColumn)
{
    PutAnim(354, 5084, 8, 4, {kRed, kRed});
    Effect_SpawnSparkSpray(0, 0, 0x10000, 0, 128, 128, 128);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::EffectAnimation).empty()) << "count 0 makes nothing";

    gRandomIndex = 0;
    Effect_SpawnSparkSpray(50 * 65536, 80 * 65536, 0x10000, 5, 128, 128, 128);
    std::vector<GameObject*> sparks = Harness_ObjectsOfType(ObjectType::EffectAnimation);
    ASSERT_EQ(sparks.size(), 5u);
    EXPECT_EQ(gRandomIndex, 15) << "three draws a spark: x, vx and the flip";
    const int32_t column[5] = {0, -6, 6, -12, 12};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* s = static_cast<EffectAnimation*>(sparks[i]);
        EXPECT_EQ(s->y, (80 + column[i]) * 65536);
        EXPECT_EQ(s->vy, -int32_t(i) * 0x8000);
        EXPECT_LE(std::abs(s->x - 50 * 65536), 3 * 65536);
        EXPECT_EQ(s->scaleVelocity, 0x10000 * 3 / 100);
        EXPECT_EQ(s->anim.delayCount, (i + 3) / 2);
        EXPECT_EQ(s->anim.blendMode, 3);
        EXPECT_FALSE(s->anim.flags & AnimFlag::RawTexture) << "tinted";
    }
}

TEST_P(EffectAnimationTest, FlashBeforeAMovieIsVisible)
{
    ResourceHandle art = PutAnim(349, 9912, 16, 8, {kGreen, kGreen, kGreen});
    ASSERT_NE(art, nullptr);
    GameObject* flash = Effect_SpawnFlash(60 * 65536, 120 * 65536, 0x8000);
    ASSERT_NE(flash, nullptr);
    FillFrame(0);
    Step(1);
    // Scale 0.5 draws at 1.0: a 16 x 8 quad around the point.
    const int px = 60 * 40 / 23;
    ExpectGolden(std::string("flash_sprite") + (GetParam() == Layout::L555 ? "_555" : "_565"), px - 10, 114, 20,
                 12);
    EXPECT_EQ(Pixel(px, 120), Native(0, 248, 0));
}

INSTANTIATE_TEST_SUITE_P(Layouts, EffectAnimationTest, testing::Values(Layout::L555, Layout::L565), LayoutName);

} // namespace
