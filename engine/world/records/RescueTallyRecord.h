// A panel of the workers' numbers: how many its tally area holds, which area it counts, and whether it only
// sets the tally without showing it.
#pragma once

#include "engine/world/RecordLayout.h"

struct RescueTallyRecord
{
    int16_t areaWorkers = 0;
    uint8_t areaIndex = 0;
    int16_t hidden = 0;

    static constexpr auto Fields()
    {
        using R = RescueTallyRecord;
        return RecordFields(RecordField{&R::areaWorkers, 16}, RecordField{&R::areaIndex, 18},
                            RecordField{&R::hidden, 20});
    }
};
