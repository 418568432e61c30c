// The Vorsk's map record; a Vorsk spawner's record carries the same fields, then its switch and spawn side.
#pragma once

#include "engine/world/RecordLayout.h"

struct VorskRecord
{
    uint16_t scale = 0;       // 0 full, 1 half
    int16_t pounceDelay = 0;  // frames
    int16_t walkChance = 0;   // 0 always walks ... 4 always runs
    int16_t pauseLeftMin = 0; // pause bounds facing left, then right (frames)
    int16_t pauseLeftMax = 0;
    int16_t pauseRightMin = 0;
    int16_t pauseRightMax = 0;
    uint16_t huntMemory = 0; // frames a hunt goes on out of sight
    int16_t recordBit = 0;   // bit 0: kept, no behaviour
    int16_t hidesWhenFar = 0; // bit 0: hidden instead of removed far from the controlled character
    int16_t spinDuration = 0; // frames
    int16_t kept = 0;
    int16_t attacksZubbles = 0;

    static constexpr auto Fields()
    {
        using R = VorskRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::pounceDelay, 18},
                            RecordField{&R::walkChance, 20}, RecordField{&R::pauseLeftMin, 22},
                            RecordField{&R::pauseLeftMax, 24}, RecordField{&R::pauseRightMin, 26},
                            RecordField{&R::pauseRightMax, 28}, RecordField{&R::huntMemory, 30},
                            RecordField{&R::recordBit, 34}, RecordField{&R::hidesWhenFar, 36},
                            RecordField{&R::spinDuration, 38}, RecordField{&R::kept, 40},
                            RecordField{&R::attacksZubbles, 42});
    }
};

inline constexpr uint32_t kVorskRecordSize = 44;

struct VorskSpawnerRecord : VorskRecord
{
    int16_t switchId = 0;
    int16_t side = 0; // 0 at the record, 1 one block left, 2 one block right

    static constexpr auto Fields()
    {
        using R = VorskSpawnerRecord;
        return std::tuple_cat(VorskRecord::Fields(),
                              RecordFields(RecordField{&R::switchId, 44}, RecordField{&R::side, 46}));
    }
};

inline constexpr uint32_t kVorskSpawnerRecordSize = 48;
