// A segment bar counting a switch's activations across a level (or draining while the switch is on), and the
// countdown it starts when full enough.
#pragma once

#include "engine/world/RecordLayout.h"

struct BarMeterRecord
{
    int16_t switchId = 0;
    int16_t activationsNeeded = 0;
    int16_t countdownSeconds = 0;
    int16_t drainMode = 0;

    static constexpr auto Fields()
    {
        using R = BarMeterRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::activationsNeeded, 18},
                            RecordField{&R::countdownSeconds, 20}, RecordField{&R::drainMode, 22});
    }
};
