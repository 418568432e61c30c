// The guard's brains against the real hero on a bound path: what it hears, sees and does about it, frame by
// frame through the engine's frame function.
#include "engine/core/SwitchTable.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "tests/creatures/GrelWorld.h"

#include <algorithm>

namespace {

class GrelBrainsTest : public GrelWorld
{
protected:
    static GrelRecord Guard(int16_t facing, int16_t challengeWait)
    {
        GrelRecord f;
        f.startKind = 0;
        f.facing = facing;
        f.challengeWait = challengeWait;
        f.burstShots = 3;
        f.pauseLeftMin = f.pauseRightMin = 30;
        f.pauseLeftMax = f.pauseRightMax = 40;
        f.listenTime = 40;
        return f;
    }
};

// A hero walking up behind the guard is heard: it turns, says its halt word, and shoots once he comes within
// three blocks; every shot goes left along its plane from the muzzle, of the guard's kind.
TEST_F(GrelBrainsTest, HeardThenChallengedThenShot)
{
    Bind(Guard(1, 60), 250);
    Kiv* hero = Hero(60);
    Grel* g = MakeGuard();
    HeroTrace heroTrace;
    const GuardTrace t = RunBoth(g, hero, "hold Right 150", 150, &heroTrace);
    const std::vector<int16_t> brains = t.Brains();
    ASSERT_GE(brains.size(), 3u);
    EXPECT_EQ(brains.front(), GrelBrain::Patrol);
    auto at = [&brains](int16_t b) { return std::find(brains.begin(), brains.end(), b) - brains.begin(); };
    EXPECT_LT(at(GrelBrain::TurnAround), at(GrelBrain::Challenge)) << "turns to the noise before it challenges";
    EXPECT_LT(at(GrelBrain::Challenge), at(GrelBrain::Shoot));
    ASSERT_LT(size_t(at(GrelBrain::Shoot)), brains.size());
    const int halt = t.First(GrelMotion::SayHaltAgain);
    const int fire = t.First(GrelMotion::FireAhead);
    ASSERT_NE(halt, -1);
    ASSERT_NE(fire, -1);
    EXPECT_LT(halt, fire);
    ASSERT_FALSE(GrelWorld_Shots().empty());
    const RecordedShot& shot = GrelWorld_Shots().front();
    EXPECT_EQ(shot.shooter, g);
    EXPECT_EQ(shot.kind, 2);
    EXPECT_LT(shot.range, 0);
    EXPECT_EQ(shot.x, g->x);
    EXPECT_EQ(shot.y, g->y - U(30));
    // He was within three blocks when the guard started to fire.
    EXPECT_LE(std::abs(heroTrace.rows[size_t(fire)].x - t.rows[size_t(fire)].x), U(3 * 25 + 10));
    EXPECT_EQ(Mood(), int16_t(MusicMood::Chase));
}

// With no halt time a sighting fires at once: the guard shoots its bursts, each shot posting a shot and a scare.
TEST_F(GrelBrainsTest, SeenIsShotAtOnce)
{
    Bind(Guard(0, 0), 250);
    Kiv* hero = Hero(150);
    Grel* g = MakeGuard();
    const GuardTrace t = RunBoth(g, hero, "", 120);
    EXPECT_FALSE(Passed(t, GrelBrain::Challenge));
    EXPECT_TRUE(Passed(t, GrelBrain::Shoot));
    ASSERT_GE(GrelWorld_Shots().size(), 3u);
    EXPECT_LT(GrelWorld_Shots().front().frame, 20);
    for (const RecordedShot& s : GrelWorld_Shots()) {
        EXPECT_EQ(s.kind, 2);
        EXPECT_LT(s.range, 0);
    }
    EXPECT_GE(events->Count(Event::ShotOrExplosion, g), 3);
    EXPECT_GE(events->Count(Event::Scare, g), 3);
}

// Inside a hiding zone the hero is not seen. Sneaking he makes no sound and passes the guard unseen; walking the
// same way he is heard, and the guard shoots at the noise it faces.
TEST_F(GrelBrainsTest, SneakingPastThroughCoverIsUnseenWalkingIsHeard)
{
    struct Case
    {
        const char* script;
        bool shot;
    } cases[] = {{"hold Right+Sneak 220", false}, {"hold Right 220", true}};
    for (const Case& c : cases) {
        Bind(Guard(0, 0), 300, {PathRecord_Plain(MapRecordType::HidingZone, {110, 100, 430, 215})});
        Kiv* hero = Hero(150);
        Grel* g = MakeGuard();
        const GuardTrace t = RunBoth(g, hero, c.script, 220);
        EXPECT_EQ(!GrelWorld_Shots().empty(), c.shot) << c.script;
        EXPECT_EQ(Passed(t, GrelBrain::Shoot), c.shot) << c.script;
        if (!c.shot) {
            EXPECT_GT(hero->x, g->x + U(10)) << "he got past";
            EXPECT_FALSE(Passed(t, GrelBrain::Challenge));
            EXPECT_FALSE(Passed(t, GrelBrain::TurnAround));
        }
        g->flags |= ObjectFlag::Dead;
        Remove(hero);
        GrelWorld_Shots().clear();
    }
}

// Each of the hero's own words is a loud noise: the guard with its back to him turns round to it; keeping quiet
// he stays unnoticed.
TEST_F(GrelBrainsTest, TheHerosWordsBehindItTurnTheGuardRound)
{
    const char* scripts[] = {"wait 100",           "hold Word1 1; wait 100", "hold Word2 1; wait 100",
                             "hold Word3 1; wait 100", "hold Word4 1; wait 100", "hold Word5 1; wait 100",
                             "hold Word6 1; wait 100", "hold Word7 1; wait 100", "hold Word8 1; wait 100"};
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        Bind(Guard(1, 60), 250);
        Kiv* hero = Hero(60);
        Grel* g = MakeGuard();
        const GuardTrace t = RunBoth(g, hero, script, 100);
        const bool spoke = std::string(script) != "wait 100";
        EXPECT_EQ(Passed(t, GrelBrain::TurnAround), spoke);
        EXPECT_EQ(Passed(t, GrelBrain::Challenge), spoke);
        g->flags |= ObjectFlag::Dead;
        Remove(hero);
        GrelWorld_Shots().clear();
    }
}

