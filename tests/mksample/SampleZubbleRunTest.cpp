// The program on the sample world, headless, with the real hero at the Zubble's pit: the Zubble waits on the floor
// of camera 2 and catches the hero who walks up to it with its tongue; the walkway above takes him past it into
// camera 3 unhurt.
#include "creatures/skellion/Skellion.h"
#include "creatures/zubble/Zubble.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleRoute.h"
#include "tools/mksample/SampleZubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

class SampleZubbleRunTest : public SampleProgramTest
{
protected:
    SampleZubbleRunTest() : SampleProgramTest("zubble") {}
    Kiv* EnterPit()
    {
        RunFrames(5);
        EndMenus();
        EXPECT_EQ(gMapManager.RequestChange(2, sample::kZubblePath, 1, 0, 0, 0), 1);
        RunFrames(90);
        return Kiv_Get();
    }
    static std::vector<Zubble*> Zubbles() { return Living<Zubble>(ObjectType::Zubble); }
    static int HeroX(const Kiv* hero) { return hero->x >> 16; }
    static int HeroY(const Kiv* hero) { return hero->y >> 16; }
    // Holds the key until the hero is at or past x (or the frames run out); true when he got there.
    bool WalkRightTo(Kiv* hero, int toX, int frames)
    {
        host_.KeyDown(VK_RIGHT);
        for (int f = 0; f < frames && HeroX(hero) < toX; ++f) {
            RunFrames(1);
        }
        host_.KeyUp(VK_RIGHT);
        return HeroX(hero) >= toX;
    }
};

// One run (the sample world is written once): first the way past, over the walkway into camera 3, then back at the
// start and along the floor to the Zubble, which catches him.
TEST_F(SampleZubbleRunTest, TheWaitingZubbleIsPassedOverTheWalkwayAndCatchesTheHeroOnTheFloor)
{
    Kiv* hero = EnterPit();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(WalkRightTo(hero, sample::kZubbleWalkwayLeft - 60, 300));
    RunFrames(30);
    // Where he stops after a walk depends on the stride he was in: put him under the ledge.
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    hero->x = (sample::kZubbleWalkwayLeft + 15) << 16;
    RunFrames(2);
    // Up onto the walkway.
    host_.KeyDown(VK_UP);
    for (int f = 0; f < 120 && HeroY(hero) > sample::kZubbleWalkwayY + 2; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_UP);
    RunFrames(30);
    ASSERT_LE(std::abs(HeroY(hero) - sample::kZubbleWalkwayY), 2) << "on the walkway at " << HeroX(hero);
    // Along it over the Zubble, off its end and down into camera 3.
    bool lashedAbove = false, climbed = false;
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 600 && HeroX(hero) < sample::kZubbleWalkwayRight + 60; ++f) {
        RunFrames(1);
        for (const Zubble* z : Zubbles()) {
            lashedAbove = lashedAbove || z->tongue.state == ZubbleTongueState::Grab;
            if (z->currentMotion != ZubbleMotion::Hang) {
                climbed = climbed || (z->y >> 16) < sample::kZubbleFloorY - 2;
            }
        }
    }
    host_.KeyUp(VK_RIGHT);
    RunFrames(40);
    EXPECT_FALSE(lashedAbove) << "the Zubble never went for him up there";
    EXPECT_FALSE(climbed) << "nor followed him up";
    EXPECT_EQ(gMapManager.camera, 3);
    EXPECT_GT(HeroX(hero), sample::kZubbleLowWallX);
    EXPECT_NEAR(HeroY(hero), sample::kZubbleFloorY, 1);
    EXPECT_EQ(hero->health, kFixedOne);
    // The hanging one sleeps on, swinging by its tongue.
    bool hanging = false;
    for (const Zubble* z : Zubbles()) {
        hanging = hanging || (z->currentMotion == ZubbleMotion::Hang && (z->tongue.flags & kTongueDrawn));
    }
    EXPECT_TRUE(hanging);

    // Back at the start, down on the floor of camera 1.
    hero->x = (sample::kZubbleStartX + 20) << 16;
    hero->y = (sample::kZubbleFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(2, sample::kZubblePath, 1, 0, 0, 0), 1);
    RunFrames(40);
    ASSERT_EQ(gMapManager.camera, 1);
    ASSERT_TRUE(WalkRightTo(hero, 2 * 375 / 2 + 20, 400)) << "along the floor into camera 2: " << HeroX(hero);
    ASSERT_EQ(gMapManager.camera, 2);
    const std::vector<Zubble*> zubbles = Zubbles();
    ASSERT_EQ(zubbles.size(), 1u) << "the waiting one";
    const Zubble* z = zubbles[0];
    EXPECT_NEAR(z->y >> 16, sample::kZubbleFloorY, 1);
    EXPECT_GE(z->x >> 16, sample::kZubbleStopX) << "never left of its stop";
    EXPECT_LT(z->x >> 16, sample::kZubbleLowWallX);
    // He walks on towards it; it lashes until he is caught.
    host_.KeyDown(VK_RIGHT);
    bool lashed = false, drawn = false, caught = false;
    int32_t least = hero->health;
    for (int f = 0; f < 900 && !caught; ++f) {
        RunFrames(1);
        for (const Zubble* live : Zubbles()) {
            lashed = lashed || live->tongue.state == ZubbleTongueState::Grab;
            drawn = drawn || (live->tongue.flags & kTongueDrawn);
        }
        if (f == 60) {
            host_.KeyUp(VK_RIGHT);
        }
        least = std::min(least, hero->health);
        caught = hero->currentMotion == KivMotion::ZubbleHeld;
    }
    host_.KeyUp(VK_RIGHT);
    EXPECT_TRUE(lashed);
    EXPECT_TRUE(drawn) << "the tongue was drawn";
    EXPECT_LT(least, kFixedOne);
    EXPECT_TRUE(caught) << "held in the Zubble's mouth";
    // The meal ends and lets him go to his death.
    bool dead = false;
    for (int f = 0; f < 120 && !dead; ++f) {
        RunFrames(1);
        dead = hero->currentMotion == KivMotion::Dead;
    }
    EXPECT_TRUE(dead);
}

