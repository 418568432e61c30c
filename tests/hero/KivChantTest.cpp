// The hero's chant with the real guard: its timeline frame by frame, the trance while the guard is steered and
// the waking on every way the possession ends; the choice of target; the powers the chant spends.
#include "effects/SparkleSwarm.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/sound/SoundTables.h"
#include "hero/InvisibilityFader.h"
#include "tests/creatures/GrelWorld.h"

#include <functional>

namespace {

struct ChantRow
{
    int32_t frame;
    int16_t motion, subState;
    bool swarm;
    bool guardSteered;
};

class KivChantTest : public GrelWorld
{
protected:
    void SetUp() override
    {
        GrelWorld::SetUp();
        ASSERT_NE(HeroArt_MakeSet(16), nullptr); // the chant's own set
    }
    // The guard ahead of the hero, facing away from him.
    Grel* Scene(Kiv** outHero, std::vector<PathRecordDesc> others = {})
    {
        GrelRecord f;
        f.facing = 1;
        f.burstShots = 2;
        Bind(f, 250, std::move(others));
        *outHero = Hero(100);
        Grel* g = MakeGuard();
        // Two frames run before any script starts, so the rows of a test begin after this setup.
        Harness_StepFrames(2);
        return g;
    }
    // Starts the script afresh and steps exactly the given number of frames, which may cut the
    // script short. The guard may be null or already gone: the pointer is only compared here,
    // after the liveness check, and never followed.
    std::vector<ChantRow> Chant(Kiv* hero, Grel* g, const std::string& script, int frames)
    {
        PadScript_Start(PadScript_Parse(script));
        std::vector<ChantRow> rows;
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            const bool steered = Harness_IsLive(g) && gControlledCharacter == g;
            // The swarm is looked up by its id in every row, so one that has gone reads as false.
            rows.push_back({gFrameCounter, hero->currentMotion, hero->subState,
                            gObjectIds->Find(hero->sparkleSwarmId) != nullptr, steered});
        }
        return rows;
    }
    // The guard taken over by a chant held long enough, then the button let go and the guard settled.
    Grel* Possessed(Kiv** outHero, std::vector<PathRecordDesc> others = {})
    {
        Grel* g = Scene(outHero, std::move(others));
        // The guard is steered 91 + 31 + 1 = 123 frames after the chant starts, so a hold of 130
        // is long enough. The other 80 frames run with the button released and show that the
        // trance outlasts it.
        Chant(*outHero, g, "hold Chant 130", 210);
        // These checks cannot be fatal, because gtest's ASSERT macros need a function returning
        // void; a caller that depends on the possession has to assert it again.
        EXPECT_EQ(gControlledCharacter, g);
        EXPECT_EQ((*outHero)->subState, 3);
        return g;
    }
    // Gives the index of the earliest matching row, or -1 when none matches.
    static int FirstRow(const std::vector<ChantRow>& rows, const std::function<bool(const ChantRow&)>& test)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (test(rows[i])) {
                return int(i);
            }
        }
        return -1;
    }
    // Only voice 8 has a known note here. Any other voice gives -1, which no expected count can
    // equal, so a test asking for an unlisted voice fails instead of passing silently.
    static int VoiceCount(const SoundRecorder& s, int16_t voice)
    {
        switch (voice) {
        case 8:
            return s.CountNotes(24, 67);
        default:
            return -1;
        }
    }
};

