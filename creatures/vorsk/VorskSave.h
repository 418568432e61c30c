// The layout of the Vorsk's 160-byte quick-save record: written by Vorsk::WriteSaveRecord, read by Vorsk_Restore.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

// Holds one saved Vorsk between the live object and its bytes. Fields() ties each member to a byte
// offset, so the offsets make up the save format and the order of the members does not. Changing
// an offset or a member's width makes existing records read wrongly. The -1 defaults mean no prey
// and no rival.
struct VorskSaveRecord
{
    CreatureSaveHeader header;
    uint8_t controlled = 0;
    int32_t recordId = 0, brain = 0;
    int16_t brainSubState = 0;
    int32_t prey = -1;  // original id
    int32_t rival = -1; // original id
    int32_t brainTimer = 0, chantTimer = 0, slideDeceleration = 0;
    int16_t animResource = 0;
    int32_t giveUpTime = 0, pounceTime = 0, lastCallTime = 0, voiceHandle = 0;
    int16_t chantLock = 0, possessLevel = 0, possessPath = 0, possessCamera = 0;
    uint16_t recordedPadBits = 0;
    int32_t creationFrame = 0;
    int16_t charged = 0, wordsAnswered = 0;
    int32_t xBeforeStep = 0, yBeforeStep = 0;
    int16_t heardWord = 0;
    // One std::array lets both values pass as a single field, in bytes 154 to 157.
    std::array<int16_t, 2> savedValues = {};
    uint16_t vorskFlags = 0; // bits 0-5

    static constexpr auto Fields()
    {
        using R = VorskSaveRecord;
        // Some offsets leave gaps, such as bytes 65-67 after controlled and 76-79 after brain. The
        // last field starts at 158 and takes two bytes, which ends the record at 160.
        return RecordFields(
            RecordField{&R::header, 0}, RecordField{&R::controlled, 64}, RecordField{&R::recordId, 68},
            RecordField{&R::brain, 72}, RecordField{&R::brainSubState, 80}, RecordField{&R::prey, 84},
            RecordField{&R::rival, 88}, RecordField{&R::brainTimer, 92}, RecordField{&R::chantTimer, 96},
            RecordField{&R::slideDeceleration, 100}, RecordField{&R::animResource, 104},
            RecordField{&R::giveUpTime, 108}, RecordField{&R::pounceTime, 112}, RecordField{&R::lastCallTime, 116},
            RecordField{&R::voiceHandle, 120}, RecordField{&R::chantLock, 124}, RecordField{&R::possessLevel, 126},
            RecordField{&R::possessPath, 128}, RecordField{&R::possessCamera, 130},
            RecordField{&R::recordedPadBits, 132}, RecordField{&R::creationFrame, 136}, RecordField{&R::charged, 140},
            RecordField{&R::wordsAnswered, 142}, RecordField{&R::xBeforeStep, 144}, RecordField{&R::yBeforeStep, 148},
            RecordField{&R::heardWord, 152}, RecordField{&R::savedValues, 154}, RecordField{&R::vorskFlags, 158});
    }
};
