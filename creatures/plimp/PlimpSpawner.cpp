// The Plimp spawner: a Plimp every delay + 1 updates while its switch is on, up to its maximum over all visits.
#include "creatures/plimp/PlimpSpawner.h"

#include "PSXEmu/LIBGPU.h"
#include "creatures/plimp/Plimp.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/PathData.h"
#include "frontend/DevOverlay.h"

#include <new>

// Counts updates and makes Plimps from its own map record, where it also keeps the number made
// between visits. The counter goes on while the switch is off, so a Plimp can come as soon as it
// is turned on.
PlimpSpawner::PlimpSpawner(MapRecord source, MapRecordId recordId_) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::PlimpSpawner);
    recordId = int32_t(recordId_);
    fields = RecordLayout_Read<PlimpSpawnerRecord>(source);
    rect = source.rect();
    counter = 0;
    // A state of 128 or more would not fit the signed count, so it is read as none made.
    madeCount = source.state() >= 128 ? int8_t(0) : int8_t(source.state());
}

void PlimpSpawner::Update()
{
    if (gCreatureDebugLines) {
        DbgPrintf("SPAWNER EXISTS\n");
    }
    const int16_t before = counter;
    counter = int16_t(uint16_t(counter) + 1u);
    if (before < fields.delay || madeCount >= fields.maximum || !SwitchTable_Get(fields.switchId)) {
        return;
    }
    counter = 0;
    madeCount = int8_t(uint8_t(madeCount) + 1u);
    const MapRecord record =
        gPathData && gPathData->IsBound() ? gPathData->RecordFromId(MapRecordId(recordId)) : MapRecord();
    if (record) {
        // Id -1 keeps the Plimp's destructor from overwriting the count in this record.
        new (std::nothrow) Plimp(record, MapRecordId(0xffffffffu));
    }
}

void PlimpSpawner::OnCameraChange()
{
    MapRecord_SetState(MapRecordId(recordId), uint8_t(madeCount), 0, 0);
    flags |= ObjectFlag::Dead;
}
