// The pattern mine record: the digits of its safe pattern, its size, and which blow-up art its factory can
// leave out.
#pragma once

#include "engine/world/RecordLayout.h"

struct PatternMineRecord
{
    uint16_t digitCount = 0;    // 0 or above 4 counts as 1
    uint16_t pattern = 0;       // 0 counts as 11111
    int16_t size = 0;           // 0 full scale, foreground; 1 half scale, background
    int16_t startsDisarmed = 0; // non-zero: the mine starts disarmed
    int16_t flags = 0;          // bit 0: no hero blow-up art ('Anim' 25); bit 1: no guard dog blow-up art ('Anim' 576)

    static constexpr auto Fields()
    {
        using R = PatternMineRecord;
        return RecordFields(RecordField{&R::digitCount, 16}, RecordField{&R::pattern, 18}, RecordField{&R::size, 20},
                            RecordField{&R::startsDisarmed, 22}, RecordField{&R::flags, 24});
    }
};
