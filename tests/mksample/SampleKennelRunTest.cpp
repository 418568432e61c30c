// The program on the sample world, headless, with the real hero: the kennel as a person plays it. He runs from
// the door past the dog of camera 2, lets go once camera 3 shows, and the dog's chase ends at its camera's end,
// so that he walks on to the door at the end of camera 3 and goes through it before any bite.
#include "creatures/brak/Brak.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBrak.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SampleKennelRunTest : public SampleProgramTest
{
protected:
    SampleKennelRunTest() : SampleProgramTest("kennel") {}
};

TEST_F(SampleKennelRunTest, TheDogsChaseEndsAtItsCameraAndHeTakesTheDoor)
{
    ASSERT_NE(EnterPath(int16_t(sample::kKennelPath), 1, 60), nullptr);
    host_.KeyDown(VK_SHIFT);
    host_.KeyDown(VK_RIGHT);
    ASSERT_TRUE(RunUntil([] { return gMapManager.camera == 3; }, 300));
    // A person's reaction to the new camera, then let go.
    RunFrames(9);
    host_.KeyUp(VK_RIGHT);
    host_.KeyUp(VK_SHIFT);
    int dogMostX = 0;
    bool chased = false;
    const auto watch = [&] {
        for (Brak* dog : Living<Brak>(ObjectType::Brak)) {
            dogMostX = std::max(dogMostX, int(dog->x >> 16));
            chased = chased || dog->vx > 0;
        }
    };
    ASSERT_TRUE(RunUntil([&] { watch(); return Kiv_Get()->currentMotion == KivMotion::Idle; }, 120));
    // On to the door, walking, and through it.
    host_.KeyDown(VK_RIGHT);
    ASSERT_TRUE(RunUntil([&] { watch(); return (Kiv_Get()->x >> 16) >= 1037; }, 300));
    host_.KeyUp(VK_RIGHT);
    ASSERT_TRUE(RunUntil([&] { watch(); return Kiv_Get()->currentMotion == KivMotion::Idle; }, 60));
    EXPECT_EQ(Kiv_Get()->x >> 16, 1062) << "stopped in the door's frame";
    Press(VK_UP, 3);
    ASSERT_TRUE(RunUntil([&] { watch(); return gMapManager.path == 5; }, 300)) << "through the door";
    EXPECT_TRUE(chased) << "the dog ran at him";
    EXPECT_LT(dogMostX, 2 * sample::kCellWidth) << "the dog stays in its camera";
}

} // namespace
