// The flying guard spawner: its switch, the guard it made, and its quick-save record.
#include "creatures/flying_grel/FlyingGrelSpawner.h"

#include "PSXEmu/ByteReader.h"
#include "creatures/SpawnerRestore.h"
#include "creatures/flying_grel/FlyingGrel.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/state/CreatureSaveHeader.h"
#include "engine/state/SpawnerSaveRecord.h"
#include "engine/world/PathData.h"
#include "engine/world/records/FlyingGrelRecord.h"

#include <cstring>
#include <new>

namespace {

// Keeps one flying guard at a time for a switch. Update waits in state 0 until the switch is on,
// makes the guard from the spawner's map record and then watches it in state 1 through grelId, a
// live id. When the guard is gone it turns the switch off and waits again. Saving stores the
// guard's original id, so the first update after a restore has to turn it back into a live id
// before anything else uses it.
constexpr uint16_t kJustRestored = 0x2;
constexpr int16_t kSpawnSound = 113;

// The flying guard of gObjectList with that id (or, by original id, made with it); null when none.
FlyingGrel* FindGrel(int32_t id, bool byOriginalId)
{
    // An id of -1 skips the search, and the first null item ends it instead of being passed over.
    for (int16_t i = 0; id != -1 && gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o) {
            break;
        }
        if (o->type == uint16_t(ObjectType::FlyingGrel) && (byOriginalId ? o->originalId : o->id) == id) {
            return static_cast<FlyingGrel*>(o);
        }
    }
    return nullptr;
}

} // namespace

FlyingGrelSpawner::FlyingGrelSpawner(MapRecord source, MapRecordId recordId_) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::FlyingGrelSpawner);
    // 0xffff stands for no record, in which case originalId keeps the value the base class gave
    // it.
    if (recordId_ != 0xffff) {
        originalId = int32_t(recordId_);
    }
    recordId = int32_t(recordId_);
    switchId = RecordLayout_Read<FlyingGrelRecord>(source).switchId;
    if (source) {
        // Update later reads the corner from this copy, so the spawner need not hold on to the
        // source record.
        std::memcpy(header, source.Bytes(), kMapRecordHeaderSize);
    }
}

FlyingGrelSpawner::~FlyingGrelSpawner()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
}

void FlyingGrelSpawner::Update()
{
    // This comes first because the state 1 branch compares live ids. If no guard carries the saved
    // original id, grelId becomes -1 and that branch treats the guard as gone.
    if (spawnerFlags & kJustRestored) {
        spawnerFlags &= uint16_t(~kJustRestored);
        const FlyingGrel* g = FindGrel(grelId, true);
        grelId = g ? g->id : -1;
    }
    if (EventBoard_Get(Event::Reset) || Has(ObjectFlag::Dead)) {
        return;
    }
    if (state == 1) {
        const FlyingGrel* g = FindGrel(grelId, false);
        if (!g || g->Has(ObjectFlag::Dead)) {
            // While the guard lives the switch is not read. Turning it off here keeps the next
            // update from making another guard at once.
            SwitchTable_Operate(switchId, int16_t(SwitchOp::Off));
            grelId = -1;
            state = 0;
        }
        return;
    }
    if (!SwitchTable_Get(switchId)) {
        return;
    }
    // The corner is two signed little-endian words in the header. The record is looked up again by
    // place: a corner at 100, 200 searches from 100 to 125 across and 200 to 225 down.
    const int16_t left = int16_t(LoadLE16(header + 8)), top = int16_t(LoadLE16(header + 10));
    const MapRecord record = gPathData && gPathData->IsBound()
                                 ? gPathData->FindRecordOfTypeAt(Units(left), Units(top), Units(left + 25),
                                                                 Units(top + 25), MapRecordType::FlyingGrelSpawner)
                                 : MapRecord();
    FlyingGrel* g = record ? new (std::nothrow) FlyingGrel(record, MapRecordId(recordId)) : nullptr;
    // With Dead set, later updates return early instead of trying again every frame.
    if (!g || g->Has(ObjectFlag::ConstructionFailed)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    Sfx_Play(kSpawnSound, 0, kFixedOne);
    grelId = g->id;
    state = 1;
}

int32_t FlyingGrelSpawner::WriteSaveRecord(uint8_t* b)
{
    const FlyingGrel* g = FindGrel(grelId, false);
    // A guard that can no longer be found is stored as -1.
    SpawnerSave_Write(b, uint16_t(ObjectType::FlyingGrelSpawner), recordId, int32_t(state), g ? g->originalId : -1);
    return kFlyingGrelSpawnerSaveRecordSize;
}

int32_t FlyingGrelSpawner_Restore(const uint8_t* b, size_t size)
{
    return Spawner_Restore<FlyingGrelSpawner>(b, size, kFlyingGrelSpawnerSaveRecordSize,
                                              MapRecordType::FlyingGrelSpawner, [](FlyingGrelSpawner* s, int32_t made) {
                                                  s->grelId = made;
                                                  // Marks grelId as an original id that the next
                                                  // Update must translate.
                                                  s->spawnerFlags |= kJustRestored;
                                              });
}
