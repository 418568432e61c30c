// The timed bomb record: its size, its fuse, and which blow-up art its factory can leave out.
#pragma once

#include "engine/world/RecordLayout.h"

struct TimedBombRecord
{
    int16_t size = 0;  // 0 full scale, foreground; 1 half scale, background; other full scale, default layer
    uint16_t fuse = 0; // frames
    int16_t flags = 0; // bit 0: no hero blow-up art ('Anim' 25); bit 1: no guard dog blow-up art ('Anim' 576)

    static constexpr auto Fields()
    {
        using R = TimedBombRecord;
        return RecordFields(RecordField{&R::size, 20}, RecordField{&R::fuse, 22}, RecordField{&R::flags, 24});
    }
};
