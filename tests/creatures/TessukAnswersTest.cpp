// The worker's answers: every cell of the mood and stimulus table as the worker takes it, the slap answered in
// every mood through the real hit (voice, gesture, the mood's colours while it speaks, the new mood), the shared
// cycle of answer delays and the sick worker's doubled voice.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/WordMemory.h"
#include "tests/creatures/WorkerFixture.h"

#include <cstdio>

namespace {

using TessukAnswersTest = WorkerTest;

// The table as written down for the worker: voice/gesture/mood/sub-state, "-" a silent voice.
const char* const kExpected[8][17] = {
        {"3/4/0/12", "12/3/0/12", "12/3/0/12", "12/3/0/12", "-/43/0/12", "5/6/1/12", "23/6/0/12", "5/38/2/13", "-/43/0/12", "22/6/3/12", "10/6/0/12", "5/6/0/12", "10/6/0/12", "28/6/0/12", "22/6/3/12", "22/6/3/12", "22/6/0/12"},
        {"18/4/1/12", "21/6/1/12", "-/0/1/0", "21/6/1/12", "-/43/1/12", "5/6/1/12", "5/38/1/12", "5/38/2/13", "12/3/0/15", "22/6/3/12", "10/6/0/15", "5/6/1/12", "-/0/1/0", "5/6/1/12", "22/6/3/12", "22/6/3/12", "5/6/1/12"},
        {"18/4/1/12", "21/6/1/12", "-/0/1/0", "21/6/1/12", "5/6/1/12", "5/6/1/12", "5/38/1/12", "5/38/2/13", "12/3/0/15", "22/6/3/12", "10/6/0/15", "5/6/1/12", "-/0/1/0", "5/6/1/12", "22/6/3/12", "22/6/3/12", "5/6/1/12"},
        {"20/4/3/12", "22/6/3/12", "-/0/3/0", "22/6/3/12", "-/43/3/12", "5/6/3/12", "22/6/3/12", "22/6/4/13", "12/3/0/15", "22/6/3/12", "-/0/0/0", "22/6/4/12", "22/6/3/12", "22/6/3/12", "22/6/4/12", "22/6/4/12", "22/6/3/12"},
        {"20/4/4/12", "22/6/4/12", "-/0/4/0", "22/6/4/12", "28/6/3/12", "5/6/4/12", "-/0/4/0", "22/6/4/13", "22/3/4/12", "22/6/4/12", "-/0/0/0", "22/6/4/12", "-/0/4/0", "-/0/4/0", "-/0/4/0", "-/0/4/0", "-/0/4/0"},
        {"19/4/6/12", "10/39/6/12", "12/3/6/12", "12/3/6/12", "13/6/6/12", "5/6/6/12", "10/6/6/12", "12/3/0/13", "-/43/6/12", "22/6/3/12", "-/0/6/0", "10/3/6/12", "10/6/6/12", "10/3/6/12", "22/6/3/12", "22/6/3/12", "10/6/6/12"},
        {"19/4/6/12", "10/39/6/12", "12/3/6/12", "12/3/6/12", "13/6/6/12", "5/6/6/12", "10/6/6/12", "12/3/0/13", "-/43/6/12", "-/0/6/0", "-/0/6/0", "10/3/6/12", "10/6/6/12", "10/3/6/12", "22/6/3/12", "22/6/3/12", "10/6/6/12"},
        {"24/6/7/12", "24/6/7/12", "24/3/7/12", "24/3/7/12", "24/6/7/12", "-/0/7/0", "-/0/7/0", "28/6/7/13", "-/0/7/0", "-/0/7/0", "-/0/7/0", "-/0/7/0", "-/0/7/0", "-/0/7/0", "-/0/7/0", "24/6/7/12", "24/6/7/12"},
};

TessukResponse Parse(const char* cell)
{
    TessukResponse r{};
    char voice[8] = {};
    int motion = 0, mood = 0, sub = 0;
    EXPECT_EQ(std::sscanf(cell, "%7[^/]/%d/%d/%d", voice, &motion, &mood, &sub), 4) << cell;
    r.voice = int16_t(voice[0] == '-' ? -1 : std::atoi(voice));
    r.motion = int16_t(motion);
    r.mood = int16_t(mood);
    r.subState = int16_t(sub);
    return r;
}

TEST_F(TessukAnswersTest, EveryCellOfTheTableInEveryMood)
{
    Tessuk* t = MakeStanding();
    for (bool maySadden : {false, true}) {
        t->flagsA = uint16_t(maySadden ? t->flagsA | TessukFlagA::MaySadden : t->flagsA & ~TessukFlagA::MaySadden);
        for (int16_t mood = 0; mood < 8; ++mood) {
            for (int16_t column = 0; column < 17; ++column) {
                const TessukResponse want = Parse(kExpected[mood][column]);
                t->mood = mood;
                const int16_t sub = t->TakeResponse(column);
                ASSERT_NE(t->response, nullptr);
                const std::string where = std::to_string(mood) + "/" + std::to_string(column);
                EXPECT_EQ(t->response->voice, want.voice) << where;
                EXPECT_EQ(t->response->motion, want.motion) << where;
                EXPECT_EQ(t->response->mood, want.mood) << where;
                EXPECT_EQ(sub, want.subState) << where;
                // Sadness is taken only by a worker that may become sad.
                const int16_t moodAfter = want.mood == TessukMood::Sad && !maySadden ? mood : want.mood;
                EXPECT_EQ(t->mood, moodAfter) << where;
                // The saved form names the same entry.
                EXPECT_EQ(Tessuk_ResponseFromOffset(t->ResponseOffset()), t->response) << where;
            }
        }
    }
    EXPECT_EQ(Tessuk_ResponseFromOffset(-1), nullptr);
    EXPECT_EQ(Tessuk_ResponseFromOffset(4), nullptr);
    EXPECT_EQ(Tessuk_ResponseFromOffset(136 * 8), nullptr);
}

// The hero's slap in each mood: the slapped column's answer is said and made after 30 frames, in the mood's
// colours while it speaks; the mood becomes the answer's (the hero's slap saddens even without the flag).
TEST_F(TessukAnswersTest, TheSlapAnsweredInEveryMood)
{
    const int16_t paletteOfMood[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int16_t mood = 0; mood < 8; ++mood) {
        const TessukResponse want = Parse(kExpected[mood][TessukStimulus::Slapped]);
        Tessuk* t = MakeStanding();
        auto* hero = new FakeCreatureAttacker(ObjectType::Kiv, t->x + U(20), t->y, 62);
        t->mood = mood;
        gTessuksListening = 0;
        SoundRecorder sounds;
        EXPECT_EQ(t->TakeDamage(hero), 1);
        const std::string where = "mood " + std::to_string(mood);
        EXPECT_EQ(t->health, mood == TessukMood::Sick ? kFixedOne : kFixedOne - 5046) << where;
        EXPECT_EQ(t->mood, want.mood) << where;
        EXPECT_EQ(t->brain, TessukBrain::Listening) << where;
        EXPECT_EQ(t->brainSubState, want.subState) << where;
        EXPECT_EQ(t->resumeSubState, 7) << where;
        EXPECT_EQ(gTessuksListening, 1) << where;
        const size_t hurtCalls = sounds.calls.size();
        const WorkerTrace trace = Run(t, 30 + 40);
        // The answer's voice comes at the timer.
        const VoiceNote note = WorkerKit_VoiceNote(want.voice);
        int said = 0;
        for (size_t i = hurtCalls; i < sounds.calls.size(); ++i) {
            const SoundCallRecord& c = sounds.calls[i].call;
            said += c.program == note.program && c.note == note.note;
        }
        EXPECT_GE(said, 1) << where << " voice " << want.voice;
        const int gesture = trace.First(want.motion);
        ASSERT_NE(gesture, -1) << where << " makes gesture " << want.motion;
        EXPECT_GE(trace.rows[size_t(gesture)].frame, 30) << where;
        if (want.motion != TessukMotion::Shrug) {
            EXPECT_EQ(trace.rows[size_t(gesture) + 1].paletteKind, paletteOfMood[t->mood]) << where;
        }
        EXPECT_EQ(trace.rows.back().paletteKind, 0) << where << ": colours back after speaking";
        NextCase();
    }
}

// A sad worker slapped by another worker keeps its mood; slapped by the hero it takes the answer's.
TEST_F(TessukAnswersTest, ASadWorkerSlappedByAnotherKeepsItsMood)
{
    Tessuk* t = MakeStanding();
    Tessuk* other = MakeFromPath();
    other->currentMotion = TessukMotion::Slap;
    t->mood = TessukMood::Sad;
    t->TakeDamage(other);
    EXPECT_EQ(t->mood, TessukMood::Sad);
    EXPECT_EQ(t->response, Tessuk_ResponseEntry(TessukMood::Sad, TessukStimulus::Slapped));
    other->currentMotion = TessukMotion::Idle;
    const int32_t health = t->health;
    t->TakeDamage(other);
    EXPECT_EQ(t->health, health) << "a worker hits only in its slap";
}

TEST_F(TessukAnswersTest, AnswerDelaysCycleOverTheListeners)
{
    struct Case
    {
        int16_t listening;
        std::vector<int32_t> delays;
    } cases[] = {
        {0, {0, 0, 0}},
        {1, {0, 0, 0}},
        {4, {0, 6, 12, 18, 0, 6}},
        {8, {0, 6, 12, 18, 24, 30, 0}},
    };
    for (const Case& c : cases) {
        gTessuksListening = c.listening;
        gTessukDelayIndex = 0;
        std::vector<int32_t> got;
        for (size_t i = 0; i < c.delays.size(); ++i) {
            got.push_back(Tessuk_NextAnswerDelay());
        }
        EXPECT_EQ(got, c.delays) << c.listening;
    }
    // Fewer listeners than the index: the cycle starts again.
    gTessuksListening = 2;
    gTessukDelayIndex = 5;
    EXPECT_EQ(Tessuk_NextAnswerDelay(), 0);
}

TEST_F(TessukAnswersTest, ListeningIsCountedOnceAndGivenBackWhenTheWorkerGoes)
{
    Tessuk* a = MakeStanding();
    Tessuk* b = MakeFromPath();
    auto* hero = new FakeCreatureAttacker(ObjectType::Kiv, a->x + U(20), a->y, 62);
    a->TakeDamage(hero);
    a->TakeDamage(hero);
    b->TakeDamage(hero);
    EXPECT_EQ(gTessuksListening, 2);
    a->health = 0;
    Remove(a);
    EXPECT_EQ(gTessuksListening, 1);
    b->StopListening();
    b->StopListening();
    EXPECT_EQ(gTessuksListening, 0) << "never below the listeners there are";
}

// A sick worker says its answers with the pitch turned round, and voice 24 as two voices.
TEST_F(TessukAnswersTest, TheSickWorkersDoubledVoice)
{
    struct Case
    {
        int16_t mood, voice;
        std::vector<int16_t> notes;
    } cases[] = {
        {TessukMood::Calm, 24, {24}},
        {TessukMood::Sick, 24, {24, 28}},
        {TessukMood::Sick, 22, {22}},
    };
    Tessuk* t = MakeStanding();
    for (const Case& c : cases) {
        t->mood = c.mood;
        SoundRecorder sounds;
        t->PlayVoice(c.voice);
        std::vector<int16_t> said;
        for (const RecordedSound& s : sounds.calls) {
            for (int16_t v : {22, 24, 28}) {
                const VoiceNote n = WorkerKit_VoiceNote(v);
                if (s.call.program == n.program && s.call.note == n.note) {
                    said.push_back(v);
                }
            }
        }
        EXPECT_EQ(said, c.notes) << c.mood << " " << c.voice;
    }
}

// A word is new once per ring position; the gap marker reads as nothing; off screen nothing is heard, though
// the position is used up; a guard's warning is heard at any scale.
TEST_F(TessukAnswersTest, HeardWordReadsEachNewWordOnce)
{
    Tessuk* t = MakeStanding();
    auto* memory = new WordMemory;
    WordMemory* before = gWordMemory;
    gWordMemory = memory;
    memory->ringPos = 1;
    memory->lastWord = 6;
    EXPECT_EQ(t->HeardWord(), 6);
    EXPECT_EQ(t->HeardWord(), -2) << "no new word";
    memory->ringPos = 2;
    memory->lastWord = -1;
    EXPECT_EQ(t->HeardWord(), -1) << "the gap marker";
    EXPECT_EQ(t->HeardWord(), -1);
    memory->ringPos = 3;
    memory->lastWord = 9;
    EXPECT_EQ(t->HeardWord(), -1) << "the hero's words need the hero at the worker's scale";
    t->x = U(5000);
    memory->ringPos = 4;
    memory->lastWord = 6;
    EXPECT_EQ(t->HeardWord(), -1) << "off screen";
    EXPECT_EQ(t->lastWordPos, 4);
    gWordMemory = before;
}

} // namespace