TEST_F(KivChantTest, TheTimelineFrameByFrame)
{
    Kiv* hero = nullptr;
    Grel* g = Scene(&hero);
    const std::vector<ChantRow> rows = Chant(hero, g, "hold Chant 130", 140);
    const int start = FirstRow(rows, [](const ChantRow& r) { return r.motion == KivMotion::Chant; });
    const int swarm = FirstRow(rows, [](const ChantRow& r) { return r.swarm; });
    const int fly = FirstRow(rows, [](const ChantRow& r) { return r.subState == 1; });
    const int takeOver = FirstRow(rows, [](const ChantRow& r) { return r.subState == 2; });
    const int steered = FirstRow(rows, [](const ChantRow& r) { return r.guardSteered; });
    ASSERT_GE(start, 0);
    EXPECT_EQ(swarm - start, 20) << "the swarm comes out";
    EXPECT_EQ(fly - start, 91) << "the sparkles are sent to the guard";
    EXPECT_EQ(takeOver - fly, 31) << "they reach it";
    EXPECT_EQ(steered - takeOver, 1) << "the pad is handed over in the taking step";
    // The swarm must be absent in the first 20 rows of the charge and present in every later one:
    // with start at row 2, rows 2 to 21 have none and rows 22 to 92 have it.
    for (int i = start; i < fly; ++i) {
        ASSERT_EQ(rows[size_t(i)].subState, 0) << "charging, row " << i;
        ASSERT_EQ(rows[size_t(i)].swarm, i >= swarm) << "row " << i;
    }
    for (int i = fly; i < takeOver; ++i) {
        ASSERT_EQ(rows[size_t(i)].subState, 1) << "row " << i;
    }
    EXPECT_EQ(rows[size_t(steered)].subState, 3) << "the trance";
    EXPECT_TRUE(g->creatureFlags & CreatureFlag::Possessed);
    EXPECT_TRUE(hero->kivFlags & KivFlag::RemarkAfterChant);
    // Chanting is heard while he charges and the sparkles fly, not in the trance.
    const std::vector<int32_t> chanting = events->Frames(Event::Chanting);
    ASSERT_FALSE(chanting.empty());
    // Event frames and row frames come from the same counter, so they can be compared directly.
    // The last chanting event may fall on the taking step or on the frame after it, where the
    // guard is already steered.
    EXPECT_EQ(chanting.front(), rows[size_t(start)].frame);
    EXPECT_GE(chanting.back(), rows[size_t(takeOver)].frame);
    EXPECT_LE(chanting.back(), rows[size_t(steered)].frame);
    // Asks only that the sequence was stopped at least once, not on which frame.
    EXPECT_EQ(sounds.CountSequence(SoundCallKind::StopSequence, SeqId::Ohm) > 0, true);
}

TEST_F(KivChantTest, TheTranceIgnoresThePadWhileTheGuardWalks)
{
    Kiv* hero = nullptr;
    Grel* g = Possessed(&hero);
    // Read after the possession has settled, so any movement measured below comes from the new
    // script alone.
    const int32_t heroX = hero->x, guardX = g->x;
    HeroTrace trace = Run(hero, "hold Right 40; hold Jump 5; wait 5", 50);
    EXPECT_GT(g->x, guardX) << "the guard is steered";
    EXPECT_EQ(hero->x, heroX);
    for (const HeroTraceRow& r : trace.rows) {
        ASSERT_EQ(r.motion, KivMotion::Chant);
        ASSERT_EQ(r.subState, 3);
    }
    EXPECT_EQ(gControlledCharacter, g);
}

