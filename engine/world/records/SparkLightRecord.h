// The spark light record: its switch and the colour kind of its sparks (0-4; other kinds make none). The
// rectangle's left and top are the spark point.
#pragma once

#include "engine/world/RecordLayout.h"

struct SparkLightRecord
{
    int16_t switchId = 0;
    uint16_t kind = 0;

    static constexpr auto Fields()
    {
        using R = SparkLightRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::kind, 18});
    }
};
