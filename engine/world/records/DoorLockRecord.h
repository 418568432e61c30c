// The door lock record: a bar that drops away for good once its switch is on.
#pragma once

#include "engine/world/RecordLayout.h"

struct DoorLockRecord
{
    int16_t scale = 0; // 0 full, 1 half
    int16_t switchId = 0;

    static constexpr auto Fields()
    {
        using R = DoorLockRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::switchId, 18});
    }
};
