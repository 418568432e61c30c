// The program on the sample world, headless, with the real hero: the tunnel lever's gas clock stays behind in its
// path. He pulls the lever, leaves the path from a camera without the clock and, long after that clock would
// have run out, comes into the gas room of another path: its own clock starts in full and he lives there.
#include "engine/core/SwitchTable.h"
#include "engine/state/Game.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/GasCountdown.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleChant.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePossess.h"

#include <gtest/gtest.h>

namespace {

using namespace sample;

class SampleGasRunTest : public SampleProgramTest
{
protected:
    SampleGasRunTest() : SampleProgramTest("gas") {}

    static bool Alive(const Kiv* hero) { return hero && hero->health > 0 && !(hero->kivFlags & KivFlag::Dying); }
    static GasCountdown* Clock() { return FirstLiving<GasCountdown>(ObjectType::GasCountdown); }
    // The hero dropped onto a floor at x, y (whole units) of the camera asked for.
    void PutDown(Kiv* hero, int x, int y, int16_t path, int16_t camera)
    {
        hero->x = x << 16;
        hero->y = (y - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        if (gMapManager.path != path || gMapManager.camera != camera) {
            ASSERT_EQ(gMapManager.RequestChange(1, path, camera, 0, 0, 0), 1);
        }
        RunFrames(40);
        ASSERT_EQ(gMapManager.path, path);
        ASSERT_EQ(gMapManager.camera, camera);
    }
};

TEST_F(SampleGasRunTest, TheTunnelClockLeftInItsPathDoesNotGasTheNextRoom)
{
    Kiv* hero = EnterPath(1, 4, 60);
    ASSERT_NE(hero, nullptr);
    // The lever by the tunnel's clock, pulled.
    ASSERT_NO_FATAL_FAILURE(PutDown(hero, kMinesLeverX - 12, kMinesFloorY, 1, kChantGasClockCamera));
    host_.KeyDown(VK_CONTROL);
    RunFrames(2);
    host_.KeyUp(VK_CONTROL);
    for (int f = 0; f < 60 && SwitchTable_Get(kMinesDoorSwitch) == 0; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(SwitchTable_Get(kMinesDoorSwitch), 1) << "he pulled the lever";
    RunFrames(5);
    ASSERT_NE(gGasStartFrame, 0) << "the tunnel's clock runs";
    const int32_t started = gGasStartFrame;

    // On to the next camera (the clock goes, its countdown stays), and from there out of the path.
    ASSERT_EQ(gMapManager.RequestChange(1, 1, 5, 0, 0, 0), 1);
    RunFrames(3);
    ASSERT_EQ(gMapManager.camera, 5);
    EXPECT_EQ(gGasStartFrame, started) << "within its path the countdown goes on";
    ASSERT_EQ(gMapManager.RequestChange(1, kPossessPath, 1, 0, 0, 0), 1);
    RunFrames(5);
    ASSERT_EQ(gMapManager.path, kPossessPath);
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    // On his ledge, out of the guard's sight, until the tunnel's minute is long over.
    RunFrames(kChantGasDuration + 200);
    ASSERT_TRUE(Alive(hero));

    // Into the gas room: its own clock, from its full time.
    ASSERT_NO_FATAL_FAILURE(PutDown(hero, kPossessCheckpointX + 30, kPossessFloorY, kPossessPath, 2));
    GasCountdown* clock = Clock();
    ASSERT_NE(clock, nullptr);
    const int16_t atEntry = clock->secondsLeft;
    EXPECT_GE(atEntry, kPossessGasDuration / 30 - 3) << "the room's clock starts as he comes in";
    for (int f = 0; f < 5 * 30; ++f) {
        RunFrames(1);
        ASSERT_TRUE(Alive(Kiv_Get())) << "gassed " << f << " frames into the room";
    }
    EXPECT_EQ(gGasReleased, 0);
    ASSERT_NE(Clock(), nullptr);
    EXPECT_LE(Clock()->secondsLeft, atEntry - 4) << "and it runs";
}

} // namespace
