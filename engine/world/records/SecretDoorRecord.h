// The secret door record: the switch toggled by the right words, the one set by a wrong word, the panel's place.
#pragma once

#include "engine/world/RecordLayout.h"

struct SecretDoorRecord
{
    int16_t scale = 0; // 0 half, 1 full
    int16_t answerSwitchId = 0;
    int16_t alarmSwitchId = 0;
    int16_t panelX = 0; // from the record origin; 0 the rectangle's middle
    int16_t panelY = 0;

    static constexpr auto Fields()
    {
        using R = SecretDoorRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::answerSwitchId, 18},
                            RecordField{&R::alarmSwitchId, 20}, RecordField{&R::panelX, 22},
                            RecordField{&R::panelY, 24});
    }
};
