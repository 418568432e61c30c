// The mine car, standing on the floor found below the record's top.
#pragma once

#include "engine/world/RecordLayout.h"

struct MineCarRecord
{
    uint16_t halfScale = 0; // 0 full scale

    static constexpr auto Fields()
    {
        using R = MineCarRecord;
        return RecordFields(RecordField{&R::halfScale, 16});
    }
};
