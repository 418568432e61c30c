// The security door record: the switch set when the spoken code is answered, the code and the panel's place.
#pragma once

#include "engine/world/RecordLayout.h"

struct SecurityDoorRecord
{
    uint16_t scale = 0; // 0 full, 1 half
    int16_t switchId = 0;
    uint16_t codeFirst = 0;
    uint16_t codeSecond = 0; // its digits follow the first part's
    uint16_t panelX = 0;     // from the record origin; 0 the rectangle's middle
    uint16_t panelY = 0;

    static constexpr auto Fields()
    {
        using R = SecurityDoorRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::switchId, 18}, RecordField{&R::codeFirst, 20},
                            RecordField{&R::codeSecond, 22}, RecordField{&R::panelX, 24}, RecordField{&R::panelY, 26});
    }
};
