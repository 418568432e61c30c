// The timed switch group record: the output and the six inputs that must all be set within the limit.
#pragma once

#include "engine/world/RecordLayout.h"

struct TimedSwitchGroupRecord
{
    int16_t outputSwitchId = 0;
    int16_t outputOp = 0;
    uint16_t timeLimit = 0; // frames
    int16_t input0 = 0;     // id 1: unused; id 0: reads off
    int16_t input1 = 0;
    int16_t input2 = 0;
    int16_t input3 = 0;
    int16_t input4 = 0;
    int16_t input5 = 0;

    static constexpr auto Fields()
    {
        using R = TimedSwitchGroupRecord;
        return RecordFields(RecordField{&R::outputSwitchId, 16}, RecordField{&R::outputOp, 18},
                            RecordField{&R::timeLimit, 20}, RecordField{&R::input0, 22}, RecordField{&R::input1, 24},
                            RecordField{&R::input2, 26}, RecordField{&R::input3, 28}, RecordField{&R::input4, 30},
                            RecordField{&R::input5, 32});
    }
};
