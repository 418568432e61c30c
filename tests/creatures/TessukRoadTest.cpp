// The worker with the real hero, work wheel and bird portal: greeted, it follows him at his pace and stops when
// he stops, keeps with him across a camera change, waits when told; led to an open portal it goes through once;
// told to work at a wheel it turns it; a power giver gives the hero its power; the listening brain's answer to
// each word.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/BirdPortalRecord.h"
#include "engine/world/records/WorkWheelRecord.h"
#include "game/ServiceBindings.h"
#include "hero/KivLinks.h"
#include "effects/ExpandingRing.h"
#include "mechanisms/BirdPortal.h"
#include "creatures/skellion/Skellion.h"
#include "engine/world/records/SkellionRecord.h"
#include "tests/harness/CreatureKit.h"
#include "mechanisms/WorkWheel.h"
#include "tests/creatures/WorkerRoadFixture.h"
#include "tests/harness/HeroScenario.h"

namespace {

constexpr int16_t kWheelSwitch = 61;

class TessukRoadTest : public WorkerRoadTest
{
protected:
    void SetUp() override
    {
        WorkerRoadTest::SetUp();
        ASSERT_NE(WorkerKit_MakeWheelArt(), nullptr);
        SwitchTable_Set(kWheelSwitch, 0);
    }
    static TessukRecord Chiseller(bool facesLeft = true)
    {
        TessukRecord f;
        f.kind = TessukKind::Chiseller;
        f.facing = facesLeft ? 0 : 1;
        f.flagA0002 = 1; // keeps with the hero across cameras
        return f;
    }
    static bool Waiting(const Tessuk* t)
    {
        return t->brain == TessukBrain::Listening && t->brainSubState == 7 &&
               t->currentMotion == TessukMotion::Idle;
    }
    // Greeted and answered: listening, standing and waiting for the next word.
    void Greet(Tessuk* t)
    {
        Say(SpokenWord::KivHello);
        ASSERT_TRUE(RunUntil(200, [&] { return Waiting(t); })) << "brain " << t->brain << " sub " << t->brainSubState;
    }
    // Told to follow: it agrees and then stands by the hero.
    void Follow(Tessuk* t)
    {
        Say(SpokenWord::KivFollowMe);
        ASSERT_TRUE(RunUntil(300, [&] { return (t->flagsA & TessukFlagA::Following) && t->brainSubState == 4; }));
    }
};

int32_t Gap(const Kiv* hero, const Tessuk* t)
{
    return std::abs(hero->x - t->x);
}

TEST_F(TessukRoadTest, HelloFollowWaitWithTheRealHero)
{
    Floors({WorkerRecord(Chiseller(), 300, 200)});
    Tessuk* t = MakeFromPath();
    Kiv* hero = Hero(200, false);
    Harness_StepFrames(5);
    ASSERT_EQ(t->brain, TessukBrain::Chiselling);

    // Hello: it stops work to answer, greets the hero with the calm voice and waits.
    SoundRecorder sounds;
    Say(SpokenWord::KivHello);
    Harness_StepFrames(2);
    EXPECT_EQ(t->brainSubState, 3);
    EXPECT_EQ(gTessukAddressed, 1);
    EXPECT_EQ(gTessuksListening, 1);
    ASSERT_TRUE(RunUntil(200, [&] { return Waiting(t); }));
    EXPECT_EQ(gTessukAddressed, 0) << "the greeting is given back once it listens";
    const VoiceNote calm = WorkerKit_VoiceNote(3);
    int greetings = 0;
    for (const auto& c : sounds.calls) {
        greetings += c.call.program == calm.program && c.call.note == calm.note;
    }
    EXPECT_GE(greetings, 1);

    // Follow me: it agrees and comes after the hero as he walks away; when he stops, it stops near him.
    Follow(t);
    PadScript_Start(PadScript_Parse("hold Left 70; wait 120"));
    WorkerTrace trace;
    int32_t farthest = 0;
    for (int f = 0; f < 190; ++f) {
        Harness_StepFrames(1);
        trace.Record(t, gFrameCounter);
        if (f > 10) {
            farthest = std::max(farthest, Gap(hero, t));
        }
    }
    EXPECT_LT(hero->x, U(120)) << "the hero walked left";
    EXPECT_NE(trace.First(TessukMotion::Walk), -1) << "it walks after him";
    EXPECT_LT(t->x, U(250)) << "it came along";
    EXPECT_EQ(t->currentMotion, TessukMotion::Idle) << "it stops when he stops";
    EXPECT_LE(Gap(hero, t), 3 * Grid_BlockWidth(kFixedOne)) << "and stands near him";
    EXPECT_LT(farthest, U(200)) << "it never fell far behind";
    EXPECT_TRUE(t->flagsA & TessukFlagA::Following);

    // Wait: it agrees and stays where it is while the hero walks on.
    Say(SpokenWord::KivWait);
    ASSERT_TRUE(RunUntil(200, [&] { return Waiting(t) && !(t->flagsA & TessukFlagA::Following); }));
    const int32_t stayedAt = t->x;
    PadScript_Start(PadScript_Parse("hold Right 50; wait 30"));
    Harness_StepFrames(80);
    EXPECT_GT(hero->x, stayedAt + U(20)) << "the hero walked past";
    EXPECT_EQ(t->x, stayedAt) << "it stays";
    EXPECT_EQ(t->brain, TessukBrain::Listening);
    EXPECT_EQ(t->brainSubState, 7);
}

// Through a camera change a worker that keeps with the hero lives on and follows on the other side; one that
// does not is gone, taking nothing from the counts.
TEST_F(TessukRoadTest, KeepsUpThroughACameraChange)
{
    for (bool keeps : {true, false}) {
        TessukRecord f = Chiseller();
        f.flagA0002 = keeps ? 1 : 0;
        Floors({WorkerRecord(f, 330, 200)});
        Tessuk* t = MakeFromPath();
        Kiv* hero = Hero(300, false);
        Greet(t);
        Follow(t);
        // The hero is in the next camera; the camera follows him.
        hero->x = U(420);
        const int16_t areaBefore = gMapManager.areaId, nextLevelBefore = gMapManager.nextLevel,
                      nextPathBefore = gMapManager.nextPath;
        auto restore = [&] {
            gMapManager.areaId = areaBefore;
            gMapManager.nextLevel = nextLevelBefore;
            gMapManager.nextPath = nextPathBefore;
            gMapManager.gridX = 0;
            gMapManager.cameraX = 0;
        };
        gMapManager.nextLevel = gMapManager.level;
        gMapManager.nextPath = gMapManager.path;
        gMapManager.areaId = gMapManager.GetNextAreaId();
        gMapManager.gridX = 1;
        gMapManager.cameraX = U(375);
        // Both passes of the change over every object, as the map manager makes them; the dead go next frame.
        for (int pass = 0; pass < 2; ++pass) {
            for (GameObject* o : Harness_Objects()) {
                o->OnCameraChange();
            }
        }
        Harness_StepFrames(1);
        if (!keeps) {
            EXPECT_FALSE(Harness_IsLive(t));
            EXPECT_EQ(gTessuksListening, 0);
            NextWorld();
            restore();
            continue;
        }
        ASSERT_TRUE(Harness_IsLive(t));
        EXPECT_EQ(gTessuksListening, 1);
        EXPECT_TRUE(RunUntil(240, [&] { return t->x > U(380); })) << "it walks into the new camera after him";
        EXPECT_TRUE(t->flagsA & TessukFlagA::Following);
        NextWorld();
        restore();
    }
}

// A follower led up to an open power portal leaves for it, runs, jumps and goes through: the portal's count goes
// down by one, the worker is rescued once and gone; the last one in starts the portal.
TEST_F(TessukRoadTest, ThroughTheRealBirdPortalCountedOnce)
{
    BirdPortalRecord pr;
    pr.kind = 2;
    pr.counter = 1;
    pr.side = 1; // gone into from its left
    Floors({WorkerRecord(Chiseller(false), 250, 200),
            PathRecord_Of(MapRecordType::BirdPortal, MapRect{330, 150, 370, 200}, pr)});
    Tessuk* t = MakeFromPath();
    Kiv* hero = Hero(180, false);
    Greet(t);
    auto* portal = new BirdPortal(NthRecord(MapRecordType::BirdPortal, 0), gPathData->IdFromRecord(
                                                                               NthRecord(MapRecordType::BirdPortal, 0)));
    portal->state = int16_t(BirdPortalState::Open);
    const int32_t portalId = portal->id;
    bool linked = false, rescued = false;
    for (int f = 0; f < 300 && !rescued; ++f) {
        EventBoard_Post(Event::Chanting, hero);
        Harness_StepFrames(1);
        if (!Harness_IsLive(t)) {
            rescued = true;
            break;
        }
        linked = linked || (t->brain == TessukBrain::ToPortal && gTessuksAtPortal == 1);
    }
    EXPECT_TRUE(linked) << "it leaves for the portal";
    ASSERT_TRUE(rescued);
    EXPECT_EQ(gTessuksRescued, 1);
    EXPECT_EQ(gTessuksKilled, 0);
    EXPECT_EQ(gTessuksAtPortal, 0);
    EXPECT_EQ(gTessuksListening, 0);
    auto* p = static_cast<BirdPortal*>(gObjectIds->Find(portalId));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->counter, 0) << "one charge used";
    EXPECT_EQ(p->state, int16_t(BirdPortalState::PowerUp)) << "the last worker in starts the power-up";
    Harness_StepFrames(20);
    EXPECT_EQ(gTessuksRescued, 1) << "counted once";
}

