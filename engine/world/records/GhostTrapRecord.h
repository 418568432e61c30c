// The ghost trap record: its size, the door its beacon flies to and the switch the beacon sets, whether it sends
// a beacon or grants the invisibility power (and for how long), and the switch the slap toggles. The record's
// state byte is 1 once the trap has been slapped.
#pragma once

#include "engine/world/RecordLayout.h"

struct GhostTrapRecord
{
    int16_t size = 0;                 // 1 half scale, other values full scale
    int16_t doorId = 0;               // the Door record whose door id (offset 24) holds this value
    int16_t beaconSwitch = 0;         // set to 1 when the beacon arrives
    int16_t sendsBeacon = 0;          // non-zero: the slap sends a beacon
    int16_t powerTrap = 0;            // non-zero: the trap grants the invisibility power
    int16_t invisibilityDuration = 0; // frames, copied into Kiv::invisibilityDuration
    int16_t toggleSwitch = 0;         // toggled by the slap

    static constexpr auto Fields()
    {
        using R = GhostTrapRecord;
        return RecordFields(RecordField{&R::size, 16}, RecordField{&R::doorId, 18}, RecordField{&R::beaconSwitch, 20},
                            RecordField{&R::sendsBeacon, 24}, RecordField{&R::powerTrap, 26},
                            RecordField{&R::invisibilityDuration, 28}, RecordField{&R::toggleSwitch, 30});
    }
};
