// The falling rock record: the rock waits at the rectangle's left and top (its reset point is the middle of the
// bottom edge) for its switch, then falls after a delay, a given number of times.
#pragma once

#include "engine/world/RecordLayout.h"

struct FallingRockRecord
{
    uint16_t switchId = 0;          // 0: never falls
    int16_t size = 0;               // 1 half scale, background; other values full scale, foreground
    int16_t delay = 0;              // frames between the switch and the fall
    int16_t count = 0;              // falls allowed, 0 no limit
    int16_t switchOffAfterFall = 0; // non-zero: the switch is turned off at each landing

    static constexpr auto Fields()
    {
        using R = FallingRockRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::size, 18}, RecordField{&R::delay, 20},
                            RecordField{&R::count, 22}, RecordField{&R::switchOffAfterFall, 24});
    }
};
