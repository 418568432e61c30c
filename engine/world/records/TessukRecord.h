// The Tessuk's map record: the worker's kind, facing, mood and switches. (Its quick-save record is another
// thing: ObjectType::TessukRecord.)
#pragma once

#include "engine/world/RecordLayout.h"

struct TessukRecord
{
    int16_t scale = 0;  // 0 full, 1 half
    int16_t kind = 0;   // TessukKind
    int16_t facing = 0; // 0 faces left (mirrored), otherwise right
    int16_t voicePitch = 0;
    int16_t rescueSwitch = 0;
    int16_t flagA0002 = 0; // bit 0
    int16_t moodIndex = 0; // 0-4
    int16_t blind = 0;     // bit 0
    int16_t switchId = 0;
    int16_t flagA0200 = 0;
    int16_t flagA0400 = 0;
    int16_t powerDuration = 0; // kinds 3 and 4; bit 0 is also flag A 0x4000
    int16_t flagA8000 = 0;     // kinds 3 and 4

    static constexpr auto Fields()
    {
        using R = TessukRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::kind, 18}, RecordField{&R::facing, 20},
                            RecordField{&R::voicePitch, 22}, RecordField{&R::rescueSwitch, 24},
                            RecordField{&R::flagA0002, 30}, RecordField{&R::moodIndex, 32}, RecordField{&R::blind, 34},
                            RecordField{&R::switchId, 36}, RecordField{&R::flagA0200, 38},
                            RecordField{&R::flagA0400, 40}, RecordField{&R::powerDuration, 42},
                            RecordField{&R::flagA8000, 44});
    }
};
