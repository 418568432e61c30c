// The program on the sample world, headless, with the real hero, walked as a person walks: taps of an arrow
// (a walk from standing goes at least two steps) from where he comes in. The workshop's lever is pulled from a
// plate such taps stop on, and the well beside it is not on one.
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleMech3.h"

#include <gtest/gtest.h>

namespace {

using namespace sample;

class SampleTapsRunTest : public SampleProgramTest
{
protected:
    SampleTapsRunTest() : SampleProgramTest("taps") {}

    // One tap of the key (a person's 150 ms), then until he stands again.
    void Tap(UINT key)
    {
        Press(key, 5);
        ASSERT_TRUE(RunUntil([] { return Kiv_Get()->currentMotion == KivMotion::Idle; }, 90));
        RunFrames(9); // a person's reaction before the next tap
    }
};

TEST_F(SampleTapsRunTest, TheWorkshopLeverFromWhereTapsStopAndNoWellBetween)
{
    ASSERT_NE(EnterPath(int16_t(kShopPath), 1, 60), nullptr);
    const int16_t before = SwitchTable_Get(kShopDoorSwitch);
    // Tap by tap to the right: each stop is a plate, the door, or nothing; never the lever's own step or a well.
    std::vector<int> stops;
    for (int i = 0; i < 5; ++i) {
        ASSERT_NO_FATAL_FAILURE(Tap(VK_RIGHT));
        stops.push_back(Kiv_Get()->x >> 16);
        EXPECT_NE(stops.back(), kShopLeverX) << "a tap ends on the lever itself, where Ctrl pulls nothing";
        EXPECT_GT(std::abs(stops.back() - kShopArrivalWellX), 20) << "a tap ends on the well";
    }
    // Back to the lever's right plate, turned to face it, and Ctrl.
    for (int i = 0; i < 20 && (Kiv_Get()->x >> 16) > kShopLeverX + 25; ++i) {
        ASSERT_NO_FATAL_FAILURE(Tap(VK_LEFT));
        stops.push_back(Kiv_Get()->x >> 16);
    }
    ASSERT_EQ(Kiv_Get()->x >> 16, kShopLeverX + 25) << "a tap stops on the plate; stops " << ::testing::PrintToString(stops);
    Press(VK_CONTROL, 5);
    ASSERT_TRUE(RunUntil([&] { return SwitchTable_Get(kShopDoorSwitch) != before; }, 60)) << "the lever is pulled";
    EXPECT_EQ(gMapManager.path, kShopPath);
}

} // namespace
