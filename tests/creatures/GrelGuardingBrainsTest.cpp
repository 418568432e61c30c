// The guarding brains a guard reaches from its record and from what the real hero does on a bound path: the
// alarm and the charge, the chase and the search after an intruder it waited for, the run past, the reply and
// the turn to a noise, and the shot across the planes at a foreground intruder.
#include "tests/creatures/GrelWorld.h"

#include <algorithm>
#include <functional>

namespace {

class GrelGuardingBrainsTest : public GrelWorld
{
protected:
    static GrelRecord Guard(int16_t startKind, int16_t facing)
    {
        GrelRecord f;
        f.startKind = startKind;
        f.facing = facing;
        f.startWait = 5;
        f.challengeWait = 30;
        f.burstShots = 2;
        f.pauseLeftMin = f.pauseRightMin = 30;
        f.pauseLeftMax = f.pauseRightMax = 40;
        f.listenTime = 40;
        return f;
    }
    // The group-0 patrol bounds a walking guard turns at.
    static std::vector<PathRecordDesc> Bounds(int16_t left, int16_t right)
    {
        std::vector<PathRecordDesc> out;
        for (auto [type, at] : {std::pair{32u, left}, std::pair{45u, right}}) {
            out.push_back(PathRecord_Plain(MapRecordType(type), MapRect{at, int16_t(kFloorY - 20), int16_t(at + 10),
                                                                           kFloorY}));
        }
        return out;
    }
    // True when the brains come in this order in the trace (others may lie between).
    static bool InOrder(const GuardTrace& t, const std::vector<int16_t>& want)
    {
        const std::vector<int16_t> b = t.Brains();
        auto at = b.begin();
        for (int16_t w : want) {
            at = std::find(at, b.end(), w);
            if (at == b.end()) {
                return false;
            }
        }
        return true;
    }
    static std::string Names(const GuardTrace& t)
    {
        std::string s;
        for (int16_t b : t.Brains()) {
            s += std::to_string(b) + " ";
        }
        return s;
    }
};

struct BrainCase
{
    const char* name;
    GrelRecord guard;
    int16_t guardX;
    int16_t heroX;
    bool heroFacesLeft;
    bool heroHidden;
    const char* script;
    int frames;
    int16_t rightBound;
    std::vector<int16_t> brains;
};

// Each case sets a guard and the hero up and plays the hero's keys; the guard's brains come in the order given.
TEST_F(GrelGuardingBrainsTest, BrainsReachedFromTheRecordAndTheHero)
{
    GrelRecord alarm = Guard(1, 1);
    alarm.alarmReaction = 90;
    GrelRecord waiter = Guard(3, 0);
    waiter.chaseWait = 10;
    waiter.searchWait = 40;
    GrelRecord walker = Guard(1, 1);
    const BrainCase cases[] = {
        // Chanting behind a guard that reacts to alarms: it cries out, posts the alarm and charges off towards the
        // middle of its beat; running on past its right bound it turns and goes again.
        {"alarm and charge", alarm, 250, 60, false, true, "wait 20; hold Chant 40", 300, 700,
         {GrelBrain::PatrolWalk, GrelBrain::RaiseAlarm, GrelBrain::Charge, GrelBrain::TurnThenGo}},
        // Past the middle of its beat at the cry, it turns first, then charges.
        {"turn then go", alarm, 250, 60, false, true, "wait 20; hold Chant 15", 150, 600,
         {GrelBrain::PatrolWalk, GrelBrain::RaiseAlarm, GrelBrain::TurnThenGo, GrelBrain::Charge}},
        // A guard out of view waits, then runs to the intruder; seeing him it challenges.
        {"chase", waiter, 340, 120, false, false, "", 200, 600,
         {GrelBrain::WaitThenChase, GrelBrain::Chase, GrelBrain::Challenge}},
        // When he is hidden it searches, then turns back.
        {"search", waiter, 340, 120, false, true, "", 300, 600,
         {GrelBrain::WaitThenChase, GrelBrain::Chase, GrelBrain::Search, GrelBrain::TurnAround}},
        // His word behind a walking guard is answered.
        {"reply", walker, 250, 60, false, false, "wait 20; hold Word1 1; wait 60", 90, 600,
         {GrelBrain::PatrolWalk, GrelBrain::Reply}},
        // His running steps behind it turn it round to listen.
        {"turn to noise", walker, 250, 60, false, false, "wait 20; hold Right+Run 10", 60, 600,
         {GrelBrain::PatrolWalk, GrelBrain::TurnToNoise, GrelBrain::Listen}},
    };
    for (const BrainCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PathRecordDesc> others = Bounds(100, c.rightBound);
        if (c.heroHidden) {
            others.push_back(PathRecord_Plain(MapRecordType::HidingZone,
                                              MapRect{int16_t(c.heroX - 60), int16_t(kFloorY - 120),
                                                      int16_t(c.heroX + 60), int16_t(kFloorY + 30)}));
        }
        Bind(c.guard, c.guardX, std::move(others));
        Kiv* hero = Hero(c.heroX, c.heroFacesLeft);
        Grel* g = MakeGuard();
        if (c.guard.startKind == 3) {
            g->x = U(400); // just out of view
        }
        g->patrolLeft = 100;
        g->patrolRight = c.rightBound;
        const int16_t startBrain = g->brain;
        const GuardTrace t = RunBoth(g, hero, c.script, c.frames);
        EXPECT_TRUE(InOrder(t, c.brains)) << startBrain << ": " << Names(t) << t.rows.size();
        if (std::string(c.name) == "reply") {
            for (size_t i = 1; i < t.rows.size(); ++i) {
                const GuardTraceRow& row = t.rows[i];
                if (row.brain == GrelBrain::Reply && t.rows[i - 1].brain == GrelBrain::Reply) {
                    EXPECT_EQ(row.subState, 128) << "the reply's result, kept as its sub-state";
                }
            }
        }
        if (std::string(c.name) == "alarm and charge") {
            EXPECT_GE(events->Count(Event::Alarm, g), 1) << "the cry posts the alarm";
            EXPECT_NE(t.First(GrelMotion::SayCry), -1);
        }
        if (Harness_IsLive(g)) {
            g->flags |= ObjectFlag::Dead;
        }
        Remove(hero);
        Harness_StepFrames(1);
        GrelWorld_Shots().clear();
    }
}

// A guard born to run past runs off out of view and is gone for good.
TEST_F(GrelGuardingBrainsTest, RunPastRunsOutOfViewAndEnds)
{
    Bind(Guard(4, 1), 250);
    Kiv* hero = Hero(60);
    Grel* g = MakeGuard();
    ASSERT_EQ(g->brain, GrelBrain::RunPast);
    const GuardTrace t = RunBoth(g, hero, "", 200);
    EXPECT_FALSE(Harness_IsLive(g)) << "it ended out of view";
    ASSERT_FALSE(t.rows.empty());
    EXPECT_NE(t.First(GrelMotion::Run), -1);
    EXPECT_GT(t.rows.back().x, U(340));
    EXPECT_TRUE(GrelWorld_Shots().empty());
}

// A half-scale guard in the background aims at the full-scale hero in front of it and shoots across the planes,
// its bursts over, it walks on; behind cover neither is shot at.
TEST_F(GrelGuardingBrainsTest, BackgroundGuardShootsAtTheForeground)
{
    for (const bool cover : {false, true}) {
        SCOPED_TRACE(cover);
        GrelRecord f = Guard(0, 0);
        f.scale = 1;
        f.foregroundShotWait = 20;
        std::vector<PathRecordDesc> others = Bounds(100, 600);
        if (cover) {
            others.push_back(PathRecord_Plain(MapRecordType::CoverZone, MapRect{80, int16_t(kFloorY - 120), 220,
                                                                                  int16_t(kFloorY + 30)}));
        }
        Bind(f, 250, std::move(others));
        Lines({{0, kFloorY, 740, kFloorY}, {0, kFloorY, 740, kFloorY, uint8_t(LineType::BgFloor)}});
        Kiv* hero = Hero(150);
        Grel* g = MakeGuard();
        const GuardTrace t = RunBoth(g, hero, "", 160);
        EXPECT_EQ(InOrder(t, {GrelBrain::AimAtForeground, GrelBrain::ShootAtForeground}), !cover) << Names(t);
        EXPECT_EQ(t.First(GrelMotion::Shoot) != -1, !cover);
        if (!cover) {
            EXPECT_GE(GrelWorld_Shots().size(), 2u);
        }
        if (Harness_IsLive(g)) {
            g->flags |= ObjectFlag::Dead;
        }
        Remove(hero);
        Harness_StepFrames(1);
        GrelWorld_Shots().clear();
    }
}

// A charging guard that has come to a stand with nothing asked of it starts its charge again at once: the run
// asked for and the chase music called in that same frame.
TEST_F(GrelGuardingBrainsTest, AChargeThatHasStoppedStartsAgainWithTheChaseMusic)
{
    Bind(Guard(5, 1), 250, Bounds(100, 600));
    Kiv* hero = Hero(60); // behind it, unseen
    Grel* g = MakeGuard(); // a guard with no brain of its own stands
    Harness_StepFrames(5);
    ASSERT_EQ(g->currentMotion, GrelMotion::Idle);
    ASSERT_NE(Mood(), int16_t(MusicMood::Chase));
    g->nextMotion = -1;
    g->brain = GrelBrain::Charge;
    g->brainTimer = gFrameCounter + 200;
    Harness_StepFrames(1);
    EXPECT_EQ(g->brain, GrelBrain::Charge);
    EXPECT_EQ(Mood(), int16_t(MusicMood::Chase));
    EXPECT_TRUE(g->currentMotion != GrelMotion::Idle || g->nextMotion == GrelMotion::Run) << "on its way";
    if (Harness_IsLive(g)) {
        g->flags |= ObjectFlag::Dead;
    }
    Remove(hero);
    Harness_StepFrames(1);
}

} // namespace
