// The program on the sample world, headless, in the works' flyers' hall: the flying guard patrols its line, sees
// the hero and lobs grenades at him; the lever brings the spawner's guard; the hero's chant takes a flyer over
// and the pad flies it.
#include "creatures/flying_grel/FlyingGrel.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleFlyingGrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kChantKey = '0';

class SampleFlyingGrelRunTest : public SampleProgramTest
{
protected:
    SampleFlyingGrelRunTest() : SampleProgramTest("flyers") {}
    Kiv* EnterHall()
    {
        RunFrames(5);
        EndMenus();
        if (gMapManager.RequestChange(2, sample::kFlyerPath, 1, 0, 0, 0) != 1) {
            return nullptr;
        }
        RunFrames(40);
        return gMapManager.level == 2 && gMapManager.path == sample::kFlyerPath ? Kiv_Get() : nullptr;
    }
    static std::vector<FlyingGrel*> Flyers() { return Living<FlyingGrel>(ObjectType::FlyingGrel); }
};

// One run through the hall: the lever brings the spawner's guard, the chant takes one of the flyers over and
// the pad flies it down to the floor; chanting again bursts it and hands control back; the other flyer then sees
// the hero and lobs a grenade at him.
TEST_F(SampleFlyingGrelRunTest, LeverSpawnerTakeOverFlightBurstAndGrenade)
{
    Kiv* hero = EnterHall();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(Flyers().size(), 1u) << "the spawner waits for its lever";
    FlyingGrel* patrol = Flyers()[0];
    EXPECT_EQ(patrol->brain, FlyingGrelBrain::WaitToStart);
    EXPECT_NEAR(patrol->trueY >> 16, sample::kFlyerLineY, 2) << "on its flight line";

    // The lever stands a block ahead of the hero's start.
    host_.KeyDown(VK_CONTROL);
    RunFrames(3);
    host_.KeyUp(VK_CONTROL);
    for (int f = 0; f < 60 && Flyers().size() < 2; ++f) {
        RunFrames(1);
    }
    EXPECT_NE(SwitchTable_Get(sample::kFlyerSpawnerSwitch), 0) << "the hero pulled the lever";
    ASSERT_EQ(Flyers().size(), 2u) << "the spawner made its guard";
    FlyingGrel* made = Flyers()[0] == patrol ? Flyers()[1] : Flyers()[0];
    EXPECT_NEAR(made->trueY >> 16, sample::kFlyerHighLineY, 4) << "on the higher line";

    host_.KeyDown(kChantKey);
    FlyingGrel* taken = nullptr;
    for (int f = 0; f < 150 && !taken; ++f) {
        RunFrames(1);
        taken = dynamic_cast<FlyingGrel*>(gControlledCharacter);
    }
    host_.KeyUp(kChantKey);
    ASSERT_TRUE(taken == patrol || taken == made) << "the chant took a flyer over";
    FlyingGrel* other = taken == patrol ? made : patrol;
    for (int f = 0; f < 80 && taken->brain != FlyingGrelBrain::Controlled; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(taken->brain, FlyingGrelBrain::Controlled);
    const int32_t x0 = taken->trueX, y0 = taken->trueY;
    host_.KeyDown(VK_DOWN);
    host_.KeyDown(VK_RIGHT);
    RunFrames(20);
    host_.KeyUp(VK_RIGHT);
    EXPECT_GT(taken->trueY, y0 + (15 << 16)) << "down";
    EXPECT_GT(taken->trueX, x0 + (15 << 16)) << "and right, away from the hero";
    // On down to the floor, which holds it above itself.
    int32_t lowest = taken->trueY;
    for (int f = 0; f < 50 && gControlledCharacter == taken; ++f) {
        RunFrames(1);
        lowest = std::max(lowest, taken->trueY);
    }
    host_.KeyUp(VK_DOWN);
    EXPECT_LT(lowest >> 16, sample::kFlyerFloorY) << "the floor stops it";
    EXPECT_GT(lowest >> 16, sample::kFlyerFloorY - 40);

    // The chant held again bursts it; control goes back to the hero.
    host_.KeyDown(kChantKey);
    for (int f = 0; f < 120 && gControlledCharacter == taken; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(kChantKey);
    EXPECT_GT(hero->health, 0);
    EXPECT_EQ(gControlledCharacter, static_cast<GameObject*>(hero)) << "handed back after the burst";
    EXPECT_FALSE(Harness_IsLive(taken)) << "it burst";

    // The other flyer hunts the one the pad drives or the hero, and lobs its grenades at him.
    for (int f = 0; f < 400 && Harness_IsLive(other) && other->grenadeCooldown == 0 && hero->health > 0; ++f) {
        RunFrames(1);
    }
    ASSERT_TRUE(Harness_IsLive(other));
    EXPECT_GT(other->grenadeCooldown, 0) << "it saw the intruder and lobbed a grenade";
}

} // namespace
