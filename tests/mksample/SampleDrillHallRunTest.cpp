// The program on the sample world, headless, with the real hero in the works' drill hall (level 2, path 6,
// cameras 4-6): the guard of the beat beats the worker it meets, cries the alarm and charges at his chant, and
// answers his word; the guard on the back gallery shoots down at him out of cover and not behind the crates; at
// the far end a guard watches the door with its back to the hall, calls halt once it has turned and, once
// he is out of its view, waits, chases and comes looking for him, while another runs past and away. The arrival
// door's recess hides him, and the README's keys take him through the hall.
#include "creatures/grel/Grel.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGuardRoom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

namespace {

class SampleDrillHallRunTest : public SampleProgramTest
{
protected:
    SampleDrillHallRunTest() : SampleProgramTest("drill") {}
    Kiv* Enter(int16_t camera, int heroX = -1)
    {
        RunFrames(5);
        EndMenus();
        EXPECT_EQ(gMapManager.RequestChange(2, sample::kGuardRoomPath, 4, 0, 0, 0), 1);
        RunFrames(10);
        Kiv* hero = Kiv_Get();
        if (hero && camera != 4) {
            hero->x = heroX << 16;
            EXPECT_EQ(gMapManager.RequestChange(2, sample::kGuardRoomPath, camera, 0, 0, 0), 1);
            RunFrames(10);
        }
        return hero;
    }
    // The guard whose record starts nearest x (whole units).
    static Grel* GuardFrom(int x)
    {
        Grel* best = nullptr;
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Grel)) {
            auto* g = static_cast<Grel*>(o);
            if (!best || std::abs(g->patrolPoints[0][0] - x) < std::abs(best->patrolPoints[0][0] - x)) {
                best = g;
            }
        }
        return best;
    }
    // Runs frames, noting the brains of the guard while it lives; true once the condition held.
    bool Watch(Grel* g, std::set<int16_t>* brains, int frames, const std::function<bool()>& done = nullptr)
    {
        for (int f = 0; f < frames; ++f) {
            if (!Harness_IsLive(g)) {
                return done && done();
            }
            brains->insert(g->brain);
            if (done && done()) {
                return true;
            }
            RunFrames(1);
        }
        return done && done();
    }
};

TEST_F(SampleDrillHallRunTest, TheBeatGuardBeatsTheWorkerItMeets)
{
    Kiv* hero = Enter(4);
    ASSERT_NE(hero, nullptr);
    Grel* g = GuardFrom(sample::kDrillBeatGuardX);
    ASSERT_NE(g, nullptr);
    std::set<int16_t> brains;
    ASSERT_TRUE(Watch(g, &brains, 500, [&] { return g->brain == GrelBrain::BeatTessuk; }))
        << "it meets the worker and beats it";
    EXPECT_TRUE(brains.count(GrelBrain::PatrolWalk));
    EXPECT_TRUE(brains.count(GrelBrain::ApproachTessuk));
    EXPECT_TRUE(Watch(g, &brains, 200, [&] { return g->currentMotion == GrelMotion::Beat; }));
}

// A short chant behind its back as it walks away: it cries out and charges.
TEST_F(SampleDrillHallRunTest, TheBeatGuardCriesTheAlarmAtTheChant)
{
    Kiv* hero = Enter(4);
    ASSERT_NE(hero, nullptr);
    Grel* g = GuardFrom(sample::kDrillBeatGuardX);
    ASSERT_NE(g, nullptr);
    std::set<int16_t> brains;
    ASSERT_TRUE(Watch(g, &brains, 300, [&] { return g->brain == GrelBrain::PatrolWalk && g->vx > 0; }));
    host_.KeyDown('0');
    const bool cried = Watch(g, &brains, 20, [&] { return g->brain == GrelBrain::RaiseAlarm; });
    host_.KeyUp('0');
    ASSERT_TRUE(cried || Watch(g, &brains, 60, [&] { return g->brain == GrelBrain::RaiseAlarm; })) << "the cry";
    EXPECT_TRUE(Watch(g, &brains, 200, [&] {
        return g->brain == GrelBrain::Charge || g->brain == GrelBrain::TurnThenGo;
    })) << "then the charge";
}

TEST_F(SampleDrillHallRunTest, TheGalleryGuardShootsDownAtTheHeroUnlessTheCratesCoverHim)
{
    struct Case
    {
        int x;
        bool shot;
    };
    Kiv* hero = Enter(5, 475);
    ASSERT_NE(hero, nullptr);
    for (const Case c : {Case{475, false}, Case{400, true}}) {
        SCOPED_TRACE(c.x);
        hero->x = c.x << 16;
        RunFrames(1);
        Grel* g = GuardFrom(sample::kDrillBackGuardX);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->scale, 1 << 15) << "half size, on the back plane";
        const int32_t health = hero->health;
        std::set<int16_t> brains;
        Watch(g, &brains, 150);
        EXPECT_EQ(brains.count(GrelBrain::AimAtForeground) == 1, c.shot);
        EXPECT_EQ(brains.count(GrelBrain::ShootAtForeground) == 1, c.shot);
        if (c.shot) {
            EXPECT_LT(hero->health, health);
        } else {
            EXPECT_EQ(hero->health, health);
        }
    }
}