// Without cover the same sneak in front of the guard is seen.
TEST_F(GrelBrainsTest, SneakingInFrontWithoutCoverIsSeen)
{
    Bind(Guard(0, 0), 300);
    Kiv* hero = Hero(150);
    Grel* g = MakeGuard();
    const GuardTrace t = RunBoth(g, hero, "hold Right+Sneak 60", 60);
    EXPECT_TRUE(Passed(t, GrelBrain::Shoot));
    EXPECT_FALSE(GrelWorld_Shots().empty());
}

// A wall between them blocks the view; a guard facing away does not see; the dead hero is laughed at.
TEST_F(GrelBrainsTest, WallsFacingAndTheHerosDeath)
{
    struct Case
    {
        bool wall;
        int16_t facing;
        bool heroDead;
        int16_t brain;
    } cases[] = {
        {false, 0, false, GrelBrain::Shoot},
        {true, 0, false, GrelBrain::Patrol},
        {false, 1, false, GrelBrain::Patrol},
        {false, 1, true, GrelBrain::Gloat},
    };
    for (const Case& c : cases) {
        Bind(Guard(c.facing, 0), 250);
        if (c.wall) {
            Lines({{0, kFloorY, 740, kFloorY}, {200, 100, 200, kFloorY, 1}});
        }
        Kiv* hero = Hero(150);
        if (c.heroDead) {
            hero->health = 0;
        }
        Grel* g = MakeGuard();
        const GuardTrace t = RunBoth(g, hero, "", 30);
        EXPECT_EQ(t.rows.back().brain, c.brain) << c.wall << c.facing << c.heroDead;
        EXPECT_EQ(t.First(GrelMotion::SayLaugh) != -1, c.heroDead);
        g->flags |= ObjectFlag::Dead;
        Remove(hero);
        GrelWorld_Shots().clear();
    }
}

// A sleeper wakes at a noise from within its hearing range only; waking raises its record's state byte.
TEST_F(GrelBrainsTest, SleeperWakesAtANoiseWithinItsRange)
{
    struct Case
    {
        int16_t heroX;
        bool wakes;
    } cases[] = {{255, true}, {40, false}};
    for (const Case& c : cases) {
        GrelRecord f = Guard(0, 0);
        f.startKind = 2;
        f.hearingRange = 2;
        Bind(f, 280);
        Kiv* hero = Hero(c.heroX, true);
        Grel* g = MakeGuard();
        ASSERT_EQ(g->currentMotion, GrelMotion::Sleep);
        const GuardTrace t = RunBoth(g, hero, "hold Left 20", 40);
        EXPECT_EQ(Passed(t, GrelBrain::Wake), c.wakes) << c.heroX;
        EXPECT_EQ(t.First(GrelMotion::WakeUp) != -1, c.wakes) << c.heroX;
        EXPECT_EQ(RecordOf(MapRecordType::Grel).state(), c.wakes ? 1 : 0);
        g->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
}

// A patrolling guard walking right pauses before a stop of its way while the stop's switch is on; with the switch
// off, or a stop for the other way, it walks on through.
TEST_F(GrelBrainsTest, APatrolPausesAtAStopOnlyWhileItsSwitchIsOn)
{
    constexpr int16_t kSwitch = 77;
    struct Case
    {
        const char* name;
        int16_t direction;
        int32_t switchValue;
        bool stops;
    };
    const Case cases[] = {
        {"its way, on", 1, 1, true},
        {"both ways, on", kCreatureStopBothWays, 1, true},
        {"its way, off", 1, 0, false},
        {"the other way, on", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrelRecord patrol = Guard(1, 60);
        patrol.startKind = 1;
        Bind(patrol, 250,
             {PathRecord_Of(MapRecordType::CreatureStop, MapRect{400, int16_t(kFloorY - 20), 410, kFloorY},
                            CreatureStopRecord{c.direction, kSwitch})});
        Kiv* hero = Hero(20, true);
        Grel* g = MakeGuard();
        g->patrolLeft = 100;
        g->patrolRight = 700;
        SwitchTable_Set(kSwitch, c.switchValue);
        const GuardTrace t = RunBoth(g, hero, "", 900);
        int32_t rightmost = 0;
        for (const GuardTraceRow& r : t.rows) {
            rightmost = std::max(rightmost, r.x);
        }
        EXPECT_EQ(rightmost < U(400), c.stops) << "rightmost x " << (rightmost >> 16);
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

} // namespace
