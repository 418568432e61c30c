// The beast's brains against the real hero on a bound path, frame by frame through the engine's frame function:
// a lone beast keeps its distance, the pack hunts and kills, and thrown meat draws them off.
#include "tests/creatures/SkellionWorld.h"

#include "engine/world/Footsteps.h"
#include "hero/items/ThrowableInventory.h"
#include "tests/harness/HeroRecorders.h"

#include <cstdlib>
#include <set>

namespace {

using SkellionBrainsTest = SkellionWorld;

// A lone beast that faces the hero four blocks away calls and turns away, then keeps out of his reach and never
// bites him.
TEST_F(SkellionBrainsTest, LoneBeastBacksAway)
{
    {
        Bind({{Beast(), 300}});
        Kiv* hero = Hero(200);
        Skellion* s = MakeBeast();
        ASSERT_FALSE(s->FacesLeft() == false) << "it starts facing the hero";
        HeroTrace ht;
        const BeastTrace t = Run(s, hero, "", 300, &ht);
        const int turn = t.First(SkellionMotion::Turn);
        ASSERT_NE(turn, -1);
        EXPECT_LT(turn, 20);
        EXPECT_GE(sounds.CountNotes(5, 66), 1) << "the call before it turns";
        EXPECT_EQ(t.First(SkellionMotion::Pounce), -1);
        EXPECT_EQ(t.First(SkellionMotion::Bite), -1);
        EXPECT_FALSE(t.Passed(SkellionBrain::Hunt));
        for (size_t i = size_t(turn) + 30; i < t.rows.size(); ++i) {
            EXPECT_GT(std::abs(t.rows[i].x - ht.rows[i].x), U(4 * 25)) << "frame " << t.rows[i].frame;
        }
        EXPECT_EQ(hero->health, kFixedOne);
    }
}

// With a drop two blocks behind it, a lone beast cannot back away: it crouches and hisses, and pounces once the
// hero walks within three blocks, killing him.
TEST_F(SkellionBrainsTest, CorneredLoneBeastCrouchesAndPounces)
{
    {
        // The floor ends 30 units behind the beast: a gap two blocks behind it.
        Bind({{Beast(), 300}}, {}, {{0, kFloorY, 330, kFloorY}, {-5, 0, -5, kFloorY, 1}});
        Kiv* hero = Hero(180);
        Skellion* s = MakeBeast();
        HeroTrace ht;
        const BeastTrace t = Run(s, hero, "wait 40; hold Right 100", 140, &ht);
        const int crouch = t.First(SkellionMotion::SpeakStart);
        const int pounce = t.First(SkellionMotion::Pounce);
        ASSERT_NE(crouch, -1);
        ASSERT_NE(pounce, -1);
        EXPECT_LT(crouch, 15);
        EXPECT_EQ(t.First(SkellionMotion::Turn), -1) << "it does not turn its back on him";
        EXPECT_LE(std::abs(t.rows[size_t(pounce)].x - ht.rows[size_t(pounce)].x), U(3 * 25 + 10));
        EXPECT_EQ(hero->health, 0) << "the pounce kills him";
        // Only his death turns it to the hunt (for the body).
        const auto hunt = std::find_if(t.rows.begin(), t.rows.end(),
                                       [](const BeastRow& r) { return r.brain == SkellionBrain::Hunt; });
        ASSERT_NE(hunt, t.rows.end());
        EXPECT_GT(hunt - t.rows.begin(), pounce);
        EXPECT_EQ(ht.rows[size_t(hunt - t.rows.begin())].health, 0);
    }
}

// A second beast of its scale patrolling in the camera makes both call and hunt at once: they go for the hero,
// one strikes him and he dies of it, with the chase music playing.
TEST_F(SkellionBrainsTest, PackHuntsTheHeroDown)
{
    Bind({{Beast(), 380}, {Beast(), 430}});
    Kiv* hero = Hero(150);
    const std::vector<Skellion*> pack = MakeBeasts();
    HeroTrace ht;
    int deathFrame = -1;
    int16_t strikerMotion = -1;
    BeastTrace t;
    std::set<int16_t> stepHeights;
    for (int f = 0; f < 240 && deathFrame == -1; ++f) {
        Harness_StepFrames(1);
        const FootstepBank& steps = Footsteps_Previous();
        for (int16_t i = 0; i < steps.count; ++i) {
            stepHeights.insert(steps.points[i].y);
        }
        t.Record(pack[0], gFrameCounter);
        ht.Record(hero, gFrameCounter);
        if (hero->health <= 0) {
            deathFrame = gFrameCounter;
            for (const Skellion* s : pack) {
                if (s->currentMotion == SkellionMotion::Pounce || s->currentMotion == SkellionMotion::Bite) {
                    strikerMotion = s->currentMotion;
                }
            }
        }
    }
    EXPECT_EQ(t.Brains().at(0), SkellionBrain::Patrol);
    EXPECT_TRUE(t.Passed(SkellionBrain::Hunt));
    ASSERT_NE(deathFrame, -1) << "the pack kills the hero";
    EXPECT_NE(strikerMotion, -1) << "killed by a pounce or a bite";
    EXPECT_GE(sounds.CountNotes(5, 66), 2) << "each calls as it starts to hunt";
    EXPECT_EQ(Mood(), int16_t(MusicMood::Chase));
    EXPECT_EQ(stepHeights, std::set<int16_t>{kFloorY - 5}) << "the footstep points lie 5 above the floor";
    for (const Skellion* s : pack) {
        EXPECT_EQ(s->targetId, hero->id);
    }
}

// Meat in the camera goes before the hero: a pack that would hunt him finds the thrown meat first, runs to it
// and eats it instead; once the eating time is over the meat is gone and they turn back to their patrol.
TEST_F(SkellionBrainsTest, PackEatsThrownMeatInsteadOfHunting)
{
    Bind({{Beast(), 500}, {Beast(), 540}});
    Kiv* hero = Hero(100);
    Meat* meat = Meat_Create(U(300), U(150), 0);
    ASSERT_NE(meat, nullptr);
    meat->Throw(U(3), U(-2));
    const std::vector<Skellion*> pack = MakeBeasts();
    BeastTrace t;
    int eaten = -1, decided = -1;
    for (int f = 0; f < 300 && eaten == -1; ++f) {
        Harness_StepFrames(1);
        t.Record(pack[0], gFrameCounter);
        for (const Skellion* s : pack) {
            if (s->brain == SkellionBrain::EatMeat && s->brainSubState == 6 && decided == -1) {
                decided = gFrameCounter;
            }
        }
        if (!Harness_IsLive(meat)) {
            eaten = gFrameCounter;
        }
    }
    ASSERT_NE(eaten, -1) << "the meat is eaten";
    const std::vector<int16_t> brains = t.Brains();
    ASSERT_GE(brains.size(), 2u);
    EXPECT_EQ(brains[1], SkellionBrain::EatMeat) << "meat before the hunt";
    EXPECT_NE(t.First(SkellionMotion::Eat), -1);
    ASSERT_NE(decided, -1);
    EXPECT_GE(eaten - decided, Beast().eatTime - 1) << "eaten for the record's eating time";
    EXPECT_EQ(hero->health, kFixedOne);
    Harness_StepFrames(2);
    for (const Skellion* s : pack) {
        EXPECT_EQ(s->meatId, -1);
        EXPECT_NE(s->brain, SkellionBrain::EatMeat);
    }
}

// The hero throws meat from his pouch (a meat area): the lone beast watching him goes for it, eats it, and the
// meat is used up; meat that drops out of play instead sends it back to its patrol with its eating sound.
TEST_F(SkellionBrainsTest, MeatTheHeroThrowsIsEatenAndMeatDroppingOutIsForgotten)
{
    gMapManager.areaId = 40;
    Bind({{Beast(), 300}});
    Kiv* hero = Hero(60);
    Skellion* s = MakeBeast();
    Harness_StepFrames(5);
    hero->throwableCount = 3;
    BeastTrace t = Run(s, hero, "hold Throw 30; press Right at 7 for 3", 40);
    std::vector<GameObject*> thrown = Harness_ObjectsOfType(ObjectType::Meat);
    ASSERT_EQ(thrown.size(), 1u) << "the throw made one meat";
    auto* meat = static_cast<Meat*>(thrown[0]);
    EXPECT_EQ(hero->throwableCount, 2);
    const BeastTrace more = Run(s, hero, "", 300, nullptr, [&meat] { return !Harness_IsLive(meat); });
    t.rows.insert(t.rows.end(), more.rows.begin(), more.rows.end());
    EXPECT_TRUE(t.Passed(SkellionBrain::EatMeat));
    EXPECT_NE(t.First(SkellionMotion::Eat), -1);
    EXPECT_FALSE(Harness_IsLive(meat)) << "eaten";
    EXPECT_EQ(hero->health, kFixedOne);

    // A meat dropping out of play: the beast gives up with its eating sound.
    Meat* lost = Meat_Create(s->x, U(150), 0);
    lost->Throw(0, 0);
    Harness_StepFrames(2);
    ASSERT_EQ(s->brain, SkellionBrain::EatMeat);
    const int eatingSoundsBefore = sounds.CountNotes(5, 67);
    lost->state = MeatState::DroppingOut;
    Harness_StepFrames(1);
    EXPECT_EQ(s->brain, SkellionBrain::Patrol);
    EXPECT_EQ(s->meatId, -1);
    EXPECT_GT(sounds.CountNotes(5, 67), eatingSoundsBefore);
    gMapManager.areaId = -1;
}

// While the hero chants, a free beast facing him says its "warte" word and waits; once the chant ends it goes
// on. An invisible hero is lost: the beast turns and waits before it looks again.
TEST_F(SkellionBrainsTest, ChantMakesItWaitAndAnInvisibleHeroIsLost)
{
    Bind({{Beast(), 350}});
    Kiv* hero = Hero(200);
    Skellion* s = MakeBeast();
    Harness_StepFrames(3);
    s->brainSubState = 1;
    EventBoard_Post(Event::Chanting, hero);
    Harness_StepFrames(1);
    EXPECT_EQ(s->brainSubState, 16);
    EXPECT_EQ(s->nextMotion, SkellionMotion::SayWait);
    BeastTrace t;
    for (int f = 0; f < 20; ++f) {
        EventBoard_Post(Event::Chanting, hero);
        Harness_StepFrames(1);
        t.Record(s, gFrameCounter);
    }
    EXPECT_NE(t.First(SkellionMotion::SayWait), -1);
    for (const BeastRow& r : t.rows) {
        EXPECT_EQ(r.subState, 16);
    }
    Harness_StepFrames(2);
    EXPECT_NE(s->brainSubState, 16) << "the chant is over";

    s->brainSubState = 1;
    hero->creatureFlags |= CreatureFlag::Invisible;
    s->targetId = hero->id;
    Harness_StepFrames(1);
    EXPECT_EQ(s->brainSubState, 10);
    EXPECT_EQ(s->targetId, -1);
    EXPECT_GE(s->brainTimer - gFrameCounter, 44);
    EXPECT_LE(s->brainTimer - gFrameCounter, 60);
}

} // namespace
