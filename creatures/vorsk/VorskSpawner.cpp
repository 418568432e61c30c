// The Vorsk spawner: its switch, the Vorsk it made, and its quick-save record.
#include "creatures/vorsk/VorskSpawner.h"

#include "PSXEmu/ByteReader.h"
#include "creatures/SpawnerRestore.h"
#include "creatures/vorsk/Vorsk.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/state/CreatureSaveHeader.h"
#include "engine/state/SpawnerSaveRecord.h"
#include "engine/world/PathData.h"
#include "engine/world/records/VorskRecord.h"

#include <cstring>
#include <new>

namespace {

// The live Vorsk of gObjectList with that id (or, by original id, made with it); null when none.
Vorsk* FindVorsk(int32_t id, bool byOriginalId)
{
    // An id of -1 means no Vorsk is being held, so the loop is never entered.
    for (int16_t i = 0; id != -1 && gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o) {
            // A null slot is taken as the end of the list, so nothing behind it is looked at.
            break;
        }
        if (o->type == uint16_t(ObjectType::Vorsk) && (byOriginalId ? o->originalId : o->id) == id &&
            !o->Has(ObjectFlag::Dead)) {
            return static_cast<Vorsk*>(o);
        }
    }
    return nullptr;
}

} // namespace

// Keeps the raw record header as well as the fields, because Update later needs the rectangle to
// find the same record again.
VorskSpawner::VorskSpawner(MapRecord source, MapRecordId recordId_) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::VorskSpawner);
    recordId = int32_t(recordId_);
    const VorskSpawnerRecord fields = RecordLayout_Read<VorskSpawnerRecord>(source);
    switchId = fields.switchId;
    side = fields.side;
    if (source) {
        std::memcpy(header, source.Bytes(), kMapRecordHeaderSize);
    }
}

VorskSpawner::~VorskSpawner()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
}

void VorskSpawner::Update()
{
    if (restored) {
        // WriteSaveRecord stored the Vorsk's original id, since the live id can differ after a
        // load. The first update swaps it for the live id, or for -1 when no such Vorsk exists;
        // state 1 then turns the switch off in this same call.
        restored = 0;
        const Vorsk* v = FindVorsk(vorskId, true);
        vorskId = v ? v->id : -1;
    }
    // A reset only pauses the spawner here; it neither marks it dead nor touches the switch.
    if (EventBoard_Get(Event::Reset) || Has(ObjectFlag::Dead)) {
        return;
    }
    if (state == 1) {
        // A dying Vorsk still holds the switch: it is let go once the Vorsk is marked dead, so no second one
        // comes out beside it while it fades.
        if (!FindVorsk(vorskId, false)) {
            SwitchTable_Operate(switchId, int16_t(SwitchOp::Off));
            vorskId = -1;
            state = 0;
        }
        return;
    }
    if (!SwitchTable_Get(switchId)) {
        return;
    }
    // The rectangle's left and top stand at bytes 8 and 10 of the header, little-endian.
    const int16_t left = int16_t(LoadLE16(header + 8)), top = int16_t(LoadLE16(header + 10));
    const MapRecord record = gPathData && gPathData->IsBound()
                                 ? gPathData->FindRecordOfTypeAt(Units(left), Units(top), Units(left), Units(top),
                                                                 MapRecordType::VorskSpawner)
                                 : MapRecord();
    Vorsk* v = record ? new (std::nothrow) Vorsk(record, MapRecordId(recordId), side) : nullptr;
    if (!v) {
        // With no record at that spot, or no memory for the Vorsk, the spawner gives up for good
        // instead of trying again every frame.
        flags |= ObjectFlag::Dead;
        return;
    }
    v->fromSpawner = true;
    Sfx_Play(111, 0, kFixedOne);
    state = 1;
    // The id is kept rather than the pointer, so a deleted Vorsk simply stops being found.
    vorskId = v->id;
}

int32_t VorskSpawner::WriteSaveRecord(uint8_t* b)
{
    const Vorsk* v = FindVorsk(vorskId, false);
    // A Vorsk that has just died is written as -1.
    SpawnerSave_Write(b, uint16_t(ObjectType::VorskSpawner), recordId, int32_t(state), v ? v->originalId : -1);
    return kVorskSpawnerSaveRecordSize;
}

int32_t VorskSpawner_Restore(const uint8_t* b, size_t size)
{
    return Spawner_Restore<VorskSpawner>(b, size, kVorskSpawnerSaveRecordSize, MapRecordType::VorskSpawner,
                                         [](VorskSpawner* s, int32_t made) {
                                             // Still an original id at this point; the restored
                                             // flag makes Update translate it.
                                             s->vorskId = made;
                                             s->restored = 1;
                                         });
}
