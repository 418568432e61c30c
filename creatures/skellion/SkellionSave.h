// The layout of the beast's 120-byte quick-save record: written by Skellion::WriteSaveRecord, read by
// Skellion_Restore. It keeps no original id of its own.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

struct SkellionSaveRecord
{
    CreatureSaveHeaderNoId header;
    int32_t recordId = 0;
    int32_t meat = -1;      // original id
    int32_t webStrand = -1; // original id
    int32_t target = -1;    // original id
    int32_t pullRing = -1;  // original id
    int32_t brain = 0;
    int16_t brainSubState = 0;
    int32_t brainTimer = 0, idleTimer = 0, fallDrag = 0, chaseUntil = 0;
    int16_t possessedLevel = 0, possessedPath = 0, possessedCamera = 0;
    uint16_t bufferedInput = 0; // recorded pad bits
    int16_t afterAnswerState = 0;
    // Bit 0 controlled, 1 restore pending, 2 frame action done, 3 chant held, 4 awakened, 5 chosen, 6 possessable.
    uint16_t bits = 0;

    static constexpr auto Fields()
    {
        using R = SkellionSaveRecord;
        return RecordFields(RecordField{&R::header, 0}, RecordField{&R::recordId, 60}, RecordField{&R::meat, 64},
                            RecordField{&R::webStrand, 68}, RecordField{&R::target, 72}, RecordField{&R::pullRing, 76},
                            RecordField{&R::brain, 80}, RecordField{&R::brainSubState, 88},
                            RecordField{&R::brainTimer, 92}, RecordField{&R::idleTimer, 96},
                            RecordField{&R::fallDrag, 100}, RecordField{&R::chaseUntil, 104},
                            RecordField{&R::possessedLevel, 108}, RecordField{&R::possessedPath, 110},
                            RecordField{&R::possessedCamera, 112}, RecordField{&R::bufferedInput, 114},
                            RecordField{&R::afterAnswerState, 116}, RecordField{&R::bits, 118});
    }
};
