// The program on the sample world, headless, with the real hero at the brewery's end, a grenade area: the
// grenade machine throws out a grenade that stands for three, he picks it up and carries three, and the one he
// throws is lit in his hand and blows up where it lands.
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/items/Grenade.h"
#include "hero/items/ThrowableInventory.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBrewery.h"
#include "tools/mksample/SampleCarriedGrenades.h"

#include <gtest/gtest.h>

namespace {

using namespace sample;

class SampleCarriedGrenadesRunTest : public SampleProgramTest
{
protected:
    SampleCarriedGrenadesRunTest() : SampleProgramTest("grenades") {}
    void Put(Kiv* hero, int x)
    {
        hero->x = x << 16;
        hero->y = (kBreweryFloorY - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        RunFrames(40);
    }
    static Grenade* OnlyGrenade()
    {
        const auto grenades = Harness_ObjectsOfType(ObjectType::Grenade);
        return grenades.size() == 1 ? static_cast<Grenade*>(grenades[0]) : nullptr;
    }
};

TEST_F(SampleCarriedGrenadesRunTest, TheMachineHandsOutGrenadesHeCarriesAndThrows)
{
    RunFrames(5);
    EndMenus();
    // In at the start of camera 1, then over to the machine in camera 2.
    ASSERT_EQ(gMapManager.RequestChange(kBreweryLevel, kBreweryPath, kBreweryArrivalCamera, 0, 0, 0), 1);
    RunFrames(90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(gMapManager.RequestChange(kBreweryLevel, kBreweryPath, kBreweryPortalCamera, 0, 0, 0), 1);
    Put(hero, kBreweryMachineLeft + 12);
    ASSERT_TRUE(hero->IsStanding());
    ASSERT_EQ(Harness_ObjectsOfType(ObjectType::GrenadeMachine).size(), 1u);
    Press(VK_UP, 2);
    EXPECT_EQ(hero->currentMotion, KivMotion::UseMachine);
    Grenade* grenade = nullptr;
    for (int f = 0; f < 300 && !(grenade && (grenade->state == GrenadeState::Resting ||
                                             (grenade->state == GrenadeState::Rolling && grenade->vx == 0)));
         ++f) {
        RunFrames(1);
        grenade = OnlyGrenade();
    }
    ASSERT_NE(grenade, nullptr) << "the machine threw one";
    ASSERT_TRUE(grenade->state == GrenadeState::Resting || grenade->state == GrenadeState::Rolling)
        << "unlit: it stands for a count, and can be taken";
    EXPECT_EQ(grenade->count, kBreweryMachineCount);

    Put(hero, grenade->x >> 16);
    Press(VK_DOWN, 4);
    RunFrames(20);
    EXPECT_EQ(hero->throwableCount, kBreweryMachineCount) << "he carries them";
    ASSERT_NE(gThrowableInventory, nullptr);
    EXPECT_EQ(gThrowableInventory->count, kBreweryMachineCount);

    // Thrown: lit from his hand on, it blows up, and he has one fewer.
    // Z held, then a direction for the throw, then both let go.
    host_.KeyDown('Z');
    bool lit = false, blast = false;
    for (int f = 0; f < 240 && !blast; ++f) {
        if (f == 6) {
            host_.KeyDown(VK_RIGHT);
        }
        if (f == 12) {
            host_.KeyUp(VK_RIGHT);
            host_.KeyUp('Z');
        }
        RunFrames(1);
        if (Grenade* g = OnlyGrenade()) {
            lit = lit || g->state == GrenadeState::ArmedFlying || g->state == GrenadeState::ArmedRolling;
        }
        blast = !Harness_ObjectsOfType(ObjectType::Explosion).empty();
    }
    EXPECT_TRUE(lit);
    EXPECT_TRUE(blast);
    EXPECT_EQ(hero->throwableCount, kBreweryMachineCount - 1);
}

} // namespace
