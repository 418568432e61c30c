// The alarm record: the switch that starts the alarm and how long it flashes.
#pragma once

#include "engine/world/RecordLayout.h"

struct AlarmRecord
{
    int16_t switchId = 0;
    uint16_t duration = 0; // frames

    static constexpr auto Fields()
    {
        using R = AlarmRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::duration, 18});
    }
};
