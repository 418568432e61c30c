// The music controller: requests, the mood piece, the background phases and the volume steps.
#include "engine/sound/MusicController.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/sound/MusicTables.h"
#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"
#include "platform/winapi_mm.h"

#include <new>

// Plays one background piece and one mood piece as sequence rows, timed on a shared tick clock.
// Requests only record the mood, its owner and a changed flag; Update then handles a level change,
// lets an old mood decay, applies a pending volume and starts the mood piece before the
// background. That order matters, because StartMood sets the flags that UpdateBackground reads in
// the same update. The free functions for requests, fades and enabling do nothing while no
// controller exists.
MusicController* gMusicController = nullptr;
uint32_t gMusicClockStart = 0;
int32_t gMusicClock = 0;

namespace {

const MusicPiece* Piece(int piece)
{
    return piece >= 0 && piece < kMusicPieceCount ? &kMusicPieceTable[piece] : nullptr;
}

// The sequence row of a piece, or -1.
int16_t PieceRow(int piece)
{
    const MusicPiece* p = Piece(piece);
    return p ? p->row : int16_t(-1);
}

int16_t RowVolume(int16_t row)
{
    const SequenceTableRow* table = gSequenceTable ? gSequenceTable : gSequenceTableRows;
    return row >= 0 && row < kSequenceCount ? table[row].volume : int16_t(0);
}

bool ValidLevel(int16_t level)
{
    return level >= 0 && level < kMusicLevelCount;
}

// Moods that cut a playing mood piece; the others wait for it to end.
bool CutsPiece(int16_t mood)
{
    return mood == 2 || mood == 3 || mood == 7 || mood == 8 || (mood >= 10 && mood <= 13);
}

void StopRow(int16_t& row)
{
    if (row >= 0) {
        Sound_StopSequence(row);
    }
    row = -1;
}

} // namespace

MusicController::MusicController() : GameObject(1, 0)
{
    type = uint16_t(ObjectType::MusicController);
    flags |= ObjectFlag::Persistent;
}

MusicController::~MusicController()
{
    StopRow(moodRow);
    // A controller dropped by Music_Destroy may be deleted after a new one was made, so the global
    // is cleared only if it still points here.
    if (gMusicController == this) {
        gMusicController = nullptr;
    }
}

void MusicController::SetFlag(uint16_t flag, bool on)
{
    musicFlags = on ? uint16_t(musicFlags | flag) : uint16_t(musicFlags & ~flag);
}

void MusicController::OnCameraChange()
{
    musicFlags |= MusicFlag::CheckLevel;
}

void MusicController::Request(int16_t newMood, GameObject* owner, int16_t lock, int16_t restart)
{
    const int32_t clock = Music_UpdateClock();
    if (newMood > 1 && !owner) {
        return;
    }
    // An owner whose id no longer resolves loses its claim, so another owner can take over even a
    // locked mood.
    if (ownerId != -1 && (!gObjectIds || !gObjectIds->Find(ownerId))) {
        ownerId = -1;
    }
    // Repeating the current mood renews its decay time and does not restart the piece unless
    // restart is set. A change that is already pending is kept, and only the owning object can
    // alter the lock.
    if (newMood == mood) {
        if (newMood != 0) {
            lastRequest = clock;
        }
        if (owner && owner->id == ownerId) {
            SetFlag(MusicFlag::Locked, lock != 0);
        }
        if (!(musicFlags & MusicFlag::MoodChanged)) {
            SetFlag(MusicFlag::MoodChanged, restart != 0);
        }
        return;
    }
    const bool locked = (musicFlags & MusicFlag::Locked) != 0;
    if (owner) {
        // Another owner's locked mood cannot be replaced. An unlocked one yields to a higher mood
        // or to a request that locks: against mood 8, a request for 5 is refused with lock 0 but
        // accepted with lock 1.
        if (owner->id != ownerId && ownerId != -1 && (locked || (!lock && newMood < mood))) {
            return;
        }
        ownerId = owner->id;
        SetFlag(MusicFlag::Locked, lock != 0);
    } else {
        if (locked) {
            return;
        }
        // Without an owner, lock does not lock anything; it releases the ownership instead. Update
        // uses this form to return to mood 0.
        if (lock) {
            ownerId = -1;
        }
    }
    musicFlags |= MusicFlag::MoodChanged;
    lastRequest = clock;
    mood = newMood;
    moodEnd = 0;
}

int16_t MusicController::GetState(int16_t* outBackgroundRow, int16_t* outMoodRow, int32_t* ticksLeft)
{
    const int32_t clock = Music_UpdateClock();
    if (outBackgroundRow) {
        *outBackgroundRow = backgroundRow;
    }
    if (outMoodRow) {
        *outMoodRow = moodRow;
    }
    // In mood 0 the time left is that of the background piece, otherwise that of the mood piece.
    // It goes negative once the stored time has passed.
    if (ticksLeft) {
        *ticksLeft = (mood == 0 ? nextPieceTime : moodEnd) - clock;
    }
    return mood;
}

