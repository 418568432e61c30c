// A creature spawner made again from its shared 16-byte quick-save record.
#pragma once

#include "engine/state/CreatureSaveHeader.h"
#include "engine/state/SpawnerSaveRecord.h"

#include <new>

// The spawner is rebuilt from its map record, on only for a saved state of 1; keep (spawner, made) takes the
// original id of the creature it had made, for its first update to find again. A record that names no map record
// of the type restores nothing. Returns the record size either way.
template <class Spawner, class Keep>
int32_t Spawner_Restore(const uint8_t* b, size_t size, int32_t recordSize, MapRecordType type, Keep keep)
{
    const auto saved = CreatureSave_Open(b, size, recordSize, &SpawnerSaveRecord::recordId, {type});
    if (!saved) {
        return recordSize;
    }
    if (auto* s = new (std::nothrow) Spawner(saved->record, saved->id)) {
        s->state = saved->fields.state == 1 ? 1 : 0;
        keep(s, saved->fields.made);
    }
    return recordSize;
}
