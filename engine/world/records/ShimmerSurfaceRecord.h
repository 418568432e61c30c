// The shimmer surface record: the rectangle is the lit area.
#pragma once

#include "engine/world/RecordLayout.h"

struct ShimmerSurfaceRecord
{
    uint16_t fade = 0;     // non-zero: fades in and out with the switch, yellow light; 0: fixed, white light
    uint16_t switchId = 0;

    static constexpr auto Fields()
    {
        using R = ShimmerSurfaceRecord;
        return RecordFields(RecordField{&R::fade, 16}, RecordField{&R::switchId, 18});
    }
};