// The second parameter is unused: there is no ramp, and the next StepFade applies the whole change
// at once. Resetting phaseStart also makes the background phases count from now.
void MusicController::FadeTo(int16_t newVolume, int16_t)
{
    if (newVolume == volume) {
        return;
    }
    targetVolume = newVolume > 0 ? newVolume : int16_t(0);
    phaseStart = Music_UpdateClock();
    fadeState = newVolume == 0 ? 2 : 3;
}

void MusicController::Enable(int16_t on)
{
    if (((musicFlags & MusicFlag::Enabled) != 0) == (on != 0)) {
        return;
    }
    if (on) {
        musicFlags |= MusicFlag::Enabled;
        FadeTo(backgroundVolume);
        moodEnd = 0;
        nextPieceTime = 0;
        lastRequest = Music_UpdateClock();
        // Without the changed flag, StartMood would answer mood 9 with the background instead of
        // its own piece.
        if (mood == 4 || mood == 7 || mood == 9) {
            musicFlags |= MusicFlag::MoodChanged;
        }
    } else {
        SetFlag(MusicFlag::Enabled, false);
        FadeTo(0);
    }
    // Applies the queued change before returning, so switching off a sounding controller stops
    // both rows here and not at the next update.
    StepFade();
}

void MusicController::StepFade()
{
    switch (fadeState) {
    // While stopped, the times move along with the clock, so the mood does not age and the
    // background is due as soon as it may play.
    case 0:
        nextPieceTime = 0;
        phaseStart = lastRequest = Music_UpdateClock();
        break;
    case 2:
        StopRow(backgroundRow);
        StopRow(moodRow);
        volume = 0;
        fadeState = 0;
        break;
    case 3:
        volume = targetVolume;
        fadeState = 1;
        Sound_SetSequenceVolume(backgroundRow, volume, volume);
        Sound_SetSequenceVolume(moodRow, volume, volume);
        break;
    default:
        break;
    }
}

void MusicController::Update()
{
    int32_t clock = Music_UpdateClock();
    // The hero takes the mood and locks it, which shuts out other owners as well as requests
    // without one.
    if (EventBoard_Get(Event::Reset)) {
        musicFlags |= MusicFlag::Locked;
        GameObject* hero = Hero_Object();
        ownerId = hero ? hero->id : -1;
    }
    if (musicFlags & MusicFlag::CheckLevel) {
        SetFlag(MusicFlag::CheckLevel, false);
        if (gMapManager.level != level) {
            // The lock has to go before the Request below, which has no owner and would be refused
            // while Locked is set.
            SetFlag(MusicFlag::Locked, false);
            moodEnd = 0;
            nextPieceTime = 0;
            musicFlags |= MusicFlag::RestartBackground;
            lastRequest = clock;
            ownerId = -1;
            StopRow(backgroundRow);
            StopRow(moodRow);
            level = gMapManager.level;
            if (musicFlags & MusicFlag::Enabled) {
                FadeTo(backgroundVolume);
                Request(0, nullptr, 1, 0);
            }
        }
    }
    clock = Music_UpdateClock();
    // At 30 ticks a second, 160 ticks are about 5.3 seconds without a renewed request. Request
    // refuses this call while the mood is locked, so a locked mood does not decay.
    if (mood > 1 && clock - lastRequest >= kMusicMoodDecayTicks) {
        Request(0, nullptr, 1, 0);
    }
    StepFade();
    if (musicFlags & MusicFlag::Enabled) {
        StartMood();
        UpdateBackground();
    }
}

void MusicController::StartMood()
{
    const bool changed = (musicFlags & MusicFlag::MoodChanged) != 0;
    if (moodRow >= 0 && Sound_IsSequencePlaying(moodRow)) {
        // When the playing piece may finish, MoodChanged stays set, so the new mood is taken up
        // once the piece has ended.
        if (!changed || !CutsPiece(mood)) {
            return;
        }
    }
    StopRow(moodRow);

    int piece = -1;
    int16_t pieceVolume = -1; // -1: no volume change
    switch (mood) {
    case 2:
        SetFlag(MusicFlag::BackgroundOn, false);
        pieceVolume = stingerVolume;
        break;
    case 3:
        SetFlag(MusicFlag::BackgroundOn, false);
        pieceVolume = stingerVolume;
        // The piece is chosen only on a change, so it plays once; later updates find no piece and
        // leave silence. Moods 4 to 8 skip this test and start their piece again whenever it ends.
        if (changed) {
            piece = Math_Random(0, 1);
        }
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        // Once the piece of mood 9 has ended, the background returns. KeepPhases then spares the
        // next mood change the restart of the background phases.
        if (mood == 9 && !changed) {
            SetFlag(MusicFlag::BackgroundOn, true);
            FadeTo(backgroundVolume, 30);
            musicFlags |= MusicFlag::KeepPhases;
            break;
        }
        if (ValidLevel(level)) {
            const MusicMoodPiece& entry = kMusicMoodTable[mood - 4][level];
            piece = entry.piece;
            SetFlag(MusicFlag::BackgroundOn, (entry.flags & 1) != 0);
            if (piece >= 0) {
                pieceVolume = RowVolume(PieceRow(piece));
            }
        } else {
            SetFlag(MusicFlag::BackgroundOn, false);
        }
        break;
    case 10:
    case 11:
        SetFlag(MusicFlag::BackgroundOn, false);
        pieceVolume = stingerVolume;
        if (changed) {
            piece = mood == 10 ? 2 : 3;
        }
        break;
    case 12:
    case 13:
        SetFlag(MusicFlag::BackgroundOn, false);
        pieceVolume = mood == 12 ? 127 : 80;
        if (changed) {
            piece = mood == 12 ? 4 : 5;
        }
        break;
    default:
        FadeTo(backgroundVolume, 30);
        SetFlag(MusicFlag::BackgroundOn, true);
        break;
    }
    if (pieceVolume >= 0) {
        // This only queues the volume: the piece below starts at the old one, and StepFade sets
        // the new one at the next update.
        FadeTo(pieceVolume, 0);
    }
    const MusicPiece* p = Piece(piece);
    if (p && p->row >= 0) {
        moodRow = p->row;
        moodEnd = Music_UpdateClock() + p->length;
        Sound_PlaySequenceStereo(moodRow, 1, volume, volume);
    } else {
        moodRow = -1;
        moodEnd = 0;
    }
    if (changed) {
        if (!(musicFlags & MusicFlag::KeepPhases)) {
            musicFlags |= MusicFlag::RestartBackground;
        }
        SetFlag(MusicFlag::KeepPhases, false);
        SetFlag(MusicFlag::MoodChanged, false);
    }
}

