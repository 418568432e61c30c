// The lever worker with a real lever: it pulls now and then, the lever moving its switch; it answers the hero's
// words with its own voices and keeps pulling, and consoled by the real hero it leaves the lever to listen. The
// sick worker with the real tortured worker above it: held there it only reads words, shrugs off a blast and is
// not cured; on its own it listens, answers, and the cure stands it up.
#include "effects/ColourFlicker.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/Grid.h"
#include "engine/world/records/TorturedTessukRecord.h"
#include "mechanisms/Lever.h"
#include "mechanisms/TorturedTessuk.h"
#include "tests/creatures/WorkerRoadFixture.h"
#include "tests/mechanisms/MechanismFixture.h"

namespace {

constexpr int16_t kLeverSwitch = 62;
constexpr int16_t kReleaseSwitch = 63;
constexpr int16_t kKillSwitch = 64;

class TessukLeverSickTest : public WorkerRoadTest
{
protected:
    void SetUp() override
    {
        WorkerRoadTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(1009, {{5696, 1}, {5708, 6}, {5760, 4}, {5796, 6}, {5848, 4}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(518, {{20864, 5}, {20892, 10}, {21000, 10}}, {20892, 21000}), nullptr);
        ASSERT_NE(Mech_MakeAnim(375, {{500, 2}}, {500}), nullptr);
        ASSERT_NE(Mech_MakeAnim(6000, {{15384, 2}}, {15384}), nullptr);
        for (int16_t s : {kLeverSwitch, kReleaseSwitch, kKillSwitch}) {
            SwitchTable_Set(s, 0);
        }
    }
    static int Voices(const SoundRecorder& sounds, int16_t voice)
    {
        const VoiceNote v = WorkerKit_VoiceNote(voice);
        int n = 0;
        for (const auto& c : sounds.calls) {
            n += c.call.kind == SoundCallKind::KeyOn && c.call.program == v.program && c.call.note == v.note;
        }
        return n;
    }
    // A tortured worker whose box (16 wide, 20 high above his place) holds the point 50 above a worker's feet
    // standing at x on the floor.
    // The tortured worker hangs in the box from 20 above the record's top down to its top.
    static PathRecordDesc TorturedAbove(int16_t atX, int16_t top = 160)
    {
        TorturedTessukRecord r;
        r.releaseSwitch = kReleaseSwitch;
        r.killSwitch = kKillSwitch;
        return PathRecord_Of(MapRecordType::TorturedTessuk, {atX, top, int16_t(atX + 10), int16_t(top + 20)}, r);
    }
};

TEST_F(TessukLeverSickTest, TheLeverWorkerPullsAnswersAndIsConsoled)
{
    // It faces left, the lever one block ahead of it and a block up (a lever on the wall at 175).
    TessukRecord worker;
    worker.kind = TessukKind::LeverWorker;
    worker.facing = 0;
    LeverRecord lr;
    lr.switchOp = int16_t(SwitchOp::Toggle);
    lr.switchId = kLeverSwitch;
    Floors({WorkerRecord(worker, 312, 200), PathRecord_Of(MapRecordType::Lever, {277, 175, 297, 195}, lr)});
    const MapRecord leverRecord = NthRecord(MapRecordType::Lever, 0);
    auto* lever = new Lever(leverRecord, gPathData->IdFromRecord(leverRecord));
    Tessuk* t = MakeFromPath();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->brain, TessukBrain::LeverWorker);
    ASSERT_EQ(lever->x, t->x - Grid_BlockWidth(kFixedOne));

