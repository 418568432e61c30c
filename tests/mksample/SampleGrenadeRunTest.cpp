// The program on the sample world, headless, with the real hero: the grenade the machine throws when he uses it
// blows up the guard asleep in front of it while he walks out of its reach.
#include "creatures/grel/Grel.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "hero/Kiv.h"
#include "hero/items/Grenade.h"
#include "mechanisms/GrenadeMachine.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrenade.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class SampleGrenadeRunTest : public SampleProgramTest
{
protected:
    SampleGrenadeRunTest() : SampleProgramTest("grenade") {}
    // Into the mines as when play begins; the hero standing in camera 4.
    Kiv* EnterMines() { return EnterPath(1, sample::kMinesFirstCamera, 90); }
    static Grel* GuardNear(int x)
    {
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Grel)) {
            auto* g = static_cast<Grel*>(o);
            if (!g->Has(ObjectFlag::Dead) && std::abs((g->x >> 16) - x) < 30) {
                return g;
            }
        }
        return nullptr;
    }

};

TEST_F(SampleGrenadeRunTest, TheMachinesGrenadeBlowsUpTheGuardWhileTheHeroWalksOff)
{
    Kiv* hero = EnterMines();
    ASSERT_NE(hero, nullptr);
    PutOnGallery(hero, kSampleMachineLeft + 12, 11);
    ASSERT_TRUE(hero->IsStanding());
    std::vector<GameObject*> machines = Harness_ObjectsOfType(ObjectType::GrenadeMachine);
    ASSERT_EQ(machines.size(), 1u);
    auto* machine = static_cast<GrenadeMachine*>(machines[0]);
    Grel* guard = GuardNear(kSampleSleeperX);
    ASSERT_NE(guard, nullptr);
    const int32_t guardId = guard->id;
    ASSERT_EQ(machine->ready, 1) << "lit: none of his items are about";
    host_.KeyDown(VK_UP);
    RunFrames(2);
    host_.KeyUp(VK_UP);
    EXPECT_EQ(hero->currentMotion, KivMotion::UseMachine);
    Grenade* grenade = nullptr;
    for (int f = 0; f < 60 && !grenade; ++f) {
        RunFrames(1);
        const auto grenades = Harness_ObjectsOfType(ObjectType::Grenade);
        grenade = grenades.empty() ? nullptr : static_cast<Grenade*>(grenades[0]);
    }
    ASSERT_NE(grenade, nullptr) << "the machine threw one";
    EXPECT_EQ(grenade->state, GrenadeState::ArmedFlying) << "lit: the record gives no count";
    const int32_t grenadeId = grenade->id;
    // He walks off to the left, out of the blast's reach.
    host_.KeyDown(VK_LEFT);
    RunFrames(28);
    host_.KeyUp(VK_LEFT);
    bool blast = false;
    for (int f = 0; f < 150 && gObjectIds->Find(grenadeId); ++f) {
        RunFrames(1);
        blast = blast || !Harness_ObjectsOfType(ObjectType::Explosion).empty();
    }
    EXPECT_TRUE(blast);
    const auto* left = dynamic_cast<Grel*>(gObjectIds->Find(guardId));
    EXPECT_TRUE(!left || left->Has(ObjectFlag::Dead) || left->health <= 0) << "the guard is blown up";
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_GT(hero->health, 0) << "at " << (hero->x >> 16);
    EXPECT_GT(hero->x >> 16, sample::kMinesGapRight) << "he stopped short of the gap";
}

} // namespace
