// The hero's words: the eight word buttons said standing or crouched, the slap that anger becomes and the
// comforting touch of sympathy when somebody stands in front of him.
#include "creatures/tessuk/Tessuk.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "engine/input/PadInput.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/Grid.h"
#include "hero/Kiv.h"

namespace {

// Turns the word buttons into voices, remembered words and hero motions. One table ties each
// button to a voice, a word and two gestures, one standing and one crouched. SpeakWord only
// returns the next motion and M_Speak sets it, while SpeakCrouched sets the motion itself. Both
// collect presses in latchedInput. The slap and the touch search for their target twice: when the
// motion is chosen and again on the frame that lands.
struct WordRow
{
    // Index into kKivActionMask, not a button bit.
    int16_t action;
    int16_t voice;
    SpokenWord word;
    int16_t standing;
    int16_t crouched;
};

// In the order they are tested: the first row whose button is in the bits is said.
constexpr WordRow kWords[8] = {
    {11, 4, SpokenWord::KivFollowMe, KivMotion::Speak1, KivMotion::CrouchSpeak1},
    {13, 6, SpokenWord::KivWait, KivMotion::Speak2, KivMotion::CrouchSpeak2},
    {14, 3, SpokenWord::KivHello, KivMotion::Speak3, KivMotion::CrouchSpeak1},
    {12, 25, SpokenWord::KivWork, KivMotion::Speak4, KivMotion::CrouchSpeak2},
    {15, 17, SpokenWord::KivAllOfYou, KivMotion::Speak3, KivMotion::CrouchSpeak2},
    {16, 5, SpokenWord::KivAnger, KivMotion::Speak2, KivMotion::CrouchSpeak1},
    {17, 26, SpokenWord::KivStopIt, KivMotion::Speak1, KivMotion::CrouchSpeak2},
    {18, 28, SpokenWord::KivSympathy, KivMotion::Speak4, KivMotion::CrouchSpeak1},
};
// SpeakWord recognises these two rows by address, so the indexes must follow any change of order
// in kWords.
constexpr size_t kAngerRow = 5;
constexpr size_t kSympathyRow = 7;
// Tessuk motion 47 is the other one in which a worker cannot be slapped.
constexpr int16_t kTessukUnslappableMotion = 47;

const WordRow* FirstWord(uint32_t bits)
{
    for (const WordRow& row : kWords) {
        // With the bits for actions 13 and 16 both set, KivWait is returned, because its row
        // stands before KivAnger.
        if (bits & kKivActionMask[row.action]) {
            return &row;
        }
    }
    return nullptr;
}

void PushWord(SpokenWord word)
{
    if (gWordMemory) {
        gWordMemory->PushWord(uint8_t(word));
    }
}

// Hello sounds glad or cross by how the rescued and the killed workers stand.
int16_t VoiceOf(const WordRow& row, int16_t mood)
{
    if (row.word == SpokenWord::KivHello) {
        // Mood 3 picks voice 20 and mood 5 picks voice 19. Other moods keep voice 3, the one in
        // the table.
        return mood == 3 ? 20 : mood == 5 ? 19 : 3;
    }
    return row.voice;
}

} // namespace

// Returns the motion to enter, or -1 when there is nothing to say. The caller has to set
// currentMotion.
int16_t Kiv::SpeakWord(uint32_t bits)
{
    const uint32_t held = gPadInput.pads[gActivePadIndex & 1].held;
    // Chant is read from the held buttons rather than from the bits passed in, and it wins over a
    // word in them.
    if ((held & PadBit::Chant) && !(kivFlags & KivFlag::ChantLatched)) {
        motionTimer = gFrameCounter + 90;
        Sound_PlaySequence(SeqId::Ohm, 0, 1);
        subState = 0;
        return KivMotion::Chant;
    }
    const WordRow* row = FirstWord(bits);
    if (!row) {
        return -1;
    }
    // Signed by facing, so x + ahead is one grid block in front of him on either side.
    const int32_t ahead = FacesLeft() ? -Grid_BlockWidth(scale) : Grid_BlockWidth(scale);
    const int32_t feet5 = y - 5 * kFixedOne;
    if (row == &kWords[kAngerRow]) {
        // The trap is looked for higher up than the creatures and only one block ahead, and it
        // must be visible to count.
        const int32_t trapY = y - Math_FixedMul(30 * kFixedOne, scale);
        const AnimatedObject* trap = FindObjectOfTypeAt(int16_t(ObjectType::GhostTrap), Fx16(x + ahead), Fx16(trapY));
        if (FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(x + ahead), Fx16(feet5)) ||
            FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(x + 2 * ahead), Fx16(feet5)) ||
            (trap && (trap->anim.flags & AnimFlag::Visible)) ||
            FindObjectOfTypeAt(int16_t(ObjectType::Grel), Fx16(x + ahead), Fx16(feet5)) ||
            FindObjectOfTypeAt(int16_t(ObjectType::Grel), Fx16(x + 2 * ahead), Fx16(feet5)) ||
            FindObjectOfTypeAt(int16_t(ObjectType::Morbath), Fx16(x + ahead), Fx16(feet5)) ||
            FindObjectOfTypeAt(int16_t(ObjectType::Morbath), Fx16(x + 2 * ahead), Fx16(feet5))) {
            // Returning here skips the voice and PushWord, so an anger that becomes a slap is
            // neither heard nor remembered.
            return KivMotion::Slap;
        }
    }
    if (row == &kWords[kSympathyRow]) {
        // Remembered before the search, so the word counts whether he touches a worker or only
        // speaks. On a touch M_Sympathize plays a voice of its own.
        PushWord(row->word);
        const int32_t touchY = y - Math_FixedMul(40 * kFixedOne, scale);
        if (FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(x + ahead), Fx16(touchY))) {
            return KivMotion::Sympathize;
        }
        Kiv_PlayVoice(row->voice, 0, 0, this);
        return row->standing;
    }
    Kiv_PlayVoice(VoiceOf(*row, mood), 0, 0, this);
    PushWord(row->word);
    return row->standing;
}