    // Left alone it pulls every 30 to 45 frames, and the lever moves its switch each time.
    int changes = 0, pulls = 0;
    int32_t previous = SwitchTable_Get(kLeverSwitch);
    std::vector<int32_t> pullFrames;
    for (int f = 0; f < 400; ++f) {
        const int16_t motion = t->currentMotion;
        Harness_StepFrames(1);
        if (t->currentMotion == TessukMotion::PullLever && motion != TessukMotion::PullLever) {
            ++pulls;
            pullFrames.push_back(gFrameCounter);
        }
        changes += SwitchTable_Get(kLeverSwitch) != previous;
        previous = SwitchTable_Get(kLeverSwitch);
    }
    EXPECT_GE(pulls, 5);
    EXPECT_EQ(changes, pulls) << "each pull moves the lever's switch once";
    for (size_t i = 1; i < pullFrames.size(); ++i) {
        EXPECT_GE(pullFrames[i] - pullFrames[i - 1], 30) << "pull " << i;
        EXPECT_LE(pullFrames[i] - pullFrames[i - 1], 90) << "pull " << i;
    }

    // The hero's words get the lever worker's own answers, and it goes back to pulling.
    Kiv* hero = Hero(250, false);
    struct Word
    {
        SpokenWord word;
        int16_t voice;
    } answers[] = {{SpokenWord::KivHello, 18}, {SpokenWord::KivFollowMe, 21}, {SpokenWord::KivAnger, 5}};
    for (const Word& w : answers) {
        SoundRecorder sounds;
        // Words are heard between pulls.
        ASSERT_TRUE(RunUntil(120, [&] { return t->brainSubState == 1 && t->currentMotion == TessukMotion::Idle; }));
        Say(w.word);
        bool answered = false;
        for (int f = 0; f < 120 && !answered; ++f) {
            Harness_StepFrames(1);
            answered = Voices(sounds, w.voice) > 0;
        }
        EXPECT_TRUE(answered) << "word " << int(w.word);
        EXPECT_EQ(t->brain, TessukBrain::LeverWorker);
    }
    const int32_t before = SwitchTable_Get(kLeverSwitch);
    bool pulledAgain = false;
    for (int f = 0; f < 150 && !pulledAgain; ++f) {
        Harness_StepFrames(1);
        pulledAgain = SwitchTable_Get(kLeverSwitch) != before;
    }
    EXPECT_TRUE(pulledAgain) << "after the answers it pulls again";

    // Consoled by the hero's touch (his sympathy, said facing it a block away) it stops work and listens.
    hero->x = t->x - Grid_BlockWidth(kFixedOne);
    hero->anim.flags &= uint16_t(~AnimFlag::FlipX);
    ASSERT_TRUE(RunUntil(120, [&] { return t->brainSubState == 1 && t->currentMotion == TessukMotion::Idle; }));
    PadScript_Start(PadScript_Parse("hold Word7 2; wait 100"));
    bool touched = false;
    const bool listening = RunUntil(100, [&] {
        touched = touched || hero->currentMotion == KivMotion::Sympathize;
        return t->brain == TessukBrain::Listening;
    });
    EXPECT_TRUE(touched) << "the hero touched it";
    ASSERT_TRUE(listening) << "brain " << t->brain << " sub " << t->brainSubState;
    EXPECT_EQ(t->brainSubState, 7);
    EXPECT_EQ(gTessuksListening, 1);
    const int32_t held = SwitchTable_Get(kLeverSwitch);
    Harness_StepFrames(120);
    EXPECT_EQ(SwitchTable_Get(kLeverSwitch), held) << "a listener leaves the lever alone";
}

TEST_F(TessukLeverSickTest, TheSickWorkerHeldByTheTorturerOrOnItsOwn)
{
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "under the tortured worker" : "on its own");
        TessukRecord sick;
        sick.kind = TessukKind::Chiseller;
        sick.moodIndex = 4;
        sick.facing = 1;
        std::vector<PathRecordDesc> records = {WorkerRecord(sick, 300, 200)};
        if (held) {
            records.push_back(TorturedAbove(300));
        }
        Floors(records);
        if (held) {
            const MapRecord r = NthRecord(MapRecordType::TorturedTessuk, 0);
            ASSERT_NE(new TorturedTessuk(r, gPathData->IdFromRecord(r)), nullptr);
        }
        Tessuk* t = MakeFromPath();
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->brain, TessukBrain::Sick);
        EXPECT_EQ(t->currentMotion, TessukMotion::Crouch);
        EXPECT_EQ(gTessukLinks.torturedAt(Fx16(t->x), Fx16(t->y - U(50))), held);
        Hero(250, false);
        Harness_StepFrames(10);

        // A word: the held one reads it and does nothing; the free one listens and answers with a duck.
        Say(SpokenWord::KivWait);
        WorkerTrace trace = Run(t, 80);
        EXPECT_EQ(t->brain, TessukBrain::Sick);
        const auto motions = trace.Motions();
        const bool ducked = std::find(motions.begin(), motions.end(), TessukMotion::Duck) != motions.end();
        EXPECT_EQ(ducked, !held);
        EXPECT_EQ(gTessuksListening, held ? 0 : 1);

        // A blast next to it: the held one is spared, the free one torn apart.
        auto* blast = new FakeCreatureAttacker(ObjectType::Explosion, t->x + U(10), t->y);
        t->TakeDamage(blast);
        blast->flags |= ObjectFlag::Dead;
        EXPECT_EQ(t->health > 0, held);
        if (!held) {
            NextWorld();
            continue;
        }
        // The cure of the chant does not reach the held one.
        t->OnPossessed();
        Harness_StepFrames(30);
        EXPECT_EQ(t->mood, TessukMood::Sick);
        EXPECT_EQ(t->currentMotion, TessukMotion::Crouch);

        // The torturer gone, it starts to listen, but the word it read while held is not answered.
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::TorturedTessuk)) {
            o->flags |= ObjectFlag::Dead;
        }
        trace = Run(t, 80);
        EXPECT_EQ(t->brainSubState, 1);
        EXPECT_EQ(gTessuksListening, 1);
        EXPECT_EQ(trace.First(TessukMotion::Duck), -1);
        NextWorld();
    }
}

