// The lift mover record: the switch that sends a lift along, the lift it drives and its first direction.
#pragma once

#include "engine/world/RecordLayout.h"

struct LiftMoverRecord
{
    int16_t switchId = 0;
    int16_t liftId = 0;
    int16_t startUpwards = 0; // non-zero: the first trip goes up

    static constexpr auto Fields()
    {
        using R = LiftMoverRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::liftId, 18},
                            RecordField{&R::startUpwards, 20});
    }
};