// Every way the possession ends wakes the hero: the pad back, the chant ended, and a remark about the guard.
TEST_F(KivChantTest, TheHeroWakesOnEveryWayOut)
{
    struct Case
    {
        const char* name;
        // Called once, before the first frame is stepped. The fixture is passed in because the
        // lambdas capture nothing and one of them needs its map records.
        std::function<void(KivChantTest*, Grel*, Kiv*)> act;
        // Must be long enough for the waking, the remark and the return to Idle, since the last
        // recorded motion is checked.
        int frames;
        // Skips the checks for waking and the remark; the pad must come back to him all the same.
        bool heroDies;
    };
    const Case cases[] = {
        {"release chant", [](KivChantTest*, Grel*, Kiv*) { PadScript_Start(PadScript_Parse("hold Chant 40")); }, 160,
         false},
        {"shot",
         [](KivChantTest*, Grel* g, Kiv*) {
             FakeGuardBullet bullet(0, U(-640));
             g->TakeDamage(&bullet);
         },
         300, false},
        {"deadly drop",
         [](KivChantTest* t, Grel* g, Kiv*) { g->OnMapRecords(t->RecordOf(MapRecordType::DeadlyDrop)); }, 200, false},
        {"hero killed by a blast",
         [](KivChantTest*, Grel*, Kiv* hero) {
             auto* blast = new FakeGuardBullet(0, 0, 1);
             // The type is replaced before the hit because the hero's reaction depends on the type
             // of his attacker.
             blast->type = uint16_t(ObjectType::Explosion);
             hero->TakeDamage(blast);
         },
         1, true},
        // A steered creature that went without giving the pad back leaves it with nobody.
        {"pad left with nobody", [](KivChantTest*, Grel*, Kiv*) { gControlledCharacter = nullptr; }, 60, false},
    };
    for (const Case& c : cases) {
        Kiv* hero = nullptr;
        // The drop is bound in every case, though only one uses it. That case hands the record
        // straight to the guard, so he need not walk there.
        Grel* g = Possessed(&hero, {PathRecord_Plain(MapRecordType::DeadlyDrop, {330, 150, 360, 210})});
        ASSERT_EQ(gControlledCharacter, g) << c.name;
        // Made anew for each case and only after the possession, so the one remark expected
        // belongs to this way out.
        SoundRecorder heard;
        c.act(this, g, hero);
        HeroTrace trace;
        bool woke = false;
        for (int f = 0; f < c.frames; ++f) {
            Harness_StepFrames(1);
            trace.Record(hero, gFrameCounter);
            // Latched frame by frame, as the waking state has passed by the time he is Idle again.
            // The motion is tested too, so subState 4 counts only within the chant.
            woke = woke || (hero->currentMotion == KivMotion::Chant && hero->subState == 4);
        }
        EXPECT_EQ(gControlledCharacter, hero) << c.name;
        if (!c.heroDies) {
            EXPECT_TRUE(woke) << c.name;
            const std::vector<int16_t> m = trace.Motions();
            EXPECT_NE(std::find(m.begin(), m.end(), KivMotion::ChantEnd), m.end()) << c.name;
            EXPECT_NE(std::find(m.begin(), m.end(), KivMotion::Speak3), m.end()) << c.name << ": the remark";
            EXPECT_EQ(VoiceCount(heard, 8), 1) << c.name;
            EXPECT_EQ(m.back(), KivMotion::Idle) << c.name;
        }
        gPadInput.StopDemo();
        // Some of the ways out can kill the guard, so his flags are written only if he is still
        // live. Together with the lines around it this clears script, creatures, camera and
        // requests for the next case.
        if (Harness_IsLive(g)) {
            g->flags |= ObjectFlag::Dead;
        }
        Remove(hero);
        gMapManager.camera = 1;
        catcher->requests.clear();
    }
}

TEST_F(KivChantTest, ATargetLostWhileTheSparklesFlyEndsTheChant)
{
    Kiv* hero = nullptr;
    Grel* g = Scene(&hero);
    // The sparkles fly from 91 to 121 frames after the chant starts, so stopping after 100 frames
    // lands inside that flight.
    Chant(hero, g, "hold Chant 130", 100);
    ASSERT_EQ(hero->subState, 1);
    g->flags |= ObjectFlag::Dead;
    // The button is still held by the new script, so the end seen in the very first row comes from
    // the lost target and not from a release. Null is passed because the guard may be gone after a
    // step.
    const std::vector<ChantRow> rows = Chant(hero, nullptr, "hold Chant 30", 20);
    EXPECT_EQ(rows.front().motion, KivMotion::ChantEnd);
    EXPECT_EQ(hero->chantTargetId, -1);
    EXPECT_EQ(hero->sparkleSwarmId, -1);
    EXPECT_NE(gControlledCharacter, nullptr);
    EXPECT_EQ(gControlledCharacter, hero);
}

// Without anything to take over the charge waits as long as the button is held, and ends once it is let go.
TEST_F(KivChantTest, WithoutATargetTheChargeWaits)
{
    // A guard record is bound but no guard is made, which leaves the chant nothing to choose.
    Bind(GrelRecord{}, 700);
    Kiv* hero = Hero(100);
    HeroTrace trace = Run(hero, "hold Chant 300; wait 20", 320);
    // Five rows are left out at each end of the 300-frame hold, so the exact frame on which the
    // chant starts or the release is noticed does not matter.
    for (size_t i = 5; i < 295; ++i) {
        ASSERT_EQ(trace.rows[i].motion, KivMotion::Chant) << i;
        ASSERT_EQ(trace.rows[i].subState, 0) << i;
    }
    EXPECT_EQ(hero->sparkleSwarmId, -1);
    const int end = trace.First(KivMotion::ChantEnd, 295);
    ASSERT_GT(end, 0);
    EXPECT_LE(end, 301 + 8) << "at frame 3 or the last frame after the release";
    EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle);
}