// The hero chants by an open portal with a worker following him: the worker leaves for the portal and answers
// the chant, so the chant takes nothing over; let go, the hero makes his remark.
TEST_F(TessukRoadTest, AWorkerLeavingForThePortalAnswersTheChant)
{
    BirdPortalRecord pr;
    pr.kind = 1;
    pr.side = 1;
    Floors({WorkerRecord(Chiseller(false), 200, 200),
            PathRecord_Of(MapRecordType::BirdPortal, MapRect{330, 150, 370, 200}, pr)});
    Tessuk* t = MakeFromPath();
    Kiv* hero = Hero(130, false);
    Greet(t);
    PadScript_Start(PadScript_Parse("hold Chant 60; wait 80"));
    ASSERT_TRUE(RunUntil(40, [&] { return hero->currentMotion == KivMotion::Chant; })) << hero->currentMotion;
    // The chant opens the portal.
    auto* portal = new BirdPortal(NthRecord(MapRecordType::BirdPortal, 0), 0);
    portal->state = int16_t(BirdPortalState::Open);
    ASSERT_TRUE(RunUntil(10, [&] { return t->brain == TessukBrain::ToPortal; }));
    EXPECT_EQ(hero->currentMotion, KivMotion::Chant);
    constexpr int16_t kChantAnswered = 6;
    EXPECT_EQ(hero->subState, kChantAnswered) << "the chant is answered";
    EXPECT_TRUE(hero->kivFlags & KivFlag::RemarkAfterChant) << "his remark follows the chant";
    EXPECT_EQ(gControlledCharacter, hero) << "nothing taken over";
}

