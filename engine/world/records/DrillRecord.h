// The drill record: size, rests, switch and mode, the two speeds (250 stands for 0.2 units a frame), whether it
// starts fully out, and its orientation (0 down, 1 left, 2 right).
#pragma once

#include "engine/world/RecordLayout.h"

struct DrillRecord
{
    int16_t halfScale = 0;
    int16_t restMin = 0;
    int16_t restMax = 0;
    int16_t switchId = 0;
    int16_t mode = 0; // 1 switched, 2 triggered, other free
    int16_t speed = 0;
    int16_t activeAtZero = 0;
    int16_t altSpeed = 0;
    int16_t altRestMin = 0;
    int16_t altRestMax = 0;
    uint8_t options = 0; // bit 0: starts fully out
    int16_t orientation = 0;

    static constexpr auto Fields()
    {
        using R = DrillRecord;
        return RecordFields(RecordField{&R::halfScale, 16}, RecordField{&R::restMin, 18},
                            RecordField{&R::restMax, 20}, RecordField{&R::switchId, 22}, RecordField{&R::mode, 24},
                            RecordField{&R::speed, 26}, RecordField{&R::activeAtZero, 28},
                            RecordField{&R::altSpeed, 30}, RecordField{&R::altRestMin, 32},
                            RecordField{&R::altRestMax, 34}, RecordField{&R::options, 36},
                            RecordField{&R::orientation, 38});
    }
};
