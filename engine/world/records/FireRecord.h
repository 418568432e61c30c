// The fire record: its switch and, when non-zero, half scale.
#pragma once

#include "engine/world/RecordLayout.h"

struct FireRecord
{
    int16_t switchId = 0;
    int16_t halfScale = 0;

    static constexpr auto Fields()
    {
        using R = FireRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::halfScale, 18});
    }
};
