// The layout of the Plimp's 44-byte quick-save record: written by Plimp::WriteSaveRecord, read by Plimp_Restore.
// It keeps less than the creatures' shared header (no vertical speed, tint, path or footing).
#pragma once

#include "engine/state/SaveRecordLayout.h"

#include <cstdint>

struct PlimpSaveRecord
{
    uint16_t type = 0;
    int32_t x = 0, y = 0, vx = 0;
    int32_t ownScale = 0;
    int16_t facesLeft = 0, motion = 0, frame = 0;
    uint16_t delay = 0;
    uint8_t visible = 0, drawable = 0;
    int32_t animSet = 0; // the frame set's offset in the 'Anim'
    int32_t recordId = 0;
    int16_t state = 0;
    uint16_t flags = 0; // bits 0-1 the Plimp's; the others as the buffer held them

    static constexpr auto Fields()
    {
        using R = PlimpSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::x, 4}, RecordField{&R::y, 8},
                            RecordField{&R::vx, 12}, RecordField{&R::ownScale, 16}, RecordField{&R::facesLeft, 20},
                            RecordField{&R::motion, 22}, RecordField{&R::frame, 24}, RecordField{&R::delay, 26},
                            RecordField{&R::visible, 28}, RecordField{&R::drawable, 29}, RecordField{&R::animSet, 32},
                            RecordField{&R::recordId, 36}, RecordField{&R::state, 40}, RecordField{&R::flags, 42});
    }
};
