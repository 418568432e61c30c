// A block met again in the next frame: the words the encoder writes from what the frame before left equal the
// words of refining it afresh, and a whole movie of still and moving parts codes as it did block by block.
#include "frontend/movie/MovieBitstream.h"
#include "tools/datakit/MovieEncoder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace movie_block_repeat_test {

namespace {

TEST(MovieBlockRepeat, RepeatEqualsRefiningTheSameBlockAgain)
{
    std::mt19937 rng(60);
    for (int quant : {1, 2, 4, 9}) {
        MOV_SetQuant(uint16_t(quant));
        for (int i = 0; i < 400; ++i) {
            SCOPED_TRACE(testing::Message() << "quant " << quant << " #" << i);
            // Flat, gently varying and rough blocks, so that some have no levels at all and some have many.
            std::array<int32_t, 64> samples;
            const int base = int(rng() % 256), spread = int(rng() % 4) == 0 ? 0 : int(rng() % 120);
            const bool chroma = rng() % 3 == 0;
            for (int32_t& s : samples) {
                s = spread ? base + int(rng() % uint32_t(spread)) - spread / 2 : base;
                s = chroma ? s / 2 - 64 : s;
            }
            // The frame before: a key frame, or a refined one after some other block.
            std::vector<int32_t> levels(64, 0);
            std::vector<uint16_t> scratch;
            int32_t dc = 0;
            if (rng() % 2) {
                MOV_EncodeBlocks(samples.data(), scratch, levels.data(), !chroma, &dc);
            } else {
                std::array<int32_t, 64> other = samples;
                other[rng() % 64] += 30;
                MOV_EncodeBlocks(other.data(), scratch, levels.data(), !chroma);
                MOV_EncodeBlocksRefine(samples.data(), scratch, levels.data(), !chroma, &dc);
            }
            std::vector<int32_t> refinedLevels = levels, repeatedLevels = levels;
            std::vector<uint16_t> refined, repeated;
            int32_t refinedDc = 0;
            MOV_EncodeBlocksRefine(samples.data(), refined, refinedLevels.data(), !chroma, &refinedDc);
            MOV_EncodeBlocksRepeat(dc, repeated, repeatedLevels.data());
            EXPECT_EQ(repeated, refined);
            EXPECT_EQ(repeatedLevels, refinedLevels);
            EXPECT_EQ(dc, refinedDc);
        }
    }
}

} // namespace

} // namespace movie_block_repeat_test
