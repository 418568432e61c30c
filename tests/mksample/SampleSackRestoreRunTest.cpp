// The program on the sample world, headless, in the minefield (level 1, path 8): the quick save and the quick load
// (F5, F6) bring back the rock the sack tossed out and the sack itself as they were, drawn with their own colours.
#include "engine/render/Vram.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/items/Rock.h"
#include "hero/items/RockSack.h"
#include "hero/items/ThrowableInventory.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBombs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SampleSackRestoreRunTest : public SampleProgramTest
{
protected:
    SampleSackRestoreRunTest() : SampleProgramTest("sackrestore") {}

    void Press(UINT key)
    {
        host_.KeyDown(key);
        RunFrames(5);
        host_.KeyUp(key);
    }
    static std::vector<uint16_t> Colours(const AnimatedObject* o)
    {
        std::vector<uint16_t> colours(size_t(o->anim.paletteSlot.size > 0 ? o->anim.paletteSlot.size : 0));
        VramRect work{};
        if (!colours.empty()) {
            Palette_Download(o->anim.paletteSlot, colours.data(), &work);
        }
        return colours;
    }
};

TEST_F(SampleSackRestoreRunTest, TheQuickLoadBringsBackTheSackAndItsRockInTheirColours)
{
    Kiv* hero = EnterPath(sample::kFieldPath, 1, 90);
    ASSERT_NE(hero, nullptr);
    // Into the sack: it tosses a rock out, which comes to rest on the floor.
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 200 && !FirstLiving<Rock>(ObjectType::Rock); ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(90);
    Rock* rock = FirstLiving<Rock>(ObjectType::Rock);
    ASSERT_NE(rock, nullptr) << "the sack gave a rock";
    RockSack* sack = FirstLiving<RockSack>(ObjectType::RockSack);
    ASSERT_NE(sack, nullptr);
    ASSERT_TRUE(sack->anim.flags & AnimFlag::Visible);
    const std::vector<uint16_t> rockColours = Colours(rock);
    const std::vector<uint16_t> sackColours = Colours(sack);
    ASSERT_FALSE(rockColours.empty());
    ASSERT_FALSE(sackColours.empty());
    const int32_t rockX = rock->x;
    ASSERT_NE(gThrowableInventory, nullptr);
    const int16_t carried = gThrowableInventory->count;

    Press(VK_F5);
    RunFrames(30);
    Press(VK_F6);
    RunFrames(60);

    rock = FirstLiving<Rock>(ObjectType::Rock);
    ASSERT_NE(rock, nullptr) << "the rock is back";
    EXPECT_NEAR(rock->x, rockX, 2 << 16);
    EXPECT_EQ(Colours(rock), rockColours) << "in its own colours";
    sack = FirstLiving<RockSack>(ObjectType::RockSack);
    ASSERT_NE(sack, nullptr) << "the sack is made again";
    EXPECT_TRUE(sack->anim.flags & AnimFlag::Visible) << "and drawn";
    EXPECT_EQ(Colours(sack), sackColours);
    ASSERT_NE(gThrowableInventory, nullptr);
    EXPECT_EQ(gThrowableInventory->count, carried);
}

} // namespace
