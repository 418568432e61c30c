// The program on the sample world, headless, with the real hero in the cave of stones (level 2, path 5): the
// boulder chases him down the slope, he hides under the ledge and it smashes on the far wall; rocks fall on their
// switch, the middle one three times, and the rock fall drops rocks along its line and shakes the picture; he
// slaps the beacon's trap open (the beacon flies to the door, which opens) and the power trap grants him the
// invisibility power.
#include "effects/DebrisBurst.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/Door.h"
#include "mechanisms/FallingPebbles.h"
#include "mechanisms/FallingRock.h"
#include "mechanisms/GhostTrap.h"
#include "mechanisms/RockFallController.h"
#include "mechanisms/RollingBall.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleRocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

// Its own namespace: the test programs compile their files in batches.
namespace sample_rocks_run_test {

namespace {

using namespace sample;

constexpr int32_t U(int32_t units)
{
    return units * 65536;
}

class SampleRocksRunTest : public SampleProgramTest
{
protected:
    SampleRocksRunTest() : SampleProgramTest("rocks") {}
    Kiv* Enter(int16_t camera)
    {
        RunFrames(5);
        EndMenus();
        EXPECT_EQ(gMapManager.RequestChange(2, kRocksPath, camera, 0, 0, 0), 1);
        RunFrames(60);
        EXPECT_EQ(gMapManager.level, 2);
        EXPECT_EQ(gMapManager.camera, camera);
        return Kiv_Get();
    }
    template <class T> static std::vector<T*> Live(ObjectType type) { return Living<T>(type); }
    // Walks the hero with the key held until done says so (at most limit frames); the frames it took.
    int Hold(int key, int limit, const std::function<bool()>& done, int withKey = 0)
    {
        if (withKey) {
            host_.KeyDown(withKey);
        }
        host_.KeyDown(key);
        int f = 0;
        while (f < limit && !done()) {
            RunFrames(1);
            ++f;
        }
        host_.KeyUp(key);
        if (withKey) {
            host_.KeyUp(withKey);
        }
        return f;
    }
    // The hero put down at x on the floor of the first two cameras.
    void PutAt(Kiv* hero, int x)
    {
        hero->x = U(x);
        hero->y = U(kRocksFloorY - 4);
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        RunFrames(20);
    }
};

// One run through the cave, camera by camera (the sample world is built once for all three).
TEST_F(SampleRocksRunTest, TrapsRocksAndTheBoulder)
{
    Kiv* hero = Enter(1);
    ASSERT_NE(hero, nullptr);
    {
        SCOPED_TRACE("camera 1: the ghost traps");

        std::vector<GhostTrap*> traps = Live<GhostTrap>(ObjectType::GhostTrap);
        ASSERT_EQ(traps.size(), 2u);
        GhostTrap* beaconTrap = traps[0]->x < traps[1]->x ? traps[0] : traps[1];
        GhostTrap* powerTrap = beaconTrap == traps[0] ? traps[1] : traps[0];
        EXPECT_EQ(SwitchTable_Get(kRocksBeaconSwitch), 0);

        auto slap = [&](GhostTrap* trap) {
            Hold(VK_RIGHT, 200, [&] { return hero->x > trap->x - U(60); });
            RunFrames(15);
            host_.KeyDown('5');
            RunFrames(3);
            host_.KeyUp('5');
            for (int f = 0; f < 60 && trap->state != GhostTrapState::Breaking && trap->state != GhostTrapState::Spent &&
                            trap->state != GhostTrapState::RingsOut;
                 ++f) {
                RunFrames(1);
            }
        };
        slap(beaconTrap);
        EXPECT_NE(beaconTrap->state, GhostTrapState::Idle) << "broken open";
        EXPECT_EQ(hero->currentMotion, KivMotion::KnockBack) << "it knocks him back";
        EXPECT_EQ(SwitchTable_Get(kRocksBeaconToggle), 1);
        ASSERT_EQ(Harness_ObjectsOfType(ObjectType::GhostTrapBeacon).size(), 1u);
        for (int f = 0; f < 300 && SwitchTable_Get(kRocksBeaconSwitch) == 0; ++f) {
            RunFrames(1);
        }
        EXPECT_EQ(SwitchTable_Get(kRocksBeaconSwitch), 1) << "the beacon reached the door";
        EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::GhostTrapBeacon).empty());
        RunFrames(60);
        EXPECT_EQ(beaconTrap->state, GhostTrapState::Spent);

