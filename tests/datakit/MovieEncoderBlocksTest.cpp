// The movie encoder keeps the levels of blocks it has quantised: a block met again, under the same or another
// quantiser, codes as a thread that never saw it codes it.
#include "frontend/movie/MovieBitstream.h"
#include "tools/datakit/MovieEncoder.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace movie_encoder_blocks_test {

namespace {

using Block = std::array<int32_t, 64>;

struct Coded
{
    std::vector<uint16_t> words;
    std::vector<int32_t> levels;
    bool operator==(const Coded&) const = default;
};

std::vector<Block> Blocks()
{
    Block flat, ramp, rough;
    for (int i = 0; i < 64; ++i) {
        flat[size_t(i)] = 90;
        ramp[size_t(i)] = 20 + 3 * (i % 8) + 20 * (i / 8);
        rough[size_t(i)] = int32_t((uint32_t(i) * 2654435761u >> 24) & 0xFF);
    }
    Block ramp2 = ramp;
    ramp2[63] += 1; // one sample apart from ramp
    return {flat, ramp, rough, ramp2};
}

// Each block with the levels of the block before it (refined) or alone, under quant.
Coded Code(const std::vector<Block>& blocks, int quant, bool refine)
{
    MOV_SetQuant(quant);
    Coded c;
    c.levels.assign(64, 0);
    for (const Block& b : blocks) {
        for (bool luminance : {true, false}) {
            if (refine) {
                MOV_EncodeBlocksRefine(b.data(), c.words, c.levels.data(), luminance);
            } else {
                MOV_EncodeBlocks(b.data(), c.words, c.levels.data(), luminance);
            }
        }
    }
    return c;
}

Coded CodeOnFreshThread(const std::vector<Block>& blocks, int quant, bool refine)
{
    Coded c;
    std::thread([&] { c = Code(blocks, quant, refine); }).join();
    return c;
}

} // namespace

TEST(MovieEncoderBlocks, BlocksMetAgainCodeAsOnAThreadThatNeverSawThem)
{
    const std::vector<Block> blocks = Blocks();
    for (bool refine : {false, true}) {
        // The same blocks again and again under changing quantisers, back to the first.
        for (int quant : {1, 3, 1, 8, 3, 1}) {
            EXPECT_EQ(Code(blocks, quant, refine), CodeOnFreshThread(blocks, quant, refine))
                << "quantiser " << quant << (refine ? ", refined" : ", alone");
        }
    }
}

} // namespace movie_encoder_blocks_test
