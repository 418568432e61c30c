// The layout of the flying guard's 172-byte quick-save record: written by FlyingGrel::WriteSaveRecord, read by
// FlyingGrel_Restore. It keeps no original id of its own; its footing's line is the flight line's index.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

struct FlyingGrelSaveRecord
{
    CreatureSaveHeaderNoId header;
    int16_t grenadeSwitch = 0;
    uint16_t bits = 0; // bit 0 controlled, bits 1-9 the saved flight flags
    int32_t recordId = 0, timer = 0, grenadeCooldown = 0, bumpCooldown = 0;
    int32_t dirX = 0, dirY = 0;
    uint8_t speechIndex = 0;
    int16_t speechPitch = 0;
    int32_t lever = -1; // original id
    int32_t speed = 0, accel = 0, distance = 0, length = 0;
    int32_t targetDistance = 0, leverSpotX = 0, leverSpotY = 0;
    std::array<int32_t, 4> reserved = {};
    int32_t trueX = 0, trueY = 0, brain = 0;
    int16_t reserved16 = 0, possessLevel = 0, possessPath = 0, possessCamera = 0;
    int16_t bobIndex = 0;
    int32_t bobStep = 0, bobOffset = 0;

    static constexpr auto Fields()
    {
        using R = FlyingGrelSaveRecord;
        return RecordFields(
            RecordField{&R::header, 0}, RecordField{&R::grenadeSwitch, 56}, RecordField{&R::bits, 58},
            RecordField{&R::recordId, 60}, RecordField{&R::timer, 64}, RecordField{&R::grenadeCooldown, 68},
            RecordField{&R::bumpCooldown, 72}, RecordField{&R::dirX, 76}, RecordField{&R::dirY, 80},
            RecordField{&R::speechIndex, 84}, RecordField{&R::speechPitch, 86}, RecordField{&R::lever, 88},
            RecordField{&R::speed, 92}, RecordField{&R::accel, 96}, RecordField{&R::distance, 100},
            RecordField{&R::length, 104}, RecordField{&R::targetDistance, 108}, RecordField{&R::leverSpotX, 112},
            RecordField{&R::leverSpotY, 116}, RecordField{&R::reserved, 120}, RecordField{&R::trueX, 136},
            RecordField{&R::trueY, 140}, RecordField{&R::brain, 144}, RecordField{&R::reserved16, 152},
            RecordField{&R::possessLevel, 154}, RecordField{&R::possessPath, 156}, RecordField{&R::possessCamera, 158},
            RecordField{&R::bobIndex, 160}, RecordField{&R::bobStep, 164}, RecordField{&R::bobOffset, 168});
    }
};
