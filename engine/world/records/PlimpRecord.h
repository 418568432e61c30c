// The Plimp's map record; a Plimp spawner's record carries the same fields, then its delay, maximum and switch.
#pragma once

#include "engine/world/RecordLayout.h"

struct PlimpRecord
{
    int16_t crawlBase = 0;  // updates of crawling before the first pause
    int16_t startsLeft = 0; // bit 0
    int16_t scale = 0;      // 0 full, 1 half
    uint8_t squashSwitch = 0;

    static constexpr auto Fields()
    {
        using R = PlimpRecord;
        return RecordFields(RecordField{&R::crawlBase, 16}, RecordField{&R::startsLeft, 18},
                            RecordField{&R::scale, 20}, RecordField{&R::squashSwitch, 22});
    }
};

inline constexpr uint32_t kPlimpRecordSize = 24;

struct PlimpSpawnerRecord : PlimpRecord
{
    int16_t delay = 0;
    int16_t maximum = 0; // Plimps made over all visits
    int16_t switchId = 0;

    static constexpr auto Fields()
    {
        using R = PlimpSpawnerRecord;
        return std::tuple_cat(PlimpRecord::Fields(), RecordFields(RecordField{&R::delay, 24},
                                                                  RecordField{&R::maximum, 26},
                                                                  RecordField{&R::switchId, 28}));
    }
};

inline constexpr uint32_t kPlimpSpawnerRecordSize = 30;
