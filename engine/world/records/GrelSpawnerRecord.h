// The guard spawner's map record: the guard's own fields (the guard is built from this very record), then the
// switch that sends it and the repeat bit.
#pragma once

#include "engine/world/RecordLayout.h"

struct GrelSpawnerRecord
{
    int16_t switchId = 0;
    uint8_t repeatBits = 0; // bit 0: fires again after its guard is gone

    static constexpr auto Fields()
    {
        using R = GrelSpawnerRecord;
        return RecordFields(RecordField{&R::switchId, 76}, RecordField{&R::repeatBits, 78});
    }
};
