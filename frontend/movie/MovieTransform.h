// Movie inverse transform (accurate integer 8x8, plain shifts, no clamp) and the colour conversion of a decoded
// macroblock into 16-bit pixels: the process-wide output format with its dithered colour tables.
#pragma once

#include <array>
#include <cstdint>

// 64 coefficient words (the low 16 bits are read, signed) to 64 samples, row-major.
void MOV_IDCT(const int32_t* coefficients, int32_t* out);
// The same transform four columns or rows at a time, equal to MOV_IDCT for every input; only where
// MOV_DetectSimd answers true.
void MOV_IDCT_SIMD(const int32_t* coefficients, int32_t* out);
// The processor test: CPUID function 1 reports MMX and SSE4.1 (what MOV_IDCT_SIMD uses).
bool MOV_DetectSimd();

inline constexpr int32_t kMovOutDither4 = 1; // 2x2 with the four-level dither (with kMovOut2x2)
inline constexpr int32_t kMovOutDither2 = 2; // dithered tables
inline constexpr int32_t kMovOutWide = 4;    // double width
inline constexpr int32_t kMovOut2x2 = 8;     // each pixel a 2x2 square

struct MovColourEntry
{
    uint32_t pair0;
    uint32_t pair1;
};
struct MovOutputFormat
{
    int32_t pitch = 0;       // bytes
    int32_t columnStep = 32; // bytes between macroblock columns
    int32_t flags = 0;
    bool simd = false;                                       // MOV_IDCT_SIMD in place of MOV_IDCT
    std::array<MovColourEntry, 1024> red{}, green{}, blue{}; // for sums -512..511
};
extern MovOutputFormat gMovOutput;

// Tests the processor, sets the pitch, the layout (1-4; any other draws black) and the output flags, and builds
// the tables.
void MOV_SetOutputFormat(int32_t pitch, int32_t layout, int32_t flags);

// Writes one macroblock from its six sample blocks (Cb, Cr, Y top left, top right, bottom left, bottom right)
// at pixels, with the converter the output flags choose.
void MOV_ConvertYCbCr(const int32_t* const blocks[6], uint8_t* pixels);
// The same, a pixel at a time with every sum clamped on its own: what MOV_ConvertYCbCr must equal.
void MOV_ConvertYCbCrReference(const int32_t* const blocks[6], uint8_t* pixels);
