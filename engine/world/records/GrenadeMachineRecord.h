// The grenade machine record: its size, which side its nozzle throws from, the art its factory may leave out and
// how many grenades one throw hands out.
#pragma once

#include "engine/world/RecordLayout.h"

struct GrenadeMachineRecord
{
    int16_t size = 0;   // 1 half scale; any other value full scale
    int16_t facing = 0; // non-zero: the nozzle on the left; bit 0 mirrors it
    int16_t flags = 0;  // bit 1: no guard dog blow-up art ('Anim' 576)
    int16_t count = 0;  // grenades one throw hands out

    static constexpr auto Fields()
    {
        using R = GrenadeMachineRecord;
        return RecordFields(RecordField{&R::size, 16}, RecordField{&R::facing, 18}, RecordField{&R::flags, 20},
                            RecordField{&R::count, 22});
    }
};
