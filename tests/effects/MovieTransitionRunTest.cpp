// The program on the sample world, headless: a camera change through one, two or three movies plays the mines'
// real film that many times, one movie after the other, and then shows the new camera whole.
#include "effects/CameraTransition.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "frontend/movie/MovieObject.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleMech4.h"
#include "tools/mksample/SamplePossess.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>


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

// The doors of the sample world whose change plays films: the hero walks up to each and goes through (Up).
struct DoorCase
{
    const char* name;
    int16_t path, camera; // where he stands
    int x, floorY;        // whole units
    int16_t openSwitch;   // 0: the door stands open
    int16_t kind;         // of the transition his change makes
    std::vector<std::string> films;
    int16_t toPath, toCamera;
};

void PrintTo(const DoorCase& c, std::ostream* os)
{
    *os << c.name;
}

class DoorMovieRunTest : public SampleProgramTest, public ::testing::WithParamInterface<DoorCase>
{
protected:
    DoorMovieRunTest() : SampleProgramTest("doormovie") {}
};

TEST_P(DoorMovieRunTest, GoingThroughPlaysTheDoorsFilmsThenShowsWhereItLeads)
{
    using namespace sample;
    const DoorCase& c = GetParam();
    RunFrames(5);
    EnterMines(1, kMinesFirstCamera, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    if (c.path != 1 || c.camera != gMapManager.camera) {
        ASSERT_EQ(gMapManager.RequestChange(1, c.path, c.camera, 0, 0, 0), 1);
        RunFrames(20);
    }
    if (c.openSwitch) {
        SwitchTable_Set(c.openSwitch, 1);
    }
    hero->x = c.x << 16;
    hero->y = (c.floorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    RunFrames(40);
    ASSERT_EQ(gMapManager.path, c.path);
    ASSERT_EQ(gMapManager.camera, c.camera);

    // Every frame shown while a film plays counts; the transition is read as it is first seen.
    uint64_t shown = 0;
    int16_t kind = -1;
    std::vector<std::string> films;
    auto look = [&] {
        for (GameObject* o : Harness_Objects()) {
            auto* t = dynamic_cast<CameraTransition*>(o);
            if (t && kind < 0) {
                kind = t->kind;
                for (int i = 0; i < t->movieCount; ++i) {
                    films.push_back(t->movies[i].fileName ? t->movies[i].fileName : "");
                }
            }
        }
    };
    host_.SetFrameHook([&](uint64_t) {
        ++shown;
        look();
    });
    host_.KeyDown(VK_UP);
    for (int f = 0; f < 200 && !(gMapManager.path == c.toPath && gMapManager.camera == c.toCamera); ++f) {
        RunFrames(1);
        look();
    }
    host_.KeyUp(VK_UP);
    const uint64_t before = shown;
    RunFrames(60);
    host_.SetFrameHook(nullptr);
    EXPECT_EQ(gMapManager.path, c.toPath);
    EXPECT_EQ(gMapManager.camera, c.toCamera);
    EXPECT_EQ(kind, c.kind);
    ASSERT_EQ(films.size(), c.films.size());
    for (size_t i = 0; i < films.size(); ++i) {
        EXPECT_NE(films[i].find(c.films[i]), std::string::npos) << films[i];
    }
    // Each 15-frame film shows its frames.
    EXPECT_GE(shown, uint64_t(15 * c.films.size())) << before;
    EXPECT_EQ(gMovieObjectCount, 0);
    EXPECT_EQ(gFreezeCounter, 0) << "the world runs again";
    const auto mean = ShownMean(0, 0, 640, 240);
    EXPECT_GT(mean[0] + mean[1] + mean[2], 40.0) << "the new camera shows";
}

INSTANTIATE_TEST_SUITE_P(
    Doors, DoorMovieRunTest,
    ::testing::Values(DoorCase{"TheTunnelDoorPlaysOneFilm", 1, 5, sample::kMinesDoorX, sample::kMinesFloorY,
                               sample::kMinesDoorSwitch, 5, {"MIMV02"}, 1, 7},
                      DoorCase{"TheDoorwayBackPlaysTwo", 1, 7, sample::kMinesTargetDoorX, sample::kMinesFloorY, 0, 9,
                               {"MIMV03", "MIMV02"}, 1, 5},
                      DoorCase{"TheVaultsWayOutPlaysThree", sample::kVaultPath, 2, sample::kVaultExitX,
                               sample::kVaultFloorY, sample::kVaultCodeSwitch, 10, {"MIMV02", "MIMV03", "MIMV04"},
                               sample::kPossessPath, 1}),
    [](const ::testing::TestParamInfo<DoorCase>& p) { return std::string(p.param.name); });

} // namespace
