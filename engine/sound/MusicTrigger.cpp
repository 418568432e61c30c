// Music triggers: the kind table, the zone test and the renewed request.
#include "engine/sound/MusicTrigger.h"

#include "engine/core/AnimatedObject.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/sound/MusicController.h"
#include "engine/world/MapManager.h"

namespace {

// Asks for a music mood and repeats the request on later updates until an end frame is reached.
// SetKind turns a kind number into mood, duration and lock through the table here. Update first
// waits for the controlled character to enter the zone, if there is one, then makes the opening
// request and renews it. The destructor gives the music back when the trigger holds the lock.
struct KindRow
{
    MusicMood mood;
    int16_t duration; // -1: the frames given
    bool lock;
};

// Indexed by kind number, so the order of the rows matters: kind 3 is Chase with the lock, kind 5
// is Silence for the caller's frames.
constexpr KindRow kKinds[kMusicTriggerKindCount] = {
    {MusicMood::Mystery, 400, false}, {MusicMood::Negative, 30, false},  {MusicMood::PositiveSoft, 30, false},
    {MusicMood::Chase, 0, true},      {MusicMood::BeastAttack, 0, true}, {MusicMood::Silence, -1, false},
    {MusicMood::Positive, 30, false},
};

} // namespace

MusicTrigger::MusicTrigger(MapRecord record, MapRecordId recordIdValue) : GameObject(1, 0)
{
    SetKind(record.S16(16), record.S16(18), record.S16(20));
    zone = record.rect();
    recordId = int32_t(recordIdValue);
}

MusicTrigger::MusicTrigger(int16_t kind, int16_t mode, int16_t, int16_t frameCount) : GameObject(1, 0)
{
    SetKind(kind, mode, frameCount);
    recordId = -1;
}

MusicTrigger::~MusicTrigger()
{
    if (triggerFlags & MusicTriggerFlag::Lock) {
        Music_Request(0, this, 0, 0);
    }
}

void MusicTrigger::SetKind(int16_t kind, int16_t mode, int16_t frameCount)
{
    triggerFlags = 0;
    type = uint16_t(ObjectType::MusicTrigger);
    if (kind < 0 || kind >= kMusicTriggerKindCount) {
        // A kind no table row names asks for nothing.
        mood = 0;
        frames = 0;
        flags |= ObjectFlag::Dead;
        return;
    }
    const KindRow& row = kKinds[kind];
    mood = int16_t(row.mood);
    frames = row.duration < 0 ? frameCount : row.duration;
    if (row.lock) {
        triggerFlags |= MusicTriggerFlag::Lock;
    }
    if (mode == 0) {
        updateDelay = frameCount;
    } else if (mode == 1) {
        triggerFlags |= MusicTriggerFlag::ZoneMode;
    }
}

void MusicTrigger::Update()
{
    if (EventBoard_Get(Event::HeroDying)) {
        flags |= ObjectFlag::Dead;
    }
    const int16_t lock = (triggerFlags & MusicTriggerFlag::Lock) ? 1 : 0;
    if (triggerFlags & MusicTriggerFlag::ZoneMode) {
        const auto* character = dynamic_cast<const AnimatedObject*>(gControlledCharacter);
        if (!character) {
            return;
        }
        const int32_t x = character->x >> 16;
        const int32_t y = character->y >> 16;
        if (x >= zone.left && x <= zone.right && y >= zone.top && y <= zone.bottom) {
            // Dropping zone mode makes the entry count once: later updates take the renewal path
            // below even if the character has left.
            triggerFlags &= uint16_t(~MusicTriggerFlag::ZoneMode);
            Music_Request(mood, this, lock, 1);
            triggerFlags |= MusicTriggerFlag::Requested;
            // A negative count is left alone, so the end test never fires and the trigger runs
            // until the hero dies or the level changes.
            if (frames >= 0) {
                frames += gFrameCounter;
            }
        }
        return;
    }
    if (!(triggerFlags & MusicTriggerFlag::Requested)) {
        Music_Request(mood, this, lock, 1);
        triggerFlags |= MusicTriggerFlag::Requested;
        // The duration becomes an end frame: 30 at frame 1000 gives 1030. A duration of 0 ends at
        // the next update.
        frames += gFrameCounter;
        return;
    }
    if (frames >= 0 && gFrameCounter >= frames) {
        flags |= ObjectFlag::Dead;
    } else {
        Music_Request(mood, this, lock, 0);
    }
}

void MusicTrigger::OnCameraChange()
{
    if (gMapManager.nextLevel != gMapManager.level) {
        flags |= ObjectFlag::Dead;
    }
}
