// The slam door record: a gate its switch shuts and opens.
#pragma once

#include "engine/world/RecordLayout.h"

struct SlamDoorRecord
{
    int16_t closedWhenOff = 0; // 0: closed while the switch is 1; other: while it is 0
    int16_t scale = 0;         // 0 full, 1 half
    int16_t switchId = 0;
    int16_t hanging = 0;  // bit 0: hangs from the ceiling
    int16_t goesAway = 0; // bit 0: gone for good once open

    // Whether a creature walking up to it takes it as shut, given its switch: the creatures know only the kinds
    // 0 and 1, a door of another kind never bars them.
    constexpr bool BarsCreatures(bool switchOn) const
    {
        return (closedWhenOff == 1 && !switchOn) || (closedWhenOff == 0 && switchOn);
    }

    static constexpr auto Fields()
    {
        using R = SlamDoorRecord;
        return RecordFields(RecordField{&R::closedWhenOff, 16}, RecordField{&R::scale, 18},
                            RecordField{&R::switchId, 20}, RecordField{&R::hanging, 22}, RecordField{&R::goesAway, 24});
    }
};
