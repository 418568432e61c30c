// The lever record: what a pull does to its switch, and how it sounds.
#pragma once

#include "engine/world/RecordLayout.h"

struct LeverRecord
{
    int16_t switchOp = 0; // SwitchOp: 0 on, 1 off, 2 toggle, 3 increment, 4 decrement
    int16_t scale = 0;    // 0 full, 1 half
    int16_t onSound = 0;  // sound kinds 0-5
    int16_t offSound = 0;
    int16_t pan = 0;
    int16_t switchId = 0;
    int16_t flags = 0; // bit 0: survives camera changes inside its area

    static constexpr auto Fields()
    {
        using R = LeverRecord;
        return RecordFields(RecordField{&R::switchOp, 16}, RecordField{&R::scale, 18}, RecordField{&R::onSound, 20},
                            RecordField{&R::offSound, 22}, RecordField{&R::pan, 24}, RecordField{&R::switchId, 26},
                            RecordField{&R::flags, 28});
    }
};