// The lever by the start lets the beast under the roof down; the hero chants it over and walks it along the floor
// to the waiting Zubble, which turns from its patrol to flee the beast he holds, crawls off to the low wall and,
// cornered there, lashes its tongue at the beast.
TEST_F(SampleZubbleRunTest, ABeastTakenOverIsFledAndLashedAtWhenTheZubbleIsCornered)
{
    Kiv* hero = EnterPit();
    ASSERT_NE(hero, nullptr);
    const std::vector<Skellion*> beasts = Living<Skellion>(ObjectType::Skellion);
    ASSERT_EQ(beasts.size(), 1u) << "the beast under the roof";
    Skellion* beast = beasts[0];
    ASSERT_EQ(beast->brain, SkellionBrain::DescendOnSwitch);
    // The lever stands clear of the arrival door: he walks up to it and stops a block before it, in its reach.
    host_.KeyDown(VK_RIGHT);
    RunUntil([&] { return (hero->x >> 16) >= sample::kZubbleLeverX - 45; }, 200);
    host_.KeyUp(VK_RIGHT);
    RunUntil([&] { return hero->currentMotion == KivMotion::Idle; }, 60);
    ASSERT_EQ(hero->x >> 16, sample::kZubbleLeverX - 25) << "a block before the lever";
    host_.KeyDown(VK_CONTROL);
    for (int f = 0; f < 40 && SwitchTable_Get(sample::kZubbleBeastSwitch) == 0; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_CONTROL);
    ASSERT_NE(SwitchTable_Get(sample::kZubbleBeastSwitch), 0) << "the lever is pulled";
    // Drawn clear of the frame of the door he came in by (26 units either side of its middle).
    const auto links = sample::SampleRoute_Links();
    const auto in = std::find_if(links.begin(), links.end(), [](const sample::RouteLink& l) {
        return l.to.level == 2 && l.to.path == sample::kZubblePath;
    });
    ASSERT_NE(in, links.end());
    auto* lever = FirstLiving<AnimatedObject>(ObjectType::Lever);
    ASSERT_NE(lever, nullptr);
    EXPECT_GT(std::abs((lever->x >> 16) - in->to.x), 26 + 12) << "the lever at " << (lever->x >> 16);
    for (int f = 0; f < 200 && (beast->brain == SkellionBrain::DescendOnSwitch || !beast->floorLine); ++f) {
        RunFrames(1);
    }
    ASSERT_NE(beast->brain, SkellionBrain::DescendOnSwitch) << "it came down";
    EXPECT_NEAR(beast->y >> 16, sample::kZubbleFloorY, 1);
    // The chant takes it over.
    host_.KeyDown('0');
    for (int f = 0; f < 300 && gControlledCharacter != beast; ++f) {
        RunFrames(1);
    }
    host_.KeyUp('0');
    ASSERT_EQ(gControlledCharacter, static_cast<GameObject*>(beast));
    ASSERT_GT(hero->health, 0);
    RunFrames(30);
    // Along the floor into camera 2 towards the Zubble, then on until it is cornered.
    Zubble* zubble = nullptr;
    std::set<int16_t> brains;
    bool lashedAtBeast = false;
    int mostRight = 0;
    host_.KeyDown(VK_RIGHT);
    for (int f = 0; f < 900 && !lashedAtBeast && !beast->Has(ObjectFlag::Dead); ++f) {
        RunFrames(1);
        if (!zubble) {
            for (Zubble* z : Zubbles()) {
                zubble = z->currentMotion != ZubbleMotion::Hang ? z : zubble;
            }
            if (!zubble) {
                continue;
            }
        }
        if (std::abs((beast->x >> 16) - (zubble->x >> 16)) < 60) {
            host_.KeyUp(VK_RIGHT);
        }
        brains.insert(zubble->brainIndex);
        mostRight = std::max(mostRight, int(zubble->x >> 16));
        lashedAtBeast = zubble->targetId == beast->id && (zubble->tongue.state == ZubbleTongueState::Lash ||
                                                          zubble->tongue.state == ZubbleTongueState::Grab ||
                                                          zubble->tongue.state == ZubbleTongueState::Held);
    }
    ASSERT_NE(zubble, nullptr) << "the waiting Zubble in camera 2";
    host_.KeyUp(VK_RIGHT);
    EXPECT_TRUE(brains.count(ZubbleBrain::HuntControlled)) << "it deals with the beast the hero holds";
    EXPECT_FALSE(brains.count(ZubbleBrain::Hunt)) << "and does not hunt the hero";
    EXPECT_GT(mostRight, sample::kZubbleWaitingX + 60) << "it fled towards the low wall";
    EXPECT_LT(mostRight, sample::kZubbleLowWallX);
    EXPECT_TRUE(lashedAtBeast) << "cornered, it lashed at the beast";
}

} // namespace
