// The land mine record: its size, which blow-up art its factory can leave out, and whether it outlives a camera.
#pragma once

#include "engine/world/RecordLayout.h"

struct LandMineRecord
{
    int16_t size = 0;    // 0 full scale, foreground; 1 half scale, background; other full scale, default layer
    int16_t flags = 0;   // bit 0: no hero blow-up art ('Anim' 25); bit 1: no guard dog blow-up art ('Anim' 576)
    uint8_t options = 0; // bit 0: survives camera changes inside its level and path

    static constexpr auto Fields()
    {
        using R = LandMineRecord;
        return RecordFields(RecordField{&R::size, 20}, RecordField{&R::flags, 22}, RecordField{&R::options, 24});
    }
};
