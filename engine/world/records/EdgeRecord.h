// A ledge edge the hero catches in the air.
#pragma once

#include "engine/world/RecordLayout.h"

struct EdgeRecord
{
    int16_t facing = 0;    // needed to catch it: 0 facing left, 1 facing right, 2 either
    int16_t catchable = 0; // 0: the edge cannot be caught
    int16_t layer = 0;     // 0 foreground, other background

    static constexpr auto Fields()
    {
        using R = EdgeRecord;
        return RecordFields(RecordField{&R::facing, 16}, RecordField{&R::catchable, 18}, RecordField{&R::layer, 20});
    }
};

inline constexpr int16_t kEdgeEitherFacing = 2;
