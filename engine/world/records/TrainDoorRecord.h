// The train's door in the works' gate hall.
#pragma once

#include "engine/world/RecordLayout.h"

struct TrainDoorRecord
{
    uint16_t flags = 0; // bit 0: faces left

    static constexpr auto Fields()
    {
        using R = TrainDoorRecord;
        return RecordFields(RecordField{&R::flags, 16});
    }
};
