// The movie encoder's lane-wise transform and quantiser give the levels of the one-by-one reference, bit for bit,
// over every quantiser the tables allow and over samples at the edges of what the lanes take (and beyond them).
#include "frontend/movie/MovieBitstream.h"
#include "tools/datakit/MovieEncoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

namespace movie_quantise_test {

namespace {

using Block = std::array<int32_t, 64>;

uint32_t Next(uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Blocks for plane samples from lo to hi: random, extremes in checker and stripe patterns (the largest
// coefficients), flat, and ramps.
std::vector<Block> Blocks(int32_t lo, int32_t hi, uint32_t seed)
{
    std::vector<Block> blocks;
    for (int n = 0; n < 300; ++n) {
        Block b;
        for (int32_t& v : b) {
            v = lo + int32_t(Next(seed) % uint32_t(hi - lo + 1));
        }
        blocks.push_back(b);
    }
    for (int pattern = 0; pattern < 256; ++pattern) {
        Block rows, cols, both;
        for (int i = 0; i < 64; ++i) {
            rows[size_t(i)] = (pattern >> (i / 8)) & 1 ? hi : lo;
            cols[size_t(i)] = (pattern >> (i % 8)) & 1 ? hi : lo;
            both[size_t(i)] = ((pattern >> (i / 8)) ^ (pattern >> (i % 8))) & 1 ? hi : lo;
        }
        blocks.insert(blocks.end(), {rows, cols, both});
    }
    Block flatLo, flatHi, ramp;
    for (int i = 0; i < 64; ++i) {
        flatLo[size_t(i)] = lo;
        flatHi[size_t(i)] = hi;
        ramp[size_t(i)] = lo + (hi - lo) * (i % 8 + i / 8) / 14;
    }
    blocks.insert(blocks.end(), {flatLo, flatHi, ramp});
    return blocks;
}

void ExpectSame(const std::vector<Block>& blocks, bool luminance, int quant)
{
    MOV_SetQuant(quant);
    for (size_t n = 0; n < blocks.size(); ++n) {
        int32_t fast[64], reference[64];
        MOV_QuantiseBlock(blocks[n].data(), luminance, fast);
        MOV_QuantiseBlockReference(blocks[n].data(), luminance, reference);
        for (int k = 0; k < 64; ++k) {
            ASSERT_EQ(fast[k], reference[k]) << "block " << n << " level " << k << " quant " << quant
                                             << (luminance ? " luminance" : " colour");
        }
    }
}

} // namespace

TEST(MovieQuantise, LanesMatchTheReferenceForPlaneSamples)
{
    const std::vector<Block> luma = Blocks(0, 255, 7), colour = Blocks(-128, 127, 11), tight = Blocks(-127, 127, 5);
    for (int quant : {0, 1, 2, 3, 4, 8, 31, 63, 200, 1000}) {
        ExpectSame(luma, true, quant);
        ExpectSame(colour, false, quant);
        ExpectSame(tight, false, quant);
    }
}

TEST(MovieQuantise, SamplesBeyondTheLanesTakeTheReference)
{
    // Luminance below 0 or above 255 and colour beyond -128..127 (or far beyond 16 bits) leave the lanes' range.
    for (auto [lo, hi, luminance] : {std::tuple{-40, 300, true}, std::tuple{0, 256, true}, std::tuple{-129, 127, false},
                                     std::tuple{-128, 128, false}, std::tuple{-70000, 70000, false}}) {
        for (int quant : {1, 4, 63}) {
            ExpectSame(Blocks(lo, hi, 3), luminance, quant);
        }
    }
}

} // namespace movie_quantise_test