// A stand-in of a creature the chant may choose: its type, layer, place and state.
class Candidate : public Creature
{
public:
    // Position is given in whole units and scale as fixed point, where kFixedOne stands for the
    // hero's layer in the table below. The defaults make a healthy creature that may be possessed.
    Candidate(ObjectType as, int32_t atScale, int16_t atX, bool possessable = true, int32_t life = kFixedOne)
        : Creature(0)
    {
        type = uint16_t(as);
        scale = atScale;
        x = U(atX);
        y = U(200);
        health = life;
        if (possessable) {
            creatureFlags |= CreatureFlag::Possessable;
        }
    }
    ObjectBox GetBoundingBox(int16_t) const override
    {
        // The box follows the position, shifted back to whole units: at x 300 and y 200 it is 290,
        // 170, 310, 200, with y as the feet.
        return ObjectBox{int16_t((x >> 16) - 10), int16_t((y >> 16) - 30), int16_t((x >> 16) + 10), int16_t(y >> 16)};
    }
};

TEST_F(KivChantTest, WhoIsChosen)
{
    constexpr int32_t kFull = kFixedOne, kHalf = kFixedOne / 2;
    struct Pick
    {
        ObjectType type;
        int32_t scale;
        int16_t x;
        bool possessable = true;
        int32_t health = kFixedOne;
    };
    struct Case
    {
        const char* name;
        std::vector<Pick> creatures;
        int chosen; // index into creatures, -1 none
    };
    // The rows pin down a ranking: a cloud at any distance, then a Morbath in view on either
    // layer, then the others in view, his layer first and the nearer first within a layer. With
    // the hero at 100, a guard at 150 on the other layer is 50 away and still loses to one at 340
    // on his own. Some pairs appear in both orders to show that creation order does not decide.
    const Case cases[] = {
        {"none", {}, -1},
        {"a guard", {{ObjectType::Grel, kFull, 300}}, 0},
        {"the nearer of two", {{ObjectType::Grel, kFull, 500}, {ObjectType::Grel, kFull, 300}}, 1},
        {"his layer before a nearer one of the other",
         {{ObjectType::Grel, kHalf, 150}, {ObjectType::Grel, kFull, 340}}, 1},
        {"his layer kept against a nearer one of the other after it",
         {{ObjectType::Grel, kFull, 340}, {ObjectType::Grel, kHalf, 150}}, 0},
        {"the other layer when his has none", {{ObjectType::Grel, kHalf, 300}}, 0},
        {"the nearer within the other layer", {{ObjectType::Grel, kHalf, 340}, {ObjectType::Vorsk, kHalf, 200}}, 1},
        {"his layer off screen does not count",
         {{ObjectType::Grel, kFull, 2000}, {ObjectType::Grel, kHalf, 300}}, 1},
        {"every possessable kind", {{ObjectType::Skellion, kFull, 300}}, 0},
        {"the crawler", {{ObjectType::CrawlingGrel, kFull, 300}}, 0},
        {"the flyer", {{ObjectType::FlyingGrel, kFull, 300}}, 0},
        {"not possessable", {{ObjectType::Grel, kFull, 300, false}}, -1},
        {"no life left", {{ObjectType::Grel, kFull, 300, true, 0}}, -1},
        {"a worker is not taken", {{ObjectType::Tessuk, kFull, 300}}, -1},
        {"a cloud anywhere wins", {{ObjectType::Grel, kFull, 150}, {ObjectType::FartCloud, kHalf, 5000}}, 1},
        {"a cloud before a Morbath",
         {{ObjectType::FartCloud, kFull, 5000}, {ObjectType::Morbath, kFull, 300}, {ObjectType::Grel, kFull, 150}}, 0},
        {"a Morbath in view before the nearest guard",
         {{ObjectType::Grel, kFull, 150}, {ObjectType::Morbath, kHalf, 340}}, 1},
        {"a Morbath out of view is not", {{ObjectType::Grel, kFull, 150}, {ObjectType::Morbath, kFull, 3000}}, 0},
    };
    Bind(GrelRecord{}, 700);
    Kiv* hero = Hero(100);
    for (const Case& c : cases) {
        std::vector<Candidate*> made;
        for (const Pick& p : c.creatures) {
            made.push_back(new Candidate(p.type, p.scale, p.x, p.possessable, p.health));
        }
        // Compared by pointer, so two creatures of the same type can be told apart; -1 becomes
        // null.
        Creature* want = c.chosen < 0 ? nullptr : made[size_t(c.chosen)];
        // Asked directly, with no frame stepped since the creatures were made, so they stand
        // exactly where the table puts them.
        EXPECT_EQ(hero->FindChantTarget(), want) << c.name;
        for (Candidate* m : made) {
            m->flags |= ObjectFlag::Dead;
        }
        // The step after flagging keeps this case's creatures out of the next choice.
        Harness_StepFrames(1);
    }
}

