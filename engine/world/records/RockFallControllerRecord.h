// The rock-fall controller record: the rectangle is the line along whose top edge rocks fall; the fields say
// whether the fall runs at once, its switch, and how the rocks are spaced and timed.
#pragma once

#include "engine/world/RecordLayout.h"

struct RockFallControllerRecord
{
    int16_t startActive = 0; // copied into gRockFallActive when that is 0
    int16_t switchId = 0;    // starts the rock fall when it reads non-zero
    uint8_t dropRocks = 0;   // bit 0: rocks fall along the line
    int16_t firstWait = 0;   // frames before the first rock
    uint8_t rightToLeft = 0; // bit 0: from the right end
    int16_t interval = 0;    // frames between rocks
    int16_t startOffset = 0; // grid blocks from the starting end
    int16_t spacing = 0;     // grid blocks between rocks
    int16_t halfScale = 0;   // non-zero: half-scale rocks on the background

    static constexpr auto Fields()
    {
        using R = RockFallControllerRecord;
        return RecordFields(
            RecordField{&R::startActive, 16}, RecordField{&R::switchId, 18}, RecordField{&R::dropRocks, 20},
            RecordField{&R::firstWait, 22}, RecordField{&R::rightToLeft, 24}, RecordField{&R::interval, 26},
            RecordField{&R::startOffset, 28}, RecordField{&R::spacing, 30}, RecordField{&R::halfScale, 32});
    }
};
