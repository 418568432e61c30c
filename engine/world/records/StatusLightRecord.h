// The status light record: the switches it shows and where it hangs.
#pragma once

#include "engine/world/RecordLayout.h"

struct StatusLightRecord
{
    int16_t mainSwitchId = 0;
    int16_t scale = 0;   // 0 full, 1 half
    int16_t switch1 = 0; // 0 unused
    int16_t switch2 = 0;
    int16_t switch3 = 0;
    int16_t switch4 = 0;
    int16_t switch5 = 0;
    int16_t freePlacement = 0; // 0: snapped to the grid and hung above the floor

    static constexpr auto Fields()
    {
        using R = StatusLightRecord;
        return RecordFields(RecordField{&R::mainSwitchId, 16}, RecordField{&R::scale, 18}, RecordField{&R::switch1, 20},
                            RecordField{&R::switch2, 22}, RecordField{&R::switch3, 24}, RecordField{&R::switch4, 26},
                            RecordField{&R::switch5, 28}, RecordField{&R::freePlacement, 30});
    }
};
