// The switch flare record: its switch and its kind (1 the green light, anything else a small flame).
#pragma once

#include "engine/world/RecordLayout.h"

struct SwitchFlareRecord
{
    int16_t switchId = 0;
    int16_t kind = 0;

    static constexpr auto Fields()
    {
        using R = SwitchFlareRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::kind, 18});
    }
};