// The chant spends a plain power on one ring, a workers' power only with a worker to take in view, and
// invisibility on the fader, adding the durations of two chants.
TEST_F(KivChantTest, ThePowersTheChantSpends)
{
    Bind(GrelRecord{}, 700);
    Kiv* hero = Hero(100);
    // Set so far ahead that the power cannot run out during the test; a zero afterwards means the
    // chant spent it.
    hero->powerExpiry = gFrameCounter + 200000;
    Run(hero, "hold Chant 10; wait 20", 30);
    EXPECT_EQ(hero->powerExpiry, 0);
    EXPECT_EQ(links.Count("ring 1 "), 1) << "one ring of kind 1 without a target";

    hero->powerExpiry = gFrameCounter + 200000;
    hero->kivFlags |= KivFlag::TessukPower;
    Run(hero, "hold Chant 10; wait 20", 30);
    EXPECT_NE(hero->powerExpiry, 0) << "no worker to take";
    EXPECT_TRUE(hero->kivFlags & KivFlag::TessukPower);
    auto* worker = new Candidate(ObjectType::Tessuk, kFixedOne, 300);
    // The power was kept by the chant before, so it is not armed again here; the worker is the
    // only thing that changed.
    Run(hero, "hold Chant 10; wait 20", 30);
    EXPECT_EQ(hero->powerExpiry, 0);
    EXPECT_FALSE(hero->kivFlags & KivFlag::TessukPower);
    // The calls are not cleared between the runs, so a count of one also shows that the chant
    // without a worker sent no such ring.
    EXPECT_EQ(links.Count("ring 12 "), 1);
    worker->flags |= ObjectFlag::Dead;

    int32_t firstEnd = 0;
    for (int chant = 1; chant <= 2; ++chant) {
        hero->powerExpiry = gFrameCounter + 200000;
        hero->invisibilityPower = 1;
        hero->invisibilityDuration = 600;
        const int32_t before = gFrameCounter;
        Run(hero, "hold Chant 4; wait 26", 30);
        EXPECT_EQ(hero->powerExpiry, 0);
        EXPECT_EQ(hero->invisibilityPower, 0);
        EXPECT_TRUE(hero->creatureFlags & CreatureFlag::Invisible) << chant;
        ASSERT_NE(dynamic_cast<InvisibilityFader*>(gObjectIds->Find(hero->faderId)), nullptr) << chant;
        if (chant == 1) {
            firstEnd = hero->invisibilityEnd;
            // The duration counts from the frame on which the power is spent, which may be 1 to 3
            // frames after the script starts.
            EXPECT_GT(firstEnd, before + 600);
            EXPECT_LE(firstEnd, before + 603);
        } else {
            // The time is added to the old end, not to the current frame. If the first chant began
            // at frame F and ended its effect at F + 602, the second, begun at F + 30, must give F
            // + 1202 and not about F + 632.
            EXPECT_EQ(hero->invisibilityEnd, firstEnd + 600) << "the second adds its duration";
        }
    }
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::InvisibilityFader).size(), 1u) << "one fader for both";
}

} // namespace
