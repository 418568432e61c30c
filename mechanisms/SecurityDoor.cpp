// The security door: greeted, it says its code digit by digit and waits for the same words back.
#include "mechanisms/SecurityDoor.h"

#include "creatures/grel/Grel.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/SecurityDoorRecord.h"

namespace {

// Runs a call-and-response lock, and supplies the decimal digit and speaker panel helpers it is
// built on. The constructor joins two record numbers into one code; PrepareCode splits it into
// codeWords, SayDigit speaks it one digit at a time, and CheckAnswer compares the word memory with
// the same array. Update moves through these states with one timer kept as a frame number.
// Failures pass through two alarm tones back to Idle, while Opened has no way out and is the one
// state the destructor remembers.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kIdleSet = 1512;
constexpr int32_t kTalkSet = 1528;

} // namespace

// Counts divisions by ten until nothing is left: 507, 50, 5, 0 gives 3.
uint16_t Digits_Count(uint64_t n)
{
    uint16_t count = 0;
    for (; n != 0; n /= 10) {
        ++count;
    }
    return count;
}

// Shifts a left by as many decimal places as b has digits, then adds b: 57 and 88 give 57 * 100 +
// 88 = 5788. Leading zeros of b are lost, since it arrives as a number.
uint64_t Digits_Join(uint16_t a, uint16_t b)
{
    if (b == 0) {
        return a;
    }
    uint64_t shift = 1;
    for (uint16_t i = Digits_Count(b); i > 0; --i) {
        shift *= 10;
    }
    return a * shift + b;
}

// Drops the digits to the right of the wanted one and takes the last that remains: for 5788,
// position 1 of 4, two divisions leave 57 and the result is 7. A position past the end gives 0,
// which looks the same as a real 0 digit.
uint16_t Digits_At(uint64_t n, uint16_t i, uint16_t count)
{
    if (n == 0) {
        return 0;
    }
    if (count == 0) {
        count = Digits_Count(n);
    }
    if (i >= count) {
        return 0;
    }
    for (uint16_t k = uint16_t(count - i - 1); k > 0; --k) {
        n /= 10;
    }
    return uint16_t(n % 10);
}

// Compares ring positions instead of words, so the same word said twice counts as new twice. The
// word returned with changed set can itself be -1, which is why callers also test for 0 or more.
// Without a word memory, lastSeen stays as it was.
int16_t SpeakerPanel_HeardWord(int32_t* lastSeen, bool* changed)
{
    *changed = false;
    if (!gWordMemory) {
        return -1;
    }
    if (gWordMemory->ringPos != *lastSeen) {
        *lastSeen = gWordMemory->ringPos;
        *changed = true;
        return gWordMemory->lastWord;
    }
    return gWordMemory->lastWord == -1 ? -1 : -2;
}

bool SpeakerPanel_CharacterInside(const MapRect& rect)
{
    const auto* c = static_cast<const AnimatedObject*>(gControlledCharacter);
    if (!c) {
        return false;
    }
    const int32_t cx = c->x >> 16, cy = c->y >> 16;
    return cx >= rect.left && cx <= rect.right && cy >= rect.top && cy <= rect.bottom;
}

void SpeakerPanel_Place(AnimatedObject* panel, const MapRect& rect, int16_t px, int16_t py)
{
    int16_t originX = 0, originY = 0;
    gMapManager.GetRecordOrigin(&originX, &originY);
    // Each axis falls back on its own: with px 0 and a rectangle from 100 to 170, x is 135 even if
    // py names a point. The multiplication turns whole units into 16.16.
    panel->x = (px != 0 ? px - originX : rect.left + (rect.right - rect.left) / 2) * 65536;
    panel->y = (py != 0 ? py - originY : rect.top + (rect.bottom - rect.top) / 2) * 65536;
}

