// The moving bomb record (the rectangle's left and top are its start point) and the stop record it halts at.
#pragma once

#include "engine/world/RecordLayout.h"

struct MovingBombRecord
{
    uint16_t topSpeed = 0;   // 1/256 units a frame
    int16_t switchId = 0;    // it starts when this switch turns on
    int16_t hidden = 0;      // non-zero: hidden until an alarm flashes
    int16_t size = 0;        // 0 full scale, foreground; 1 half scale, background
    uint16_t flags = 0;      // bit 0: no hero blow-up art ('Anim' 25)
    uint16_t startSpeed = 0; // 1/256 units a frame
    int16_t stayNear = 0;    // non-zero: survives camera changes while the controlled character is near

    static constexpr auto Fields()
    {
        using R = MovingBombRecord;
        return RecordFields(RecordField{&R::topSpeed, 16}, RecordField{&R::switchId, 18}, RecordField{&R::hidden, 20},
                            RecordField{&R::size, 22}, RecordField{&R::flags, 26}, RecordField{&R::startSpeed, 28},
                            RecordField{&R::stayNear, 30});
    }
};

struct BombStopRecord
{
    int16_t shortestHalt = 0; // frames
    int16_t longestHalt = 0;  // frames

    static constexpr auto Fields()
    {
        using R = BombStopRecord;
        return RecordFields(RecordField{&R::shortestHalt, 16}, RecordField{&R::longestHalt, 18});
    }
};
