// The program on the sample world, headless, with the real hero in the bone vale (level 8, path 1), the route's
// room between the depot's store yard and the brewery's end: the bone bag by the door tosses a bone that rolls to
// rest and glints where he can pick it up; the way on stays shut until the lever is pulled, which also starts the
// count down over it, ticking each second; he gets out in time, and a hero who waits sees the ceiling come down.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/items/Bone.h"
#include "hero/items/ThrowableInventory.h"
#include "mechanisms/BarMeter.h"
#include "mechanisms/CollapseCountdown.h"
#include "mechanisms/RockFallController.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleRoute.h"
#include "tools/mksample/SampleYard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sample;

bool InTheVale()
{
    return gMapManager.level == kBoneValeLevel && gMapManager.path == kBoneValePath && gMapManager.camera == 1;
}

class SampleBoneValeRunTest : public SampleProgramTest
{
protected:
    SampleBoneValeRunTest() : SampleProgramTest("bonevale") {}

    // Through the store yard's door, as the route comes in; he stands at the vale's arrival door. The route has
    // pulled the mines' tunnel lever long before, which its bar meter counted.
    Kiv* ComeInFromTheYard()
    {
        const RouteDoorAt yard{5, 3, 3, 1003, 200};
        RunFrames(5);
        EnterMines(1, 4, 40);
        SwitchTable_Set(kMinesDoorSwitch, 1);
        RunFrames(20);
        EXPECT_EQ(gBarMeterCount, 1) << "the tunnel's meter counted the pull";
        // On along the tunnel first, so that the meter is gone before he leaves the mines.
        EXPECT_EQ(gMapManager.RequestChange(1, 1, 5, 0, 0, 0), 1);
        RunFrames(30);
        EXPECT_EQ(gMapManager.RequestChange(int16_t(yard.level), int16_t(yard.path), int16_t(yard.camera), 0, 0, 0), 1);
        RunFrames(60);
        Kiv* hero = Kiv_Get();
        if (!hero) {
            return nullptr;
        }
        SwitchTable_Set(kYardCountSwitch, 1); // the yard's lever pulled: its door to the vale opens
        DropOnto(hero, yard.x, yard.floorY);
        RunFrames(30);
        // Up long enough to start through the door, let go before he stands at the far one.
        host_.KeyDown(VK_UP);
        RunFrames(12);
        host_.KeyUp(VK_UP);
        RunUntil([] { return InTheVale() && Kiv_Get() && Kiv_Get()->IsStanding(); }, 300);
        RunFrames(10);
        return InTheVale() ? Kiv_Get() : nullptr;
    }
    // Walks right until he is at x (whole units) or the frames run out.
    void WalkRightTo(int x, int limit = 200)
    {
        host_.KeyDown(VK_RIGHT);
        RunUntil([x] { return Kiv_Get() && (Kiv_Get()->x >> 16) >= x; }, limit);
        host_.KeyUp(VK_RIGHT);
        RunFrames(15);
    }
};

