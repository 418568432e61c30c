// The switch relay record: the input it watches, the delay and the four outputs it toggles.
#pragma once

#include "engine/world/RecordLayout.h"

struct SwitchRelayRecord
{
    int16_t inputSwitchId = 0;
    int16_t delay = 0;   // frames
    int16_t output0 = 0; // ids 0 and 1 unused
    int16_t output1 = 0;
    int16_t output2 = 0;
    int16_t output3 = 0;

    static constexpr auto Fields()
    {
        using R = SwitchRelayRecord;
        return RecordFields(RecordField{&R::inputSwitchId, 16}, RecordField{&R::delay, 18},
                            RecordField{&R::output0, 20}, RecordField{&R::output1, 22}, RecordField{&R::output2, 24},
                            RecordField{&R::output3, 26});
    }
};
