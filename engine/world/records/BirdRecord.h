// The bird record: a few perched birds on the record's rectangle.
#pragma once

#include "engine/world/RecordLayout.h"

struct BirdRecord
{
    int16_t count = 0;      // 0 makes none
    int16_t onePoint = 0;   // non-zero: every bird stands at the rectangle's left and top; 0: each at a random point
    uint16_t halfScale = 0; // non-zero: half scale

    static constexpr auto Fields()
    {
        using R = BirdRecord;
        return RecordFields(RecordField{&R::count, 16}, RecordField{&R::onePoint, 18}, RecordField{&R::halfScale, 20});
    }
};
