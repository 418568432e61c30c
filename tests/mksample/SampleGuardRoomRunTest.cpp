// The program on the sample world, headless, with the real hero in the works' guard room (level 2, path 6): the
// guard born at the executive's heels follows it; the hero takes the executive over with the chant, and its words
// lead both real guards: "ihr alle" calls the watch too, "komm` her" sets both walking after it, "hier bleiben"
// stops them, "mach' sie platt!" has them fire.
#include "creatures/grel/Grel.h"
#include "creatures/morbath/Morbath.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGuardRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

class SampleGuardRoomRunTest : public SampleProgramTest
{
protected:
    SampleGuardRoomRunTest() : SampleProgramTest("guardroom") {}
    bool RunUntil(int frames, const std::function<bool()>& done)
    {
        for (int f = 0; f < frames; ++f) {
            if (done()) {
                return true;
            }
            RunFrames(1);
        }
        return done();
    }
    static std::vector<Grel*> Guards()
    {
        std::vector<Grel*> out;
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Grel)) {
            out.push_back(static_cast<Grel*>(o));
        }
        std::sort(out.begin(), out.end(), [](const Grel* a, const Grel* b) { return a->x < b->x; });
        return out;
    }
    static bool Following(const Grel* g) { return g->brain == GrelBrain::FollowCommander && (g->commandFlags & 1); }
};

TEST_F(SampleGuardRoomRunTest, TheTakenOverExecutiveLeadsTwoGuardsByItsWords)
{
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(2, sample::kGuardRoomPath, 1, 0, 0, 0), 1);
    RunFrames(10);
    ASSERT_EQ(gMapManager.path, sample::kGuardRoomPath);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    std::vector<GameObject*> executives = Harness_ObjectsOfType(ObjectType::Morbath);
    ASSERT_EQ(executives.size(), 1u);
    auto* executive = static_cast<Morbath*>(executives[0]);
    std::vector<Grel*> guards = Guards();
    ASSERT_EQ(guards.size(), 2u);
    Grel* follower = guards[0];
    Grel* watch = guards[1];
    // Born following the executive in its camera, past the greeting.
    EXPECT_EQ(follower->brain, GrelBrain::FollowCommander);
    EXPECT_EQ(follower->commanderId, executive->id);
    EXPECT_TRUE(follower->commandFlags & 1);
    EXPECT_EQ(watch->brain, GrelBrain::StandGuard);
    // It keeps a block behind the executive, drawn beside it rather than inside it.
    RunFrames(150);
    EXPECT_EQ(executive->x - follower->x, 25 << 16) << "follower at " << (follower->x >> 16) << ", executive at "
                                                     << (executive->x >> 16);

    host_.KeyDown('0');
    ASSERT_TRUE(RunUntil(400, [&] { return gControlledCharacter == executive; })) << "the chant takes it over";
    host_.KeyUp('0');
    ASSERT_TRUE(RunUntil(90, [&] {
        return executive->brain == MorbathBrain::Possessed && executive->brainSubState == 1 &&
               executive->currentMotion == MorbathMotion::Idle;
    }));

    Press('6'); // "ihr alle"
    ASSERT_TRUE(RunUntil(90, [&] { return watch->brain == GrelBrain::FollowCommander; })) << "the watch answers";
    EXPECT_EQ(watch->commanderId, executive->id);
    EXPECT_FALSE(Following(watch)) << "it listens; only \"komm` her\" sets it walking";
    RunFrames(40);
    ASSERT_TRUE(RunUntil(60, [&] { return executive->currentMotion == MorbathMotion::Idle; }));
    Press('2'); // "komm` her", to both: they were addressed as all
    ASSERT_TRUE(RunUntil(60, [&] { return Following(watch); }));
    EXPECT_TRUE(Following(follower));
    RunFrames(20);

    // It walks right past the watch; both come after it.
    const int32_t followerFrom = follower->x, watchFrom = watch->x;
    host_.KeyDown(VK_RIGHT);
    RunUntil(400, [&] { return (executive->x >> 16) > sample::kGuardRoomWatchX + 200; });
    host_.KeyUp(VK_RIGHT);
    ASSERT_GT(executive->x >> 16, sample::kGuardRoomWatchX + 200) << "the executive walked on";
    RunUntil(200, [&] {
        return std::abs(follower->x - executive->x) < (80 << 16) && std::abs(watch->x - executive->x) < (80 << 16);
    });
    EXPECT_GT(follower->x - followerFrom, 150 << 16) << "the follower came after it";
    EXPECT_GT(watch->x - watchFrom, 100 << 16) << "so did the watch";
    EXPECT_TRUE(Following(follower));
    EXPECT_TRUE(Following(watch));

    // "hier bleiben": both stop following and stand.
    ASSERT_TRUE(RunUntil(60, [&] { return executive->currentMotion == MorbathMotion::Idle; }));
    Press('3');
    RunFrames(40);
    EXPECT_EQ(follower->brain, GrelBrain::FollowCommander);
    EXPECT_EQ(watch->brain, GrelBrain::FollowCommander);
    EXPECT_FALSE(Following(follower));
    EXPECT_FALSE(Following(watch));

    // "ihr alle", "mach' sie platt!": both fire.
    ASSERT_TRUE(RunUntil(60, [&] { return executive->currentMotion == MorbathMotion::Idle; }));
    Press('6');
    RunFrames(40);
    ASSERT_TRUE(RunUntil(60, [&] { return executive->currentMotion == MorbathMotion::Idle; }));
    Press('5');
    bool followerFired = false, watchFired = false;
    RunUntil(90, [&] {
        followerFired = followerFired || follower->currentMotion == GrelMotion::FireAhead;
        watchFired = watchFired || watch->currentMotion == GrelMotion::FireAhead;
        return followerFired && watchFired;
    });
    EXPECT_TRUE(followerFired);
    EXPECT_TRUE(watchFired);
    EXPECT_GT(hero->health, 0) << "guards led by the executive leave the hero alone";
}

} // namespace