TEST_F(SampleBoneValeRunTest, TheBagsBoneRestsTheShutDoorOpensWithTheLeverAndTheCountTicksTillHeIsOut)
{
    Kiv* hero = ComeInFromTheYard();
    ASSERT_NE(hero, nullptr) << "at " << gMapManager.level << "/" << gMapManager.path;
    EXPECT_NEAR(hero->x >> 16, kBoneValeArrivalX, 12);
    EXPECT_EQ(hero->y >> 16, kBoneValeFloorY);
    EXPECT_TRUE(Living<Bone>(ObjectType::Bone).empty());
    auto* meter = FirstLiving<BarMeter>(ObjectType::BarMeter);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->litSegments, 0) << "the tunnel's count is not this place's";
    EXPECT_EQ(gCollapseCountdown, nullptr);

    // Into the bag: it swings and tosses out a bone, which flies, lands, rolls and comes to rest to the right.
    SoundRecorder sounds;
    WalkRightTo(kBoneValeBagX);
    auto* bone = FirstLiving<Bone>(ObjectType::Bone);
    ASSERT_NE(bone, nullptr) << "the bag tossed a bone";
    ASSERT_NE(gThrowableInventory, nullptr);
    EXPECT_EQ(gThrowableInventory->count, 3) << "one bone stands for the bag's three";
    bool rolled = false, drawn = false;
    const bool rested = RunUntil(
        [&] {
            rolled = rolled || bone->state == BoneState::Rolling;
            drawn = drawn || bone->Has(ObjectFlag::DrawnThisFrame);
            return bone->state == BoneState::Resting;
        },
        400);
    ASSERT_TRUE(rested) << "state " << bone->state;
    EXPECT_TRUE(rolled);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(bone->Has(ObjectFlag::HeroCanTake));
    EXPECT_GT(bone->x >> 16, kBoneValeBagX) << "thrown to the right";
    EXPECT_LT(bone->x >> 16, kBoneValeLeverX) << "short of the lever";
    // On one of the grid lines his steps stop on, so that crouching where he stops takes it.
    EXPECT_NEAR(bone->x >> 16, kBoneValeBagX + 50, 4) << "two steps past the bag, on a step he stops on";
    EXPECT_NEAR(bone->y >> 16, kBoneValeFloorY, 1) << "on the floor";
    const SoundEffectDef& bounce = kSoundEffectTable[26];
    EXPECT_GT(sounds.CountNotes(bounce.program, bounce.note), 0) << "it clattered as it landed";

    // The way on is shut: Up there leaves him in the vale.
    WalkRightTo(kBoneValeExitX - 20, 300);
    ASSERT_NEAR(Kiv_Get()->x >> 16, kBoneValeExitX, 12) << "at the door";
    Press(VK_UP, 12);
    RunFrames(60);
    ASSERT_TRUE(InTheVale()) << "the door stays shut before the lever";
    EXPECT_EQ(gCollapseCountdown, nullptr);

    // Back past the lever, turned round to face it (Right), and pull (Ctrl): the bar fills at once, the count
    // starts and ticks each second.
    host_.KeyDown(VK_LEFT);
    RunUntil([] { return Kiv_Get() && (Kiv_Get()->x >> 16) <= kBoneValeLeverX - 5; }, 200);
    host_.KeyUp(VK_LEFT);
    RunFrames(20);
    ASSERT_EQ(Kiv_Get()->x >> 16, kBoneValeLeverX - 25) << "stopped a step before the lever";
    Press(VK_RIGHT, 4);
    RunFrames(20);
    ASSERT_EQ(Kiv_Get()->x >> 16, kBoneValeLeverX - 25) << "turned where he stood";
    Press(VK_CONTROL, 4);
    ASSERT_TRUE(RunUntil([] { return SwitchTable_Get(kBoneValeSwitch) != 0; }, 90)) << "the lever pulled";
    ASSERT_TRUE(RunUntil([] { return gCollapseCountdown != nullptr; }, 10));
    EXPECT_NEAR(gCollapseFramesLeft, kBoneValeCountdownSeconds * 30, 10);
    const SoundEffectDef& tick = kSoundEffectTable[int(SfxId::CountdownTick)];
    const int ticksBefore = sounds.CountNotes(tick.program, tick.note);
    RunFrames(95);
    EXPECT_GE(sounds.CountNotes(tick.program, tick.note) - ticksBefore, 3) << "a tick a second";
    meter = FirstLiving<BarMeter>(ObjectType::BarMeter);
    ASSERT_NE(meter, nullptr);
    EXPECT_GT(meter->litSegments, 0) << "the bar fills: one pull is all it takes";

    // Out through the door, now open, before the count runs out.
    hero = Kiv_Get();
    WalkRightTo(kBoneValeExitX - 20, 300);
    host_.KeyDown(VK_UP);
    RunUntil([] { return gMapManager.level == 10; }, 300);
    host_.KeyUp(VK_UP);
    EXPECT_EQ(gMapManager.level, 10) << "on to the brewery's end; he stood at " << (hero->x >> 16) << " motion "
                                     << hero->currentMotion;
    RunFrames(30);
    EXPECT_EQ(gCollapseCountdown, nullptr) << "the count ends with the vale";
}

TEST_F(SampleBoneValeRunTest, AHeroWhoWaitsWhenTheCountRunsOutSeesTheCeilingComeDown)
{
    Kiv* hero = ComeInFromTheYard();
    ASSERT_NE(hero, nullptr);
    SwitchTable_Set(kBoneValeSwitch, 1);
    ASSERT_TRUE(RunUntil([] { return gCollapseCountdown != nullptr; }, 10));
    ASSERT_TRUE(RunUntil([] { return gCollapseFramesLeft == 0; }, kBoneValeCountdownSeconds * 30 + 30));
    EXPECT_TRUE(RunUntil([] { return !Living<GameObject>(ObjectType::FallingRock).empty(); }, 60))
        << "rocks come down along the ceiling";
    EXPECT_NE(gRockFallActive, 0);
}

} // namespace
