// The worker's answers: the table of moods and stimuli, the shared cycle of answer delays, the voice players,
// the reading of heard words and the test of which worker a greeting is meant for.
#include "creatures/tessuk/Tessuk.h"

#include "creatures/tessuk/TessukLinks.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"

#include <algorithm>

// Row per mood, column per stimulus: voice, gesture, mood taken, Listening sub-state.
const TessukResponse kTessukResponses[kTessukResponseCount] = {
    // 0
    {3, 4, 0, 12}, {12, 3, 0, 12}, {12, 3, 0, 12}, {12, 3, 0, 12}, {-1, 43, 0, 12}, {5, 6, 1, 12},
    {23, 6, 0, 12}, {5, 38, 2, 13}, {-1, 43, 0, 12}, {22, 6, 3, 12}, {10, 6, 0, 12}, {5, 6, 0, 12},
    {10, 6, 0, 12}, {28, 6, 0, 12}, {22, 6, 3, 12}, {22, 6, 3, 12}, {22, 6, 0, 12},
    // 1
    {18, 4, 1, 12}, {21, 6, 1, 12}, {-1, 0, 1, 0}, {21, 6, 1, 12}, {-1, 43, 1, 12}, {5, 6, 1, 12},
    {5, 38, 1, 12}, {5, 38, 2, 13}, {12, 3, 0, 15}, {22, 6, 3, 12}, {10, 6, 0, 15}, {5, 6, 1, 12},
    {-1, 0, 1, 0}, {5, 6, 1, 12}, {22, 6, 3, 12}, {22, 6, 3, 12}, {5, 6, 1, 12},
    // 2
    {18, 4, 1, 12}, {21, 6, 1, 12}, {-1, 0, 1, 0}, {21, 6, 1, 12}, {5, 6, 1, 12}, {5, 6, 1, 12},
    {5, 38, 1, 12}, {5, 38, 2, 13}, {12, 3, 0, 15}, {22, 6, 3, 12}, {10, 6, 0, 15}, {5, 6, 1, 12},
    {-1, 0, 1, 0}, {5, 6, 1, 12}, {22, 6, 3, 12}, {22, 6, 3, 12}, {5, 6, 1, 12},
    // 3
    {20, 4, 3, 12}, {22, 6, 3, 12}, {-1, 0, 3, 0}, {22, 6, 3, 12}, {-1, 43, 3, 12}, {5, 6, 3, 12},
    {22, 6, 3, 12}, {22, 6, 4, 13}, {12, 3, 0, 15}, {22, 6, 3, 12}, {-1, 0, 0, 0}, {22, 6, 4, 12},
    {22, 6, 3, 12}, {22, 6, 3, 12}, {22, 6, 4, 12}, {22, 6, 4, 12}, {22, 6, 3, 12},
    // 4
    {20, 4, 4, 12}, {22, 6, 4, 12}, {-1, 0, 4, 0}, {22, 6, 4, 12}, {28, 6, 3, 12}, {5, 6, 4, 12},
    {-1, 0, 4, 0}, {22, 6, 4, 13}, {22, 3, 4, 12}, {22, 6, 4, 12}, {-1, 0, 0, 0}, {22, 6, 4, 12},
    {-1, 0, 4, 0}, {-1, 0, 4, 0}, {-1, 0, 4, 0}, {-1, 0, 4, 0}, {-1, 0, 4, 0},
    // 5
    {19, 4, 6, 12}, {10, 39, 6, 12}, {12, 3, 6, 12}, {12, 3, 6, 12}, {13, 6, 6, 12}, {5, 6, 6, 12},
    {10, 6, 6, 12}, {12, 3, 0, 13}, {-1, 43, 6, 12}, {22, 6, 3, 12}, {-1, 0, 6, 0}, {10, 3, 6, 12},
    {10, 6, 6, 12}, {10, 3, 6, 12}, {22, 6, 3, 12}, {22, 6, 3, 12}, {10, 6, 6, 12},
    // 6
    {19, 4, 6, 12}, {10, 39, 6, 12}, {12, 3, 6, 12}, {12, 3, 6, 12}, {13, 6, 6, 12}, {5, 6, 6, 12},
    {10, 6, 6, 12}, {12, 3, 0, 13}, {-1, 43, 6, 12}, {-1, 0, 6, 0}, {-1, 0, 6, 0}, {10, 3, 6, 12},
    {10, 6, 6, 12}, {10, 3, 6, 12}, {22, 6, 3, 12}, {22, 6, 3, 12}, {10, 6, 6, 12},
    // 7
    {24, 6, 7, 12}, {24, 6, 7, 12}, {24, 3, 7, 12}, {24, 3, 7, 12}, {24, 6, 7, 12}, {-1, 0, 7, 0},
    {-1, 0, 7, 0}, {28, 6, 7, 13}, {-1, 0, 7, 0}, {-1, 0, 7, 0}, {-1, 0, 7, 0}, {-1, 0, 7, 0},
    {-1, 0, 7, 0}, {-1, 0, 7, 0}, {-1, 0, 7, 0}, {24, 6, 7, 12}, {24, 6, 7, 12},
};

