// The trap door record: the floor piece across the rectangle's top that its switch drops open.
#pragma once

#include "engine/world/RecordLayout.h"

struct TrapDoorRecord
{
    int16_t switchId = 0;
    int16_t openValue = 0; // open while the switch equals it
    int16_t autoClose = 0;
    int16_t scale = 0; // 0 full, 1 half
    int16_t mirrored = 0;
    int16_t drawOffsetX = 0; // whole units
    int16_t openFrames = 0;  // before an automatic close

    static constexpr auto Fields()
    {
        using R = TrapDoorRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::openValue, 18},
                            RecordField{&R::autoClose, 20}, RecordField{&R::scale, 22}, RecordField{&R::mirrored, 26},
                            RecordField{&R::drawOffsetX, 28}, RecordField{&R::openFrames, 30});
    }
};
