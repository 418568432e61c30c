// The security orb hovering where its record is.
#pragma once

#include "engine/world/RecordLayout.h"

struct SecurityOrbRecord
{
    int16_t scale = 0; // 1 half scale, else full

    static constexpr auto Fields()
    {
        using R = SecurityOrbRecord;
        return RecordFields(RecordField{&R::scale, 16});
    }
};
