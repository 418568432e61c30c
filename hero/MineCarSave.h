// The layout of the mine car's 104-byte quick-save record: written by MineCar::WriteSaveRecord, read by
// MineCar_Restore. Its place is ordered otherwise than the creatures' header; its footing is the header's part.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

// An in-memory form of the record. Fields ties each member to a byte offset, so the padding the
// compiler puts in this struct has no bearing on the saved layout. The last field takes two bytes
// from offset 102 and so ends at 104, the value of kMineCarRecordSize.
struct MineCarSaveRecord
{
    uint16_t type = 0; // bytes 2-3 not written
    int32_t x = 0;
    int32_t y = 0;
    int32_t vx = 0;
    int32_t vy = 0;
    int32_t scale = 0;
    int16_t path = 0;
    int16_t level = 0;
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;
    int16_t facesLeft = 0;
    int32_t bodySet = 0; // in the save numbering (MineCar_SaveNumber)
    int16_t motion = 0;
    int16_t frame = 0;
    int16_t delay = 0;
    uint8_t visible = 0;
    uint8_t drawable = 0;
    // One byte at offset 48; the next field starts at 50, so byte 49 belongs to no field.
    uint8_t frontVisible = 0;
    int16_t frontFacesLeft = 0;
    int16_t frontFrame = 0;
    int16_t frontDelay = 0;
    int32_t frontSet = 0; // in the save numbering
    // Offset 60 up to recordId at 76 leaves the footing 16 bytes.
    CreatureFooting footing;
    int32_t recordId = 0;
    int16_t state = 0;
    int16_t surface = 0;
    int16_t spare1 = 0;
    int16_t spare2 = 0;
    int16_t fallFrames = 0;
    int16_t controlled = 0;
    int32_t startPhase = 0;
    int16_t rememberedPath = 0;
    int16_t rememberedCamera = 0;
    uint16_t heldDirection = 0;
    uint16_t nextDirection = 0;

    // The offsets here are the format: reordering the members above leaves the record as it was,
    // but changing an offset makes existing records read wrongly. A new field needs an unused gap
    // or a larger kMineCarRecordSize.
    static constexpr auto Fields()
    {
        using R = MineCarSaveRecord;
        return RecordFields(
            RecordField{&R::type, 0}, RecordField{&R::x, 4}, RecordField{&R::y, 8}, RecordField{&R::vx, 12},
            RecordField{&R::vy, 16}, RecordField{&R::scale, 20}, RecordField{&R::path, 24}, RecordField{&R::level, 26},
            RecordField{&R::red, 28}, RecordField{&R::green, 30}, RecordField{&R::blue, 32},
            RecordField{&R::facesLeft, 34}, RecordField{&R::bodySet, 36}, RecordField{&R::motion, 40},
            RecordField{&R::frame, 42}, RecordField{&R::delay, 44}, RecordField{&R::visible, 46},
            RecordField{&R::drawable, 47}, RecordField{&R::frontVisible, 48}, RecordField{&R::frontFacesLeft, 50},
            RecordField{&R::frontFrame, 52}, RecordField{&R::frontDelay, 54}, RecordField{&R::frontSet, 56},
            RecordField{&R::footing, 60}, RecordField{&R::recordId, 76}, RecordField{&R::state, 80},
            RecordField{&R::surface, 82}, RecordField{&R::spare1, 84}, RecordField{&R::spare2, 86},
            RecordField{&R::fallFrames, 88}, RecordField{&R::controlled, 90}, RecordField{&R::startPhase, 92},
            RecordField{&R::rememberedPath, 96}, RecordField{&R::rememberedCamera, 98},
            RecordField{&R::heldDirection, 100}, RecordField{&R::nextDirection, 102});
    }
};