void MusicController::UpdateBackground()
{
    if (!(musicFlags & MusicFlag::BackgroundOn)) {
        StopRow(backgroundRow);
        return;
    }
    const int32_t clock = Music_UpdateClock();
    if (musicFlags & MusicFlag::RestartBackground) {
        SetFlag(MusicFlag::RestartBackground, false);
        nextPieceTime = 0;
        phaseStart = clock;
    }
    if (clock < nextPieceTime) {
        return;
    }
    StopRow(backgroundRow);
    if (!ValidLevel(level)) {
        nextPieceTime = clock;
        return;
    }
    const MusicBackground& bg = kMusicBackgroundTable[level];
    const MusicPhase* phase = &bg.phases[0];
    // Phase lengths add up from phaseStart. With lengths 300, 600 and -1, a clock 500 ticks past
    // it gives ends at 300 and 900, so the second phase is chosen. A negative length has no end,
    // and other moods stay in the first phase.
    if (mood == 0) {
        int32_t end = phaseStart;
        for (const MusicPhase& candidate : bg.phases) {
            phase = &candidate;
            if (candidate.length < 0) {
                break;
            }
            end += candidate.length;
            if (end > clock) {
                break;
            }
        }
    }
    const int piece = Math_Random(phase->firstPiece, phase->lastPiece);
    const MusicPiece* p = Piece(piece);
    if (p && p->row >= 0) {
        backgroundRow = p->row;
        Sound_PlaySequenceStereo(backgroundRow, bg.repeats, volume, volume);
        nextPieceTime = clock + p->length;
    } else {
        backgroundRow = -1;
        // With no playable piece the time is already due, so the next update draws again.
        nextPieceTime = clock;
    }
}

int16_t Music_Create()
{
    if (gMusicController) {
        return 0;
    }
    auto* controller = new (std::nothrow) MusicController();
    if (!controller) {
        return 0;
    }
    if (controller->Has(ObjectFlag::ConstructionFailed)) {
        if (gObjectList) {
            gObjectList->Remove(controller);
        }
        controller->Destroy(1);
        return 0;
    }
    gMusicController = controller;
    Music_ResetClock();
    // Enabled is set in a new controller, so this call really switches it off. The clock is reset
    // first because the times stored here are read from it.
    controller->Enable(0);
    return 1;
}

void Music_Destroy()
{
    if (gMusicController) {
        gMusicController->flags |= ObjectFlag::Dead;
        gMusicController = nullptr;
    }
}

void Music_ResetClock()
{
    gMusicClockStart = timeGetTime();
}

int32_t Music_UpdateClock()
{
    // Converts milliseconds to ticks: 1000 ms gives 3000 / 100 = 30. The unsigned subtraction
    // stays right when timeGetTime wraps past zero.
    gMusicClock = int32_t((timeGetTime() - gMusicClockStart) * 3u / 100u);
    return gMusicClock;
}

void Music_Request(int16_t mood, GameObject* owner, int16_t lock, int16_t restart)
{
    if (gMusicController) {
        gMusicController->Request(mood, owner, lock, restart);
    }
}

int16_t Music_GetState(int16_t* backgroundRow, int16_t* moodRow, int32_t* ticksLeft)
{
    return gMusicController ? gMusicController->GetState(backgroundRow, moodRow, ticksLeft) : int16_t(-1);
}

void Music_FadeTo(int16_t volume, int16_t ticks)
{
    if (gMusicController) {
        gMusicController->FadeTo(volume, ticks);
    }
}

void Music_Enable(int16_t on)
{
    if (gMusicController) {
        gMusicController->Enable(on);
    }
}
