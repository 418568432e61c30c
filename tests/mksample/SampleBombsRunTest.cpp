// The program on the sample world, headless, with the real hero in the minefield: walking onto the first land
// mine kills him in its blast.
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBombs.h"

#include <gtest/gtest.h>

namespace {

// Holds Right until the hero walks into a land mine, then checks that the mine is gone and he died
// beside it. The fixture puts him on the minefield's path and counts the objects of a type that
// are still alive.
class SampleBombsRunTest : public SampleProgramTest
{
protected:
    SampleBombsRunTest() : SampleProgramTest("minefield") {}
    Kiv* EnterField() { return EnterPath(sample::kFieldPath, 1, 90); }
    static size_t LiveOfType(ObjectType type)
    {
        size_t n = 0;
        for (GameObject* o : Harness_ObjectsOfType(type)) {
            // Objects flagged dead can still be listed, so they add 0.
            n += !o->Has(ObjectFlag::Dead);
        }
        return n;
    }
};

// Positions are 16.16 fixed point.
constexpr int32_t kFirstMineX = sample::kFieldMineXs[0] << 16;

TEST_F(SampleBombsRunTest, WalkingOntoTheFirstMineBlowsTheHeroUp)
{
    Kiv* hero = EnterField();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(LiveOfType(ObjectType::LandMine), 1u) << "camera 1's mine";
    ASSERT_EQ(LiveOfType(ObjectType::PatternMine), 0u) << "camera 3's mine is not loaded yet";
    host_.KeyDown(VK_RIGHT);
    // Gives up after 400 frames. The pointer is compared first, so health is not read through a
    // hero who has been replaced.
    for (int f = 0; f < 400 && Kiv_Get() == hero && hero->health > 0; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    EXPECT_EQ(LiveOfType(ObjectType::LandMine), 0u) << "the first mine went off";
    ASSERT_EQ(Kiv_Get(), hero);
    EXPECT_LE(hero->health, 0) << "killed in the blast";
    EXPECT_LT(std::abs(hero->x - kFirstMineX), 40 << 16) << "on the mine";
}

} // namespace
