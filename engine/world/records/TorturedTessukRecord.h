// The tortured worker's record: the switch that frees him and the switch that kills him.
#pragma once

#include "engine/world/RecordLayout.h"

struct TorturedTessukRecord
{
    int16_t releaseSwitch = 0;
    int16_t killSwitch = 0;

    static constexpr auto Fields()
    {
        using R = TorturedTessukRecord;
        return RecordFields(RecordField{&R::releaseSwitch, 16}, RecordField{&R::killSwitch, 18});
    }
};
