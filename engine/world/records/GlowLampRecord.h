// The glow lamp record: a lamp or a star at the rectangle's left and top.
#pragma once

#include "engine/world/RecordLayout.h"

struct GlowLampRecord
{
    uint16_t kind = 0;       // GlowLampKind: 0 star, 1-5 lamps, higher none
    int16_t glowSize = 0;    // kinds 1-3: side of the drawn square in world units; 0 draws the frame at its own size
    int16_t switchId = 0;    // kinds 4 and 5
    int16_t notMirrored = 0; // 0: drawn mirrored

    static constexpr auto Fields()
    {
        using R = GlowLampRecord;
        return RecordFields(RecordField{&R::kind, 16}, RecordField{&R::glowSize, 18}, RecordField{&R::switchId, 20},
                            RecordField{&R::notMirrored, 22});
    }
};
