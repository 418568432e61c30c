// The layout of the fart cloud's 60-byte quick-save record: written by FartCloud::WriteSaveRecord, read by
// FartCloud_Restore. Its fields stand in an order of their own, with no creature header.
#pragma once

#include "engine/state/SaveRecordLayout.h"

struct FartCloudSaveRecord
{
    uint16_t type = 0;
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;
    int16_t path = 0;
    int16_t level = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t vx = 0;
    int32_t vy = 0;
    int32_t scale = 0;
    int16_t frame = 0;
    uint16_t delay = 0;
    uint8_t visible = 0;
    uint8_t drawable = 0;
    int16_t savedLevel = 0;
    int16_t savedPath = 0;
    int16_t savedCamera = 0;
    uint16_t bits = 0; // bit 0: the controlled character, bit 1: exploded
    int16_t countdown = 0;
    int16_t mode = 0; // bytes 50-51 not written
    uint32_t detonateFrame = 0;
    uint32_t returnFrame = 0;

    static constexpr auto Fields()
    {
        using R = FartCloudSaveRecord;
        return RecordFields(
            RecordField{&R::type, 0}, RecordField{&R::red, 2}, RecordField{&R::green, 4}, RecordField{&R::blue, 6},
            RecordField{&R::path, 8}, RecordField{&R::level, 10}, RecordField{&R::x, 12}, RecordField{&R::y, 16},
            RecordField{&R::vx, 20}, RecordField{&R::vy, 24}, RecordField{&R::scale, 28}, RecordField{&R::frame, 32},
            RecordField{&R::delay, 34}, RecordField{&R::visible, 36}, RecordField{&R::drawable, 37},
            RecordField{&R::savedLevel, 38}, RecordField{&R::savedPath, 40}, RecordField{&R::savedCamera, 42},
            RecordField{&R::bits, 44}, RecordField{&R::countdown, 46}, RecordField{&R::mode, 48},
            RecordField{&R::detonateFrame, 52}, RecordField{&R::returnFrame, 56});
    }
};