// At half scale the tortured worker hangs half as high above the sick one's feet, and holds it all the same: it
// does not start to listen.
TEST_F(TessukLeverSickTest, AHalfScaleSickWorkerIsHeldByTheTorturedOneAboveIt)
{
    TessukRecord sick;
    sick.kind = TessukKind::Chiseller;
    sick.moodIndex = 4;
    sick.facing = 1;
    sick.scale = 1;
    Floors({WorkerRecord(sick, 300, 150), TorturedAbove(300, 135)});
    const MapRecord r = NthRecord(MapRecordType::TorturedTessuk, 0);
    ASSERT_NE(new TorturedTessuk(r, gPathData->IdFromRecord(r)), nullptr);
    Tessuk* t = MakeFromPath();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->brain, TessukBrain::Sick);
    ASSERT_NE(t->scale, kFixedOne);
    ASSERT_TRUE(gTessukLinks.torturedAt(Fx16(t->x), Fx16(t->y - U(25))));
    ASSERT_FALSE(gTessukLinks.torturedAt(Fx16(t->x), Fx16(t->y - U(50))));
    Harness_StepFrames(30);
    EXPECT_EQ(t->brain, TessukBrain::Sick);
    EXPECT_EQ(t->brainSubState, 0);
    EXPECT_EQ(gTessuksListening, 0);
}

TEST_F(TessukLeverSickTest, CuredTheSickWorkerStandsUp)
{
    TessukRecord sick;
    sick.kind = TessukKind::Chiseller;
    sick.moodIndex = 4;
    Floors({WorkerRecord(sick, 300, 200)});
    Tessuk* t = MakeFromPath();
    ASSERT_NE(t, nullptr);
    Harness_StepFrames(20);
    ASSERT_EQ(t->brainSubState, 1) << "crouched and listening";
    EffectRecorder effects;
    effects.Start();
    t->OnPossessed();
    bool stood = false;
    for (int f = 0; f < 60 && !stood; ++f) {
        Harness_StepFrames(1);
        effects.Poll(gFrameCounter);
        stood = t->currentMotion == TessukMotion::Idle;
    }
    EXPECT_TRUE(stood);
    EXPECT_EQ(t->mood, TessukMood::Calm);
    EXPECT_EQ(t->brainSubState, 3);
    EXPECT_EQ(effects.Count(ObjectType::ColourFlicker), 1) << "a flicker of green as it is cured";
}

} // namespace
