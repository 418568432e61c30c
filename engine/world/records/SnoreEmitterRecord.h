// The snore emitter record: Zs rise from the rectangle's left and top.
#pragma once

#include "engine/world/RecordLayout.h"

struct SnoreEmitterRecord
{
    int16_t size = 0;     // 1: half scale, anything else full scale
    int16_t switchId = 0; // no Zs while it is set
    int16_t interval = 0; // frames between two Zs

    static constexpr auto Fields()
    {
        using R = SnoreEmitterRecord;
        return RecordFields(RecordField{&R::size, 16}, RecordField{&R::switchId, 18}, RecordField{&R::interval, 20});
    }
};
