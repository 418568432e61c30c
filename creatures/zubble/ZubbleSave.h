// The layout of the Zubble's 180-byte quick-save record: written by Zubble::WriteSaveRecord, read by Zubble_Restore.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

// Holds the saved fields in memory and ties each one to its byte offset in the record. The writer
// fills an instance and serialises it through Fields(); the reader gets one back and limits its
// values before use. The defaults matter for references, where -1 stands for no object. Member
// order here does not fix the file layout, the offsets in Fields() do.
struct ZubbleSaveRecord
{
    CreatureSaveHeader header;
    int32_t platform = -1; // original id
    int32_t recordId = 0;
    int32_t target = -1; // original id
    // Tongue positions are whole world units, without the fraction that the creature's own x and y
    // carry.
    int16_t tongueState = 0, tongueStep = 0, tongueTargetX = 0, tongueTargetY = 0;
    int16_t tongueMouthX = 0, tongueMouthY = 0, tongueBendX = 0, tongueBendY = 0;
    int16_t tongueWobble = 0;
    // Two bits of the tongue flags, stored as separate bytes of 0 or 1; on loading any non-zero
    // value counts as set.
    uint8_t tongueBusy = 0, tongueDrawn = 0;
    int16_t brainIndex = 0, brainSubState = 0, restorePending = 0;
    int32_t brainTimeLeft = 0; // brain timer minus the frame counter
    uint8_t randomIndex = 0;   // gZubbleRandomIndex
    int16_t edgeChecked = 0;
    int32_t standTimer = 0, fallDrag = 0;
    int16_t alertness = 0, wakeLevel = 0, attackLevel = 0, alertSwitchId = 0;
    int16_t switchAlert = 0, lastSwitchValue = 0, wakeSwitchId = 0, noiseX = 0;
    int16_t beastX = 0, wanderRange = 0, homeX = 0, wanderTargetX = 0;
    int16_t wanderPause = 0, attackDelay = 0, attackCount = 0, searchTime = 0;
    int16_t searchCount = 0, anchorX = 0, anchorY = 0, climbDamping = 0;
    uint8_t swingPhase = 0;
    int32_t climbHeight = 0, swingWidth = 0;
    int32_t beast = -1;        // original id
    int32_t tongueHolder = -1; // its original id when it holds the tongue claim
    uint16_t zubbleFlags = 0;  // bits 0-5

    // A new member is saved only if it is listed here as well. Changing an offset makes existing
    // records read wrongly, and the size check in the source file catches just a change of the
    // total.
    static constexpr auto Fields()
    {
        using R = ZubbleSaveRecord;
        // Offsets are explicit because the record has holes: bytes 72-73, 105, 116-117 and 159
        // belong to no field. They keep wider values aligned, for example climbHeight at 160 after
        // the single byte at 158.
        return RecordFields(
            RecordField{&R::header, 0}, RecordField{&R::platform, 60}, RecordField{&R::recordId, 64},
            RecordField{&R::target, 68}, RecordField{&R::tongueState, 74}, RecordField{&R::tongueStep, 76},
            RecordField{&R::tongueTargetX, 78}, RecordField{&R::tongueTargetY, 80}, RecordField{&R::tongueMouthX, 82},
            RecordField{&R::tongueMouthY, 84}, RecordField{&R::tongueBendX, 86}, RecordField{&R::tongueBendY, 88},
            RecordField{&R::tongueWobble, 90}, RecordField{&R::tongueBusy, 92}, RecordField{&R::tongueDrawn, 93},
            RecordField{&R::brainIndex, 94}, RecordField{&R::brainSubState, 96}, RecordField{&R::restorePending, 98},
            RecordField{&R::brainTimeLeft, 100}, RecordField{&R::randomIndex, 104}, RecordField{&R::edgeChecked, 106},
            RecordField{&R::standTimer, 108}, RecordField{&R::fallDrag, 112}, RecordField{&R::alertness, 118},
            RecordField{&R::wakeLevel, 120}, RecordField{&R::attackLevel, 122}, RecordField{&R::alertSwitchId, 124},
            RecordField{&R::switchAlert, 126}, RecordField{&R::lastSwitchValue, 128},
            RecordField{&R::wakeSwitchId, 130}, RecordField{&R::noiseX, 132}, RecordField{&R::beastX, 134},
            RecordField{&R::wanderRange, 136}, RecordField{&R::homeX, 138}, RecordField{&R::wanderTargetX, 140},
            RecordField{&R::wanderPause, 142}, RecordField{&R::attackDelay, 144}, RecordField{&R::attackCount, 146},
            RecordField{&R::searchTime, 148}, RecordField{&R::searchCount, 150}, RecordField{&R::anchorX, 152},
            RecordField{&R::anchorY, 154}, RecordField{&R::climbDamping, 156}, RecordField{&R::swingPhase, 158},
            RecordField{&R::climbHeight, 160}, RecordField{&R::swingWidth, 164}, RecordField{&R::beast, 168},
            RecordField{&R::tongueHolder, 172}, RecordField{&R::zubbleFlags, 176});
    }
};
