// The program on the sample world, headless: in the minefield's last camera the greeter robot's carried motion
// detector sweeps its beam and sees the hero walking, so the robot greets him or turns to him; in the mines'
// tunnel (level 1, path 1, camera 4) the lever opens the camera-5 door, shut at the start, and lights a third of
// the bar meter over it.
#include "creatures/welcomer/Welcomer.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/BarMeter.h"
#include "mechanisms/DoorBase.h"
#include "mechanisms/MotionDetector.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBombs.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace sample;

class SampleWelcomeRunTest : public SampleProgramTest
{
protected:
    SampleWelcomeRunTest() : SampleProgramTest("welcome") {}
    template <class T> static T* Live(ObjectType type) { return FirstLiving<T>(type); }
    static DoorBase* MinesDoor()
    {
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Door)) {
            if (!o->Has(ObjectFlag::Dead) && std::abs((static_cast<AnimatedObject*>(o)->x >> 16) - kMinesDoorX) < 40) {
                return static_cast<DoorBase*>(o);
            }
        }
        return nullptr;
    }
};

TEST_F(SampleWelcomeRunTest, TheRobotsDetectorSeesTheWalkingHeroAndTheRobotGreetsHim)
{
    RunFrames(5);
    EnterMines(int16_t(kFieldPath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    // Past the pattern mine, short of the robot's patrol.
    hero->x = (kFieldPatternMineX + 45) << 16;
    hero->y = (kFieldFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(kFieldPath), 3, 0, 0, 0), 1);
    RunFrames(40);
    auto* robot = Live<Welcomer>(ObjectType::Welcomer);
    ASSERT_NE(robot, nullptr);
    auto* detector = static_cast<MotionDetector*>(gObjectIds->Find(robot->detectorId));
    ASSERT_NE(detector, nullptr) << "the robot carries its detector";
    ASSERT_FALSE(detector->Has(ObjectFlag::Dead));
    EXPECT_EQ(detector->carried, 1);
    ASSERT_NE(detector->Beam(), nullptr) << "and its beam";

    // Standing still he is not seen; the robot keeps patrolling.
    RunFrames(30);
    EXPECT_EQ(robot->state, WelcomerState::Patrol);

    // Walking toward the robot he comes into the sweep: it greets him ahead or turns round to him.
    bool seen = false, greeted = false;
    host_.KeyDown(hero->x < robot->x ? VK_RIGHT : VK_LEFT);
    for (int f = 0; f < 400 && !greeted; ++f) {
        RunFrames(1);
        seen = seen || detector->sawMovement != 0;
        greeted = robot->state == WelcomerState::Greet || robot->state == WelcomerState::TurnToGreet;
    }
    host_.KeyUp(VK_RIGHT);
    host_.KeyUp(VK_LEFT);
    EXPECT_TRUE(seen) << "the beam saw him moving";
    EXPECT_TRUE(greeted) << "the robot greeted him or turned to him";
}

TEST_F(SampleWelcomeRunTest, TheTunnelLeverOpensTheShutDoorAndLightsAThirdOfTheBar)
{
    RunFrames(5);
    EnterMines(1, 4, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(gMapManager.RequestChange(1, 1, 5, 0, 0, 0), 1);
    RunFrames(40);
    DoorBase* door = MinesDoor();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(SwitchTable_Get(kMinesDoorSwitch), 0);
    EXPECT_EQ(door->state, DoorState::Closed) << "shut until the lever is pulled";

    ASSERT_EQ(gMapManager.RequestChange(1, 1, 4, 0, 0, 0), 1);
    RunFrames(20);
    hero->x = (kMinesLeverX - 12) << 16;
    hero->y = (kMinesFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    RunFrames(40);
    ASSERT_EQ(gMapManager.camera, 4);
    host_.KeyDown(VK_CONTROL);
    RunFrames(2);
    host_.KeyUp(VK_CONTROL);
    for (int f = 0; f < 60 && SwitchTable_Get(kMinesDoorSwitch) == 0; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(SwitchTable_Get(kMinesDoorSwitch), 1) << "he pulled the lever";
    RunFrames(8 * 15);
    auto* meter = Live<BarMeter>(ObjectType::BarMeter);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->litSegments, 7) << "one pull a visit: a third of the 20 segments";

    ASSERT_EQ(gMapManager.RequestChange(1, 1, 5, 0, 0, 0), 1);
    RunFrames(40);
    door = MinesDoor();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->state, DoorState::Open);
}

} // namespace
