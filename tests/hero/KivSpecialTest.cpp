// The hero's scripted sequences in a small world: the destroyer form and its return with the power spent or kept,
// the Zubble's catch and release, and a story stone motion where there is no stone.
#include "engine/state/QuikSave.h"
#include "tests/hero/HeroFixture.h"

#include <vector>

namespace {

// Drives the hero through scripted motions frame by frame and checks the state each one leaves.
// The fixture replaces the createVantaxis link with a lambda that counts calls here, so no such
// creature is made and the test itself has to end the form with EndVantaxis. Enter starts a motion
// directly, and the loops stop after 200 frames so that a stuck motion fails a check instead of
// hanging.
int gVantaxisMade = 0;

class KivSpecialTest : public HeroWorldTest
{
protected:
    void SetUp() override
    {
        HeroWorldTest::SetUp();
        for (int16_t set = 2; set < kKivAnimSetCount; ++set) {
            ASSERT_NE(HeroArt_MakeSet(set), nullptr);
        }
        for (uint32_t id : {117u, 121u, 355u}) {
            ASSERT_NE(Kit_MakeAnim(id, {{{0, 0}, {-5, -20}, {5, 0}}}), nullptr);
        }
        gVantaxisMade = 0;
        gKivLinks.createVantaxis = [](Kiv*) { ++gVantaxisMade; };
        Lines({{0, 200, 740, 200}});
    }
    void TearDown() override
    {
        // The link is global and outlives the test, so it is cleared before the base teardown.
        gKivLinks.createVantaxis = nullptr;
        HeroWorldTest::TearDown();
    }
    static void Enter(Kiv* hero, int16_t motion)
    {
        hero->currentMotion = motion;
        hero->subState = 0;
        // The motion is set from outside, so the change has to be flagged as well as subState
        // reset.
        hero->creatureFlags |= CreatureFlag::MotionChanged;
    }
    static bool VantaxisSlotsHeld(const Kiv* hero)
    {
        // True only when all three slots are filled; a partly freed set counts as not held.
        return hero->resources.items[25] && hero->resources.items[26] && hero->resources.items[27];
    }
};

TEST_F(KivSpecialTest, TheDestroyerFormSpendsThePowerOnlyWhenItStruck)
{
    for (int16_t used : {1, 0}) {
        Kiv* hero = DropHero(kFixedOne, 200, 180, 60);
        ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
        hero->destroyerPower = 1;
        // Far beyond the frames stepped here, so a powerExpiry of 0 afterwards comes from
        // EndVantaxis and not from time running out.
        hero->powerExpiry = gFrameCounter + 100000;
        hero->LoadVantaxisAnims();
        ASSERT_TRUE(VantaxisSlotsHeld(hero));
        Enter(hero, KivMotion::MorphToVantaxis);
        for (int f = 0; f < 200 && !gVantaxisMade; ++f) {
            Harness_StepFrames(1);
        }
        ASSERT_EQ(gVantaxisMade, 1) << used;
        Harness_StepFrames(5);
        EXPECT_FALSE(hero->anim.flags & AnimFlag::Visible) << "he waits hidden";
        EXPECT_EQ(hero->currentMotion, KivMotion::MorphToVantaxis);

        hero->EndVantaxis(used);
        EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
        for (int f = 0; f < 200 && hero->currentMotion == KivMotion::MorphBack; ++f) {
            Harness_StepFrames(1);
        }
        EXPECT_NE(hero->currentMotion, KivMotion::MorphBack) << used;
        EXPECT_EQ(hero->powerExpiry == 0, used == 1);
        EXPECT_EQ(VantaxisSlotsHeld(hero), used == 0) << "a power not spent keeps its art";
        // On the pass with used at 0 the art is still held, so it is released before he is
        // removed.
        hero->FreeVantaxisAnims();
        // Left at 1, it would end the next pass's waiting loop before its first frame.
        gVantaxisMade = 0;
        Remove(hero);
    }
}

TEST_F(KivSpecialTest, TheZubblesReleaseStartsTheDeathAtItsThirdStep)
{
    Kiv* hero = DropHero(kFixedOne, 200, 180, 60);
    hero->CaughtByZubble();
    EXPECT_EQ(hero->health, 0);
    EXPECT_EQ(hero->floorLine, nullptr);
    Harness_StepFrames(10);
    EXPECT_EQ(hero->currentMotion, KivMotion::ZubbleHeld);
    // Ten frames were stepped; nine are enough, which leaves room for one frame at the edge.
    EXPECT_GE(events->Count(Event::HeroDying, hero), 9) << "posted every frame while held";
    hero->ReleasedByZubble();
    Harness_StepFrames(1);
    EXPECT_EQ(hero->currentMotion, KivMotion::Dead);
    EXPECT_EQ(hero->motionTimer, 2);
    // stepTimer holds a frame number and not a countdown, so the wait is its distance from the
    // current frame.
    EXPECT_NEAR(hero->stepTimer - gFrameCounter, 60, 1) << "the orbs' wait";
}

TEST_F(KivSpecialTest, AStoryStoneMotionWithoutAStoneStartsNothing)
{
    Kiv* hero = DropHero(kFixedOne, 200, 180, 60);
    Enter(hero, KivMotion::StoryStone);
    effects.Start();
    for (int f = 0; f < 200 && hero->currentMotion == KivMotion::StoryStone; ++f) {
        Harness_StepFrames(1);
        // Polled after each frame, so an overlay that appeared and vanished within the motion
        // would still be counted.
        effects.Poll(gFrameCounter);
    }
    EXPECT_NE(hero->currentMotion, KivMotion::StoryStone);
    EXPECT_EQ(hero->irisId, -1);
    EXPECT_EQ(gStoryStoneHumVoices, 0u) << "no hum was started";
    EXPECT_EQ(effects.Count(ObjectType::ScreenOverlay), 0);
}

} // namespace