        RunFrames(40);
        EXPECT_EQ(hero->invisibilityPower, 0);
        slap(powerTrap);
        for (int f = 0; f < 300 && hero->invisibilityPower == 0; ++f) {
            RunFrames(1);
        }
        EXPECT_EQ(hero->invisibilityPower, 1) << "rings, the green flicker, then the power";
        EXPECT_EQ(hero->invisibilityDuration, kRocksInvisibleFrames);
        EXPECT_EQ(hero->destroyerPower, 0);
        EXPECT_GT(hero->powerExpiry, gFrameCounter);
        EXPECT_EQ(powerTrap->state, GhostTrapState::Spent);
        EXPECT_EQ(SwitchTable_Get(kRocksPowerToggle), 1);
    }
    ASSERT_EQ(Kiv_Get(), hero);
    // On to camera 2: put down at its left end.
    hero->x = U(kRocksRockZoneX - 22);
    hero->y = U(kRocksFloorY - 4);
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(2, kRocksPath, 2, 0, 0, 0), 1);
    RunFrames(40);
    ASSERT_EQ(gMapManager.camera, 2);
    {
        SCOPED_TRACE("camera 2: the rocks and the rock fall");

        std::vector<FallingRock*> rocks = Live<FallingRock>(ObjectType::FallingRock);
        ASSERT_EQ(rocks.size(), 3u);
        size_t pebbleObjects = 0;
        for (GameObject* o : Harness_Objects()) {
            pebbleObjects += dynamic_cast<FallingPebbles*>(o) != nullptr;
        }
        EXPECT_EQ(pebbleObjects, 1u) << "the crack drips";
        for (FallingRock* r : rocks) {
            EXPECT_EQ(r->state, FallingRockState::Waiting);
            EXPECT_LE(r->y, 0) << "in the roof, out of view";
        }
        // Into the zone and no further: the rocks fall ahead of him.
        Hold(VK_RIGHT, 100, [&] { return hero->x > U(kRocksRockZoneX + 12); });
        EXPECT_NE(SwitchTable_Get(kRocksRockSwitch), 0);
        std::set<int32_t> landedAt;
        int middleFalls = 0;
        const int32_t middleId = rocks[1]->id;
        for (int f = 0; f < 600; ++f) {
            RunFrames(1);
            for (FallingRock* r : Live<FallingRock>(ObjectType::FallingRock)) {
                if (r->state == FallingRockState::Landed) {
                    landedAt.insert((r->y + U(1) / 2) >> 16);
                    middleFalls += r->id == middleId;
                }
            }
        }
        EXPECT_EQ(landedAt, std::set<int32_t>{kRocksFloorY}) << "every landing on the floor";
        EXPECT_EQ(middleFalls, 3);
        EXPECT_FALSE(gObjectIds->Find(middleId)) << "gone after its third fall";
        ASSERT_EQ(Kiv_Get(), hero) << "not hit";
        EXPECT_EQ(Live<FallingRock>(ObjectType::FallingRock).size(), 2u) << "the other two go on";

        // Past the rocks to the rock fall's zone: it starts, rocks come down along its line, the picture shakes.
        EXPECT_EQ(gRockFallActive, 0);
        // Right after the rocks have come down together, as a player would pass them.
        for (int f = 0; f < 200; ++f) {
            const std::vector<FallingRock*> live = Live<FallingRock>(ObjectType::FallingRock);
            if (std::any_of(live.begin(), live.end(),
                            [](const FallingRock* r) { return r->state == FallingRockState::Landed; })) {
                break;
            }
            RunFrames(1);
        }
        PutAt(hero, kRocksFallZoneX - 20);
        Hold(VK_RIGHT, 60, [&] { return gRockFallActive != 0; });
        ASSERT_NE(gRockFallActive, 0);
        ASSERT_NE(gRockFallController, nullptr);
        std::set<int32_t> dropXs;
        std::set<int16_t> shakes;
        for (int f = 0; f < 200; ++f) {
            RunFrames(1);
            shakes.insert(gRockFallController->shakeIndex);
            for (FallingRock* r : Live<FallingRock>(ObjectType::FallingRock)) {
                if (r->recordId == kCodeRockRecordId) {
                    dropXs.insert(r->x >> 16);
                }
            }
        }
        const int block = 25;
        EXPECT_EQ(dropXs, (std::set<int32_t>{kRocksFallLeft + 2 * block, kRocksFallLeft + 5 * block,
                                             kRocksFallLeft + 8 * block}));
        EXPECT_EQ(shakes.size(), 8u) << "the shake runs through all its offsets";
        ASSERT_EQ(Kiv_Get(), hero);
        EXPECT_GT(hero->health, 0) << "he stood past the line";
    }
    // Walked on into camera 3, where the boulder waits at the top of the slope.
    Hold(VK_RIGHT, 200, [&] { return gMapManager.camera == 3 && hero->x > U(2 * kCellWidth + 10); });
    ASSERT_EQ(gMapManager.camera, 3);
    {
        SCOPED_TRACE("camera 3: the boulder");

        std::vector<RollingBall*> balls = Live<RollingBall>(ObjectType::RollingBall);
        ASSERT_EQ(balls.size(), 1u);
        RollingBall* ball = balls[0];
        const int32_t ballId = ball->id;
        EXPECT_EQ(ball->state, RollingBallState::Waiting);
        EXPECT_NEAR(ball->y, U(kRocksFloorY), U(1)) << "set on the floor below its record";

        // Down the slope and off the ledge, with the boulder let go behind him.
        int32_t bestVx = 0;
        bool rolledDownTheSlope = false;
        auto watchBall = [&] {
            if (!gObjectIds->Find(ballId)) {
                return;
            }
            bestVx = std::max(bestVx, ball->vx);
            rolledDownTheSlope |= ball->state == RollingBallState::Rolling && ball->y > U(kRocksFloorY + 20);
        };
        Hold(
            VK_RIGHT, 400,
            [&] {
                watchBall();
                return hero->x > U(kRocksLedgeX + 6);
            },
            VK_SHIFT);
        EXPECT_NE(SwitchTable_Get(kRocksBallSwitch), 0) << "he passed the zone";
        ASSERT_TRUE(gObjectIds->Find(ballId));
        EXPECT_NE(ball->state, RollingBallState::Waiting);
        EXPECT_LT(ball->x, hero->x) << "it comes after him";
        // Under the ledge, out of its way.
        RunFrames(10);
        Hold(
            VK_LEFT, 200,
            [&] {
                watchBall();
                return hero->x < U(kRocksRecessX + 25);
            },
            VK_SHIFT);
        bool fell = false, bounced = false;
        int32_t lastX = 0;
        for (int f = 0; f < 600 && gObjectIds->Find(ballId); ++f) {
            watchBall();
            const int32_t vy = ball->vy;
            fell |= ball->state == RollingBallState::Falling;
            lastX = ball->x;
            RunFrames(1);
            if (gObjectIds->Find(ballId) && vy > 0 && ball->vy < 0) {
                bounced = true;
            }
        }
        EXPECT_FALSE(gObjectIds->Find(ballId)) << "gone";
        EXPECT_TRUE(rolledDownTheSlope);
        EXPECT_GE(bestVx, 640 << 8) << "at its top speed";
        EXPECT_LT(bestVx, (640 + 13) << 8) << "passed by less than a step";
        EXPECT_TRUE(fell) << "off the ledge";
        EXPECT_TRUE(bounced) << "on the lower floor";
        EXPECT_GT(lastX, U(kRocksRightWallX - 30)) << "it broke on the far wall";
        EXPECT_FALSE(Harness_ObjectsOfType(ObjectType::DebrisBurst).empty()) << "into debris";
        ASSERT_EQ(Kiv_Get(), hero);
        EXPECT_GT(hero->health, 0) << "he hid in time";
    }
}

