// Where a bird portal's traveller comes out on the path it leads to.
#pragma once

#include "engine/world/RecordLayout.h"

struct BirdPortalExitRecord
{
    int16_t side = 0;  // the side the portal opens on
    int16_t scale = 0; // 1 half scale, else full

    static constexpr auto Fields()
    {
        using R = BirdPortalExitRecord;
        return RecordFields(RecordField{&R::side, 16}, RecordField{&R::scale, 18});
    }
};
