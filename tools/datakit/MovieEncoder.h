// Movie encoding: the forward transform, standalone and refining block coding into run-length words, the
// bitstream writer of those words and the sound encoder of the movie sound part. It makes every test movie.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// 64 samples (row-major) to 64 coefficients; a flat block of x gives the DC 8x.
void MOV_ForwardDCT(const int32_t* samples, int32_t* coefficients);

// One block's levels under the current gMovQuant: levels[0] the DC, levels[1-63] by zig-zag index. The fast form
// transforms and divides eight lanes at a time where the samples allow; the reference works them out one by one.
void MOV_QuantiseBlock(const int32_t* samples, bool luminance, int32_t* levels);
void MOV_QuantiseBlockReference(const int32_t* samples, bool luminance, int32_t* levels);

// Codes one block with the current gMovQuant: DC word, words of the non-zero levels, then the end of block.
// levels (64, by zig-zag index) receive the block's levels. Returns the number of words appended.
size_t MOV_EncodeBlocks(const int32_t* samples, std::vector<uint16_t>& words, int32_t* levels, bool luminance,
                        int32_t* dc = nullptr);
// The refining form: against the levels the block had in the previous frame, writes whichever of the standalone
// and the refinement words codes shorter, and leaves the new levels in levels.
size_t MOV_EncodeBlocksRefine(const int32_t* samples, std::vector<uint16_t>& words, int32_t* levels, bool luminance,
                              int32_t* dc = nullptr);
// What MOV_EncodeBlocksRefine writes for a block whose samples are those it had in the previous frame (under the
// same quantiser), from that frame's levels and the DC it gave back then, without quantising it again.
size_t MOV_EncodeBlocksRepeat(int32_t dc, std::vector<uint16_t>& words, const int32_t* levels);

// Bits most significant first into u16 words.
struct MOV_VlcEncoder
{
    std::vector<uint16_t> out;
    uint32_t pending = 0;
    int count = 0;

    void Bits(uint32_t value, int n);
    // Codes run-length words (block by block: the DC word, codes, end of block), then the end of frame.
    void Words(const uint16_t* words, size_t n);
    void Flush();
    // Bits that one word takes (its DC word aside).
    static int Length(uint16_t word);
};

// A whole picture part: the quantiser word and the coded words.
std::vector<uint8_t> MOV_EncodePicturePart(uint16_t quant, const std::vector<uint16_t>& words);

struct MOV_AudioEncoder
{
    int32_t channels = 1;
    int32_t bits = 16;
    int32_t samplesPerFrame = 0;
    bool companding = false;

    void Setup(int32_t channelCount, int32_t sampleBits, int32_t perFrame, bool allowCompanding);
    // Codes one frame of interleaved samples (16-bit values, or signed 8-bit values for 8-bit sound).
    std::vector<uint8_t> EncodeFrame(const int16_t* interleaved) const;
};

// Width choice of one block: the bits its residuals take for each (w1, w2) and the cheapest.
struct MovAudioWidths
{
    int w1 = 16, w2 = 16, w3 = 16;
    size_t bits = 0;
};
MovAudioWidths MOV_ChooseAudioWidths(const std::vector<int32_t>& residuals);
