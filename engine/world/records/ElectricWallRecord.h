// The electric wall record: its size, its switch and the switch value at which it is off.
#pragma once

#include "engine/world/RecordLayout.h"

struct ElectricWallRecord
{
    int16_t size = 0; // 0 full scale, foreground; 1 half scale, background
    int16_t switchId = 0;
    uint16_t offValue = 0;

    static constexpr auto Fields()
    {
        using R = ElectricWallRecord;
        return RecordFields(RecordField{&R::size, 16}, RecordField{&R::switchId, 18}, RecordField{&R::offValue, 20});
    }
};
