// The collapse countdown: its ticks, the rock fall at zero and its quick-save record.
#include "mechanisms/CollapseCountdown.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/MapManager.h"
#include "mechanisms/MechanismSaveRecords.h"
#include "mechanisms/RockFallController.h"

#include <new>

// Counts a single global timer down and starts the rock fall when it reaches zero. The object
// drives gCollapseFramesLeft, and gCollapseCountdown points to the one running, so
// CollapseCountdown_Start hands back that object instead of making a second. Restore goes through
// the same function, which means a countdown already running keeps its own time.
int32_t gCollapseFramesLeft = 0;
CollapseCountdown* gCollapseCountdown = nullptr;

CollapseCountdown::CollapseCountdown(int32_t frames) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::CollapseCountdown);
    flags |= ObjectFlag::UpdateEnabled;
    gCollapseFramesLeft = frames;
    gCollapseCountdown = this;
}

CollapseCountdown::~CollapseCountdown()
{
    gCollapseFramesLeft = 0;
    if (gCollapseCountdown == this) {
        gCollapseCountdown = nullptr;
    }
}

CollapseCountdown* CollapseCountdown_Start(int32_t frames)
{
    if (gCollapseCountdown) {
        return gCollapseCountdown;
    }
    return new (std::nothrow) CollapseCountdown(frames);
}

int32_t CollapseCountdown_Restore(const uint8_t* record, size_t size)
{
    ByteReader r(record, size);
    const uint16_t objectType = r.U16();
    // The frame count sits at offset 4, past the two-byte type and two more bytes.
    r.Seek(4);
    const int32_t frames = r.S32();
    if (r.Ok() && objectType == uint16_t(ObjectType::CollapseCountdown)) {
        CollapseCountdown_Start(frames < 0 ? 0 : frames);
    }
    // The size is returned even when the record was rejected.
    return kCollapseCountdownRecordSize;
}

void CollapseCountdown::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (gCollapseFramesLeft > 0) {
        --gCollapseFramesLeft;
        // A start at 90 ticks at 60, 30 and 0; a start at 0 skips this block and goes straight to
        // the rock fall.
        if (gCollapseFramesLeft % 30 == 0) {
            Sfx_PlayPitched(SfxId::CountdownTick, 55, -1000, kFixedOne);
        }
    }
    if (gCollapseFramesLeft > 0) {
        return;
    }
    if (!gRockFallController) {
        new (std::nothrow) RockFallController();
    }
    RockFallController_StartNow();
    // The object stays alive, so gCollapseCountdown remains set and CollapseCountdown_Start cannot
    // begin a new count until this one is destroyed.
    flags &= uint16_t(~ObjectFlag::UpdateEnabled); // asleep from now on
}

void CollapseCountdown::OnCameraChange()
{
    if (gMapManager.nextLevel != gMapManager.level || gMapManager.nextPath != gMapManager.path) {
        flags |= ObjectFlag::Dead;
    }
}

int32_t CollapseCountdown::WriteSaveRecord(uint8_t* buffer)
{
    if (!buffer) {
        return kCollapseCountdownRecordSize;
    }
    CollapseCountdownSaveRecord r;
    r.type = uint16_t(ObjectType::CollapseCountdown);
    r.framesLeft = int32_t(gCollapseFramesLeft);
    SaveLayout_Write(r, buffer);
    return kCollapseCountdownRecordSize;
}
