// The program on the sample world, headless: a camera change through one, two or three movies plays the mines'
// real film that many times, one movie after the other, and then shows the new camera whole.
#include "effects/CameraTransition.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "frontend/movie/MovieObject.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>


namespace {

struct MovieCase
{
    const char* name;
    uint16_t movieId; // the level's film is number 1: 101 plays it twice, 10101 three times
    int plays;
};

class MovieTransitionRunTest : public SampleProgramTest, public ::testing::WithParamInterface<MovieCase>
{
protected:
    MovieTransitionRunTest() : SampleProgramTest("movietransition") {}
};

TEST_P(MovieTransitionRunTest, PlaysEachMovieInTurnThenShowsTheNewCamera)
{
    const MovieCase& c = GetParam();
    RunFrames(5);
    EnterMines(1, sample::kMinesFirstCamera, 60);
    uint64_t shown = 0;
    host_.SetFrameHook([&shown](uint64_t) { ++shown; });
    ASSERT_EQ(gMapManager.RequestChange(1, 1, 5, 5, c.movieId, 0), 1);
    // Each movie plays whole in the first update of its movie object; the transition waits for it, then makes
    // the next one.
    int transitionFrames = 0;
    bool transitionSeen = false;
    for (int f = 0; f < 60; ++f) {
        RunFrames(1);
        bool transition = false;
        for (GameObject* o : Harness_Objects()) {
            transition = transition || (dynamic_cast<CameraTransition*>(o) && !o->Has(ObjectFlag::Dead));
        }
        transitionSeen = transitionSeen || transition;
        if (transitionSeen && !transition) {
            break;
        }
        ++transitionFrames;
    }
    host_.SetFrameHook(nullptr);
    EXPECT_TRUE(transitionSeen);
    EXPECT_EQ(gMovieObjectCount, 0);
    EXPECT_EQ(gMapManager.camera, 5);
    EXPECT_EQ(gFreezeCounter, 0) << "the world runs again";
    // Each play of the 30-frame film shows its frames, one play after the other.
    EXPECT_GE(shown, uint64_t(c.plays * 30)) << shown << " frames shown over " << transitionFrames << " updates";
    EXPECT_LT(shown, uint64_t((c.plays + 1) * 30 * 8)) << "no more plays than movies";
    // The new camera shows whole, not the black of the movies.
    RunFrames(5);
    const auto mean = ShownMean(0, 0, 640, 240);
    EXPECT_GT(mean[0] + mean[1] + mean[2], 40.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovieTransitionRunTest,
                         ::testing::Values(MovieCase{"OneMovie", 1, 1}, MovieCase{"TwoMovies", 101, 2},
                                           MovieCase{"ThreeMovies", 10101, 3}),
                         [](const ::testing::TestParamInfo<MovieCase>& p) { return std::string(p.param.name); });

} // namespace
