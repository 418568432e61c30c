// The shadow-zone record: colour offsets added to objects inside the rectangle, and which layer they touch.
#pragma once

#include "engine/world/RecordLayout.h"

struct ShadowZoneRecord
{
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;
    int16_t layerFilter = 0; // 0 any layer, 1 layer 0 only, 2 layer 1 only

    static constexpr auto Fields()
    {
        using R = ShadowZoneRecord;
        return RecordFields(RecordField{&R::red, 20}, RecordField{&R::green, 22}, RecordField{&R::blue, 24},
                            RecordField{&R::layerFilter, 28});
    }
};