// A beast the hero has taken over takes a live worker as its prey: Action bites the worker beside it.
TEST_F(TessukRoadTest, APossessedBeastBitesAWorker)
{
    const std::vector<KitMotionSet> sets = CreatureKit_Sets(kSkellionMotions);
    for (int16_t slot : kSkellionSlotsUsed) {
        ASSERT_NE(CreatureKit_MakeSlotArt(kSkellionFirstAnim + uint32_t(slot), slot, sets, 5), nullptr);
    }
    SkellionRecord beastFields;
    beastFields.attackPause = 10;
    beastFields.chaseTime = 60;
    Floors({WorkerRecord(Chiseller(), 312, 200),
            PathRecord_Of(MapRecordType::Skellion, MapRect{288, 190, 313, 200}, beastFields)});
    Tessuk* t = MakeFromPath();
    const MapRecord beastRecord = NthRecord(MapRecordType::Skellion, 0);
    auto* s = new Skellion(beastRecord, gPathData->IdFromRecord(beastRecord));
    Kiv* hero = Hero(60, false);
    hero->creatureFlags |= CreatureFlag::Invisible;
    Harness_StepFrames(2);
    ASSERT_TRUE(Harness_IsLive(t));
    s->anim.flags &= uint16_t(~AnimFlag::FlipX);
    gControlledCharacter = s;
    s->OnPossessed();
    Harness_StepFrames(2);
    ASSERT_EQ(s->FindPrey(), 1) << "the worker is prey";
    EXPECT_EQ(s->targetId, t->id);
    s->targetId = -1;
    const int32_t health = t->health;
    PadScript_Start(PadScript_Parse("hold Action 20; wait 20"));
    bool bit = false;
    RunUntil(40, [&] {
        bit = bit || s->currentMotion == SkellionMotion::Bite;
        return false;
    });
    EXPECT_TRUE(bit) << "a bite, not a lunge at nothing";
    EXPECT_TRUE(!Harness_IsLive(t) || t->health < health) << "the worker is hurt";
}

