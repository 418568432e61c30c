// The layout of the welcomer's 80-byte quick-save record: written by Welcomer::WriteSaveRecord, read by
// Welcomer_Restore. Its fields stand in an order of their own, not the creatures' shared header.
#pragma once

#include "engine/state/SaveRecordLayout.h"

#include <cstdint>

struct WelcomerSaveRecord
{
    uint16_t type = 0;
    int16_t red = 0, green = 0, blue = 0;
    int16_t path = 0, level = 0;
    int32_t x = 0, y = 0, vx = 0, vy = 0;
    int32_t scale = 0;
    int16_t frame = 0, delay = 0;
    uint8_t visible = 0, drawable = 0;
    int32_t recordId = 0;
    int32_t lastTurnFrame = 0, chatterTimer = 0;
    int16_t hitCount = 0, intact = 0, scanning = 0;
    int16_t state = 0, motionLeft = 0, motionRight = 0;
    int32_t beamX = 0; // the carried motion detector's beam, 16.16

    static constexpr auto Fields()
    {
        using R = WelcomerSaveRecord;
        return RecordFields(
            RecordField{&R::type, 0}, RecordField{&R::red, 2}, RecordField{&R::green, 4}, RecordField{&R::blue, 6},
            RecordField{&R::path, 8}, RecordField{&R::level, 10}, RecordField{&R::x, 12}, RecordField{&R::y, 16},
            RecordField{&R::vx, 20}, RecordField{&R::vy, 24}, RecordField{&R::scale, 28}, RecordField{&R::frame, 32},
            RecordField{&R::delay, 34}, RecordField{&R::visible, 36}, RecordField{&R::drawable, 37},
            RecordField{&R::recordId, 40}, RecordField{&R::lastTurnFrame, 48}, RecordField{&R::chatterTimer, 52},
            RecordField{&R::hitCount, 56}, RecordField{&R::intact, 58}, RecordField{&R::scanning, 60},
            RecordField{&R::state, 68}, RecordField{&R::motionLeft, 70}, RecordField{&R::motionRight, 72},
            RecordField{&R::beamX, 76});
    }
};
