// The sample world headless with the real hero: the mines' lift made at its home stop, drawn with the hero on
// it, ridden from the tunnel up into the gallery's camera and stepped off; the pull ring beside it switching the
// tunnel door's switch.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "hero/Kiv.h"
#include "mechanisms/Lift.h"
#include "mechanisms/PullRing.h"
#include "platform/winapi.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleLift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace lift_run_test {

namespace {

using namespace sample;

constexpr int32_t U(int32_t units)
{
    return units * 0x10000;
}

class LiftRunTest : public SampleProgramTest
{
protected:
    LiftRunTest() : SampleProgramTest("lift") {}
    void SetUp() override
    {
        SampleProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        host_.SetKeepFrames(1);
        ASSERT_NE(EnterPath(1, 4, 40), nullptr);
        RunFrames(1);
        hero = gHero;
    }
    // The hero dropped onto camera 5's floor at x, with the guard there out of the way.
    void PutHeroInCamera5(int x)
    {
        hero->x = U(x);
        hero->y = U(kMinesFloorY - 30);
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        ASSERT_EQ(gMapManager.RequestChange(1, 1, 5, 0, 0, 0), 1);
        RunFrames(2);
        for (GameObject* guard = FirstLiving<GameObject>(ObjectType::Grel); guard;
             guard = FirstLiving<GameObject>(ObjectType::Grel)) {
            guard->flags |= ObjectFlag::Dead;
            RunFrames(1);
        }
        RunFrames(40);
        ASSERT_EQ(gMapManager.camera, 5);
    }
    // Pixels of the last shown frame that differ from the frame before.
    int ChangedPixels(const HeadlessFrame& before)
    {
        const auto after = host_.LastFrame();
        if (!after || after->pixels.size() != before.pixels.size()) {
            return -1;
        }
        int n = 0;
        for (int y = 0; y < after->height; ++y) {
            for (int x = 0; x < after->width; ++x) {
                uint8_t r0, g0, b0, r1, g1, b1;
                before.Rgb(x, y, r0, g0, b0);
                after->Rgb(x, y, r1, g1, b1);
                n += r0 != r1 || g0 != g1 || b0 != b1;
            }
        }
        return n;
    }

