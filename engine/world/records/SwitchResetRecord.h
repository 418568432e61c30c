// An area that, when the hero enters it, turns a run of switches back off and may reset the path's records.
#pragma once

#include "engine/world/RecordLayout.h"

struct SwitchResetRecord
{
    int16_t clears = 0;                      // 0: no switches
    int16_t firstSwitch = 0, lastSwitch = 0; // the run, both included
    int16_t keptValue = 0;                   // switches at 0, 1 or this value are left alone
    int16_t resetsPath = 0;
    int16_t path = 0;      // the path whose records are reset
    int16_t everyTime = 0; // 0: once

    static constexpr auto Fields()
    {
        using R = SwitchResetRecord;
        return RecordFields(RecordField{&R::clears, 16}, RecordField{&R::firstSwitch, 18},
                            RecordField{&R::lastSwitch, 20}, RecordField{&R::keptValue, 22},
                            RecordField{&R::resetsPath, 24}, RecordField{&R::path, 26}, RecordField{&R::everyTime, 28});
    }
};
