// The ledge record the hero grabs, hangs from and climbs.
#pragma once

#include "engine/world/RecordLayout.h"

struct HoistRecord
{
    int16_t kind = 0;   // 2: the ledge is at the camera's top edge (grabbing it changes to the camera above)
    int16_t facing = 0; // needed to grab or hoist: 0 facing left, 1 facing right, other either
    int16_t layer = 0;  // 0 foreground, other background

    static constexpr auto Fields()
    {
        using R = HoistRecord;
        return RecordFields(RecordField{&R::kind, 16}, RecordField{&R::facing, 18}, RecordField{&R::layer, 22});
    }
};

inline constexpr int16_t kHoistAtCameraTop = 2;
