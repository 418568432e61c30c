// A machine giving the hero brews: how many it holds on the first visit (the state byte keeps the rest).
#pragma once

#include "engine/world/RecordLayout.h"

struct BrewMachineRecord
{
    int16_t initialBrews = 0;

    static constexpr auto Fields()
    {
        using R = BrewMachineRecord;
        return RecordFields(RecordField{&R::initialBrews, 16});
    }
};
