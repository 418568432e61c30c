// The program on the sample world, headless, with the real hero: what a restore gives back. Walking (not sneaking)
// into the guard's camera gets him shot; the restore that follows must leave him a fair start, and the gas clock
// comes back with the rest of the quick save.
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/GasCountdown.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleChant.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>

namespace {

class SampleRestoreRunTest : public SampleProgramTest
{
protected:
    SampleRestoreRunTest() : SampleProgramTest("restore") {}

    Kiv* EnterTunnel() { return EnterPath(1, 4, 60); }
    static bool Alive(const Kiv* hero)
    {
        return hero && hero->health > 0 && !(hero->kivFlags & KivFlag::Dying);
    }
    static GasCountdown* Clock() { return FirstLiving<GasCountdown>(ObjectType::GasCountdown); }
};

TEST_F(SampleRestoreRunTest, AfterTheGuardHasShotHimTheRestoreLeavesHimAliveForTenSeconds)
{
    Kiv* hero = EnterTunnel();
    ASSERT_NE(hero, nullptr);
    // Walking right into camera 5: the guard hears him, turns and shoots.
    host_.KeyDown(VK_RIGHT);
    RunFrames(130);
    host_.KeyUp(VK_RIGHT);
    ASSERT_EQ(gMapManager.camera, 5);
    for (int f = 0; f < 400 && Alive(Kiv_Get()); ++f) {
        RunFrames(1);
    }
    ASSERT_FALSE(Alive(Kiv_Get())) << "the guard shot him";
    // The restore.
    for (int f = 0; f < 600 && !Alive(Kiv_Get()); ++f) {
        RunFrames(1);
    }
    ASSERT_TRUE(Alive(Kiv_Get()));
    RunFrames(30);
    // Ten seconds without a key.
    for (int f = 0; f < 600; ++f) {
        RunFrames(1);
        ASSERT_TRUE(Alive(Kiv_Get())) << "shot again " << f << " frames after the restore";
    }
}

TEST_F(SampleRestoreRunTest, TheGasClockComesBackWithTheQuickSave)
{
    Kiv* hero = EnterTunnel();
    ASSERT_NE(hero, nullptr);
    SwitchTable_Set(sample::kMinesDoorSwitch, 1); // the lever's switch starts the clock
    RunFrames(90);
    GasCountdown* clock = Clock();
    ASSERT_NE(clock, nullptr);
    ASSERT_LT(clock->secondsLeft, sample::kChantGasDuration / 30) << "running";
    host_.KeyDown(VK_F5);
    RunFrames(5);
    host_.KeyUp(VK_F5);
    RunFrames(2);
    const int16_t atSave = Clock()->secondsLeft;
    RunFrames(450);
    ASSERT_LT(Clock()->secondsLeft, atSave - 5);
    host_.KeyDown(VK_F6);
    RunFrames(5);
    host_.KeyUp(VK_F6);
    RunFrames(40);
    clock = Clock();
    ASSERT_NE(clock, nullptr);
    EXPECT_NEAR(clock->secondsLeft, atSave, 2) << "the clock shows the time of the save";
}

} // namespace