// There is no target search here, so anger and sympathy said crouched stay plain words. Returns
// false when no word is latched.
bool Kiv::SpeakCrouched()
{
    latchedInput |= gPadInput.pads[gActivePadIndex & 1].pressed;
    const WordRow* row = FirstWord(latchedInput);
    if (!row) {
        return false;
    }
    Kiv_PlayVoice(VoiceOf(*row, mood), 0, 0, this);
    PushWord(row->word);
    currentMotion = row->crouched;
    creatureFlags |= CreatureFlag::MotionChanged; // the same gesture again starts over
    return true;
}

// SpeakStart and the four gestures: words pressed meanwhile are said when the gesture ends.
void Kiv::M_Speak()
{
    latchedInput |= gPadInput.pads[gActivePadIndex & 1].pressed;
    if (!LastFrame()) {
        return;
    }
    const int16_t next = SpeakWord(latchedInput);
    if (next == -1) {
        StandStill();
    } else {
        currentMotion = next;
        // Chant and Sympathize post the noise as well; the slap alone stays quiet.
        if (next != KivMotion::Slap) {
            EventBoard_Post(Event::LoudNoise, this);
        }
        creatureFlags |= CreatureFlag::MotionChanged;
    }
    // Cleared after the decision so that a word is not said again at the end of the next gesture.
    latchedInput = 0;
}

// The blow lands on frame 5 and on one target. The first match wins: a worker ahead, the trap, a
// Grel ahead, a Grel at his own x, then a Morbath ahead.
void Kiv::M_Slap()
{
    if (anim.frameIndex == 5) {
        const int32_t ahead = FacesLeft() ? -Grid_BlockWidth(scale) : Grid_BlockWidth(scale);
        const int32_t feet5 = y - 5 * kFixedOne;
        AnimatedObject* hit = nullptr;
        // A worker knocked down (or in its other unslappable motion) is passed over for the next one there.
        for (AnimatedObject* t = FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(x + ahead), Fx16(feet5)); t;
             t = FindNextObjectOfTypeAt(t->id, int16_t(ObjectType::Tessuk), Fx16(x + ahead), Fx16(feet5))) {
            const int16_t motion = static_cast<Creature*>(t)->currentMotion;
            if (motion != TessukMotion::KnockedDown && motion != kTessukUnslappableMotion) {
                hit = t;
                break;
            }
        }
        if (!hit) {
            hit = FindObjectOfTypeAt(int16_t(ObjectType::GhostTrap), Fx16(x + ahead),
                                     Fx16(y - Math_FixedMul(30 * kFixedOne, scale)));
        }
        if (!hit) {
            hit = FindObjectOfTypeAt(int16_t(ObjectType::Grel), Fx16(x + ahead), Fx16(feet5));
        }
        if (!hit) {
            hit = FindObjectOfTypeAt(int16_t(ObjectType::Grel), Fx16(x), Fx16(feet5));
        }
        if (!hit) {
            hit = FindObjectOfTypeAt(int16_t(ObjectType::Morbath), Fx16(x + ahead), Fx16(feet5));
        }
        if (hit && hit->Has(ObjectFlag::IsCreature)) {
            static_cast<Creature*>(hit)->TakeDamage(this);
        }
    }
    if (LastFrame()) {
        StandStill();
    }
}

void Kiv::M_Sympathize()
{
    // The touch reaches the worker through TakeDamage, the same call the slap makes. Voice 27
    // plays even if the worker has moved away since SpeakWord saw it.
    if (anim.frameIndex == 4) {
        const int32_t ahead = FacesLeft() ? -Grid_BlockWidth(scale) : Grid_BlockWidth(scale);
        AnimatedObject* t = FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(x + ahead), Fx16(y - 5 * kFixedOne));
        if (t && t->Has(ObjectFlag::IsCreature)) {
            static_cast<Creature*>(t)->TakeDamage(this);
        }
        Kiv_PlayVoice(27, 0, 0, this);
    }
    if (LastFrame()) {
        currentMotion = KivMotion::SympathizeEnd;
    }
}

void Kiv::M_SympathizeEnd()
{
    if (LastFrame()) {
        StandStill();
    }
}
