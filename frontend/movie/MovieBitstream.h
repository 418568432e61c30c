// Movie picture bitstream: the coefficient code table, the frame's bitstream into run-length words, the
// quantiser tables and the block decoding (standalone and refining) into dequantised coefficients.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr uint16_t kMovEndOfBlock = 0xFE00;
inline constexpr uint16_t kMovEndOfFrame = 0x3FF; // an 11-bit DC field with this value ends the frame
inline constexpr uint32_t kMovEscapeCode = 0x01;  // 000001, then the 16-bit word itself
inline constexpr int kMovEscapeLength = 6;
inline constexpr uint32_t kMovEndOfBlockCode = 0x2; // 10
inline constexpr int kMovEndOfBlockLength = 2;

// One (run, level) pair of the coefficient code table; bits are the code without its sign bit.
struct MovVlcCode
{
    uint8_t run;
    uint8_t level;
    uint8_t length;
    uint16_t bits;
};
inline constexpr size_t kMovVlcCodeCount = 111;
extern const std::array<MovVlcCode, kMovVlcCodeCount> kMovVlcCodes;

// Zig-zag index -> row-major position.
extern const std::array<uint8_t, 64> kMovZigZag;

struct MovVlcResult
{
    int32_t quant = 0;     // first u16 of the picture part
    size_t words = 0;      // run-length words written
    bool complete = false; // the end of frame was reached inside the part and the buffer
};
// Decodes a whole picture part into run-length words. Bits past the part read as 0 and the decode stops there;
// it never writes more than capacity words.
MovVlcResult MOV_VlcDecode(const uint8_t* part, size_t size, uint16_t* words, size_t capacity);

// Multipliers by zig-zag index, for the quantiser they were built for (-1: none yet).
struct MovQuantTables
{
    int32_t quant = -1;
    std::array<int32_t, 64> luminance{};
    std::array<int32_t, 64> chrominance{};
};
// One a thread: the sample tool encodes movies of different quantisers side by side.
extern thread_local MovQuantTables gMovQuant;
void MOV_SetQuant(int32_t quant);

// Quantisation tables of the usual still-picture coding, row-major (luminance and colour differences).
extern const std::array<uint8_t, 64> kMovBaseLuminance;
extern const std::array<uint8_t, 64> kMovBaseChrominance;

// Coefficient word: level in bits 31-22, dequantised value in bits 15-0.
inline int32_t MOV_CoefficientWord(int32_t level, int32_t value)
{
    return int32_t((uint32_t(level) & 0x3FF) << 22 | (uint32_t(value) & 0xFFFF));
}
inline int32_t MOV_CoefficientLevel(int32_t word)
{
    return word >> 22;
}

// Decodes one block from words (bounded by end) into store (64 coefficients, row-major), with gMovQuant.
// Returns the word after the block; at end the rest of the block is zero.
const uint16_t* MOV_DecodeBlock(const uint16_t* words, const uint16_t* end, int32_t* store, bool luminance);