// The table is stored row by row, 17 entries to a mood. Sad (3) with Slapped (7) gives 3 * 17 + 7
// = 58, the entry {22, 6, 4, 13}.
const TessukResponse* Tessuk_ResponseEntry(int16_t mood, int16_t column)
{
    if (mood < 0 || mood >= TessukMood::Count || column < 0 || column >= TessukStimulus::Count) {
        return nullptr;
    }
    return &kTessukResponses[mood * TessukStimulus::Count + column];
}

// Undoes ResponseOffset: 464 / 8 gives entry 58. An offset inside an entry, such as 460, or one at
// the table's end, 1088, gives null.
const TessukResponse* Tessuk_ResponseFromOffset(int32_t offset)
{
    // The sign test is needed on its own: -8 divides evenly by 8 and its index, -1, is below the
    // count, so it would pass the other two tests.
    if (offset < 0 || offset % int32_t(sizeof(TessukResponse)) != 0 ||
        offset / int32_t(sizeof(TessukResponse)) >= kTessukResponseCount) {
        return nullptr;
    }
    return &kTessukResponses[offset / int32_t(sizeof(TessukResponse))];
}

int32_t Tessuk::ResponseOffset() const
{
    if (!response) {
        return -1;
    }
    // Subtracting the pointers counts entries, not bytes, hence the multiplication. This holds
    // only while response points into kTessukResponses.
    return int32_t(response - kTessukResponses) * int32_t(sizeof(TessukResponse));
}

// A calm worker who is slapped gets {5, 38, 2, 13}: he turns Furious and 13 is returned. A result
// of 0 can mean an entry without a sub-state or a column out of range; in the second case the old
// response stays in place.
int16_t Tessuk::TakeResponse(int16_t column)
{
    const TessukResponse* entry = Tessuk_ResponseEntry(mood, column);
    if (!entry) {
        return 0;
    }
    // Stored before the mood changes, so voice and gesture come from the row of the mood he was
    // in, not the one he moves to.
    response = entry;
    // Without MaySadden only the change to Sad is dropped; the entry's voice, gesture and
    // sub-state still apply. Distraught is not held back by the flag.
    if (entry->mood != TessukMood::Sad || (flagsA & TessukFlagA::MaySadden)) {
        mood = entry->mood;
    }
    return entry->subState;
}

// With three workers listening, successive calls give 0, 6, 12 and then 0 again, so their answers
// are spread out.
int32_t Tessuk_NextAnswerDelay()
{
    const int16_t n = std::min<int16_t>(gTessuksListening, 6);
    // Also catches an index left too high when workers have stopped listening since the last call.
    if (gTessukDelayIndex >= n || gTessukDelayIndex < 0) {
        gTessukDelayIndex = 0;
    }
    if (n <= 0) {
        return 0;
    }
    return kTessukAnswerDelays[gTessukDelayIndex++];
}

