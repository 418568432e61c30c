// The trigger zone record: the switch operated a while after the controlled character enters the rectangle.
#pragma once

#include "engine/world/RecordLayout.h"

struct TriggerZoneRecord
{
    int16_t switchId = 0;
    int16_t switchOp = 0;
    uint16_t delay = 0;      // frames
    int16_t alarm = 0;       // non-zero: also sounds an alarm
    int16_t scaleFilter = 0; // 0 half-scale characters, 1 full-scale, 2 both

    static constexpr auto Fields()
    {
        using R = TriggerZoneRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::switchOp, 18}, RecordField{&R::delay, 20},
                            RecordField{&R::alarm, 22}, RecordField{&R::scaleFilter, 24});
    }
};
