// The floor trigger record: the switch operated by a step on the plate, and who may press it.
#pragma once

#include "engine/world/RecordLayout.h"

struct FloorTriggerRecord
{
    int16_t switchId = 0;
    int16_t scale = 0; // 1 half, other full
    int16_t switchOp = 0;
    int16_t presserKind = 0; // 0 the hero only, 1 any creature

    static constexpr auto Fields()
    {
        using R = FloorTriggerRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::scale, 18}, RecordField{&R::switchOp, 20},
                            RecordField{&R::presserKind, 22});
    }
};
