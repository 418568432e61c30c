// The work-wheel record: its scale, the switch it turns on and when, and whether a turner's stop clears it.
#pragma once

#include "engine/world/RecordLayout.h"

struct WorkWheelRecord
{
    int16_t scale = 0;     // 0 full, 1 half
    int16_t switchId = 0;  // 0: the wheel sets no switch
    int16_t threshold = 0; // the switch turns on once the turned frames exceed it
    int16_t limit = 0;     // non-zero: the switch turns off again once the turned frames exceed it
    int16_t flags = 0;     // bit 0: a turner that stops with the clear request clears the switch

    static constexpr auto Fields()
    {
        using R = WorkWheelRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::switchId, 18}, RecordField{&R::threshold, 20},
                            RecordField{&R::limit, 22}, RecordField{&R::flags, 24});
    }
};
