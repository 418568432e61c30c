// The beast's map record: its layer, how it starts, its timings and its switch. Its point is the record
// rectangle's left + 12 and top.
#pragma once

#include "engine/world/RecordLayout.h"

struct SkellionRecord
{
    int16_t scale = 0;        // 0 full, 1 half
    int16_t startKind = 0;    // 0 patrol; 1 descends on its switch; 2-4 hidden on a web (up, left, right)
    int16_t attackPause = 0;  // frames
    int16_t descendDelay = 0; // frames after the switch
    int16_t eatTime = 0;      // frames of eating meat
    uint16_t chaseTime = 0;   // frames a hunt goes on whatever the prey does
    int16_t switchId = 0;
    uint16_t tauntsPrey = 0;    // bit 0
    uint16_t removeWhenFar = 0; // bit 0
    uint16_t bitesZubbles = 0;  // bit 0

    static constexpr auto Fields()
    {
        using R = SkellionRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::startKind, 18},
                            RecordField{&R::attackPause, 20}, RecordField{&R::descendDelay, 22},
                            RecordField{&R::eatTime, 24}, RecordField{&R::chaseTime, 26},
                            RecordField{&R::switchId, 30}, RecordField{&R::tauntsPrey, 32},
                            RecordField{&R::removeWhenFar, 34}, RecordField{&R::bitesZubbles, 36});
    }
};

inline constexpr uint32_t kSkellionRecordSize = 40;
