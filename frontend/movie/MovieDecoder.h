// Movie decoder: one open movie (MOV_t) read one record ahead into two buffer halves, its pictures decoded into a
// caller's 16-bit pixel buffer at the output format, its sound into a buffer of its own. One movie at a time.
#pragma once

#include "frontend/movie/MovieFormat.h"

#include <cstdint>
#include <string>
#include <vector>

struct MOV_t
{
    void* file = nullptr;
    std::string name; // as opened, for the message when the movie ends early
    QvvInfo info;
    const uint8_t* picture = nullptr;
    size_t pictureSize = 0;
    const uint8_t* sound = nullptr;
    size_t soundSize = 0;
    std::vector<uint16_t> runLength;
    std::vector<uint8_t> soundBuffer;
    int32_t channels = 1;
    int32_t bits = 8;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t soundIndex = 0;
    int32_t readIndex = 0;
    int32_t pictureIndex = 0;
    int32_t tableCursor = 0;
    std::vector<uint8_t> records; // two halves
    size_t halfSize = 0;
    size_t currentHalf = 0;
    int32_t pendingRecord = -1;        // record being read into the half that becomes current next
    bool recordOk = true;              // false once a record was refused or a read failed; the movie ends
    std::vector<int32_t> coefficients; // six blocks per macroblock, or one shared block
    int32_t coefficientStep = 0;
};

// Opens a movie through the file back-end; null with code (as MovOpenCode) when it cannot be played.
MOV_t* MOV_Open(const char* name, int32_t* code);
void MOV_Close(MOV_t* movie);
// Reads the next frame record ahead and makes the previous one current; false once the movie is over or a read
// or a record failed.
bool MOV_ReadFrame(MOV_t* movie);
// Reads the next lead-in record synchronously and makes it the current sound part.
bool MOV_NextFrame(MOV_t* movie);
// Decodes the current picture into pixels at the output format; false without pictures or for a damaged frame.
// pixels must hold the picture's macroblocks at the output format's pitch and scale.
bool MOV_DecodeFrame(MOV_t* movie, uint8_t* pixels);
void MOV_SkipFrame(MOV_t* movie);
// The decoded sound of the current record, or null when there is none for this frame.
const uint8_t* MOV_NextAudio(MOV_t* movie);
bool MOV_Seek(MOV_t* movie, int32_t frame);
