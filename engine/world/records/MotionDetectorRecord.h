// The motion detector record: the rectangle's corners bound the sweep; the lamp, the beam's speed and start
// side, and the switches.
#pragma once

#include "engine/world/RecordLayout.h"

struct MotionDetectorRecord
{
    int16_t halfScale = 0;     // non-zero: half scale
    uint16_t lampX = 0;        // stored coordinates; 0: the lamp sits at the rectangle's left and top
    uint16_t lampY = 0;
    uint16_t speed = 0;        // 1/256 units a frame
    int16_t startsRight = 0;   // non-zero: the beam starts at the right bound sweeping left
    int16_t lampFlags = 0;     // bit 0: the lamp is shown
    int16_t offSwitch = 0;     // while set the detector does nothing and the beam is hidden
    int16_t alarmSwitch = 0;   // set by the alarm it starts
    int16_t alarmDuration = 0; // frames

    static constexpr auto Fields()
    {
        using R = MotionDetectorRecord;
        return RecordFields(RecordField{&R::halfScale, 16}, RecordField{&R::lampX, 18}, RecordField{&R::lampY, 20},
                            RecordField{&R::speed, 22}, RecordField{&R::startsRight, 24},
                            RecordField{&R::lampFlags, 26}, RecordField{&R::offSwitch, 28},
                            RecordField{&R::alarmSwitch, 30}, RecordField{&R::alarmDuration, 32});
    }
};
