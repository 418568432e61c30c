// The LCD screen record: the fixed message, the random range and the message shown while a switch is on.
#pragma once

#include "engine/world/RecordLayout.h"

struct LcdScreenRecord
{
    int16_t fixedKey = 0;
    int16_t randomLow = 0;
    int16_t randomHigh = 0;
    uint16_t switchKey = 0;
    int16_t switchId = 0;

    static constexpr auto Fields()
    {
        using R = LcdScreenRecord;
        return RecordFields(RecordField{&R::fixedKey, 16}, RecordField{&R::randomLow, 18},
                            RecordField{&R::randomHigh, 20}, RecordField{&R::switchKey, 22},
                            RecordField{&R::switchId, 24});
    }
};