// A sick worker speaks with his pitch negated, and voice 24 is replaced by a pair of voices, 24
// and 28.
void Tessuk::PlayVoice(int16_t voice)
{
    const bool inside = InCamera();
    const int16_t volume = inside ? 0 : 80;
    if (mood != TessukMood::Sick) {
        Kiv_PlayVoice(voice, volume, voicePitch, this);
        return;
    }
    if (voice != 24) {
        Kiv_PlayVoice(voice, volume, int16_t(-voicePitch), this);
        return;
    }
    // Volume and pitch are drawn afresh for each of the two voices, so the pair varies from one
    // time to the next. With a voicePitch of 200, a draw of -3 gives a pitch of -300 - 200 = -500.
    const int16_t v1 = int16_t(inside ? Math_Random(55, 90) : Math_Random(20, 50));
    Kiv_PlayVoice(24, v1, int16_t(Math_Random(-5, 0) * 100 - voicePitch), this);
    const int16_t v2 = int16_t(inside ? Math_Random(60, 110) : Math_Random(20, 60));
    Kiv_PlayVoice(28, v2, int16_t(Math_Random(-5, 0) * 100 - voicePitch), this);
}

void Tessuk::PlayHurtVoice()
{
    const int16_t voice = Math_Random(0, 127) < 64 ? 9 : 16;
    const int16_t volume = InCamera() ? 0 : 80;
    // Health above full would make the loss negative, so it counts as none.
    const int32_t lost = std::max(0, kFixedOne - health);
    // Whole division makes the pitch rise in steps of 200 for every 0.15 of health lost. At half
    // health 32768 / 9830 gives 3, so the pitch is drawn between 600 and 800.
    const int16_t base = int16_t(200 * (lost / 9830)); // 0.15 in 16.16
    Kiv_PlayVoice(voice, volume, int16_t(Math_Random(base, int16_t(base + 200))), this);
}

// Returns the word when a new one is heard, -2 when there is nothing new, and -1 when the last
// entry is -1 or the worker is in no position to hear.
int16_t Tessuk::HeardWord()
{
    int16_t word = -2;
    if (gWordMemory) {
        if (gWordMemory->ringPos != lastWordPos) {
            // Recorded before the tests below, so a word that comes while the worker is off camera
            // or at another scale is used up and not heard later.
            lastWordPos = gWordMemory->ringPos;
            word = gWordMemory->lastWord;
        } else {
            word = gWordMemory->lastWord == -1 ? -1 : -2;
        }
    }
    if (GetOffscreenSide() != CameraSide(0)) {
        return -1;
    }
    // Words 1 to 24, except GrelLookOut, count only when the hero exists and is at the worker's
    // scale. Other values skip this test.
    if (word >= 1 && word <= 24 && word != int16_t(SpokenWord::GrelLookOut)) {
        const Kiv* hero = Kiv_Get();
        if (!hero || hero->scale != scale) {
            return -1;
        }
    }
    return word;
}

// True unless another worker has a better claim. Being faced by the hero counts first and distance
// only decides between equals: a worker he faces at 100 keeps the greeting over one behind him at
// 40.
bool Tessuk::IsAddressed() const
{
    const Kiv* hero = Kiv_Get();
    if (!hero || !gCreatureList) {
        return true;
    }
    const bool facesMe = hero->IsFacing(this) != 0;
    const int32_t myDistance = Math_Distance(hero->x, hero->y, x, y);
    for (int16_t i = 0; i < gCreatureList->count; ++i) {
        auto* other = static_cast<Creature*>(gCreatureList->items[i]);
        if (!other) {
            break;
        }
        // Only workers at the hero's scale, inside the camera and not yet listening compete, so
        // repeated greetings can reach one worker after another.
        if (other == this ||
            (other->type != uint16_t(ObjectType::Tessuk) && other->type != uint16_t(ObjectType::TessukRecord)) ||
            other->scale != hero->scale || other->brain == TessukBrain::Listening ||
            !gMapManager.IsPointInCamera(other->level, other->path, Fx16(other->x), Fx16(other->y), 0)) {
            continue;
        }
        const bool facesOther = hero->IsFacing(other) != 0;
        if (facesOther && !facesMe) {
            return false;
        }
        // Strictly nearer, so two workers at the same distance do not rule each other out and both
        // may answer.
        if (Math_Distance(hero->x, hero->y, other->x, other->y) < myDistance && facesOther == facesMe) {
            return false;
        }
    }
    return true;
}

int16_t Tessuk::IsGiddyHere() const
{
    // The link is a function pointer that may be unset, so it is tested before the call; unset or
    // off camera counts as not giddy.
    if (!gTessukLinks.shimmerBright || !InCamera()) {
        return 0;
    }
    return gTessukLinks.shimmerBright();
}