// A portal that closes while a worker runs for it sends it back to waiting, the count given back.
TEST_F(TessukRoadTest, APortalLostOnTheWaySendsItBackToWaiting)
{
    BirdPortalRecord pr;
    pr.kind = 1;
    pr.side = 1;
    Floors({WorkerRecord(Chiseller(false), 200, 200),
            PathRecord_Of(MapRecordType::BirdPortal, MapRect{330, 150, 370, 200}, pr)});
    Tessuk* t = MakeFromPath();
    Kiv* hero = Hero(130, false);
    Greet(t);
    auto* portal = new BirdPortal(NthRecord(MapRecordType::BirdPortal, 0), 0);
    portal->state = int16_t(BirdPortalState::Open);
    ASSERT_TRUE(RunUntil(20, [&] {
        EventBoard_Post(Event::Chanting, hero);
        return t->brain == TessukBrain::ToPortal;
    }));
    EXPECT_EQ(gTessuksAtPortal, 1);
    Remove(portal);
    Harness_StepFrames(2);
    EXPECT_EQ(t->brain, TessukBrain::Listening);
    EXPECT_EQ(gTessuksAtPortal, 0);
    EXPECT_EQ(t->portalId, -1);
    EXPECT_TRUE(RunUntil(60, [&] { return Waiting(t); }));
}

// Told to work standing on a free wheel, it takes hold of the real wheel and turns it until the switch is on;
// a second worker told to work at the same wheel goes back to its own work.
TEST_F(TessukRoadTest, TheWorkBrainTurnsTheRealWheel)
{
    WorkWheelRecord wr;
    wr.switchId = kWheelSwitch;
    wr.threshold = 30;
    Floors({WorkerRecord(Chiseller(), 300, 200), WorkerRecord(Chiseller(), 300, 200),
            PathRecord_Of(MapRecordType::WorkWheel, MapRect{285, 190, 315, 200}, wr)});
    const MapRecord wheelRecord = NthRecord(MapRecordType::WorkWheel, 0);
    auto* wheel = new WorkWheel(wheelRecord, gPathData->IdFromRecord(wheelRecord));
    Tessuk* t = MakeFromPath(0);
    Kiv* hero = Hero(220, false);
    ASSERT_TRUE(t->IsWheelFree(t->x, t->y)) << "a wheel record at its point, the wheel above, its switch off";
    Greet(t);
    Say(SpokenWord::KivWork);
    ASSERT_TRUE(RunUntil(60, [&] { return t->brain == TessukBrain::WheelWorker; }));
    EXPECT_TRUE(t->flagsA & TessukFlagA::ClaimedWheel);
    EXPECT_EQ(gTessuksListening, 0);
    ASSERT_TRUE(RunUntil(60, [&] { return t->currentMotion == TessukMotion::TurnWheel; }));
    EXPECT_EQ(wheel->turning, 1) << "the wheel turns";
    EXPECT_EQ(t->wheelId, wheel->id);
    EXPECT_TRUE(RunUntil(60, [&] { return SwitchTable_Get(kWheelSwitch) != 0; })) << "past its threshold";
    EXPECT_FALSE(t->IsWheelFree(t->x, t->y)) << "the switch is on: no longer free";

    // The second worker at the same point: the wheel is claimed, so it goes back to chiselling.
    SwitchTable_Set(kWheelSwitch, 0);
    Tessuk* second = MakeFromPath(1);
    second->StartListening();
    second->brain = TessukBrain::Listening;
    second->brainSubState = 7;
    second->ToIdle();
    (void)hero;
    Say(SpokenWord::KivWork);
    ASSERT_TRUE(RunUntil(120, [&] { return second->brain != TessukBrain::Listening; }));
    EXPECT_EQ(second->brain, TessukBrain::Chiselling);
    EXPECT_EQ(t->brain, TessukBrain::WheelWorker) << "the first keeps turning";
}

