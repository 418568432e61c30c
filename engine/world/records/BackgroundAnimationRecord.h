// The background animation record: which 'Anim' loops at the record's top-left corner, and how it is drawn.
#pragma once

#include "engine/world/RecordLayout.h"

struct BackgroundAnimationRecord
{
    uint16_t animId = 0;
    uint16_t flags = 0;    // bit 0: semi-transparent
    uint8_t blendMode = 0; // 0-3
    uint16_t depth = 0;    // 0, 1, 2: layers 1, 20, 39; anything else 27

    static constexpr auto Fields()
    {
        using R = BackgroundAnimationRecord;
        return RecordFields(RecordField{&R::animId, 16}, RecordField{&R::flags, 18}, RecordField{&R::blendMode, 20},
                            RecordField{&R::depth, 26});
    }
};
