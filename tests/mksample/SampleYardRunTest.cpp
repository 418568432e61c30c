// The program on the sample world, headless, with the real hero in the store yard (level 5, path 3): the store
// door keeps the rocks he carries, and the sack gives again; the change through a door opens its picture from the
// door he comes out of; the guard on the walkway spares him behind the crate; the lever's count is cleared by
// the switch reset when he walks back past it; the spotlit stone shows the yard's other cameras and brings him
// back.
#include "creatures/grel/Grel.h"
#include "effects/CameraTransition.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/items/Rock.h"
#include "hero/items/ThrowableInventory.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleYard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace sample;

class SampleYardRunTest : public SampleProgramTest
{
protected:
    SampleYardRunTest() : SampleProgramTest("yard") {}

    Kiv* EnterYard(int16_t camera)
    {
        RunFrames(5);
        EndMenus();
        EXPECT_EQ(gMapManager.RequestChange(kYardLevel, kYardPath, camera, 0, 0, 0), 1);
        RunFrames(90);
        return Kiv_Get();
    }
    // Dropped onto the floor at x (whole units) in the camera shown, and standing.
    void Put(Kiv* hero, int x)
    {
        hero->x = x << 16;
        hero->y = (kYardFloorY - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        RunFrames(40);
    }
    // Up held at the door he stands at, until he has come out at the other end; the transition made on the way
    // (its kind and point, read while it lives; kind -1: none was made).
    struct Change
    {
        int16_t kind = -1, pointX = 0, pointY = 0;
    };
    Change GoThroughDoor(Kiv* hero, int16_t toCamera)
    {
        Change made;
        host_.KeyDown(VK_UP);
        for (int f = 0; f < 200; ++f) {
            RunFrames(1);
            if (f == 20) {
                host_.KeyUp(VK_UP);
            }
            for (GameObject* o : Harness_ObjectsOfType(ObjectType::CameraTransition)) {
                if (made.kind < 0) {
                    auto* t = static_cast<CameraTransition*>(o);
                    made = {t->kind, t->pointX, t->pointY};
                }
            }
            if (made.kind >= 0 && gMapManager.camera == toCamera && hero->IsStanding()) {
                break;
            }
        }
        host_.KeyUp(VK_UP);
        return made;
    }
    int TakeRocks(Kiv* hero)
    {
        Put(hero, kYardSackX);
        Rock* rock = nullptr;
        for (int f = 0; f < 200; ++f) {
            const auto rocks = Harness_ObjectsOfType(ObjectType::Rock);
            rock = rocks.size() == 1 ? static_cast<Rock*>(rocks[0]) : nullptr;
            if (rock && rock->state == BoneState::Resting) {
                break;
            }
            RunFrames(1);
        }
        if (!rock || rock->state != BoneState::Resting) {
            ADD_FAILURE() << "the sack gave no rock";
            return 0;
        }
        Put(hero, rock->x >> 16);
        Press(VK_DOWN, 4);
        RunFrames(20);
        return hero->throwableCount;
    }
};

TEST_F(SampleYardRunTest, TheStoreDoorKeepsHisRocksAndTheSackGivesAgain)
{
    Kiv* hero = EnterYard(1);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(TakeRocks(hero), 4);
    ASSERT_NE(gThrowableInventory, nullptr);
    EXPECT_EQ(gThrowableInventory->count, 4);

    Put(hero, kYardStoreDoorX);
    const Change change = GoThroughDoor(hero, 3);
    ASSERT_EQ(gMapManager.camera, 3);
    EXPECT_NEAR(hero->x >> 16, kYardFarDoorX, 12) << "out of the far door";
    EXPECT_EQ(hero->throwableCount, 0) << "the store kept them";
    EXPECT_TRUE(!gThrowableInventory || gThrowableInventory->count == 0);
    // The picture opens from the top of the door he comes out of, in the camera's frame pixels.
    EXPECT_EQ(change.kind, 8);
    EXPECT_EQ(change.pointX, (kYardFarDoorX - 2 * kCellWidth) * 40 / 23);
    EXPECT_EQ(change.pointY, kYardFloorY - 70);

    // Back through the far door (it keeps nothing), and the sack gives again.
    RunFrames(30);
    GoThroughDoor(hero, 1);
    ASSERT_EQ(gMapManager.camera, 1);
    EXPECT_NEAR(hero->x >> 16, kYardStoreDoorX, 12);
    EXPECT_EQ(TakeRocks(hero), 4);
}

TEST_F(SampleYardRunTest, TheSwitchResetClearsTheLeversCount)
{
    Kiv* hero = EnterYard(3);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(SwitchTable_Get(kYardCountSwitch), 0);
    for (int pull = 1; pull <= 3; ++pull) {
        Put(hero, kYardLeverX - 25);
        hero->anim.flags &= uint16_t(~AnimFlag::FlipX); // facing the lever
        Press(VK_CONTROL, 2);
        RunFrames(60);
        EXPECT_EQ(SwitchTable_Get(kYardCountSwitch), pull) << "the lever counts up";
    }
    // Walking left past the reset: it clears the count each time he crosses it.
    host_.KeyDown(VK_LEFT);
    for (int f = 0; f < 80 && (hero->x >> 16) > kYardResetLeft - 10; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_LEFT);
    RunFrames(20);
    EXPECT_EQ(SwitchTable_Get(kYardCountSwitch), 0);
}

// Crouched behind the crate he is in cover from the guard on the walkway: a shot of the guard's is cancelled
// there, and the same shot hits him out in the open yard.
TEST_F(SampleYardRunTest, BehindTheCrateTheGuardsShotsSpareHim)
{
    Kiv* hero = EnterYard(2);
    ASSERT_NE(hero, nullptr);
    const auto guards = Harness_ObjectsOfType(ObjectType::Grel);
    ASSERT_FALSE(guards.empty()) << "the guard on the walkway";
    auto* guard = static_cast<Grel*>(guards.front());
    EXPECT_EQ(guard->scale, kFixedOne / 2) << "in the background";
    ASSERT_NE(gGrelLinks.makeBullet, nullptr);
    auto shoot = [&] {
        return gGrelLinks.makeBullet(guard, 3, Fx16(guard->x), Fx16(guard->y - (12 << 16)), 40 << 16, guard->scale, 0);
    };

    // His picture reaches further to the right of his point than to the left.
    Put(hero, kYardCrateLeft + 15);
    host_.KeyDown(VK_DOWN);
    RunFrames(30); // crouched
    ASSERT_NE(shoot(), nullptr);
    RunFrames(30);
    host_.KeyUp(VK_DOWN);
    EXPECT_EQ(hero->health, kFixedOne) << "spared behind the crate";
    EXPECT_NE(hero->currentMotion, KivMotion::ShotCrouched);

    Put(hero, kCellWidth + 60);
    ASSERT_NE(shoot(), nullptr);
    RunFrames(30);
    EXPECT_LT(hero->health, kFixedOne) << "hit in the open";
}

TEST_F(SampleYardRunTest, TheSpotlitStoneShowsTheOtherCamerasAndBringsHimBack)
{
    Kiv* hero = EnterYard(3);
    ASSERT_NE(hero, nullptr);
    Put(hero, kYardStoneX);
    ASSERT_TRUE(hero->IsStanding());
    ASSERT_EQ(SwitchTable_Get(kYardStoneSwitch), 0);
    // Up at the stone starts the reading.
    Press(VK_UP, 3);
    std::vector<int16_t> cameras{gMapManager.camera};
    bool started = false;
    for (int f = 0; f < 900; ++f) {
        started = started || hero->currentMotion == KivMotion::StoryStone;
        if (started && hero->currentMotion != KivMotion::StoryStone) {
            break;
        }
        if (hero->currentMotion == KivMotion::StoryStone && hero->subState == 0 && f > 60) {
            hero->anim.flags |= AnimFlag::Ended; // the sample's reading animation may loop
        }
        // Each camera of the tour waits for a press.
        if (hero->currentMotion == KivMotion::StoryStone && hero->subState == 4 && f % 40 == 0) {
            host_.KeyDown(VK_RETURN);
        } else {
            host_.KeyUp(VK_RETURN);
        }
        RunFrames(1);
        if (cameras.back() != gMapManager.camera) {
            cameras.push_back(gMapManager.camera);
        }
    }
    host_.KeyUp(VK_RETURN);
    EXPECT_TRUE(started);
    EXPECT_EQ(cameras, (std::vector<int16_t>{3, 1, 2, 3}));
    EXPECT_EQ(SwitchTable_Get(kYardStoneSwitch), 1);
    RunFrames(60);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
    EXPECT_NEAR(hero->x >> 16, kYardStoneX, 12);
}

} // namespace

namespace {

// The store door and the far door are drawn as doorways: the way through dark between lighter timber posts.
TEST_F(SampleYardRunTest, ItsDoorsAreDrawnAsDoorways)
{
    for (const auto& [camera, doorX] : {std::pair<int16_t, int>{1, kYardStoreDoorX}, {3, kYardFarDoorX}}) {
        SCOPED_TRACE(camera);
        ASSERT_NE(EnterYard(camera), nullptr);
        const int left = (camera - 1) * kCellWidth, x = doorX - left;
        const auto opening = ShownMean(x - 12, kYardFloorY - 60, x + 12, kYardFloorY - 40, kViewWidth);
        const auto post = ShownMean(x - 25, kYardFloorY - 60, x - 21, kYardFloorY - 40, kViewWidth);
        EXPECT_LT(opening[0] + opening[1] + opening[2], 90) << "a dark way through";
        EXPECT_GT(post[0] - opening[0], 60) << "framed by timber";
    }
}

} // namespace