// A power giver with the real hero: the offer, the chant, the flicker and two rings, then the power; none while
// he has a power already.
TEST_F(TessukRoadTest, PowerGiving)
{
    struct Case
    {
        const char* name;
        int16_t kind;
        bool offers;     // offers without a word
        bool heroPowered;
        bool granted;
    };
    const Case cases[] = {
        {"offered", TessukKind::PowerGiver, true, false, true},
        {"heal power, after a hello", TessukKind::HealPowerGiver, false, false, true},
        {"not while he has one", TessukKind::PowerGiver, true, true, false},
    };
    const auto saved = gKivLinks.expandingRing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TessukRecord f;
        f.kind = c.kind;
        f.facing = 0;
        f.powerDuration = 500;
        f.flagA8000 = c.offers ? 1 : 0;
        Floors({WorkerRecord(f, 300, 200)});
        Tessuk* t = MakeFromPath();
        Kiv* hero = Hero(240, false);
        hero->powerExpiry = c.heroPowered ? gFrameCounter + 100000 : 0;
        const int32_t before = hero->powerExpiry;
        if (!c.offers) {
            ASSERT_TRUE(RunUntil(300, [&] { return t->brainSubState == 2 && t->IsIdle(); }));
            Say(SpokenWord::KivHello);
        }
        // The real rings, kept out of the draw list (no screen here); their kinds and whom they follow.
        struct Ring
        {
            int32_t id;
            int16_t kind;
            int32_t follows;
        };
        static std::vector<Ring> made;
        made.clear();
        gKivLinks.expandingRing = [](Fixed16 x, Fixed16 y, int16_t kind, int32_t scale) -> GameObject* {
            ExpandingRing* ring = ExpandingRing_Create(x.raw(), y.raw(), kind, scale);
            if (ring) {
                ring->flags &= uint16_t(~ObjectFlag::Drawable);
                made.push_back({ring->id, kind, -1});
            }
            return ring;
        };
        bool chanted = false;
        int32_t grantedAt = 0;
        for (int i = 0; i < 400 && !grantedAt; ++i) {
            Harness_StepFrames(1);
            chanted = chanted || t->currentMotion == TessukMotion::Chant;
            for (Ring& r : made) {
                if (auto* ring = static_cast<ExpandingRing*>(gObjectIds->Find(r.id))) {
                    ring->flags &= uint16_t(~ObjectFlag::Drawable);
                    r.follows = ring->followedId;
                }
            }
            if (hero->powerExpiry != before) {
                grantedAt = gFrameCounter;
            }
        }
        EXPECT_EQ(grantedAt != 0, c.granted);
        if (c.granted) {
            EXPECT_TRUE(chanted);
            ASSERT_EQ(made.size(), 2u) << "one at the giver, one following the hero";
            const int16_t ringKind = c.kind == TessukKind::HealPowerGiver ? 11 : 2;
            EXPECT_EQ(made[0].kind, ringKind);
            EXPECT_EQ(made[1].kind, ringKind == 11 ? 13 : 3);
            EXPECT_EQ(made[1].follows, hero->id);
            // Granted in the frame before the counter moved on.
            EXPECT_EQ(hero->powerExpiry, grantedAt - 1 + 500);
            Harness_StepFrames(1);
            EXPECT_EQ(hero->destroyerPower, 0);
            EXPECT_EQ((hero->kivFlags & KivFlag::TessukPower) != 0, c.kind == TessukKind::HealPowerGiver);
            EXPECT_TRUE(t->flagsB & TessukFlagB::OfferDone);
        }
        gPadInput.StopDemo();
        gControlledCharacter = nullptr;
        gKivLinks.expandingRing = saved;
        NextWorld();
    }
}

