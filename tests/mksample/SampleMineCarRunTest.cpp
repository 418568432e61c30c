// The program on the sample world, headless, with the real hero on the car run: he climbs into the mine car,
// drives it along the floor, up the wall and on along the ledge into the next camera, and climbs out there; the
// power portal there gives him the destroyer form, which strikes the mines on screen and hands back.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/MineCar.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleMineCar.h"

#include <gtest/gtest.h>

namespace {

class SampleMineCarRunTest : public SampleProgramTest
{
protected:
    SampleMineCarRunTest() : SampleProgramTest("minecar") {}
    static size_t LiveOfType(ObjectType type)
    {
        size_t n = 0;
        for (GameObject* o : Harness_ObjectsOfType(type)) {
            n += !o->Has(ObjectFlag::Dead);
        }
        return n;
    }
    static MineCar* Car() { return FirstLiving<MineCar>(ObjectType::MineCar); }
};

TEST_F(SampleMineCarRunTest, HeDrivesTheCarUpToTheLedgeAndStrikesThereAsTheDestroyer)
{
    RunFrames(5);
    SampleProgramTest::EnterMines(sample::kCarPath, 1, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    MineCar* car = Car();
    ASSERT_NE(car, nullptr) << "the parked car of camera 1";
    EXPECT_EQ(car->x, sample::kCarParkX << 16);

    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 200 && hero->x < (sample::kCarParkX - 37) << 16; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(20);
    host_.KeyDown(VK_UP);
    RunFrames(3);
    host_.KeyUp(VK_UP);
    RunFrames(30);
    ASSERT_EQ(hero->currentMotion, KivMotion::MineCarDrive);
    ASSERT_EQ(gControlledCharacter, car) << "the car has the pad";

    bool climbed = false;
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 160 && Car() == car; ++f) {
        RunFrames(1);
        climbed = climbed || car->surface == MineCarSurface::RightWall;
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(20);
    ASSERT_EQ(Car(), car);
    EXPECT_TRUE(climbed) << "up the wall";
    EXPECT_NEAR(car->y, sample::kCarLedgeY << 16, 1 << 16) << "on the ledge";
    EXPECT_GT(car->x, sample::kCarWallX << 16);
    EXPECT_EQ(car->state, MineCarState::Stopped);
    EXPECT_GE(gMapManager.camera, 2) << "the camera followed the car";

    host_.KeyDown(VK_CONTROL);
    RunFrames(3);
    host_.KeyUp(VK_CONTROL);
    RunFrames(40);
    EXPECT_EQ(car->state, MineCarState::Parked);
    EXPECT_NE(hero->currentMotion, KivMotion::MineCarDrive);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
    EXPECT_NEAR(hero->y, sample::kCarLedgeY << 16, 2 << 16) << "he stands on the ledge";

    // The power portal beyond answers a chant with the destroyer form, which strikes the two mines past it.
    ASSERT_EQ(LiveOfType(ObjectType::LandMine), 2u);
    host_.KeyDown('0');
    RunFrames(120);
    host_.KeyUp('0');
    for (int f = 0; f < 200 && !(hero->powerExpiry && hero->destroyerPower); ++f) {
        RunFrames(1);
    }
    ASSERT_TRUE(hero->powerExpiry && hero->destroyerPower) << "the portal gave the destroyer's power";
    RunFrames(10);
    host_.KeyDown('0');
    RunFrames(5);
    host_.KeyUp('0');
    bool appeared = false;
    for (int f = 0; f < 300 && (!appeared || LiveOfType(ObjectType::Vantaxis) > 0); ++f) {
        RunFrames(1);
        appeared = appeared || LiveOfType(ObjectType::Vantaxis) > 0;
    }
    EXPECT_TRUE(appeared);
    EXPECT_EQ(LiveOfType(ObjectType::LandMine), 0u) << "both mines struck";
    EXPECT_EQ(hero->powerExpiry, 0) << "the power is spent";
    RunFrames(40);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible) << "he is himself again";
    EXPECT_GT(hero->health, 0);
}

} // namespace
