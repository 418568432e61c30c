// The Vorsk's brains frame by frame with the real hero: patrol between bounds with walking or running by the
// record's chance, the hunt (seen, chase, kill, stomp, meal), losing the prey, and the fight of two Vorsks.
#include "tests/creatures/VorskWorld.h"

#include "engine/core/SwitchTable.h"

#include <gtest/gtest.h>

namespace {

class VorskHuntTest : public VorskWorld
{
};

std::string Join(const std::vector<int16_t>& v)
{
    std::string s;
    for (int16_t m : v) {
        s += std::to_string(m) + " ";
    }
    return s;
}

VorskRecord Patroller(int16_t walkChance)
{
    VorskRecord f;
    f.walkChance = walkChance;
    f.pounceDelay = 10;
    f.huntMemory = 60;
    f.pauseLeftMin = f.pauseRightMin = 20;
    f.pauseLeftMax = f.pauseRightMax = 30;
    f.spinDuration = 40;
    return f;
}

TEST_F(VorskHuntTest, PatrolWalksOrRunsByItsChanceAndTurnsAtItsBoundsWithAPause)
{
    struct Case
    {
        int16_t walkChance;
        int16_t gait, never;
    };
    for (const Case c : {Case{0, VorskMotion::Walk, VorskMotion::Run}, Case{4, VorskMotion::Run, VorskMotion::Walk}}) {
        SCOPED_TRACE(c.walkChance);
        Engine_DeleteAllObjects();
        Bind({VorskAt(Patroller(c.walkChance), 180), Plain(MapRecordType::BoundLeft, 60, 70),
              Plain(MapRecordType::BoundRight, 300, 310)});
        Vorsk* v = MakeVorsk();
        ASSERT_NE(v, nullptr);
        const VorskTrace t = Run(v, 600);
        EXPECT_TRUE(t.Passed(c.gait)) << Join(t.Motions());
        EXPECT_FALSE(t.Passed(c.never)) << Join(t.Motions());
        EXPECT_GE(t.Entries(VorskMotion::Turn), 2) << Join(t.Motions());
        int32_t least = INT32_MAX, most = INT32_MIN;
        for (const VorskTraceRow& r : t.rows) {
            least = std::min(least, r.x >> 16);
            most = std::max(most, r.x >> 16);
            EXPECT_EQ(r.brain, VorskBrain::Patrol);
        }
        // It never goes more than a run's stopping distance past a bound.
        EXPECT_GT(least, 60 - 3 * 25);
        EXPECT_LT(most, 310 + 3 * 25);
        // After each turn a pause of 20 to 30 frames before it moves on.
        const int turnEnd = t.First(VorskMotion::Idle, size_t(t.First(VorskMotion::Turn)));
        ASSERT_GE(turnEnd, 0);
        int idle = 0;
        while (size_t(turnEnd + idle) < t.rows.size() && t.rows[size_t(turnEnd + idle)].motion == VorskMotion::Idle) {
            ++idle;
        }
        EXPECT_GE(idle, 20);
        EXPECT_LE(idle, 40);
    }
}

TEST_F(VorskHuntTest, WalkAndRunTakeTheirSpeedFromTheTablesFrameByFrame)
{
    Bind({VorskAt(Patroller(0), 120)});
    Vorsk* v = MakeVorsk();
    const VorskTrace t = Run(v, 120);
    int checked = 0;
    for (size_t i = 1; i < t.rows.size(); ++i) {
        const VorskTraceRow& r = t.rows[i];
        if (r.motion == VorskMotion::Walk && t.rows[i - 1].motion == VorskMotion::Walk) {
            // The speed of the frame the motion acted on (the animation steps after it).
            const int32_t speed = Vorsk_TableSpeed(VorskMotion::Walk, t.rows[i - 1].frameIndex);
            EXPECT_EQ(std::abs(r.vx), speed) << "row " << i;
            EXPECT_EQ(r.vx < 0, r.facesLeft);
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
    EXPECT_EQ(Vorsk_TableSpeed(VorskMotion::Walk, 21), 141864);
    EXPECT_EQ(Vorsk_TableSpeed(VorskMotion::Walk, 40), 141864); // past the end: the last entry
    EXPECT_EQ(Vorsk_TableSpeed(VorskMotion::Idle, 0), 0);
}

TEST_F(VorskHuntTest, SeesTheHeroChasesKillsHimThenStompsAndEats)
{
    // The dying hero shrinks out of its sight; a long memory keeps it at the meal until his restart.
    VorskRecord f = Patroller(0);
    f.huntMemory = 1000;
    Bind({VorskAt(f, 320)});
    Kiv* hero = DropHero(kFixedOne, 120, kFloorY - 20, 40);
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    Vorsk* v = MakeVorsk();
    HeroTrace heroTrace;
    const VorskTrace t = RunAll({v}, 400, &heroTrace, hero)[0];
    const std::vector<int16_t> brains = t.Brains();
    ASSERT_GE(brains.size(), 1u);
    EXPECT_EQ(brains[0], VorskBrain::Hunt) << "it saw him at once";
    // It turns to him, waits out its pounce delay, runs and kills him.
    const int turn = t.First(VorskMotion::Turn);
    const int run = t.First(VorskMotion::Run);
    ASSERT_GE(turn, 0);
    ASSERT_GT(run, turn) << Join(t.Motions());
    EXPECT_GE(run, 10) << "not before the pounce delay";
    int killedAt = -1;
    for (size_t i = 0; i < heroTrace.rows.size(); ++i) {
        if (heroTrace.rows[i].health <= 0) {
            killedAt = int(i);
            break;
        }
    }
    ASSERT_GE(killedAt, run) << Join(t.Motions());
    EXPECT_LE(std::abs((t.rows[size_t(killedAt)].x - heroTrace.rows[size_t(killedAt)].x) >> 16),
              kBodyWidth / 2 + 8); // their boxes overlap
    // Then over the body: the stomp and the meal, eating until the hero's restart resets the place.
    const int stomp = t.First(VorskMotion::Stomp, size_t(killedAt));
    ASSERT_GT(stomp, killedAt) << Join(t.Motions());
    const int eat = t.First(VorskMotion::Eat, size_t(stomp));
    ASSERT_GT(eat, stomp) << Join(t.Motions());
    for (size_t i = size_t(eat); i < t.rows.size(); ++i) {
        EXPECT_TRUE(t.rows[i].motion >= VorskMotion::EatPause && t.rows[i].motion <= VorskMotion::Eat)
            << "row " << i << ": " << Join(t.Motions());
        EXPECT_EQ(t.rows[i].brain, VorskBrain::Hunt);
    }
    EXPECT_FALSE(Harness_IsLive(v));
}

TEST_F(VorskHuntTest, AnInvisibleHeroIsDroppedAtOnceAndAnUnseenOneAfterTheHuntMemory)
{
    Bind({VorskAt(Patroller(0), 320)});
    Kiv* hero = DropHero(kFixedOne, 120, kFloorY - 20, 40);
    Vorsk* v = MakeVorsk();
    Run(v, 3);
    ASSERT_EQ(v->brain, VorskBrain::Hunt);
    EXPECT_EQ(Mood(), int16_t(MusicMood::Chase));
    hero->creatureFlags |= CreatureFlag::Invisible;
    Run(v, 1);
    EXPECT_EQ(v->brain, VorskBrain::Patrol);
    EXPECT_EQ(v->preyId, -1);
    EXPECT_EQ(v->brainSubState, 9);
    EXPECT_EQ(v->nextMotion, VorskMotion::SaySpin);

    // Out of sight (a wall between them) it hunts on for its memory of 60 frames, then patrols.
    Engine_DeleteAllObjects();
    Bind({VorskAt(Patroller(0), 320)}, {{250, 0, 250, kFloorY, 1}});
    hero = DropHero(kFixedOne, 120, kFloorY - 20, 40);
    v = MakeVorsk();
    v->brain = VorskBrain::Hunt;
    v->preyId = hero->id;
    v->giveUpTime = gFrameCounter + 60;
    v->brainSubState = 1;
    const VorskTrace t = Run(v, 90);
    int back = -1;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        if (t.rows[i].brain == VorskBrain::Patrol) {
            back = int(i);
            break;
        }
    }
    EXPECT_GE(back, 58);
    EXPECT_LE(back, 62);
}

TEST_F(VorskHuntTest, TwoVorsksSquareUpCallChargeAndExactlyOneDiesTheWinnerStampsFiveTimes)
{
    VorskRecord f = Patroller(0);
    Bind({VorskAt(f, 150), VorskAt(f, 260)});
    Vorsk* a = MakeVorsk(0);
    Vorsk* b = MakeVorsk(1);
    b->anim.flags |= AnimFlag::FlipX; // they face each other
    const std::vector<VorskTrace> t = RunAll({a, b}, 900);
    ASSERT_EQ(t[0].Brains().front(), VorskBrain::Fight);
    ASSERT_EQ(t[1].Brains().front(), VorskBrain::Fight);
    const bool aLives = Harness_IsLive(a), bLives = Harness_IsLive(b);
    ASSERT_NE(aLives, bLives) << Join(t[0].Motions()) << "/ " << Join(t[1].Motions());
    const VorskTrace& winner = aLives ? t[0] : t[1];
    const VorskTrace& loser = aLives ? t[1] : t[0];
    for (const VorskTrace* each : {&winner, &loser}) {
        EXPECT_TRUE(each->Passed(VorskMotion::SaySpin));
        EXPECT_TRUE(each->Passed(VorskMotion::SayHowl));
        EXPECT_TRUE(each->Passed(VorskMotion::Run));
        EXPECT_TRUE(each->Passed(VorskMotion::Brawl));
    }
    EXPECT_TRUE(loser.Passed(VorskMotion::Die));
    const std::vector<int16_t> lb = loser.Brains();
    EXPECT_EQ(lb.back(), VorskBrain::DieFade);
    // The winner: five stamps, its spin word, and back to patrol.
    int stamps = 0;
    for (size_t i = 1; i < winner.rows.size(); ++i) {
        if (winner.rows[i].motion == VorskMotion::Stomp && winner.rows[i].frameIndex == 0 &&
            (winner.rows[i - 1].motion != VorskMotion::Stomp || winner.rows[i - 1].frameIndex != 0)) {
            ++stamps;
        }
    }
    EXPECT_EQ(stamps, 5) << Join(winner.Motions());
    EXPECT_EQ(winner.rows.back().brain, VorskBrain::Patrol);
    const Vorsk* w = aLives ? a : b;
    EXPECT_EQ(w->rivalId, -1);
    EXPECT_GT(w->health, 0);
}

} // namespace
