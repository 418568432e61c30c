// The water drip record: drops start on the rectangle's top edge across its width and land on its bottom edge.
#pragma once

#include "engine/world/RecordLayout.h"

struct WaterDripRecord
{
    int16_t count = 0; // drops, at most 128
    int16_t switchId = 0;
    int16_t splashFrames = 0; // frames a small splash lasts
    int16_t drift = 0;        // sideways drift in 1/256 units a frame
    int16_t runTime = 0;      // frames the flow runs once on; 0: while the switch is on

    static constexpr auto Fields()
    {
        using R = WaterDripRecord;
        return RecordFields(RecordField{&R::count, 16}, RecordField{&R::switchId, 18},
                            RecordField{&R::splashFrames, 20}, RecordField{&R::drift, 22},
                            RecordField{&R::runTime, 26});
    }
};
