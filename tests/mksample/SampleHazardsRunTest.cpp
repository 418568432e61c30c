// The program on the sample world, headless, with the real hero in the power works (level 1, path 12): the
// spark lights his first steps switch on, the live electric wall that kills him and the lever that cuts it, the
// brew's cloud that the wall burns up, the drill that hits him when he stands under it, and the pad that
// carries him from camera 2 to camera 3.
#include "effects/RisingOrb.h"
#include "effects/SparkLight.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/FartCloud.h"
#include "hero/Kiv.h"
#include "mechanisms/Drill.h"
#include "mechanisms/ElectricWall.h"
#include "mechanisms/Teleporter.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleHazards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace sample;

class SampleHazardsRunTest : public SampleProgramTest
{
protected:
    SampleHazardsRunTest() : SampleProgramTest("hazards") {}
    Kiv* Enter(int16_t camera) { return EnterPath(int16_t(kHazardsPath), camera, 90); }
    // The hero put down on the floor at x (whole units), that camera shown.
    void PutOnFloor(Kiv* hero, int x, int16_t camera)
    {
        hero->x = x << 16;
        hero->y = (kHazardsFloorY - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        if (gMapManager.camera != camera) {
            ASSERT_EQ(gMapManager.RequestChange(1, int16_t(kHazardsPath), camera, 0, 0, 0), 1);
        }
        RunFrames(40);
        ASSERT_EQ(gMapManager.camera, camera);
    }
    template <class T> static T* Live(ObjectType type) { return FirstLiving<T>(type); }
    static bool Shown(const AnimatedObject* o) { return (o->anim.flags & AnimFlag::Visible) != 0; }
};

// One walk through the place, each piece in turn (the sample world is built once for it).
TEST_F(SampleHazardsRunTest, SparksTheCloudInTheWallTheLeverThePadAndTheDrill)
{
    Kiv* hero = Enter(1);
    ASSERT_NE(hero, nullptr);
    auto* wall = Live<ElectricWall>(ObjectType::ElectricWall);
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(Shown(wall)) << "live while its switch is clear";
    EXPECT_EQ(gSparkHumOwner, nullptr) << "no power on the lights before he moves";

    // His first steps switch the lights on: they spark and the hum starts.
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 100 && hero->x < (kHazardsBrewX - 5) << 16; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(20);
    EXPECT_NE(SwitchTable_Get(kHazardsSparkSwitch), 0);
    EXPECT_NE(gSparkHumOwner, nullptr) << "a light sparked";

    // A brew, and the cloud it makes; carried onto the live wall, it is struck once and goes up.
    PutOnFloor(hero, kHazardsBrewX, 1);
    Press(VK_UP, 2);
    RunFrames(60);
    ASSERT_NE(hero->brewReady, 0) << "he took a brew";
    Press('X');
    RunFrames(5);
    auto* cloud = Live<FartCloud>(ObjectType::FartCloud);
    ASSERT_NE(cloud, nullptr) << "the cloud came out of him";
    const int32_t cloudId = cloud->id;
    cloud->x = wall->x;
    cloud->y = wall->y;
    ASSERT_GT(cloud->countdown, 100) << "left alone it would wait a good while";
    RunFrames(3);
    EXPECT_EQ(gObjectIds->Find(cloudId), nullptr) << "burnt up at once";
    // Its blast dies down before he goes near.
    for (int f = 0; f < 200 && !Harness_ObjectsOfType(ObjectType::Explosion).empty(); ++f) {
        RunFrames(1);
    }
    ASSERT_GT(hero->health, 0);

    // The lever cuts the wall's power; he walks through where it stood.
    PutOnFloor(hero, kHazardsWallLeverX - 25, 1);
    Press(VK_CONTROL, 2);
    RunFrames(30);
    EXPECT_EQ(SwitchTable_Get(kHazardsWallSwitch), 1);
    EXPECT_FALSE(Shown(wall));
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 200 && hero->x < (kHazardsWallX + 40) << 16; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    ASSERT_GT(hero->health, 0);
    EXPECT_GT(hero->x, (kHazardsWallX + 30) << 16) << "through the dead wall";

    // The pad's lever carries him to the pad of camera 3.
    PutOnFloor(hero, kHazardsPadAX - 10, 2);
    ASSERT_TRUE(hero->IsStanding());
    Press(VK_CONTROL, 2);
    bool hidden = false, teleporting = false;
    for (int f = 0; f < 200 && gMapManager.camera != 3; ++f) {
        RunFrames(1);
        hidden = hidden || !Shown(hero);
        teleporting = teleporting || (hero->creatureFlags & CreatureFlag::Teleporting);
    }
    ASSERT_EQ(gMapManager.camera, 3);
    EXPECT_TRUE(teleporting);
    EXPECT_TRUE(hidden) << "he burnt away";
    // He appears when the change's transition lets the world run again.
    for (int f = 0; f < 150 && (hero->creatureFlags & CreatureFlag::Teleporting); ++f) {
        RunFrames(1);
    }
    EXPECT_TRUE(Shown(hero));
    EXPECT_FALSE(hero->creatureFlags & CreatureFlag::Teleporting);
    EXPECT_EQ(gMapManager.arriveAtTeleporter, 0);
    EXPECT_LT(std::abs(hero->x - (kHazardsPadBX << 16)), 20 << 16) << "on the pad of camera 3";
    EXPECT_NEAR(hero->y, kHazardsFloorY << 16, 2 << 16) << "on its floor";
    EXPECT_TRUE(hero->IsStanding());
    ASSERT_GT(hero->health, 0);

    // Under the drill of camera 2 he is hit when it runs out; it goes back in and rests.
    PutOnFloor(hero, kHazardsDrillX - 80, 2);
    Drill* drill = nullptr;
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::Drill)) {
        if (!o->Has(ObjectFlag::Dead) && static_cast<Drill*>(o)->orientation == 0) {
            drill = static_cast<Drill*>(o);
        }
    }
    ASSERT_NE(drill, nullptr);
    for (int f = 0; f < 200 && drill->state != DrillState::Resting; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(drill->state, DrillState::Resting);
    hero->x = drill->x;
    bool out = false;
    for (int f = 0; f < 300 && hero->health > 0; ++f) {
        RunFrames(1);
        out = out || drill->state == DrillState::Extending;
    }
    EXPECT_TRUE(out);
    EXPECT_LE(hero->health, 0) << "the drill hit him";
    for (int f = 0; f < 200 && drill->state != DrillState::Resting; ++f) {
        RunFrames(1);
    }
    EXPECT_EQ(drill->state, DrillState::Resting);
    EXPECT_EQ(drill->travel, int32_t(drill->length) << 16);
}

