// The guard spawner: the switch, the guard's life, one-shot or repeating, and its quick-save record.
#include "mechanisms/GrelSpawner.h"

#include "creatures/grel/Grel.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/state/CreatureSaveHeader.h"
#include "engine/state/SpawnerSaveRecord.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/GrelSpawnerRecord.h"

#include <new>

GrelSpawner::GrelSpawner(MapRecord record, MapRecordId id_) : GameObject(1, 0)
{
    type = uint16_t(ObjectType::GrelSpawner);
    recordId = int32_t(id_);
    // 0xFFFF stands for no record, so originalId keeps its default then.
    if (id_ != 0xFFFF) {
        originalId = int32_t(id_);
    }
    const GrelSpawnerRecord f = record ? RecordLayout_Read<GrelSpawnerRecord>(record) : GrelSpawnerRecord{};
    switchId = f.switchId;
    spawnerFlags = GrelSpawnerFlag::NotSpent;
    if (f.repeatBits & 1) {
        spawnerFlags |= GrelSpawnerFlag::Repeat;
    }
    if (record) {
        rect = record.rect();
    }
}

GrelSpawner::~GrelSpawner()
{
    // The last value is 1 only once a one-shot spawner has been used up; a repeating one, or one
    // still waiting, writes 0.
    MapRecord_SetState(MapRecordId(recordId), -1, 0, (spawnerFlags & GrelSpawnerFlag::NotSpent) ? 0 : 1);
}

void GrelSpawner::Update()
{
    // After a load guardId holds the guard's originalId, as WriteSaveRecord stored it, and is
    // translated here, once, to the id the guard has now. With no match it stays -1, and a spawner
    // restored in state 1 then treats its guard as gone and clears the switch in this same update.
    if (relinkPending) {
        relinkPending = 0;
        if (guardId != -1) {
            const int32_t wanted = guardId;
            guardId = -1;
            for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
                const auto* o = static_cast<const GameObject*>(gObjectList->items[i]);
                if (o->type == uint16_t(ObjectType::Grel) && o->originalId == wanted) {
                    guardId = o->id;
                    break;
                }
            }
        }
    }
    // A guard that has been removed, or an id that now belongs to something other than a Creature,
    // gives null and so counts as dead below.
    const auto* guard = dynamic_cast<const Creature*>(guardId != -1 && gObjectIds ? gObjectIds->Find(guardId) : nullptr);
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (state == 1) {
        if (guard && !guard->Has(ObjectFlag::Dead) && guard->health > 0) {
            return;
        }
        // The switch must go off together with the return to state 0, or the next update would
        // find it on and make another guard at once.
        SwitchTable_Set(switchId, 0);
        state = 0;
        guardId = -1;
        return;
    }
    if (SwitchTable_Get(switchId) == 0) {
        return;
    }
    // The record is found again by its place, with the rectangle's top left corner given as both
    // corners of the search, so rect must still be the one read in the constructor.
    MapRecord record = gPathData && gPathData->IsBound()
                           ? gPathData->FindRecordOfTypeAt(Units(rect.left), Units(rect.top), Units(rect.left),
                                                           Units(rect.top), MapRecordType::GrelSpawner)
                           : MapRecord();
    if (record) {
        if (auto* g = new (std::nothrow) Grel(record, MapRecordId(recordId))) {
            guardId = g->id;
            state = 1;
            Sfx_Play(kGrelSpawnerSound, 0, 0x10000);
        }
    }
    if (!(spawnerFlags & GrelSpawnerFlag::Repeat)) {
        // Cleared before the spawner dies, because the destructor reads this bit to decide whether
        // the record is marked as used.
        spawnerFlags = uint16_t(spawnerFlags & ~GrelSpawnerFlag::NotSpent);
        flags |= ObjectFlag::Dead;
    }
}

void GrelSpawner::OnCameraChange()
{
    const MapManager& map = gMapManager;
    // Within the same path only a spawner whose guard lives outlasts a camera change; it is still
    // needed to clear the switch when the guard dies.
    if (map.nextLevel != map.level || map.nextPath != map.path || state != 1) {
        flags |= ObjectFlag::Dead;
    }
}

int32_t GrelSpawner::WriteSaveRecord(uint8_t* b)
{
    const GameObject* guard = guardId != -1 && gObjectIds ? gObjectIds->Find(guardId) : nullptr;
    // The guard's originalId is saved rather than its id, which is what the first update after
    // loading searches for; -1 means no guard.
    SpawnerSave_Write(b, uint16_t(ObjectType::GrelSpawner), recordId, int32_t(state), guard ? guard->originalId : -1);
    return kGrelSpawnerRecordSize;
}

int32_t GrelSpawner_Restore(const uint8_t* b, size_t size)
{
    const auto saved =
        CreatureSave_Open(b, size, kGrelSpawnerRecordSize, &SpawnerSaveRecord::recordId, {MapRecordType::GrelSpawner});
    if (!saved) {
        return kGrelSpawnerRecordSize;
    }
    auto* s = new (std::nothrow) GrelSpawner(saved->record, saved->id);
    if (!s) {
        return kGrelSpawnerRecordSize;
    }
    // Any saved state other than 1 becomes waiting, so a damaged value can't leave the spawner in
    // a state that Update does not know.
    s->state = saved->fields.state == 1 ? 1 : 0;
    s->guardId = saved->fields.made;
    s->relinkPending = 1;
    return kGrelSpawnerRecordSize;
}
