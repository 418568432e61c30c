// The flying guard's map record; a flying guard spawner's record has the same layout (its switch at +38).
#pragma once

#include "engine/world/RecordLayout.h"

struct FlyingGrelRecord
{
    int16_t scale = 0;         // 0 full, 1 half
    int16_t startKind = 0;     // 0 the next frame, 1 after startDelay, others at once
    int16_t startDelay = 0;    // frames
    int16_t pauseMin = 0;      // patrol pause bounds (frames); the longest is used when above the shortest
    int16_t pauseMax = 0;
    int16_t facing = 0;        // 0 faces left and heads for its line's end point; others face right
    int16_t chantLookTime = 0; // frames, plus 0-7
    int16_t lostPause = 0;     // pause after losing the intruder (frames, plus 0-7)
    int16_t alertDelay = 0;    // frames, plus 0-7; 0 attacks at once
    int16_t unused34 = 0;
    int16_t listenTime = 0;    // frames
    int16_t switchId = 0;      // the spawner's switch
    int16_t grenadeDelay = 0;  // frames, plus 0-7, at least 20
    int16_t topSpeed = 0;      // whole units a frame
    int16_t grenadeSwitch = 0; // read as a byte; grenades only while it is on
    int16_t flags = 0;         // bit 0: dies on a camera change

    static constexpr auto Fields()
    {
        using R = FlyingGrelRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::startKind, 18},
                            RecordField{&R::startDelay, 20}, RecordField{&R::pauseMin, 22},
                            RecordField{&R::pauseMax, 24}, RecordField{&R::facing, 26},
                            RecordField{&R::chantLookTime, 28}, RecordField{&R::lostPause, 30},
                            RecordField{&R::alertDelay, 32}, RecordField{&R::unused34, 34},
                            RecordField{&R::listenTime, 36}, RecordField{&R::switchId, 38},
                            RecordField{&R::grenadeDelay, 40}, RecordField{&R::topSpeed, 42},
                            RecordField{&R::grenadeSwitch, 44}, RecordField{&R::flags, 46});
    }
};

inline constexpr uint32_t kFlyingGrelRecordSize = 48;
