// A stop a creature walking into it turns back at while its switch is on.
#pragma once

#include "engine/world/RecordLayout.h"

inline constexpr int16_t kCreatureStopBothWays = 2;

struct CreatureStopRecord
{
    int16_t direction = 0; // the way it stops: 0 going left, 1 going right, kCreatureStopBothWays
    int16_t switchId = 0;

    // Whether it stops a creature going that way (its switch aside).
    constexpr bool Stops(bool goingLeft) const
    {
        return direction == kCreatureStopBothWays || direction == (goingLeft ? 0 : 1);
    }

    static constexpr auto Fields()
    {
        using R = CreatureStopRecord;
        return RecordFields(RecordField{&R::direction, 16}, RecordField{&R::switchId, 18});
    }
};
