// The pull ring record: the switch a pull operates, how long the rope is and how the switch sounds.
#pragma once

#include "engine/world/RecordLayout.h"

struct PullRingRecord
{
    int16_t switchId = 0;
    int16_t switchOp = 0;    // SwitchOp applied when the ring is let go
    uint16_t ropeLength = 0; // the ring hangs this far below the record's top + 24
    int16_t scale = 0;       // 0 full, 1 half
    int16_t onSound = 0;     // sound kinds 1-3, others silent
    int16_t offSound = 0;
    int16_t pan = 0; // 0 both sides, 1 left only, 2 right only

    static constexpr auto Fields()
    {
        using R = PullRingRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::switchOp, 18},
                            RecordField{&R::ropeLength, 20}, RecordField{&R::scale, 22}, RecordField{&R::onSound, 24},
                            RecordField{&R::offSound, 26}, RecordField{&R::pan, 28});
    }
};
