// The layout of the guard's 164-byte quick-save record: written by Grel::WriteSaveRecord, read by Grel_Restore.
// It keeps no original id of its own, and its layer word stands between its place and its picture. Bytes 2-3,
// 46-47, 60-63 and 132-135 are not written.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

struct GrelSaveRecord
{
    uint16_t type = 0;
    CreaturePlace place;
    int16_t layer = 0;
    CreaturePicture picture;
    CreatureFooting footing;
    uint8_t controlled = 0;
    int16_t brainSubState = 0, voicePitch = 0;
    int32_t brainTimer = 0;
    int16_t switchPending = 0, stepLatch = 0;
    uint16_t pendingInput = 0; // recorded pad bits
    int32_t motionTimer = 0, deceleration = 0, recordId = 0;
    int16_t animSet = 0, deathMotion = 0;
    int32_t patrolLeft = 0, patrolRight = 0;
    std::array<int16_t, 3> reserved = {};
    int16_t possessLevel = 0, possessPath = 0, possessCamera = 0;
    int32_t burstFrame = 0, fallOverFrame = 0, brain = 0;
    int32_t cleared = 0; // always written 0
    int32_t shotCount = 0;
    int16_t keepInView = 0, sawGrel = 0;
    int32_t commander = -1; // original id
    int16_t scriptNext = 0, followIdleCount = 0, reserved3 = 0, scriptRow = 0;
    int16_t scriptStep = 0;
    uint16_t commandBits = 0; // bit 0 as the buffer held it, bits 1-4 the command flags

    static constexpr auto Fields()
    {
        using R = GrelSaveRecord;
        return RecordFields(
            RecordField{&R::type, 0}, RecordField{&R::place, 4}, RecordField{&R::layer, 28},
            RecordField{&R::picture, 30}, RecordField{&R::footing, 48}, RecordField{&R::controlled, 64},
            RecordField{&R::brainSubState, 66}, RecordField{&R::voicePitch, 68}, RecordField{&R::brainTimer, 72},
            RecordField{&R::switchPending, 76}, RecordField{&R::stepLatch, 78}, RecordField{&R::pendingInput, 80},
            RecordField{&R::motionTimer, 84}, RecordField{&R::deceleration, 88}, RecordField{&R::recordId, 92},
            RecordField{&R::animSet, 96}, RecordField{&R::deathMotion, 98}, RecordField{&R::patrolLeft, 100},
            RecordField{&R::patrolRight, 104}, RecordField{&R::reserved, 108}, RecordField{&R::possessLevel, 114},
            RecordField{&R::possessPath, 116}, RecordField{&R::possessCamera, 118}, RecordField{&R::burstFrame, 120},
            RecordField{&R::fallOverFrame, 124}, RecordField{&R::brain, 128}, RecordField{&R::cleared, 136},
            RecordField{&R::shotCount, 140}, RecordField{&R::keepInView, 144}, RecordField{&R::sawGrel, 146},
            RecordField{&R::commander, 148}, RecordField{&R::scriptNext, 152}, RecordField{&R::followIdleCount, 154},
            RecordField{&R::reserved3, 156}, RecordField{&R::scriptRow, 158}, RecordField{&R::scriptStep, 160},
            RecordField{&R::commandBits, 162});
    }
};