// The listening brain's answer to each word: from waiting (7) and from standing by the hero while following
// (4), the sub-state it goes to, the answer it takes and what it does with following and the word in hand.
TEST_F(TessukRoadTest, TheListeningBrainAnswersEachWord)
{
    struct Case
    {
        const char* name;
        int16_t from;  // 4 or 7
        int16_t mood;
        SpokenWord word;
        int16_t to;     // sub-state after the word
        int16_t column; // answer taken, -1 none
        int16_t resume; // -1: not looked at
        bool following;
        int16_t inHand;
    };
    constexpr int16_t kNone = -1;
    const Case cases[] = {
        {"hello", 7, TessukMood::Calm, SpokenWord::KivHello, 12, TessukStimulus::Hello, 7, false, kNone},
        {"all of you", 7, TessukMood::Calm, SpokenWord::KivAllOfYou, 12, TessukStimulus::Hello, 7, false, kNone},
        {"follow me, agreed", 7, TessukMood::Calm, SpokenWord::KivFollowMe, 12, TessukStimulus::FollowMe, 4, true,
         kNone},
        {"follow me to the sad one, kept in hand", 7, TessukMood::Sad, SpokenWord::KivFollowMe, 12,
         TessukStimulus::FollowMe, 7, false, int16_t(SpokenWord::KivFollowMe)},
        {"wait while waiting", 7, TessukMood::Calm, SpokenWord::KivWait, 10, kNone, kNone, false, kNone},
        {"a fart right by it", 7, TessukMood::Calm, SpokenWord::Fart, 12, TessukStimulus::Fart, 3, false, kNone},
        {"stop it", 7, TessukMood::Calm, SpokenWord::KivStopIt, 12, TessukStimulus::StopIt, 7, false, kNone},
        {"anger", 7, TessukMood::Calm, SpokenWord::KivAnger, 7, kNone, kNone, false, kNone},
        {"sympathy", 7, TessukMood::Calm, SpokenWord::KivSympathy, 7, kNone, kNone, false, kNone},
        {"work with nothing to work at", 7, TessukMood::Calm, SpokenWord::KivWork, 22, kNone, kNone, false, kNone},
        {"work while giddy", 4, TessukMood::Giddy, SpokenWord::KivWork, 19, kNone, kNone, true, kNone},
        {"wait while following", 4, TessukMood::Calm, SpokenWord::KivWait, 12, TessukStimulus::Wait, 7, false,
         kNone},
        {"wait while giddy", 4, TessukMood::Giddy, SpokenWord::KivWait, 19, kNone, kNone, true, kNone},
        {"hello while following", 4, TessukMood::Calm, SpokenWord::KivHello, 12, TessukStimulus::Hello, 4, true,
         kNone},
        {"follow me again", 4, TessukMood::Calm, SpokenWord::KivFollowMe, 12, TessukStimulus::FollowMe, 2, true,
         kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TessukRecord f = Chiseller();
        f.flagA0400 = 1; // may become sad
        Floors({WorkerRecord(f, 300, 200)});
        Tessuk* t = MakeFromPath();
        Kiv* hero = Hero(285, false);
        (void)hero;
        t->StartListening();
        t->brain = TessukBrain::Listening;
        t->brainSubState = c.from;
        t->ToIdle();
        t->mood = c.mood;
        t->idleCounter = 5;
        t->workTimer = gFrameCounter + 1000; // no giggle of its own meanwhile
        if (c.from == 4 || c.mood == TessukMood::Giddy) {
            t->flagsA |= TessukFlagA::Following;
        }
        const int16_t moodBefore = t->mood;
        Harness_StepFrames(1);
        Say(c.word);
        Harness_StepFrames(1);
        EXPECT_EQ(t->brainSubState, c.to);
        if (c.column != kNone) {
            EXPECT_EQ(t->response, Tessuk_ResponseEntry(moodBefore, c.column));
        }
        if (c.resume != kNone) {
            EXPECT_EQ(t->resumeSubState, c.resume);
        }
        EXPECT_EQ((t->flagsA & TessukFlagA::Following) != 0, c.following);
        EXPECT_EQ(t->wordInHand, c.inHand);
        if (c.word == SpokenWord::KivAnger || c.word == SpokenWord::KivSympathy) {
            EXPECT_EQ(t->idleCounter, 0);
        }
        gControlledCharacter = nullptr;
        NextWorld();
    }
}

// A calm worker keeps "follow me" in hand while the hero's last word still stands in the memory: it sets its
// answer timer and waits, and acts on the word in hand only once the memory's gap marker comes.
TEST_F(TessukRoadTest, AWordInHandWaitsForTheGapAfterTheLastWord)
{
    Floors({WorkerRecord(Chiseller(), 300, 200)});
    Tessuk* t = MakeFromPath();
    Hero(285, false);
    t->StartListening();
    t->brain = TessukBrain::Listening;
    t->brainSubState = 7;
    t->ToIdle();
    t->mood = TessukMood::Calm;
    t->idleCounter = 5;
    t->workTimer = gFrameCounter + 1000;
    Say(SpokenWord::KivAnger); // heard, answered by nothing
    Harness_StepFrames(1);
    ASSERT_EQ(t->brainSubState, 7);
    t->wordInHand = int16_t(SpokenWord::KivFollowMe);
    const int32_t heardAt = gFrameCounter;
    Harness_StepFrames(1); // no new word
    EXPECT_EQ(t->brainSubState, 7);
    EXPECT_FALSE(t->flagsA & TessukFlagA::Following);
    EXPECT_EQ(t->wordInHand, int16_t(SpokenWord::KivFollowMe));
    EXPECT_GE(t->brainTimer, heardAt + 20) << "the answer timer set";
    EXPECT_EQ(t->resumeSubState, 7);
    const int32_t gap = words->gapFrame;
    ASSERT_TRUE(RunUntil(120, [&] { return (t->flagsA & TessukFlagA::Following) != 0; }));
    EXPECT_GT(gFrameCounter, gap);
    EXPECT_EQ(t->wordInHand, -1);
}

// A follower left standing by the hero goes back to work after 540 idle frames; a giddy one never does.
TEST_F(TessukRoadTest, AFollowerLeftStandingGoesBackToWork)
{
    for (bool giddy : {false, true}) {
        SCOPED_TRACE(giddy ? "giddy" : "calm");
        Floors({WorkerRecord(Chiseller(), 300, 200)});
        Tessuk* t = MakeFromPath();
        Hero(270, false);
        Greet(t);
        Follow(t);
        if (giddy) {
            t->mood = TessukMood::Giddy;
        }
        const bool back = RunUntil(700, [&] { return t->brain == TessukBrain::Chiselling; });
        EXPECT_EQ(back, !giddy);
        if (!giddy) {
            EXPECT_EQ(gTessuksListening, 0);
        }
        gControlledCharacter = nullptr;
        NextWorld();
    }
}

// Hello reaches the worker the hero speaks to and no other while that one holds the greeting; "all of you"
// reaches every working worker; a holder that leaves for a portal gives the greeting back.
TEST_F(TessukRoadTest, WhomTheGreetingReaches)
{
    BirdPortalRecord pr;
    pr.kind = 1;
    pr.side = 1;
    Floors({WorkerRecord(Chiseller(), 300, 200), WorkerRecord(Chiseller(), 330, 200),
            PathRecord_Of(MapRecordType::BirdPortal, MapRect{500, 150, 540, 200}, pr)});
    Tessuk* near = MakeFromPath(0);
    Tessuk* far = MakeFromPath(1);
    Kiv* hero = Hero(260, false);
    Harness_StepFrames(3);
    Say(SpokenWord::KivHello);
    Harness_StepFrames(2);
    EXPECT_EQ(near->brainSubState, 3) << "the nearer one answers";
    EXPECT_NE(far->brainSubState, 3) << "the other keeps at its work";
    EXPECT_EQ(gTessukAddressed, 1);

    // The holder leaves for an open portal: the greeting is free again and the other hears the next hello.
    auto* portal = new BirdPortal(NthRecord(MapRecordType::BirdPortal, 0), 0);
    portal->state = int16_t(BirdPortalState::Open);
    ASSERT_TRUE(RunUntil(10, [&] {
        EventBoard_Post(Event::Chanting, hero);
        return near->brain == TessukBrain::ToPortal;
    }));
    EXPECT_EQ(gTessukAddressed, 0);
    Remove(portal);
    Harness_StepFrames(2);
    far->brain = TessukBrain::Chiselling;
    far->brainSubState = 1;
    Say(SpokenWord::KivHello);
    Harness_StepFrames(2);
    EXPECT_EQ(far->brainSubState, 3);
    NextWorld();

    Floors({WorkerRecord(Chiseller(), 300, 200), WorkerRecord(Chiseller(), 330, 200)});
    Tessuk* a = MakeFromPath(0);
    Tessuk* b = MakeFromPath(1);
    Hero(260, false);
    Harness_StepFrames(3);
    Say(SpokenWord::KivAllOfYou);
    Harness_StepFrames(2);
    EXPECT_EQ(a->brainSubState, 3);
    EXPECT_EQ(b->brainSubState, 3);
    EXPECT_EQ(gTessuksListening, 2);
}

// The guard's warning while talking to the hero: a scrubber ducks, a chiseller talks on. Out of talk both duck
// and come back to work after a while.
TEST_F(TessukRoadTest, TheWarningWhileTalking)
{
    struct Case
    {
        int16_t kind;
        bool talking;
        int16_t sub; // the sub-state the warning sends it to
    };
    const Case cases[] = {
        {TessukKind::Scrubber, true, 6},
        {TessukKind::Chiseller, true, 3},
        {TessukKind::Scrubber, false, 6},
        {TessukKind::Chiseller, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.talking ? " talking" : " at work"));
        TessukRecord f = Chiseller();
        f.kind = c.kind;
        Floors({WorkerRecord(f, 300, 200)});
        Tessuk* t = MakeFromPath();
        Hero(260, false);
        Harness_StepFrames(3);
        if (c.talking) {
            Say(SpokenWord::KivHello);
            Harness_StepFrames(2);
            ASSERT_EQ(t->brainSubState, 3);
        }
        Say(SpokenWord::GrelLookOut);
        Harness_StepFrames(1);
        EXPECT_EQ(t->brainSubState, c.sub);
        if (!c.talking) {
            const int16_t work = c.kind == TessukKind::Chiseller ? TessukMotion::Chisel : TessukMotion::Scrub;
            bool ducked = false;
            EXPECT_TRUE(RunUntil(300, [&] {
                ducked = ducked || t->currentMotion == TessukMotion::Duck;
                return ducked && t->currentMotion == work;
            })) << "ducks, then works again";
        }
        NextWorld();
    }
}

// A switch that comes on makes two working workers angry 20 frames later; in Listening it takes 15 and a drip
// above it makes it slap.
TEST_F(TessukRoadTest, TheSwitchAngersTheWorkers)
{
    constexpr int16_t kSwitch = 77;
    SwitchTable_Set(kSwitch, 0);
    TessukRecord f = Chiseller();
    f.switchId = kSwitch;
    TessukRecord g = f;
    g.kind = TessukKind::Scrubber;
    Floors({WorkerRecord(f, 300, 200), WorkerRecord(g, 500, 200)});
    Tessuk* a = MakeFromPath(0);
    Tessuk* b = MakeFromPath(1);
    Harness_StepFrames(3);
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(20);
    EXPECT_EQ(a->mood, TessukMood::Calm);
    EXPECT_EQ(b->mood, TessukMood::Calm);
    Harness_StepFrames(2);
    EXPECT_EQ(a->mood, TessukMood::Angry);
    EXPECT_EQ(b->mood, TessukMood::Angry);
    EXPECT_EQ(a->brainSubState, 3);
    EXPECT_EQ(b->brainSubState, 3);
    SwitchTable_Set(kSwitch, 0);
}

} // namespace
