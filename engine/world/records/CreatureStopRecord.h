// A stop a creature walking into it turns back at while its switch is on.
#pragma once

#include "engine/world/RecordLayout.h"

struct CreatureStopRecord
{
    int16_t direction = 0; // the way it stops: 0 going left, 1 going right, 2 both ways
    int16_t switchId = 0;

    static constexpr auto Fields()
    {
        using R = CreatureStopRecord;
        return RecordFields(RecordField{&R::direction, 16}, RecordField{&R::switchId, 18});
    }
};
