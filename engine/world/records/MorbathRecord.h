// The executive's map record: its size and facing, pacing, the alarm it raises, a hidden start that waits for a
// switch, the body it wears and the switches and movie of a named executive.
#pragma once

#include "engine/world/RecordLayout.h"

struct MorbathRecord
{
    int16_t scale = 0;        // 0 full size, 1 half size
    int16_t facesLeft = 0;    // 1: faces left at the start
    int16_t paces = 0;        // 1 paces back and forth, 0 stands
    int16_t alarmDelay = 0;   // frames from noticing the intruder to shouting for help
    int16_t alarmSwitch = 0;  // on while it shouts for help
    int16_t calmDownTime = 0; // frames without a sighting before it calms down
    int16_t appearSwitch = 0; // 0 there from the start; else hidden until the switch is on
    int16_t appearSide = 0;   // 1 a block left, 2 a block right, 3 bursts out; else at the record
    int16_t appearDelay = 0;  // frames after the appear switch came on
    int16_t kind = 0;         // MorbathKind
    int16_t deathSwitch = 0;  // named kinds: on when it dies before its movie switch came on
    int16_t movieSwitch = 0;  // named kinds: while on, taking it over plays its story movie
    int16_t movie = 0;        // number in the level's movie table

    static constexpr auto Fields()
    {
        using R = MorbathRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::facesLeft, 18}, RecordField{&R::paces, 20},
                            RecordField{&R::alarmDelay, 22}, RecordField{&R::alarmSwitch, 24},
                            RecordField{&R::calmDownTime, 26}, RecordField{&R::appearSwitch, 28},
                            RecordField{&R::appearSide, 30}, RecordField{&R::appearDelay, 32},
                            RecordField{&R::kind, 34}, RecordField{&R::deathSwitch, 36},
                            RecordField{&R::movieSwitch, 38}, RecordField{&R::movie, 40});
    }
};

inline constexpr uint32_t kMorbathRecordSize = 44;