// Standing at the arrival door, where a checkpoint starts him again, the beat's guard faces him at every turn.
TEST_F(SampleDrillHallRunTest, TheArrivalDoorsRecessHidesHimFromTheBeat)
{
    Kiv* hero = Enter(4);
    ASSERT_NE(hero, nullptr);
    const int32_t health = hero->health;
    const int32_t x = hero->x;
    for (int f = 0; f < 900; ++f) {
        RunFrames(1);
        ASSERT_EQ(Kiv_Get(), hero);
        ASSERT_EQ(hero->health, health) << "shot at frame " << f;
    }
    EXPECT_EQ(hero->x, x);
}

TEST_F(SampleDrillHallRunTest, TheFarGuardCallsHaltThenChasesHimOutOfItsViewAndOneRunsPast)
{
    Kiv* hero = Enter(6, 820);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(gMapManager.camera, 6);
    Grel* halt = GuardFrom(sample::kDrillHaltGuardX);
    Grel* runner = GuardFrom(sample::kDrillRunnerX);
    ASSERT_NE(halt, nullptr);
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(halt, runner);
    EXPECT_EQ(runner->brain, GrelBrain::RunPast);
    std::set<int16_t> brains;
    EXPECT_FALSE(Watch(halt, &brains, 120, [&] { return halt->brain == GrelBrain::Challenge; }))
        << "its back to him, it watches the door";
    EXPECT_FALSE(Harness_IsLive(runner)) << "the runner ran past and away";
    // Turned round (as a noise turns it once its watch is called), it sees him.
    halt->StartTurnAround();
    ASSERT_TRUE(Watch(halt, &brains, 200, [&] { return halt->brain == GrelBrain::Challenge; })) << "halt!";
    // Back out of its view.
    host_.KeyDown(VK_LEFT);
    const bool out = Watch(halt, &brains, 200, [] { return gMapManager.camera == 5; });
    host_.KeyUp(VK_LEFT);
    ASSERT_TRUE(out);
    EXPECT_TRUE(Watch(halt, &brains, 200, [&] { return halt->brain == GrelBrain::Chase; })) << "it waits, then runs";
    EXPECT_TRUE(brains.count(GrelBrain::WaitThenChase));
    EXPECT_TRUE(Watch(halt, &brains, 300, [&] {
        return halt->brain == GrelBrain::Challenge || halt->brain == GrelBrain::Search;
    })) << "back in view, it finds him again or searches";
}

// From behind the crates: run out of the gallery guard's sight, sneak up behind the far door's guard, chant it over
// and burst it, and the door takes him to the depot's workers' hall.
TEST_F(SampleDrillHallRunTest, TheReadmesKeysTakeHimFromTheCratesThroughTheFarDoor)
{
    Kiv* hero = Enter(5, 475);
    ASSERT_NE(hero, nullptr);
    const int32_t health = hero->health;
    RunFrames(40);
    host_.KeyDown(VK_SHIFT);
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 200 && gMapManager.camera != 6; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_SHIFT);
    ASSERT_EQ(gMapManager.camera, 6);
    host_.KeyDown(VK_MENU);
    for (int f = 0; f < 300 && hero->x < (940 << 16); ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    host_.KeyUp(VK_MENU);
    RunFrames(60);
    EXPECT_EQ(hero->health, health) << "unseen all the way";
    Grel* halt = GuardFrom(sample::kDrillHaltGuardX);
    ASSERT_NE(halt, nullptr);
    host_.KeyDown('0');
    RunFrames(200);
    host_.KeyUp('0');
    RunFrames(60);
    host_.KeyDown('0');
    for (int f = 0; f < 300 && Harness_IsLive(halt) && !halt->Has(ObjectFlag::Dead); ++f) {
        RunFrames(1);
    }
    host_.KeyUp('0');
    ASSERT_TRUE(!Harness_IsLive(halt) || halt->Has(ObjectFlag::Dead)) << "burst";
    RunFrames(120);
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 300 && hero->x < (1060 << 16); ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(20);
    host_.KeyDown(VK_UP);
    RunFrames(3);
    host_.KeyUp(VK_UP);
    for (int f = 0; f < 400 && gMapManager.level != 5; ++f) {
        RunFrames(1);
    }
    EXPECT_EQ(gMapManager.level, 5);
    EXPECT_EQ(gMapManager.path, 2);
}

} // namespace
