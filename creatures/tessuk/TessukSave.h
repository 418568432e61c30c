// The layout of the worker's 136-byte quick-save record: written by Tessuk::WriteSaveRecord, read by Tessuk_Restore.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

struct TessukSaveRecord
{
    CreatureSaveHeaderNoId header; // its type is ObjectType::TessukRecord
    uint8_t possessable = 0;
    uint8_t controlled = 0; // written, never followed: a worker is never the controlled character
    int32_t recordId = 0;
    int32_t slideDeceleration = 0;
    int32_t reserved2 = 0;
    int32_t portal = -1; // original id
    int16_t switchId = 0;
    int32_t workTimer = 0;
    int32_t switchTimer = 0;
    int16_t reserved1 = 0;
    int16_t voicePitch = 0;
    int32_t wheel = -1; // original id
    int32_t reserved5 = 0;
    int16_t answerVoice = 0;
    int16_t homeDrawOffset = 0;
    uint16_t bits108 = 0; // reserved0 set (bit 1), flagsA bits 0-9 (bits 3-12), reserved6, resumeRequest, flagsA bit 10
    uint16_t bits110 = 0; // flagsA bits 11-14 (bits 0-3), flagsB bits 0-1 (bits 4-5)
    int16_t resumeSubState = 0;
    int16_t idleCounter = 0;
    int16_t pendingStimulus = 0;
    int16_t mood = 0;
    int16_t wordInHand = 0;
    int16_t motionAfterSpeaking = 0;
    int16_t brain = 0;
    int16_t brainSubState = 0;
    int32_t brainTimer = 0;
    int32_t response = -1; // byte offset of the response entry, -1 for none

    static constexpr auto Fields()
    {
        using R = TessukSaveRecord;
        return RecordFields(
            RecordField{&R::header, 0}, RecordField{&R::possessable, 60}, RecordField{&R::controlled, 61},
            RecordField{&R::recordId, 64}, RecordField{&R::slideDeceleration, 68}, RecordField{&R::reserved2, 72},
            RecordField{&R::portal, 76}, RecordField{&R::switchId, 80}, RecordField{&R::workTimer, 84},
            RecordField{&R::switchTimer, 88}, RecordField{&R::reserved1, 92}, RecordField{&R::voicePitch, 94},
            RecordField{&R::wheel, 96}, RecordField{&R::reserved5, 100}, RecordField{&R::answerVoice, 104},
            RecordField{&R::homeDrawOffset, 106}, RecordField{&R::bits108, 108}, RecordField{&R::bits110, 110},
            RecordField{&R::resumeSubState, 112}, RecordField{&R::idleCounter, 114},
            RecordField{&R::pendingStimulus, 116}, RecordField{&R::mood, 118}, RecordField{&R::wordInHand, 120},
            RecordField{&R::motionAfterSpeaking, 122}, RecordField{&R::brain, 124}, RecordField{&R::brainSubState, 126},
            RecordField{&R::brainTimer, 128}, RecordField{&R::response, 132});
    }
};
