// Off-screen creature sounds: the three slot tables and the scan of the neighbour cameras' records.
#include "engine/sound/AmbientSounds.h"

#include "engine/sound/AmbientCreatureSound.h"
#include "engine/world/PathData.h"

#include <new>

// Holds one sound object per creature kind and direction for the neighbouring cameras.
// AmbientSounds_Refresh empties the three tables and scans four cameras; each scan walks the
// camera's records, maps them to kinds and fills the matching slots. The slots own their objects:
// filling allocates, and emptying deletes, which also ends the sound.
AmbientCreatureSound* gAmbientSlotsLeft[kAmbientSlotCount] = {};
AmbientCreatureSound* gAmbientSlotsRight[kAmbientSlotCount] = {};
AmbientCreatureSound* gAmbientSlotsVertical[kAmbientSlotCount] = {};

namespace {

AmbientCreatureSound** SlotsOfSide(int16_t side)
{
    switch (side) {
    case 1:
    case 2:
        return gAmbientSlotsVertical;
    case 3:
        return gAmbientSlotsLeft;
    case 4:
        return gAmbientSlotsRight;
    default:
        return nullptr;
    }
}

void Fill(AmbientCreatureSound** slots, int16_t side, AmbientSoundKind kind)
{
    const int k = int(kind);
    // An occupied slot is left alone, so several creatures of one kind on one side share a single
    // sound. If the allocation fails, the slot stays null and a later call can try again.
    if (!slots[k]) {
        slots[k] = new (std::nothrow) AmbientCreatureSound(int16_t(k), side);
    }
}

void Empty(AmbientCreatureSound*& slot)
{
    delete slot;
    // Fill tests for null, so without this reset the kind could not start again and the next stop
    // would delete the object twice.
    slot = nullptr;
}

} // namespace

void AmbientSounds_Clear()
{
    // The pointers are dropped without a delete, so this must run only while the tables own no
    // objects.
    for (int k = 0; k < kAmbientSlotCount; ++k) {
        gAmbientSlotsLeft[k] = nullptr;
        gAmbientSlotsRight[k] = nullptr;
        gAmbientSlotsVertical[k] = nullptr;
    }
}

void AmbientSounds_StopAll()
{
    for (int k = 0; k < kAmbientSlotCount; ++k) {
        Empty(gAmbientSlotsLeft[k]);
        Empty(gAmbientSlotsRight[k]);
        Empty(gAmbientSlotsVertical[k]);
    }
}

void AmbientSounds_Start(int16_t side, int16_t kind)
{
    AmbientCreatureSound** slots = SlotsOfSide(side);
    if (slots && kind >= 0 && kind < kAmbientSlotCount) {
        Fill(slots, side, AmbientSoundKind(kind));
    }
}

void AmbientSounds_Stop(int16_t side, int16_t kind)
{
    AmbientCreatureSound** slots = SlotsOfSide(side);
    if (slots && kind >= 0 && kind < kAmbientSlotCount) {
        Empty(slots[kind]);
    }
}

void AmbientSounds_StartForRecord(int16_t side, MapRecord record)
{
    AmbientCreatureSound** slots = SlotsOfSide(side);
    if (!slots || !record) {
        return;
    }
    switch (record.type()) {
    case MapRecordType::Grel:
        if (record.S16(18) == 1) {
            Fill(slots, side, AmbientSoundKind::Patrol);
        } else if (record.S16(18) == 2) {
            Fill(slots, side, AmbientSoundKind::Sleeping);
        }
        break;
    case MapRecordType::Brak:
        Fill(slots, side, record.S16(20) != 0 ? AmbientSoundKind::BrakSleep : AmbientSoundKind::OnChain);
        break;
    case MapRecordType::Skellion:
        Fill(slots, side, AmbientSoundKind::SkellionPant);
        break;
    case MapRecordType::Vorsk:
        Fill(slots, side, AmbientSoundKind::Vorsk);
        break;
    case MapRecordType::Zubble:
        if (record.S16(20) != 0 || record.S16(32) != 0) {
            Fill(slots, side, AmbientSoundKind::Zubbles);
        }
        break;
    default:
        break;
    }
}

void AmbientSounds_ScanCamera(int16_t side, int32_t dx, int32_t dy)
{
    if (!gPathData) {
        return;
    }
    for (MapRecord r = gPathData->FirstRecordOfCamera(dx, dy); r; r = gPathData->NextRecord(r)) {
        if (!r.Has(MapRecordFlag::Created) && !r.Has(MapRecordFlag::Done)) {
            AmbientSounds_StartForRecord(side, r);
        }
    }
}

void AmbientSounds_Refresh()
{
    // Stopping comes first because Fill does not replace an occupied slot; otherwise a sound whose
    // record no longer qualifies would play on.
    AmbientSounds_StopAll();
    AmbientSounds_ScanCamera(3, -1, 0);
    AmbientSounds_ScanCamera(4, 1, 0);
    AmbientSounds_ScanCamera(1, 0, -1);
    AmbientSounds_ScanCamera(2, 0, 1);
}