SecurityDoor::SecurityDoor(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    const SecurityDoorRecord r = RecordLayout_Read<SecurityDoorRecord>(record);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    switchId = r.switchId;
    code = Digits_Join(r.codeFirst, r.codeSecond);
    codeLength = Digits_Count(code);
    rect = record.rect();
    if (r.scale == 1) {
        scale = 0x8000;
        layer = 0;
    }
    if (!InitAnimation(kIdleSet, 70, 19, ResourceHeap_Find(kAnim, 6027, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = 22;
    SetVisible(false);
    SpeakerPanel_Place(this, rect, int16_t(r.panelX), int16_t(r.panelY));
    state = record.state() == 0 ? SecurityDoorState::Idle : SecurityDoorState(record.state() - 1);
    // A conversation cannot be resumed halfway, as its timer and digit position are not kept, so
    // any state but Opened starts over.
    if (state != SecurityDoorState::Idle && state != SecurityDoorState::Opened) {
        state = SecurityDoorState::Idle;
    }
    if (state == SecurityDoorState::Opened) {
        // The timer stays 0 here, so the success chime is not set up again for a door opened
        // earlier.
        opened = 1;
    } else {
        timer = gFrameCounter + 10;
    }
}

SecurityDoor::~SecurityDoor()
{
    // These are the state values plus one, as the constructor expects: 2 for Opened, 1 for Idle. A
    // door still in Accepted counts as Idle, because its switch has not been set yet.
    const uint8_t remembered = state == SecurityDoorState::Opened ? 2 : 1;
    if (gPathData) {
        if (MapRecord record = gPathData->RecordFromId(recordId)) {
            record.SetState(remembered);
        }
    }
    MapRecord_SetState(recordId, remembered, 0, 0);
}

void SecurityDoor::SetVisible(bool visible)
{
    if (visible) {
        anim.flags |= AnimFlag::Visible;
    } else {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
}

void SecurityDoor::Talk()
{
    anim.SetAnimation(kTalkSet, nullptr);
}

// The word memory is read only in Listen and AwaitAnswer. lastSeen therefore stands still while
// the panel talks, and a word said meanwhile is taken as new once AwaitAnswer begins.
void SecurityDoor::Update()
{
    using S = SecurityDoorState;
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    const int32_t now = gFrameCounter;
    const bool passed = now > timer;
    bool changed = false;
    switch (state) {
    case S::Idle:
        if (passed) {
            const bool inside = SpeakerPanel_CharacterInside(rect);
            SetVisible(inside);
            if (inside) {
                state = S::Greet;
            }
        }
        break;
    case S::Opened:
        if (now == timer) {
            Sound_PlaySequenceStereo(SeqId::Positive1, 1, 127, 127);
        }
        break;
    case S::Greet:
        Grel_PlaySpeech(0, 127, -200, this);
        Talk();
        state = S::Listen;
        timer = now + 150;
        break;
    case S::Listen: {
        const int16_t word = SpeakerPanel_HeardWord(&lastSeen, &changed);
        if (changed && word == int16_t(SpokenWord::GrelHi)) {
            state = S::Pause;
            timer = now + 30;
        } else if (changed && word >= 0) {
            state = S::Wrong;
            timer = now + 15;
        } else if (passed) {
            // The timer has already run out, so a character still inside is greeted again on the
            // next updates.
            state = S::Idle;
        }
        break;
    }
    case S::Pause:
        if (passed) {
            state = S::PrepareCode;
        }
        break;
    case S::PrepareCode:
        codeWordCount = 0;
        // codeWords holds bytes, so sizeof is its number of entries, 16. Two parts of at most five
        // digits each give no more than 10.
        for (uint16_t i = 0; i < codeLength && i < sizeof codeWords; ++i) {
            codeWords[codeWordCount++] = uint8_t(Digits_At(code, i, codeLength));
        }
        digitIndex_ = 0;
        state = S::SayDigit;
        break;
    case S::SayDigit: {
        const uint16_t digit = Digits_At(code, uint16_t(digitIndex_), codeLength);
        const int16_t speech = digit == 5 ? 5 : digit == 7 ? 7 : digit == 8 ? 3 : -1;
        if (speech >= 0) {
            Grel_PlaySpeech(speech, 127, -100, this);
        }
        Talk();
        ++digitIndex_;
        if (digitIndex_ < codeWordCount) {
            state = S::DigitPause;
            timer = now + 30;
        } else {
            state = S::AwaitAnswer;
            timer = now + 60;
        }
        break;
    }
    case S::DigitPause:
        if (passed) {
            state = S::SayDigit;
        }
        break;
    case S::AwaitAnswer: {
        // Tested before the word, so an answer first noticed after the deadline is too late. The
        // 60 frames cover just the first word; CheckAnswer has no time limit of its own.
        if (passed) {
            state = S::Wrong;
            timer = now + 15;
            break;
        }
        const int16_t word = SpeakerPanel_HeardWord(&lastSeen, &changed);
        if (changed && word >= 0) {
            // The memory exists here, since changed is set only when it does. The position is kept
            // because later words move ringPos on while the answer is being checked.
            answerStart = int16_t(gWordMemory->ringPos);
            state = S::CheckAnswer;
        }
        break;
    }
    case S::CheckAnswer: {
        // 1 accepts and 0 rejects. Any other result leaves the state alone, so the comparison is
        // repeated on each update until the memory goes quiet.
        const int16_t match = gWordMemory ? gWordMemory->MatchSequence(codeWords, codeWordCount, answerStart) : 0;
        if (match == 1) {
            state = S::Accepted;
            timer = now + 15;
        } else if (match == 0) {
            state = S::Wrong;
            timer = now + 15;
        } else if (!gWordMemory || gWordMemory->lastWord == -1) {
            state = S::Wrong;
            // With no added delay, the first alarm tone comes on the next frame instead of after
            // the usual 15.
            timer = now;
        }
        break;
    }
    case S::Accepted:
        if (passed) {
            opened = 1;
            // The switch is set here and not when the answer matches, so the door opens after the
            // short pause, together with its sound.
            SwitchTable_Set(switchId, 1);
            SetVisible(false);
            Sfx_PlayPitched(88, 127, -700, 0x10000);
            state = S::Opened;
            timer = now + 15;
        }
        break;
    case S::Wrong:
        if (passed) {
            Sfx_PlayPitched(SfxId::Alarm, 60, -720, 0x10000);
            state = S::Wrong2;
            timer = now + 15;
        }
        break;
    case S::Wrong2:
        if (passed) {
            Sfx_PlayPitched(87, 127, -1000, 0x10000);
            state = S::Idle;
            // Keeps Idle from greeting again for 90 frames after the second tone.
            timer = now + 90;
        }
        break;
    }
}
