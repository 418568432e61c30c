// The layout of the crawling Grel's 128-byte quick-save record: written by CrawlingGrel::WriteSaveRecord, read by
// CrawlingGrel_Restore.
#pragma once

#include "engine/state/CreatureSaveHeader.h"

// Holds the saved state of one crawling Grel as plain fields, with a table that gives each its
// byte offset in the record. The code reading and writing the bytes works from that table and not
// from the struct's memory layout, so a new field needs an entry there too.
struct CrawlingGrelSaveRecord
{
    CreatureSaveHeader header;
    uint8_t controlled = 0;
    int32_t recordId = 0, brain = 0;
    int16_t brainSubState = 0;
    int32_t timer = 0, drag = 0;
    int16_t chantLatch = 0, possessLevel = 0, possessPath = 0, possessCamera = 0;
    int16_t voicePitch = 0;
    int32_t reserved = 0;
    int32_t button = -1;     // original id
    int32_t reservedId = -1; // original id
    int32_t created = -1;    // original id
    uint8_t pendingSpeech = 0;
    int16_t reservedCount = 0;
    int32_t speakCooldown = 0;

    static constexpr auto Fields()
    {
        using R = CrawlingGrelSaveRecord;
        // The offsets fix the save format: moving one makes older records read wrongly. Some leave
        // gaps, as after the one-byte field at 64, where the next starts at 68. The last field is
        // four bytes at 124 and so ends at 128.
        return RecordFields(
            RecordField{&R::header, 0}, RecordField{&R::controlled, 64}, RecordField{&R::recordId, 68},
            RecordField{&R::brain, 72}, RecordField{&R::brainSubState, 80}, RecordField{&R::timer, 84},
            RecordField{&R::drag, 88}, RecordField{&R::chantLatch, 94}, RecordField{&R::possessLevel, 96},
            RecordField{&R::possessPath, 98}, RecordField{&R::possessCamera, 100}, RecordField{&R::voicePitch, 102},
            RecordField{&R::reserved, 104}, RecordField{&R::button, 108}, RecordField{&R::reservedId, 112},
            RecordField{&R::created, 116}, RecordField{&R::pendingSpeech, 120}, RecordField{&R::reservedCount, 122},
            RecordField{&R::speakCooldown, 124});
    }
};
