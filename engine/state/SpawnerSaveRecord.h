// The layout of the 16-byte quick-save record the creature spawners share (the Vorsk's, the flying guards' and the
// guards'): the type, the spawner's map record, its state and the original id of the creature it made.
#pragma once

#include "engine/state/SaveRecordLayout.h"

#include <cstdint>

struct SpawnerSaveRecord
{
    uint16_t type = 0;
    int32_t recordId = 0;
    int32_t state = 0;
    int32_t made = -1; // original id, -1 for none

    static constexpr auto Fields()
    {
        using R = SpawnerSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::recordId, 4}, RecordField{&R::state, 8},
                            RecordField{&R::made, 12});
    }
};
static_assert(SaveLayout_Size<SpawnerSaveRecord>() == 16);

// The record of a spawner of the type, with the original id of what it made (-1 for none); its size.
inline int32_t SpawnerSave_Write(uint8_t* b, uint16_t type, int32_t recordId, int32_t state, int32_t made)
{
    SpawnerSaveRecord r;
    r.type = type;
    r.recordId = recordId;
    r.state = state;
    r.made = made;
    SaveLayout_Write(r, b);
    return int32_t(SaveLayout_Size<SpawnerSaveRecord>());
}
