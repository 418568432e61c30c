// The guard activator record: a patrol bound of a guard group that also wakes the group's guard, and the
// animations that guard never needs (the same bits as the guard's own record).
#pragma once

#include "engine/world/RecordLayout.h"

struct GrelActivatorRecord
{
    int16_t group = 0;
    uint16_t unneededAnims = 0;

    static constexpr auto Fields()
    {
        using R = GrelActivatorRecord;
        return RecordFields(RecordField{&R::group, 16}, RecordField{&R::unneededAnims, 18});
    }
};
