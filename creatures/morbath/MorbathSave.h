// The layout of the executive's 144-byte quick-save record: written by Morbath::WriteSaveRecord, read by
// Morbath_Restore.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

// Holds the executive's saved state as plain values, with a table that ties each member to its
// byte offset. The shared creature header comes first and the executive's own fields start at byte
// 64. Writer and reader both go through this table, so the order and padding of the struct in
// memory do not shape the record.
struct MorbathSaveRecord
{
    CreatureSaveHeader header;
    uint8_t controlled = 0;
    int32_t recordId = 0, brain = 0;
    int16_t brainSubState = 0;
    int32_t brainTimer = 0, drag = 0;
    int16_t chantLatch = 0, possessLevel = 0, possessPath = 0, possessCamera = 0;
    int16_t pendingVoice = 0, reserved = 0;
    int32_t lastY = 0, chatCooldown = 0, turnCooldown = 0, lastSeenFrame = 0;
    int16_t callFlag = 0;
    int32_t hitTimer = 0, knockTimer = 0;
    int32_t fade = -1; // original id
    int16_t possessable = 0;
    uint16_t objectType = 0; // ObjectType::None for one that has gone

    // Offsets leave gaps, as between brain, which ends at 76, and brainSubState at 80. Moving an
    // offset makes records already written unreadable.
    static constexpr auto Fields()
    {
        using R = MorbathSaveRecord;
        return RecordFields(
            RecordField{&R::header, 0}, RecordField{&R::controlled, 64}, RecordField{&R::recordId, 68},
            RecordField{&R::brain, 72}, RecordField{&R::brainSubState, 80}, RecordField{&R::brainTimer, 84},
            RecordField{&R::drag, 88}, RecordField{&R::chantLatch, 94}, RecordField{&R::possessLevel, 96},
            RecordField{&R::possessPath, 98}, RecordField{&R::possessCamera, 100}, RecordField{&R::pendingVoice, 102},
            RecordField{&R::reserved, 104}, RecordField{&R::lastY, 108}, RecordField{&R::chatCooldown, 112},
            RecordField{&R::turnCooldown, 116}, RecordField{&R::lastSeenFrame, 120}, RecordField{&R::callFlag, 124},
            RecordField{&R::hitTimer, 128}, RecordField{&R::knockTimer, 132}, RecordField{&R::fade, 136},
            RecordField{&R::possessable, 140}, RecordField{&R::objectType, 142});
    }
};
