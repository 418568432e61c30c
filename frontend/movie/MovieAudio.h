// Movie sound decoding: per channel block a second-order predictor over plain or companded values, with
// residuals in three escape-chained widths, bits least significant first.
#pragma once

#include <cstddef>
#include <cstdint>

struct MovAudioFormat
{
    int32_t channels = 1; // 1 or 2
    int32_t bits = 16;    // 8 or 16
};
extern MovAudioFormat gMovAudio;
void MOV_SetAudioFormat(int32_t channels, int32_t bits);

// The compander of the sound part (16-bit values, sign kept apart).
int32_t MOV_Compress(int32_t x);
int32_t MOV_Expand(int32_t y);
// Prediction from the three last samples (oldest first), as a 16-bit value.
inline int32_t MOV_Predict(int32_t a, int32_t b, int32_t c)
{
    return int32_t(int16_t(uint16_t((5 * c - 4 * b + a) >> 1)));
}

// Decodes one sound part of size bytes into out (channels x samplesPerFrame samples, interleaved; bytes for 8-bit
// sound, s16 for 16-bit). Bits past the part read as 0; a channel block with a width outside 1..16 decodes to
// silence (false). Returns false also when the part was too short for its blocks.
bool MOV_DecodeAudio(const uint8_t* part, size_t size, void* out, int32_t samplesPerFrame);
