// The gas clock: started by one switch, counting its frames down, stopped by another.
#pragma once

#include "engine/world/RecordLayout.h"

struct GasCountdownRecord
{
    int16_t startSwitch = 0;
    uint16_t duration = 0;  // frames
    int16_t stopSwitch = 0; // 0: nothing stops it

    static constexpr auto Fields()
    {
        using R = GasCountdownRecord;
        return RecordFields(RecordField{&R::startSwitch, 16}, RecordField{&R::duration, 18},
                            RecordField{&R::stopSwitch, 20});
    }
};
