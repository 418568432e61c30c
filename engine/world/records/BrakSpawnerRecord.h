// The dog spawner's map record: the dogs come at the rectangle's left and top while the switch is on.
#pragma once

#include "engine/world/RecordLayout.h"

struct BrakSpawnerRecord
{
    int16_t halfScale = 0; // non-zero: the dogs are made at half scale
    uint16_t total = 0;    // used up when this many were made
    uint16_t mostAlive = 0;
    uint8_t faceBits = 0; // bit 0: the new dog faces left
    uint16_t interval = 0; // frames
    int16_t switchId = 0;
    int16_t answersHeel = 0;
    int16_t chaseDelay = 0;

    static constexpr auto Fields()
    {
        using R = BrakSpawnerRecord;
        return RecordFields(RecordField{&R::halfScale, 16}, RecordField{&R::total, 18},
                            RecordField{&R::mostAlive, 20}, RecordField{&R::faceBits, 22},
                            RecordField{&R::interval, 24}, RecordField{&R::switchId, 26},
                            RecordField{&R::answersHeel, 28}, RecordField{&R::chaseDelay, 30});
    }
};

inline constexpr uint32_t kBrakSpawnerRecordSize = 32;
