// An area where the hero lands unhurt from any height while its switch is on.
#pragma once

#include "engine/world/RecordLayout.h"

struct SoftLandingRecord
{
    int16_t switchId = 0;

    static constexpr auto Fields()
    {
        using R = SoftLandingRecord;
        return RecordFields(RecordField{&R::switchId, 16});
    }
};