// The rocks keep one beat: run (Shift) from the zone as soon as they have come down and he is past all three
// before any falls again.
TEST_F(SampleRocksRunTest, ARunnerPassesUnderTheRocksRightAfterTheyComeDown)
{
    Kiv* hero = Enter(1);
    ASSERT_NE(hero, nullptr);
    hero->x = U(kRocksRockZoneX - 22);
    hero->y = U(kRocksFloorY - 4);
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(2, kRocksPath, 2, 0, 0, 0), 1);
    RunFrames(40);
    Hold(VK_RIGHT, 100, [&] { return hero->x > U(kRocksRockZoneX + 12); });
    RunFrames(20);
    ASSERT_NE(SwitchTable_Get(kRocksRockSwitch), 0);
    int waited = 0;
    for (; waited < 200; ++waited) {
        const std::vector<FallingRock*> live = Live<FallingRock>(ObjectType::FallingRock);
        if (std::any_of(live.begin(), live.end(),
                        [](const FallingRock* r) { return r->state == FallingRockState::Landed; })) {
            break;
        }
        RunFrames(1);
    }
    ASSERT_LT(waited, 200) << "the rocks came down";
    Hold(VK_RIGHT, 200, [&] { return Kiv_Get() != hero || hero->health <= 0 || hero->x > U(kRocksFallZoneX); },
         VK_SHIFT);
    ASSERT_EQ(Kiv_Get(), hero);
    EXPECT_GT(hero->health, 0) << "not hit";
    EXPECT_GT(hero->x, U(kRocksFallZoneX)) << "past the last rock";
}

} // namespace

} // namespace sample_rocks_run_test
