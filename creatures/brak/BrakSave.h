// The layout of the guard dog's 120-byte quick-save record: written by Brak::WriteSaveRecord, read by Brak_Restore.
// Bytes 118-119 are not written.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

struct BrakSaveRecord
{
    CreatureSaveHeader header;
    int32_t platformId = -1; // the live id as it was
    int32_t recordId = 0;    // kBrakSpawnedRecordId for a dog made at a point
    int32_t target = -1;     // original id
    int16_t brainIndex = 0, brainSubState = 0;
    int32_t brainTimer = 0, deceleration = 0;
    int32_t master = -1; // original id
    int16_t barkLatch = 0, barksPending = 0, sequenceRow = 0, sequenceStep = 0;
    int16_t anger = 0, leapBudget = 0;
    int32_t scratchTime = 0, growlTime = 0;
    int32_t bone = -1; // original id
    int16_t chaseDelay = 0;
    uint8_t randomIndex = 0; // gBrakRandomIndex
    // Bit 0 bite landed, bit 1 controlled, bits 2-8 the saved dog flags, bit 9 answers the heel call.
    uint16_t bits = 0;

    static constexpr auto Fields()
    {
        using R = BrakSaveRecord;
        return RecordFields(
            RecordField{&R::header, 0}, RecordField{&R::platformId, 60}, RecordField{&R::recordId, 64},
            RecordField{&R::target, 68}, RecordField{&R::brainIndex, 72}, RecordField{&R::brainSubState, 74},
            RecordField{&R::brainTimer, 76}, RecordField{&R::deceleration, 80}, RecordField{&R::master, 84},
            RecordField{&R::barkLatch, 88}, RecordField{&R::barksPending, 90}, RecordField{&R::sequenceRow, 92},
            RecordField{&R::sequenceStep, 94}, RecordField{&R::anger, 96}, RecordField{&R::leapBudget, 98},
            RecordField{&R::scratchTime, 100}, RecordField{&R::growlTime, 104}, RecordField{&R::bone, 108},
            RecordField{&R::chaseDelay, 112}, RecordField{&R::randomIndex, 114}, RecordField{&R::bits, 116});
    }
};
