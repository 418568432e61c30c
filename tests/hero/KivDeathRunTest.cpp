// The program on the sample world, headless: the hero dies by each cause, the death runs its steps, and the
// quick load brings back the world as it was saved (his place and the switches); a death before any checkpoint
// restarts the level from where he came in. The mines' story stone plays its movie.
#include "PSXEmu/ByteReader.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHeroPlaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class KivDeathRunTest : public SampleProgramTest
{
protected:
    KivDeathRunTest() : SampleProgramTest("death") {}
    // Frames until the hero stands again after a quick load, with the frames at which each step of his death
    // began (index = step).
    std::vector<int32_t> DieAndReload()
    {
        std::vector<int32_t> steps;
        for (int f = 0; f < 900; ++f) {
            if (!Engine_RunFrame()) {
                ADD_FAILURE() << "the program ended";
                return steps;
            }
            Kiv* hero = Kiv_Get();
            if (!hero) {
                continue;
            }
            if (hero->currentMotion == KivMotion::Dead && (hero->kivFlags & KivFlag::Dying)) {
                while (int32_t(steps.size()) <= hero->motionTimer) {
                    steps.push_back(gFrameCounter);
                }
            } else if (!steps.empty() && !(hero->kivFlags & KivFlag::Dying) && hero->IsStanding()) {
                return steps;
            }
        }
        ADD_FAILURE() << "no quick load within 900 frames";
        return steps;
    }

};

TEST_F(KivDeathRunTest, EachDeathEndsInTheQuickLoadOfTheSavedWorld)
{
    using namespace sample;
    RunFrames(5);
    EnterMines(1, kMinesFirstCamera, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(hero->IsStanding());
    const int32_t startX = hero->x;

    // No checkpoint yet: the level starts again where he came in, the switch as it was then.
    ASSERT_EQ(SwitchTable_Get(kMinesDoorSwitch), 0);
    SwitchTable_Set(kMinesDoorSwitch, 1);
    hero->x = startX + 60 * 65536;
    hero->Die();
    DieAndReload();
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->x, startX);
    EXPECT_EQ(SwitchTable_Get(kMinesDoorSwitch), 0);
    EXPECT_EQ(hero->health, kFixedOne);

    // A checkpoint's save further on, with the door switch on.
    hero->x = startX + 100 * 65536;
    SwitchTable_Set(kMinesDoorSwitch, 1);
    StoreLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10, 0);
    Kiv_WriteCheckpoint(gQuikSaveBlock);
    ASSERT_TRUE(QuikSave_Save());
    const int32_t savedX = hero->x;

    struct Cause
    {
        const char* name;
        std::function<void(Kiv*)> kill;
        int32_t stepOneFrames; // from the cause to Dead's step 1 (-1: by the art's frame count)
    };
    const Cause causes[] = {
        {"Die", [](Kiv* h) { h->Die(); }, 2},
        {"drop", [](Kiv* h) { h->DieFromDrop(); }, 93},
        {"smash", [](Kiv* h) {
             h->health = 0;
             h->currentMotion = KivMotion::Smash;
             h->creatureFlags |= CreatureFlag::MotionChanged;
             h->motionTimer = gFrameCounter + 30;
         }, -1},
        {"gas", [](Kiv* h) {
             h->currentMotion = KivMotion::GasDeath;
             h->creatureFlags |= CreatureFlag::MotionChanged;
             h->motionTimer = 1;
         }, -1},
    };
    for (const Cause& c : causes) {
        SCOPED_TRACE(c.name);
        hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
        hero->x = startX + 160 * 65536;
        SwitchTable_Set(kMinesDoorSwitch, 0);
        const int32_t at = gFrameCounter;
        c.kill(hero);
        const std::vector<int32_t> steps = DieAndReload();
        ASSERT_EQ(steps.size(), 6u);
        if (c.stepOneFrames > 0) {
            EXPECT_EQ(steps[1] - at, c.stepOneFrames);
        }
        EXPECT_EQ(steps[2] - steps[1], 31) << "shrinking";
        EXPECT_EQ(steps[3] - steps[2], 61) << "the orbs rise";
        EXPECT_EQ(steps[4] - steps[3], 1) << "the fade starts";
        EXPECT_GT(steps[5] - steps[4], 1) << "the fade ends";
        hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->x, savedX);
        EXPECT_EQ(SwitchTable_Get(kMinesDoorSwitch), 1);
        EXPECT_EQ(hero->health, kFixedOne);
        EXPECT_EQ(hero->scale, kFixedOne) << "the shrunken hero is rebuilt";
    }
}

TEST_F(KivDeathRunTest, AStoryStonePlaysItsMovie)
{
    using namespace sample;
    RunFrames(5);
    EnterMines(1, kMinesFirstCamera, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    // At the stone by the far wall of camera 7.
    hero->x = (kMinesRightWallX - 60) * 65536;
    ASSERT_EQ(gMapManager.RequestChange(1, 1, 7, 0, 0, 0), 1);
    RunFrames(30);
    ASSERT_EQ(gMapManager.camera, 7);
    ASSERT_TRUE(hero->IsStanding());
    ASSERT_EQ(SwitchTable_Get(kSampleStoryStoneSwitch), 0);

    hero->currentMotion = KivMotion::StoryStone;
    hero->subState = 0;
    hero->creatureFlags |= CreatureFlag::MotionChanged;
    std::vector<int16_t> subStates{hero->subState};
    bool moviePlayed = false;
    for (int f = 0; f < 600 && hero->currentMotion == KivMotion::StoryStone; ++f) {
        if (f == 40 && hero->subState == 0) {
            hero->anim.flags |= AnimFlag::Ended; // the sample's reading animation may loop
        }
        const uint64_t shown = host_.FrameCount();
        ASSERT_TRUE(Engine_RunFrame());
        // The movie plays inside one frame of the game: its 30 pictures are shown then.
        moviePlayed = moviePlayed || host_.FrameCount() - shown >= 20;
        if (subStates.empty() || subStates.back() != hero->subState) {
            subStates.push_back(hero->subState);
        }
    }
    EXPECT_EQ(subStates, (std::vector<int16_t>{0, 1, 2, 3})) << "iris closing, the movie, the iris opening";
    EXPECT_TRUE(moviePlayed);
    EXPECT_EQ(hero->currentMotion, KivMotion::StoryStoneEnd);
    EXPECT_EQ(SwitchTable_Get(kSampleStoryStoneSwitch), 1);
    EXPECT_EQ(gStoryStoneHumVoices, 0u) << "the hum is stopped";
    ASSERT_NE(gCameraBackground, nullptr);
    EXPECT_EQ(gCameraBackground->active, 1);
}

} // namespace
