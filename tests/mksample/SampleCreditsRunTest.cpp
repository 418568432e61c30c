// The program on the sample world, headless, in the credits as an ending leads there: the cycler of their first
// camera moves the view on every 160 frames; the first path's last camera leads back to the start level, the
// second path wraps round to its first camera.
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "mechanisms/CreditsCameraCycler.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"

#include <gtest/gtest.h>

namespace sample_credits_run_test {

class SampleCreditsRunTest : public SampleProgramTest
{
protected:
    SampleCreditsRunTest() : SampleProgramTest("credits") {}

    static CreditsCameraCycler* Cycler()
    {
        for (GameObject* o : Harness_Objects()) {
            if (auto* c = dynamic_cast<CreditsCameraCycler*>(o); c && !o->Has(ObjectFlag::Dead)) {
                return c;
            }
        }
        return nullptr;
    }
    bool At(int16_t level, int16_t path, int16_t camera) const
    {
        return gMapManager.level == level && gMapManager.path == path && gMapManager.camera == camera;
    }
    // Frames run until the view shows that camera, or -1 past the limit.
    int FramesUntil(int16_t level, int16_t path, int16_t camera, int limit)
    {
        for (int f = 0; f < limit; ++f) {
            if (At(level, path, camera)) {
                return f;
            }
            RunFrames(1);
        }
        return At(level, path, camera) ? limit : -1;
    }
    void EnterCredits(int16_t path)
    {
        RunFrames(5);
        EndMenus();
        ASSERT_EQ(gMapManager.RequestChange(16, path, 1, 0, 0, 0), 1);
        ASSERT_GE(FramesUntil(16, path, 1, 100), 0);
        RunFrames(2);
    }
};

TEST_F(SampleCreditsRunTest, TheFirstPathRollsOnCameraByCameraAndEndsAtTheStartLevel)
{
    EnterCredits(1);
    CreditsCameraCycler* cycler = Cycler();
    ASSERT_NE(cycler, nullptr) << "the credits' first camera makes the cycler";
    EXPECT_EQ(gCreditsRolling, 1);
    const int first = FramesUntil(16, 1, 2, kCreditsCameraFrames + 40);
    ASSERT_GE(first, 0) << "on to camera 2";
    EXPECT_GE(first, kCreditsCameraFrames - 40);
    const int second = FramesUntil(16, 1, 3, kCreditsCameraFrames + 40);
    EXPECT_NEAR(second, kCreditsCameraFrames, 30) << "and camera 3 160 frames later";
    ASSERT_EQ(Cycler(), cycler) << "one cycler all along";

    // From the last camera the roll goes back to the start level.
    cycler->camera = 35;
    cycler->nextChange = gFrameCounter;
    ASSERT_GE(FramesUntil(16, 1, 36, 60), 0);
    cycler->nextChange = gFrameCounter;
    ASSERT_GE(FramesUntil(0, 1, 1, 120), 0) << "back to the start";
    RunFrames(5);
    EXPECT_EQ(Cycler(), nullptr);
    EXPECT_EQ(gCreditsRolling, 0);
}

TEST_F(SampleCreditsRunTest, TheSecondPathWrapsRoundToItsFirstCamera)
{
    EnterCredits(2);
    CreditsCameraCycler* cycler = Cycler();
    ASSERT_NE(cycler, nullptr);
    ASSERT_GE(FramesUntil(16, 2, 2, kCreditsCameraFrames + 40), 0);
    cycler->camera = 22;
    cycler->nextChange = gFrameCounter;
    EXPECT_GE(FramesUntil(16, 2, 1, 60), 0) << "after camera 22 comes camera 1 again";
    RunFrames(5);
    EXPECT_EQ(Cycler(), cycler);
    EXPECT_EQ(gCreditsRolling, 1);
}

} // namespace sample_credits_run_test
