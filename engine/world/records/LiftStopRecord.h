// The lift stop record: one stop of a lift shaft. Its state byte tells whether the lift is docked here.
#pragma once

#include "engine/world/RecordLayout.h"

struct LiftStopRecord
{
    int16_t liftId = 0;      // shared by all stops of one shaft; the lift writes its own id here when it docks
    int16_t homeStop = 0;    // non-zero: the lift is made here when it was never seen at a stop of its shaft
    int16_t stopKind = 0;    // LiftStopKind
    int16_t scale = 0;       // 0 full, else half
    int16_t passThrough = 0; // bit 0: the lift does not halt here on its way

    static constexpr auto Fields()
    {
        using R = LiftStopRecord;
        return RecordFields(RecordField{&R::liftId, 16}, RecordField{&R::homeStop, 18}, RecordField{&R::stopKind, 22},
                            RecordField{&R::scale, 24}, RecordField{&R::passThrough, 26});
    }
};