    Kiv* hero = nullptr;
};

TEST_F(LiftRunTest, TheHeroRidesTheLiftUpToTheGalleryAndStepsOff)
{
    PutHeroInCamera5(kMinesLiftX);
    Lift* lift = FirstLiving<Lift>(ObjectType::Lift);
    ASSERT_NE(lift, nullptr) << "made at its home stop";
    EXPECT_EQ(lift->LineY(), kMinesLiftBottomY);
    EXPECT_TRUE(lift->IsAtBottomStop());
    ASSERT_EQ(hero->platformId, lift->id) << "he landed on it";
    EXPECT_EQ(lift->riderCount, 1);

    // Drawn with him on it: hiding the platform and its wheel changes the picture, and so does hiding him.
    const auto shown = host_.LastFrame();
    ASSERT_TRUE(shown.has_value());
    lift->anim.flags &= uint16_t(~AnimFlag::Visible);
    lift->lowerWheel.flags &= uint16_t(~AnimFlag::Visible);
    RunFrames(1);
    lift->anim.flags |= AnimFlag::Visible;
    EXPECT_GT(ChangedPixels(*shown), 500) << "the platform and its wheel are on screen";
    RunFrames(1);
    const auto withHero = host_.LastFrame();
    hero->anim.flags &= uint16_t(~AnimFlag::Visible);
    RunFrames(1);
    hero->anim.flags |= AnimFlag::Visible;
    EXPECT_GT(ChangedPixels(*withHero), 200) << "the hero is on screen too";

    host_.KeyDown(VK_UP);
    std::vector<int32_t> steps;
    for (int f = 0; f < 200 && !lift->IsAtTopStop(); ++f) {
        const int32_t y0 = lift->y;
        RunFrames(1);
        if (lift->y != y0) {
            steps.push_back(lift->y - y0);
        }
    }
    EXPECT_TRUE(lift->IsAtTopStop());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(std::count(steps.begin(), steps.end() - 1, -U(4)), ptrdiff_t(steps.size() - 1))
        << "4 units a frame until it snaps onto the stop";
    EXPECT_EQ(lift->LineY(), kMinesGalleryY);
    EXPECT_EQ(hero->y, U(kMinesGalleryY)) << "carried up";
    EXPECT_EQ(gMapManager.camera, 9) << "the camera followed him into the gallery";
    RunFrames(10);
    host_.KeyUp(VK_UP);
    RunFrames(30);
    EXPECT_EQ(hero->currentMotion, KivMotion::Idle) << "stepped off at the stop";

    host_.KeyDown(VK_LEFT);
    RunFrames(40);
    host_.KeyUp(VK_LEFT);
    RunFrames(20);
    EXPECT_LT(hero->x, U(kMinesLiftX - 60)) << "walked away along the gallery";
    EXPECT_EQ(hero->y, U(kMinesGalleryY));
    EXPECT_NE(hero->platformId, lift->id);
    EXPECT_EQ(lift->riderCount, 0) << "he told the lift he left";

    // Riderless, the lift goes with its path.
    const int32_t liftId = lift->id;
    ASSERT_EQ(gMapManager.RequestChange(1, 2, 1, 0, 0, 0), 1);
    RunFrames(20);
    EXPECT_EQ(Platform_FromId(liftId), nullptr);
}

TEST_F(LiftRunTest, ThePullRingSwitchesTheDoorSwitch)
{
    PutHeroInCamera5(kMinesPullRingX);
    auto* ring = FirstLiving<PullRing>(ObjectType::PullRing);
    ASSERT_NE(ring, nullptr);
    const int32_t before = SwitchTable_Get(kMinesDoorSwitch);
    hero->x = ring->x;
    RunFrames(2);
    host_.KeyDown(VK_UP);
    bool hung = false;
    for (int f = 0; f < 40; ++f) {
        RunFrames(1);
        hung = hung || hero->currentMotion == KivMotion::HangOnRing;
    }
    host_.KeyUp(VK_UP);
    RunFrames(40);
    EXPECT_TRUE(hung);
    EXPECT_NE(SwitchTable_Get(kMinesDoorSwitch), before) << "the ring toggled the door's switch";
    EXPECT_EQ(ring->state, PullRingState::Idle);
}

// A quick save taken on the lift: the load makes the lift again and he stands on it, so it counts him; stepping off
// leaves it at none, and a lift he rides is kept across a path change.
TEST_F(LiftRunTest, AQuickLoadOnTheLiftCountsTheHeroAsItsRider)
{
    PutHeroInCamera5(kMinesLiftX);
    Lift* lift = FirstLiving<Lift>(ObjectType::Lift);
    ASSERT_NE(lift, nullptr);
    ASSERT_EQ(hero->platformId, lift->id);
    Press(VK_F5, 2);
    RunFrames(5);
    Press(VK_F6, 2);
    RunFrames(10);
    hero = gHero;
    lift = FirstLiving<Lift>(ObjectType::Lift);
    ASSERT_NE(lift, nullptr) << "made again by the load";
    ASSERT_EQ(hero->platformId, lift->id) << "he stands on the new lift";
    EXPECT_EQ(lift->riderCount, 1);

    host_.KeyDown(VK_UP);
    ASSERT_TRUE(RunUntil([&] { return lift->IsAtTopStop(); }, 200));
    RunFrames(10);
    host_.KeyUp(VK_UP);
    RunFrames(30);
    EXPECT_EQ(lift->riderCount, 1) << "still aboard at the top";
    host_.KeyDown(VK_LEFT);
    RunFrames(40);
    host_.KeyUp(VK_LEFT);
    RunFrames(20);
    ASSERT_NE(hero->platformId, lift->id) << "walked off";
    EXPECT_EQ(lift->riderCount, 0) << "never below none";
}

} // namespace

} // namespace lift_run_test
