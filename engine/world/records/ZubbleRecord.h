// The Zubble's map record.
#pragma once

#include "engine/world/RecordLayout.h"

struct ZubbleRecord
{
    int16_t scale = 0;       // 0 full, other half
    int16_t facing = 0;      // 0 faces left, other right
    uint16_t asleep = 0;     // bit 0: starts asleep
    int16_t attackLevel = 0; // the attack level is this + 2
    int16_t alertSwitch = 0;
    int16_t hanging = 0;     // non-zero: hangs from the ceiling by its tongue
    int16_t searchTime = 0;  // frames
    uint16_t sleeper = 0;    // bit 0: lies down again when calm
    uint16_t wanderRange = 0; // blocks
    int16_t switchAlert = 0;
    int16_t wakeSwitch = 0;
    uint16_t staysWhenFar = 0; // bit 0

    static constexpr auto Fields()
    {
        using R = ZubbleRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::facing, 18}, RecordField{&R::asleep, 20},
                            RecordField{&R::attackLevel, 26}, RecordField{&R::alertSwitch, 30},
                            RecordField{&R::hanging, 32}, RecordField{&R::searchTime, 34},
                            RecordField{&R::sleeper, 36}, RecordField{&R::wanderRange, 38},
                            RecordField{&R::switchAlert, 40}, RecordField{&R::wakeSwitch, 42},
                            RecordField{&R::staysWhenFar, 44});
    }
};

inline constexpr uint32_t kZubbleRecordSize = 46;
