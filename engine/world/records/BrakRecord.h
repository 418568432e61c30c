// The guard dog's map record: its start point is the rectangle's left and top; the anger levels build on one
// another (wake, wake + alert step, alert + attack step).
#pragma once

#include "engine/world/RecordLayout.h"

struct BrakRecord
{
    int16_t scale = 0;  // 0 full, otherwise half
    int16_t facing = 0; // 0 left, otherwise right
    int16_t sleepBits = 0; // bit 0: starts asleep
    int16_t wakeLevel = 0;
    int16_t alertStep = 0;
    int16_t attackStep = 0;
    int16_t chaseDelay = 0;
    int16_t switchId = 0;
    int16_t boneWait = 0;

    static constexpr auto Fields()
    {
        using R = BrakRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::facing, 18}, RecordField{&R::sleepBits, 20},
                            RecordField{&R::wakeLevel, 22}, RecordField{&R::alertStep, 24},
                            RecordField{&R::attackStep, 26}, RecordField{&R::chaseDelay, 28},
                            RecordField{&R::switchId, 32}, RecordField{&R::boneWait, 34});
    }
};

inline constexpr uint32_t kBrakRecordSize = 36;
