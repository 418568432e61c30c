// The program on the sample world, headless, at the power works' goods lift: the lever sets its mover going, the
// lift rises to its top stop with the timed bomb riding on it and comes down again when the lever is pulled back;
// a rock thrown at the riding bomb sets it off, and it is not made again.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/items/Rock.h"
#include "mechanisms/Lift.h"
#include "mechanisms/LiftMover.h"
#include "mechanisms/TimedBomb.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGoodsLift.h"
#include "tools/mksample/SampleHazards.h"

#include <gtest/gtest.h>

#include <new>

namespace sample_goodslift_run_test {

using namespace sample;

template <class T> T* LiveOf(ObjectType type)
{
    for (GameObject* o : Harness_ObjectsOfType(type)) {
        if (auto* t = dynamic_cast<T*>(o); t && !o->Has(ObjectFlag::Dead)) {
            return t;
        }
    }
    return nullptr;
}

class SampleGoodsLiftRunTest : public SampleProgramTest
{
protected:
    SampleGoodsLiftRunTest() : SampleProgramTest("goodslift") {}

    // The hero by the lever in camera 2; the lift and the bomb on it.
    Kiv* AtTheLever()
    {
        RunFrames(5);
        EnterMines(int16_t(kHazardsPath), 1, 60);
        Kiv* hero = Kiv_Get();
        if (!hero) {
            return nullptr;
        }
        hero->x = (kHazardsLiftLeverX - 25) << 16;
        hero->y = kHazardsFloorY << 16;
        hero->vx = 0;
        EXPECT_EQ(gMapManager.RequestChange(1, int16_t(kHazardsPath), 2, 0, 0, 0), 1);
        RunFrames(40);
        return hero;
    }
    void PullLever()
    {
        host_.KeyDown(VK_CONTROL);
        RunFrames(2);
        host_.KeyUp(VK_CONTROL);
    }
    static Lift* GoodsLift()
    {
        Lift* lift = LiveOf<Lift>(ObjectType::Lift);
        return lift && lift->liftId == uint16_t(kHazardsLiftId) ? lift : nullptr;
    }
    // Frames until the lift's platform line is at that whole-unit height and halted there, or -1.
    int RunUntilLiftAt(Lift* lift, int y, int limit)
    {
        for (int f = 0; f < limit; ++f) {
            RunFrames(1);
            if ((lift->y >> 16) == y && lift->vy == 0) {
                return f;
            }
        }
        return -1;
    }
};

TEST_F(SampleGoodsLiftRunTest, TheLeverSendsTheLiftUpWithTheBombRidingAndBringsItBack)
{
    Kiv* hero = AtTheLever();
    ASSERT_NE(hero, nullptr);
    Lift* lift = GoodsLift();
    ASSERT_NE(lift, nullptr) << "the goods lift at its home stop";
    TimedBomb* bomb = LiveOf<TimedBomb>(ObjectType::Bomb);
    ASSERT_NE(bomb, nullptr) << "the bomb on its platform";
    ASSERT_NE(LiveOf<LiftMover>(ObjectType::LiftMover), nullptr);
    EXPECT_EQ(bomb->platformId, lift->id) << "it found the lift under it";
    EXPECT_EQ(lift->y >> 16, kHazardsLiftBottomY);
    const int32_t rideGap = lift->y - bomb->y;

    PullLever();
    ASSERT_GE(RunUntilLiftAt(lift, kHazardsLiftTopY, 300), 0) << "up to the top stop";
    EXPECT_EQ(SwitchTable_Get(kHazardsLiftSwitch), 1);
    EXPECT_NEAR(lift->y - bomb->y, rideGap, 1 << 16) << "the bomb rode up with it";
    EXPECT_EQ(bomb->takeRect[3], bomb->y) << "its take box went with it";
    EXPECT_EQ(LiveOf<LiftMover>(ObjectType::LiftMover)->state, LiftMoverState::Halted);

    PullLever();
    ASSERT_GE(RunUntilLiftAt(lift, kHazardsLiftBottomY, 300), 0) << "and back down";
    EXPECT_NEAR(lift->y - bomb->y, rideGap, 1 << 16);
    EXPECT_EQ(LiveOf<LiftMover>(ObjectType::LiftMover)->state, LiftMoverState::Idle);
    EXPECT_GT(hero->health, 0);
}

TEST_F(SampleGoodsLiftRunTest, ARockThrownAtTheRidingBombSetsItOffForGood)
{
    Kiv* hero = AtTheLever();
    ASSERT_NE(hero, nullptr);
    Lift* lift = GoodsLift();
    TimedBomb* bomb = LiveOf<TimedBomb>(ObjectType::Bomb);
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(bomb, nullptr);
    PullLever();
    for (int f = 0; f < 60 && (lift->y >> 16) > kHazardsLiftBottomY - 30; ++f) {
        RunFrames(1);
    }
    ASSERT_NE(lift->vy, 0) << "on its way up";
    EXPECT_EQ(bomb->armed, 0);

    // A rock from the sack thrown up at it from just beside it, as the lift rises.
    // Count 0: one thrown by the hand, which hits what it meets (one with a count is tossed out of a sack).
    auto* rock = new (std::nothrow) Rock(bomb->x - (22 << 16), bomb->y - (8 << 16), 0);
    ASSERT_NE(rock, nullptr);
    ASSERT_FALSE(rock->Has(ObjectFlag::ConstructionFailed)) << "the sack's factory loaded the rock's art";
    rock->Throw(6 << 16, -5 << 16);
    bool blast = false;
    for (int f = 0; f < 30 && !blast; ++f) {
        RunFrames(1);
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::BombExplosion)) {
            blast = blast || !o->Has(ObjectFlag::Dead);
        }
    }
    EXPECT_TRUE(blast) << "the hit set it off at once";
    EXPECT_EQ(LiveOf<TimedBomb>(ObjectType::Bomb), nullptr);

    // It blew up: gone on the next visit.
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(kHazardsPath), 3, 0, 0, 0), 1);
    RunFrames(30);
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(kHazardsPath), 2, 0, 0, 0), 1);
    RunFrames(30);
    EXPECT_EQ(gMapManager.camera, 2);
    EXPECT_NE(GoodsLift(), nullptr);
    EXPECT_EQ(LiveOf<TimedBomb>(ObjectType::Bomb), nullptr);
}

} // namespace sample_goodslift_run_test
