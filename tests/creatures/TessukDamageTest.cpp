// Hits on a worker by the attacker's type, slaps until death, the Zubble's bites, the dying brain's shrinking
// and the deadly drop's scream and shake.
#include "engine/core/ControlledCharacter.h"
#include "tests/creatures/WorkerFixture.h"

namespace {

using TessukDamageTest = WorkerTest;

TEST_F(TessukDamageTest, EachAttackerByItsType)
{
    struct Case
    {
        const char* name;
        ObjectType attacker;
        int16_t bulletKind;
        int16_t result;
        int32_t health;
        int16_t brain; // -1: unchanged
        bool gone;
        int died;
        int gibs;
        int blood;
        int32_t particleLoad = 0;
        bool blind = false;
    } cases[] = {
        {"bullet kind 0", ObjectType::Bullet, 0, 1, 0, TessukBrain::Dying, false, 1, 0, 1},
        {"bullet kind 2", ObjectType::Bullet, 2, 1, 0, TessukBrain::Dying, false, 1, 0, 1},
        {"bullet kind 1 in the open", ObjectType::Bullet, 1, 1, 0, TessukBrain::Dying, false, 1, 0, 1},
        {"falling rock", ObjectType::FallingRock, 0, 1, 0, TessukBrain::Dying, false, 1, 0, 0},
        {"mine car", ObjectType::MineCar, 0, 1, 0, TessukBrain::Dying, false, 1, 0, 0},
        {"gas", ObjectType::GasCountdown, 0, 1, 0, TessukBrain::Dying, false, 1, 0, 0},
        {"brak", ObjectType::Brak, 0, 1, 0, TessukBrain::Dying, false, 1, 0, 0},
        // Torn apart, the death is posted with the hero as its sender; there is no hero here.
        {"explosion", ObjectType::Explosion, 0, 1, 0, -1, true, 0, 2, 0},
        {"explosion in a crowd", ObjectType::BombExplosion, 0, 1, 0, -1, true, 0, 1, 0, 3847},
        {"drill on the blind", ObjectType::Drill, 0, 1, 0, -1, true, 0, 2, 0, 0, true},
        {"electric wall", ObjectType::ElectricWall, 0, 1, kFixedOne, -1, false, 1, 0, 0},
        {"ring", ObjectType::ExpandingRing, 0, 0, kFixedOne, -1, false, 0, 0, 0},
        {"palette flash", ObjectType::PaletteFlash, 0, 1, 0, -1, true, 1, 0, 0},
        {"a guard", ObjectType::Grel, 0, 1, kFixedOne, TessukBrain::Chiselling, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TessukRecord f;
        f.kind = 0;
        f.blind = c.blind ? 1 : 0;
        Tessuk* t = Make(f);
        auto* attacker = new FakeCreatureAttacker(c.attacker, t->x + U(30), t->y);
        links->bulletKind = c.bulletKind;
        links->particleLoad = c.particleLoad;
        links->calls.clear();
        EffectRecorder effects;
        effects.Start();
        EXPECT_EQ(t->TakeDamage(attacker), c.result) << c.name;
        EXPECT_EQ(t->health, c.health) << c.name;
        if (c.brain != -1) {
            EXPECT_EQ(t->brain, c.brain) << c.name;
        }
        EXPECT_EQ((t->flags & ObjectFlag::Dead) != 0, c.gone) << c.name;
        if (c.health == 0) {
            EXPECT_FALSE(t->flagsA & TessukFlagA::KeepsAcrossCameras) << c.name;
        }
        EXPECT_EQ(links->Count("gibs " + std::string(c.blind ? "4" : "3")), c.gibs) << c.name;
        effects.Poll(gFrameCounter);
        EXPECT_EQ(effects.Count(ObjectType::None), c.blood) << c.name;
        Harness_StepFrames(2);
        EXPECT_EQ(events->Count(Event::TessukDied, nullptr), c.died)
            << c.name;
        // Dead already: nothing more is taken.
        if (c.health == 0 && !c.gone) {
            EXPECT_EQ(t->TakeDamage(attacker), 0) << c.name;
        }
        NextCase();
    }
}

// A shot of kind 1 or 3 misses a worker wholly inside a cover zone, or out of the camera, and heals it.
TEST_F(TessukDamageTest, ShotsMissInCoverAndOutOfTheCamera)
{
    struct Case
    {
        int16_t kind;
        bool covered;
        int16_t atX;
        int16_t result;
    } cases[] = {{1, true, 300, 0}, {3, true, 300, 0}, {1, false, 600, 0}, {0, true, 300, 1}};
    for (const Case& c : cases) {
        TessukRecord f;
        f.kind = 9;
        std::vector<PathRecordDesc> records{WorkerRecord(f, c.atX, 200)};
        if (c.covered) {
            records.push_back(PathRecord_Plain(MapRecordType::CoverZone, MapRect{200, 100, 400, 210}));
        }
        Floors(records);
        Tessuk* t = MakeFromPath();
        t->health = kFixedOne / 2;
        auto* bullet = new FakeCreatureAttacker(ObjectType::Bullet, t->x + U(100), t->y);
        links->bulletKind = c.kind;
        EXPECT_EQ(t->TakeDamage(bullet), c.result) << c.kind << c.covered;
        EXPECT_EQ(t->health, c.result ? 0 : kFixedOne) << c.kind << c.covered;
        EXPECT_EQ((t->creatureFlags & CreatureFlag::ClassBit1) != 0, c.result == 1);
        NextCase();
    }
}

// Thirteen of the hero's slaps kill; a sick worker takes nothing from them.
TEST_F(TessukDamageTest, SlapsUntilDeath)
{
    for (bool sick : {false, true}) {
        TessukRecord f;
        f.kind = 0;
        f.moodIndex = sick ? 4 : 0;
        Tessuk* t = Make(f);
        auto* hero = new FakeCreatureAttacker(ObjectType::Kiv, t->x + U(20), t->y, 62);
        int slaps = 0;
        while (t->health > 0 && slaps < 20) {
            t->TakeDamage(hero);
            ++slaps;
        }
        if (sick) {
            EXPECT_EQ(t->health, kFixedOne);
        } else {
            EXPECT_EQ(slaps, 13);
            EXPECT_EQ(t->brain, TessukBrain::Dying);
            EXPECT_EQ(t->currentMotion, TessukMotion::KnockForward);
            EXPECT_EQ(gTessuksListening, 1) << "counted once, given back when it goes";
        }
        NextCase();
    }
    // Consoling is a stimulus, and any other motion of the hero does nothing.
    Tessuk* t = MakeStanding();
    auto* hero = new FakeCreatureAttacker(ObjectType::Kiv, t->x + U(20), t->y, 63);
    EXPECT_EQ(t->TakeDamage(hero), 1);
    EXPECT_EQ(t->pendingStimulus, TessukStimulus::Consoled);
    hero->currentMotion = 1;
    t->pendingStimulus = TessukStimulus::None;
    EXPECT_EQ(t->TakeDamage(hero), 1);
    EXPECT_EQ(t->pendingStimulus, TessukStimulus::None);
    EXPECT_EQ(t->health, kFixedOne);
}

// The fifth bite kills; the worker falls away from the Zubble, forward when it faces it.
TEST_F(TessukDamageTest, TheZubbleWearsAWorkerDown)
{
    struct Case
    {
        bool facesLeft;
        int16_t zubbleDx;
        int16_t motion;
    } cases[] = {
        {false, 30, TessukMotion::KnockForward},
        {false, -30, TessukMotion::KnockedDown},
        {true, -30, TessukMotion::KnockForward},
        {true, 30, TessukMotion::KnockedDown},
    };
    for (const Case& c : cases) {
        Tessuk* t = MakeStanding(false, c.facesLeft);
        auto* zubble = new FakeCreatureAttacker(ObjectType::Zubble, t->x + U(c.zubbleDx), t->y);
        SoundRecorder sounds;
        int bites = 0;
        while (t->health > 0 && bites < 10) {
            EXPECT_EQ(t->TakeDamage(zubble), 1);
            ++bites;
        }
        EXPECT_EQ(bites, 5);
        EXPECT_EQ(t->brain, TessukBrain::Dying);
        EXPECT_EQ(t->currentMotion, c.motion) << c.facesLeft << " " << c.zubbleDx;
        EffectRecorder effects;
        effects.Start();
        NextCase();
    }
}

// Any other attacker sends the worker back to its work and out of listening; the controlled character hurts it.
TEST_F(TessukDamageTest, OtherAttackersSendItBackToWork)
{
    for (bool controlled : {false, true}) {
        for (int16_t kind : {0, 1}) {
            TessukRecord f;
            f.kind = kind;
            Tessuk* t = Make(f);
            auto* grel = new FakeCreatureAttacker(ObjectType::Grel, t->x + U(30), t->y);
            gControlledCharacter = controlled ? grel : nullptr;
            t->StartListening();
            t->brain = TessukBrain::Listening;
            t->drawOffsetX = int16_t(t->homeDrawOffset + 7);
            EXPECT_EQ(t->TakeDamage(grel), 1);
            EXPECT_EQ(t->brain, kind == 0 ? TessukBrain::Chiselling : TessukBrain::Scrubbing);
            EXPECT_EQ(t->brainSubState, kind == 0 ? 8 : 7);
            EXPECT_EQ(t->currentMotion, TessukMotion::KnockForward);
            EXPECT_EQ(t->drawOffsetX, t->homeDrawOffset);
            EXPECT_EQ(gTessuksListening, 0);
            EXPECT_EQ(t->health, controlled ? kFixedOne - 3932 : kFixedOne);
            Harness_StepFrames(2);
            EXPECT_EQ(events->Count(Event::TessukHurt, t), controlled ? 1 : 0);
            // Once its timer has passed it cowers, ducks a while and goes back to work.
            const WorkerTrace trace = Run(t, 180);
            const int cower = trace.First(TessukMotion::Cower);
            ASSERT_NE(cower, -1) << controlled << kind;
            EXPECT_NE(trace.First(kind == 0 ? TessukMotion::Chisel : TessukMotion::Scrub, size_t(cower)), -1)
                << controlled << kind;
            gControlledCharacter = nullptr;
            NextCase();
        }
    }
}

// Dying at full scale: still for ten frames, then 524 off the scale and 2 off each colour a frame, grey puffs
// every fourth frame until death + 65, gone once the scale is below 0.
TEST_F(TessukDamageTest, DyingShrinksDarkensAndPuffs)
{
    Tessuk* t = MakeStanding();
    auto* rock = new FakeCreatureAttacker(ObjectType::FallingRock, t->x, t->y - U(40));
    const int32_t death = gFrameCounter;
    t->TakeDamage(rock);
    const WorkerTrace trace = Run(t, 200);
    ASSERT_FALSE(trace.rows.empty());
    int32_t firstShrink = -1;
    for (size_t i = 1; i < trace.rows.size(); ++i) {
        if (trace.rows[i].scale < trace.rows[i - 1].scale) {
            firstShrink = trace.rows[i].frame;
            EXPECT_EQ(trace.rows[i - 1].scale - trace.rows[i].scale, 524);
            break;
        }
    }
    // Trace rows carry the frame counter after their frame: the brain shrank it in frame death + 11.
    EXPECT_EQ(firstShrink, death + 12);
    EXPECT_FALSE(Harness_IsLive(t));
    const int32_t gone = trace.rows.back().frame + 1;
    EXPECT_NEAR(gone, death + 137, 2);
    const int puffs = links->Count("spark 2");
    EXPECT_EQ(puffs, 16) << "every fourth frame from death to death + 65";
    EXPECT_EQ(trace.rows.back().paletteKind, 0);
}

// A worker that falls into a deadly drop screams, and is gone 60 frames later with a screen shake.
TEST_F(TessukDamageTest, TheDeadlyDrop)
{
    TessukRecord f;
    f.kind = 9;
    f.facing = 1;
    Level({{0, 200, 400, 200, 0}},
          {WorkerRecord(f, 380, 200), PathRecord_Plain(MapRecordType::DeadlyDrop, MapRect{400, 250, 700, 500})});
    Tessuk* t = MakeFromPath();
    t->nextMotion = TessukMotion::Walk;
    SoundRecorder sounds;
    EffectRecorder effects;
    effects.Start();
    WorkerTrace trace;
    int32_t fell = -1;
    for (int i = 0; i < 200 && Harness_IsLive(t); ++i) {
        Harness_StepFrames(1);
        effects.Poll(gFrameCounter);
        if (!Harness_IsLive(t)) {
            break;
        }
        trace.Record(t, gFrameCounter);
        if (fell == -1 && t->brain == TessukBrain::FallToDeath) {
            fell = gFrameCounter;
            EXPECT_EQ(t->health, 0);
        }
    }
    ASSERT_NE(fell, -1);
    EXPECT_FALSE(Harness_IsLive(t));
    EXPECT_NEAR(trace.rows.back().frame, fell + 61, 2);
    EXPECT_EQ(effects.Count(ObjectType::ScreenShake), 1);
    EXPECT_EQ(sounds.CountSequence(SoundCallKind::Sequence, 9), 1);
}

} // namespace
