// The rolling ball record: its size, the way it rolls, its switch, top speed and acceleration.
#pragma once

#include "engine/world/RecordLayout.h"

struct RollingBallRecord
{
    int16_t size = 0;          // 1 half scale, background; any other value full scale, foreground
    int16_t direction = 0;     // 0 rolls left, any other value rolls right
    int16_t switchId = 0;      // released when it reads non-zero
    uint16_t topSpeed = 0;     // 1/256 units per frame
    uint16_t acceleration = 0; // 1/256 units per frame per frame

    static constexpr auto Fields()
    {
        using R = RollingBallRecord;
        return RecordFields(RecordField{&R::size, 16}, RecordField{&R::direction, 18}, RecordField{&R::switchId, 20},
                            RecordField{&R::topSpeed, 22}, RecordField{&R::acceleration, 24});
    }
};