// The README's keys alone, from where the door puts him: Up at the brew machine, X lets the cloud out, a chant takes
// it over, and held Right steers it into the live wall, which burns it up; he gets his body back unhurt.
TEST_F(SampleHazardsRunTest, TheReadmesKeysSteerTheBrewsCloudIntoTheLiveWall)
{
    Kiv* hero = Enter(1);
    ASSERT_NE(hero, nullptr);
    const int32_t healthBefore = hero->health;
    host_.KeyDown(VK_RIGHT);
    ASSERT_TRUE(RunUntil([&] { return hero->x >= (kHazardsBrewX - 35) << 16; }, 200));
    host_.KeyUp(VK_RIGHT);
    ASSERT_TRUE(RunUntil([&] { return hero->currentMotion == KivMotion::Idle; }, 100));
    Press(VK_UP, 3);
    ASSERT_TRUE(RunUntil([&] { return hero->brewReady != 0; }, 100)) << "he took a brew at its button";
    ASSERT_TRUE(RunUntil([&] { return hero->currentMotion == KivMotion::Idle; }, 100));
    RunFrames(10);
    Press('X', 3);
    FartCloud* cloud = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (cloud = Live<FartCloud>(ObjectType::FartCloud)) != nullptr; }, 60));
    EXPECT_LT(cloud->x, hero->x) << "behind him";
    EXPECT_LT(cloud->GetBoundingBox(1).bottom, kHazardsFloorY) << "in the air at his height, not in the floor";
    const int32_t cloudId = cloud->id;
    RunFrames(20);

    host_.KeyDown('0');
    ASSERT_TRUE(RunUntil([&] { return gControlledCharacter == cloud; }, 200)) << "the chant took the cloud over";
    host_.KeyUp('0');
    RunFrames(10);
    const int32_t heldX = hero->x;
    host_.KeyDown(VK_RIGHT);
    int32_t farthest = cloud->x;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (auto* c = static_cast<FartCloud*>(gObjectIds->Find(cloudId))) {
                farthest = std::max(farthest, c->x);
                return c->exploded != 0;
            }
            return true;
        },
        400))
        << "steered into the wall";
    host_.KeyUp(VK_RIGHT);
    EXPECT_GT(farthest, (kHazardsWallX - 40) << 16) << "it went up at the wall";
    EXPECT_EQ(hero->x, heldX) << "his body stayed where he chanted";
    ASSERT_TRUE(RunUntil([&] { return gControlledCharacter == hero; }, 100)) << "control comes back to him";
    for (int f = 0; f < 200 && !Harness_ObjectsOfType(ObjectType::Explosion).empty(); ++f) {
        RunFrames(1);
    }
    EXPECT_EQ(hero->health, healthBefore) << "the blast was the wall's, far from him";
    EXPECT_EQ(SwitchTable_Get(kHazardsWallSwitch), 0) << "the wall is still live for the lever";
}

// He who walks into the live wall dies there: orbs rise from where he fell, and he starts again by the door, the
// place's checkpoint, whole, with the wall still live.
TEST_F(SampleHazardsRunTest, IntoTheLiveWallHeDiesHisOrbsRiseAndHeStartsAgainByTheDoor)
{
    Kiv* hero = Enter(1);
    ASSERT_NE(hero, nullptr);
    const int32_t healthBefore = hero->health;
    host_.KeyDown(VK_RIGHT);
    ASSERT_TRUE(RunUntil([&] { return Kiv_Get() && Kiv_Get()->health <= 0; }, 300)) << "the wall killed him";
    host_.KeyUp(VK_RIGHT);
    EXPECT_NEAR(Kiv_Get()->x >> 16, kHazardsWallX, 30) << "at the wall";
    size_t orbs = 0;
    int risen = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            const auto now = Living<RisingOrb>(ObjectType::RisingOrb);
            orbs = std::max(orbs, now.size());
            for (RisingOrb* o : now) {
                risen = std::max(risen, kHazardsFloorY - (o->y >> 16));
            }
            hero = Kiv_Get();
            return hero && hero->health > 0 && hero->IsStanding();
        },
        400))
        << "he starts again";
    EXPECT_GE(orbs, 1u);
    EXPECT_GT(risen, 40) << "they rise from where he fell";
    EXPECT_LT(hero->x >> 16, kHazardsBrewX) << "by the door";
    EXPECT_EQ(hero->health, healthBefore);
    EXPECT_EQ(gMapManager.path, kHazardsPath);
    EXPECT_EQ(SwitchTable_Get(kHazardsWallSwitch), 0) << "the wall is live again for the lever";
}

} // namespace
