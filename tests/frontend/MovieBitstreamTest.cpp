// Picture bitstream: the code table's shape, hand-assembled bit strings, block decoding and the quantiser
// tables, then the encoder's coding checked against brute force and the decoder.
#include "frontend/movie/MovieBitstream.h"
#include "tools/datakit/MovieEncoder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A picture part from a bit string ('0'/'1', spaces ignored), after the quantiser word.
std::vector<uint8_t> Part(uint16_t quant, const std::string& bits)
{
    // The encoder packs bits into 16-bit words from the top bit down, so the string reads in the
    // order the decoder takes its codes.
    MOV_VlcEncoder enc;
    for (char c : bits) {
        if (c == '0' || c == '1') {
            enc.Bits(c == '1', 1);
        }
    }
    // The encoder hands out whole words only. "dc then end" is 11 + 2 + 11 = 24 bits, so without
    // the flush its last 8 bits would never reach the part.
    enc.Flush();
    // The quantiser word and the words after it are stored low byte first, so quantiser 7 becomes
    // the bytes 07 00.
    std::vector<uint8_t> part{uint8_t(quant), uint8_t(quant >> 8)};
    for (uint16_t w : enc.out) {
        part.push_back(uint8_t(w));
        part.push_back(uint8_t(w >> 8));
    }
    return part;
}

// Decodes a part into a scratch buffer and trims it to the count the decoder reports, so that a
// comparison sees the decoded words and not the unused tail. The end of frame adds no word of its
// own.
std::vector<uint16_t> Decode(const std::vector<uint8_t>& part, MovVlcResult* result = nullptr)
{
    // The longest list decoded through here is 6 blocks of at most 13 words, 78 in all, so the
    // buffer size doesn't limit these tests.
    std::vector<uint16_t> words(4096);
    const MovVlcResult r = MOV_VlcDecode(part.data(), part.size(), words.data(), words.size());
    words.resize(r.words);
    if (result) {
        *result = r;
    }
    return words;
}

// Writes the low n bits of v, highest first: Bin(4, 11) gives 00000000100.
std::string Bin(uint32_t v, int n)
{
    std::string s;
    for (int i = n - 1; i >= 0; --i) {
        s += ((v >> i) & 1) ? '1' : '0';
    }
    return s;
}

// These eleven bits stand where the next block's DC field would start, so the decoder can tell
// them from another block by their value alone.
const std::string kEndOfFrame = "01111111111";

TEST(MovieVlcTable, IsTheCompleteIntraCoefficientTable)
{
    std::map<std::pair<int, int>, int> pairs;
    // A code of n bits takes up 2^-n of the code space, and a prefix-free code that leaves no gap
    // sums to exactly 1. Every term is a power of two no smaller than 2^-16, so the sum has no
    // rounding error.
    double kraft = 1.0 / 4 + 1.0 / 64; // end of block and escape
    int longest = 0;
    for (const MovVlcCode& c : kMovVlcCodes) {
        EXPECT_LT(c.run, 32);
        EXPECT_GE(c.level, 1);
        EXPECT_LE(c.level, 40);
        // emplace refuses a key it already holds, so a run and level pair listed twice fails here.
        // The length stored leaves out the sign bit.
        EXPECT_TRUE(pairs.emplace(std::pair(c.run, c.level), c.length).second) << int(c.run) << "," << int(c.level);
        kraft += 1.0 / double(1 << c.length);
        longest = std::max<int>(longest, c.length);
    }
    EXPECT_EQ(pairs.size(), 111u);
    EXPECT_EQ(longest, 16);
    // Only the prefix of twelve zeros is left without a code.
    EXPECT_DOUBLE_EQ(kraft, 1.0 - 1.0 / 4096);
    // Prefix-free together with the end of block and the escape.
    std::vector<std::pair<uint32_t, int>> codes{{kMovEndOfBlockCode, 2}, {kMovEscapeCode, 6}};
    for (const MovVlcCode& c : kMovVlcCodes) {
        codes.emplace_back(c.bits, c.length);
    }
    for (size_t i = 0; i < codes.size(); ++i) {
        for (size_t j = 0; j < codes.size(); ++j) {
            if (i == j) {
                continue;
            }
            // Each pair is visited in both orders, so testing only la <= lb misses none. Dropping
            // the low lb - la bits of b leaves its first la bits: 110 against 10 gives 11, which
            // differs. With equal lengths the shift is 0 and the test catches duplicates.
            const auto [a, la] = codes[i];
            const auto [b, lb] = codes[j];
            if (la <= lb) {
                EXPECT_NE(b >> (lb - la), a) << "code " << i << " is a prefix of code " << j;
            }
        }
    }
    // Lengths per run and level at the corners of the table.
    const std::pair<std::pair<int, int>, int> known[] = {
        {{0, 1}, 2},  {{1, 1}, 3},  {{0, 2}, 4},   {{0, 3}, 5},   {{1, 2}, 6},   {{0, 4}, 7},   {{0, 5}, 8},
        {{0, 7}, 10}, {{0, 8}, 12}, {{0, 12}, 13}, {{0, 16}, 14}, {{0, 32}, 15}, {{1, 15}, 16}, {{31, 1}, 16}};
    for (const auto& [pair, length] : known) {
        EXPECT_EQ(pairs.at(pair), length) << pair.first << "," << pair.second;
    }
}

TEST(MovieVlcDecode, HandAssembledStrings)
{
    struct Case
    {
        const char* name;
        std::string bits;
        std::vector<uint16_t> words;
    };
    // The DC field is copied as 11 plain bits. A table code is followed by a sign bit and becomes
    // run << 10 | (level & 0x3FF): 0110 is code 011 with sign 0, run 1 level 1, so 0x0401; 01001
    // is code 0100 with sign 1, run 0 level -2, so 0x03FE. The bits 10 become 0xFE00.
    const Case cases[] = {
        {"dc then end", Bin(0x123, 11) + "10" + kEndOfFrame, {0x123, 0xFE00}},
        {"run 0 level 1, both signs", Bin(4, 11) + "110" + "111" + "10" + kEndOfFrame, {4, 0x0001, 0x03FF, 0xFE00}},
        {"run 1 level 1 and run 0 level 2",
         Bin(0, 11) + "0110" + "01001" + "10" + kEndOfFrame,
         {0, 0x0401, 0x03FE, 0xFE00}},
        {"escape keeps its word", Bin(2, 11) + "000001" + Bin(0xABCD, 16) + "10" + kEndOfFrame, {2, 0xABCD, 0xFE00}},
        {"long code run 31",
         Bin(2, 11) +
             "0000000000011011"
             "0" +
             "10" + kEndOfFrame,
         {2, 31 << 10 | 1, 0xFE00}},
        {"two blocks", Bin(6, 11) + "10" + Bin(8, 11) + "10" + kEndOfFrame, {6, 0xFE00, 8, 0xFE00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovVlcResult r;
        EXPECT_EQ(Decode(Part(7, c.bits), &r), c.words);
        EXPECT_EQ(r.quant, 7);
        EXPECT_TRUE(r.complete);
    }
}

TEST(MovieVlcDecode, StopsWithinItsPartAndBuffer)
{
    // No end of frame: the bits run out.
    MovVlcResult r;
    // 11 + 5 = 16 bits fill one word exactly, so the flush adds no padding. The data ends inside a
    // code: 110 is whole, and the last 11 lacks its sign bit.
    Decode(Part(1, Bin(5, 11) + "11011"), &r);
    EXPECT_FALSE(r.complete);
    // Twelve zeros have no code.
    Decode(Part(1, Bin(5, 11) + "000000000000" + "10" + kEndOfFrame), &r);
    EXPECT_FALSE(r.complete);
    // More words than the buffer holds.
    const std::vector<uint8_t> part = Part(1, Bin(5, 11) + "110110110" + "10" + kEndOfFrame);
    // The part holds five words: the DC, three coefficients and the end of block. The third
    // coefficient has no room, so the count must stop at 3 with the frame incomplete.
    uint16_t words[3] = {};
    r = MOV_VlcDecode(part.data(), part.size(), words, 3);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.words, 3u);
    // One byte is too short even for the quantiser word.
    EXPECT_FALSE(MOV_VlcDecode(part.data(), 1, words, 3).complete);
}

TEST(MovieVlcEncoder, RoundTripsRandomWordLists)
{
    // A fixed seed gives the same lists on every run, so a trial number in a failure can be
    // repeated.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint16_t> words;
        const int blocks = 1 + int(rng() % 6);
        for (int b = 0; b < blocks; ++b) {
            // The mask keeps the 11 bits a DC field has and clears the lowest, the one that marks
            // a refining block.
            words.push_back(uint16_t(rng() & 0x7FE));
            if (words.back() == kMovEndOfFrame) {
                words.back() = 0;
            }
            const int n = int(rng() % 12);
            for (int i = 0; i < n; ++i) {
                const bool small = rng() % 4 != 0;
                // Three words in four have run 0 to 3 and level -40 to 40, where table codes are
                // common. The rest are random 16-bit words, which mostly need the escape.
                uint16_t w =
                    small ? uint16_t((rng() % 4) << 10 | (uint32_t(int(rng() % 81) - 40) & 0x3FF)) : uint16_t(rng());
                // An end of block inside the list would make the decoder read the next word as a
                // DC field, and a coefficient has no level 0. Both tests are needed, since the low
                // ten bits of 0xFE00 are 0x200 and not zero.
                if (w == kMovEndOfBlock || (w & 0x3FF) == 0) {
                    w = 1;
                }
                words.push_back(w);
            }
            words.push_back(kMovEndOfBlock);
        }
        const std::vector<uint8_t> part = MOV_EncodePicturePart(3, words);
        ASSERT_EQ(Decode(part), words) << "trial " << trial;
    }
}

// A table code costs its length plus a sign bit, at most 16 + 1 = 17. An escape costs 6 bits plus
// the whole 16-bit word, 22. The end of block has no sign.
TEST(MovieVlcEncoder, UsesTableCodesWhereTheyExistElseTheEscape)
{
    EXPECT_EQ(MOV_VlcEncoder::Length(0x0001), 3);        // run 0 level 1: 2 + sign
    EXPECT_EQ(MOV_VlcEncoder::Length(0x03FF), 3);        // level -1
    EXPECT_EQ(MOV_VlcEncoder::Length(31 << 10 | 1), 17); // longest code
    EXPECT_EQ(MOV_VlcEncoder::Length(0 << 10 | 41), 22); // level 41: escape
    EXPECT_EQ(MOV_VlcEncoder::Length(32 << 10 | 1), 22); // run 32
    EXPECT_EQ(MOV_VlcEncoder::Length(2 << 10 | 6), 22);  // no code for run 2 level 6
    EXPECT_EQ(MOV_VlcEncoder::Length(kMovEndOfBlock), 2);
}

class MovieBlock : public ::testing::Test
{
protected:
    // gMovQuant is global and outlives a test. -1 is none of the quantisers set below, so no test
    // starts with its own already marked as current.
    void SetUp() override { gMovQuant.quant = -1; }
    int32_t store[64] = {};
};

TEST_F(MovieBlock, QuantiserTables)
{
    MOV_SetQuant(0);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(gMovQuant.luminance[size_t(k)], 16);
        EXPECT_EQ(gMovQuant.chrominance[size_t(k)], 16);
    }
    MOV_SetQuant(1);
    EXPECT_EQ(gMovQuant.luminance[0], 16);
    EXPECT_EQ(gMovQuant.luminance[1], 12); // mirrored: row and column exchanged
    EXPECT_EQ(gMovQuant.luminance[2], 11);
    EXPECT_EQ(gMovQuant.luminance[63], 99);
    EXPECT_EQ(gMovQuant.chrominance[1], 18);
    // The entries grow in proportion to the quantiser: 12 at quantiser 1 becomes 12 * 3 = 36.
    MOV_SetQuant(3);
    EXPECT_EQ(gMovQuant.luminance[1], 36);
}

TEST_F(MovieBlock, StandaloneBlockDequantisesAndZeroesTheRest)
{
    MOV_SetQuant(0);
    // The old contents are non-zero so that positions the block doesn't name show whether they
    // were cleared.
    std::fill(std::begin(store), std::end(store), 0x1234);
    // The DC word's lowest bit is 0, which makes the block standalone. Run 0 puts level -1 at scan
    // position 1; run 2 then passes over 2 and 3 and puts level 3 at 4, with the value (3 * 16 +
    // 4) >> 3 = 6. The 99 lies after the end word and must stay unread.
    const uint16_t words[] = {uint16_t(5 << 1), 0x03FF /* level -1 */, 2 << 10 | 3, kMovEndOfBlock, 99};
    const uint16_t* next = MOV_DecodeBlock(words, std::end(words), store, true);
    EXPECT_EQ(next, words + 4);
    EXPECT_EQ(store[0], 2 * 5 + 1024);
    EXPECT_EQ(store[kMovZigZag[1]] & 0xFFFF, 0xFFFE); // (-1 * 16 + 4) >> 3 = -2
    EXPECT_EQ(MOV_CoefficientLevel(store[kMovZigZag[1]]), -1);
    EXPECT_EQ(store[kMovZigZag[4]], MOV_CoefficientWord(3, 6));
    for (int k : {2, 3, 5, 63}) {
        EXPECT_EQ(store[kMovZigZag[size_t(k)]], 0) << k;
    }
    // Colour-difference blocks have no offset; the DC level is signed.
    const uint16_t chroma[] = {uint16_t(0x7FE), kMovEndOfBlock};
    MOV_DecodeBlock(chroma, std::end(chroma), store, false);
    EXPECT_EQ(store[0], -2);
}

TEST_F(MovieBlock, RefiningBlockChangesOnlyTheNamedPosition)
{
    MOV_SetQuant(1);
    for (int i = 0; i < 64; ++i) {
        // Each position gets its own value, so a change to any of them shows.
        store[i] = MOV_CoefficientWord(2, 100 + i);
    }
    // The lowest bit of the DC word is 1, so the block refines what store holds. Run 2 reaches
    // scan position 3, where level 1 is added to the 2 already there.
    const uint16_t words[] = {uint16_t(3 << 1 | 1), 2 << 10 | 1, kMovEndOfBlock};
    EXPECT_EQ(MOV_DecodeBlock(words, std::end(words), store, true), std::end(words));
    // The DC is replaced and not added to, even in a refining block.
    EXPECT_EQ(store[0], 6 + 1024);
    const int pos3 = kMovZigZag[3];
    EXPECT_EQ(MOV_CoefficientLevel(store[pos3]), 3);
    // The value is worked out again from the summed level 3, not from the difference 1. The
    // quantiser table is indexed by scan position, while store is indexed through kMovZigZag.
    EXPECT_EQ(store[pos3] & 0xFFFF, (3 * gMovQuant.luminance[3] + 4) >> 3);
    for (int k = 1; k < 64; ++k) {
        if (k != 3) {
            EXPECT_EQ(store[kMovZigZag[size_t(k)]], MOV_CoefficientWord(2, 100 + kMovZigZag[size_t(k)])) << k;
        }
    }
}

TEST_F(MovieBlock, LastPositionEndsTheBlockAndRunsPastItAreDropped)
{
    MOV_SetQuant(0);
    // Position 63 coded: the end-of-block word is left for the next block, which passes over it.
    const uint16_t full[] = {0, 62 << 10 | 1, kMovEndOfBlock, 8, kMovEndOfBlock};
    const uint16_t* next = MOV_DecodeBlock(full, std::end(full), store, false);
    EXPECT_EQ(next, full + 2);
    EXPECT_EQ(store[63], MOV_CoefficientWord(1, 2));
    next = MOV_DecodeBlock(next, std::end(full), store, false);
    EXPECT_EQ(store[0], 8); // DC level 4
    EXPECT_EQ(next, std::end(full));
    // A run past 63 ends the block at its end word.
    const uint16_t past[] = {0, 1, 63 << 10 | 1, 5, kMovEndOfBlock, 2};
    EXPECT_EQ(MOV_DecodeBlock(past, std::end(past), store, false), past + 5);
    EXPECT_EQ(store[kMovZigZag[1]], MOV_CoefficientWord(1, 2));
    EXPECT_EQ(store[kMovZigZag[2]], 0);
    // Words that stop short leave the rest zero.
    const uint16_t cut[] = {0, 1};
    // A leftover value, to show that a block without an end word is still cleared.
    store[5] = 77;
    EXPECT_EQ(MOV_DecodeBlock(cut, std::end(cut), store, false), std::end(cut));
    EXPECT_EQ(store[5], 0);
}

// A block whose every sample is samples[i], with levels brought back through the decoder.
TEST_F(MovieBlock, EncoderFlatBlocksAndRefinementChoice)
{
    MOV_SetQuant(2);
    std::mt19937 rng(3);
    for (int x : {0, 1, 37, 128, 200, 255}) {
        int32_t samples[64];
        std::fill(std::begin(samples), std::end(samples), x);
        int32_t coef[64];
        MOV_ForwardDCT(samples, coef);
        // The transform scales the DC to the sum of the samples over 8: 64 * x / 8 = 8 * x.
        EXPECT_EQ(coef[0], 8 * x);
        for (int i = 1; i < 64; ++i) {
            EXPECT_EQ(coef[i], 0) << x << " at " << i;
        }
    }
    // levels is the encoder's memory of the last block and decoded is the decoder's. Both carry
    // over from trial to trial, so one wrong refinement would also spoil the trials after it.
    int32_t levels[64] = {};
    int32_t decoded[64] = {};
    for (int trial = 0; trial < 100; ++trial) {
        int32_t samples[64];
        for (int32_t& s : samples) {
            s = int32_t(rng() % 256);
        }
        const bool luma = trial % 2;
        std::vector<uint16_t> refined;
        MOV_EncodeBlocksRefine(samples, refined, levels, luma);
        // The end of frame's bits are 1023 = 511 << 1 | 1, the same as a refining block with DC
        // level 511. Such a first word would end the picture early.
        EXPECT_NE(refined[0], kMovEndOfFrame);
        std::vector<uint16_t> standalone;
        int32_t standaloneLevels[64];
        MOV_EncodeBlocks(samples, standalone, standaloneLevels, luma);
        // Same levels as the standalone coding, through the decoder's refinement.
        MOV_DecodeBlock(refined.data(), refined.data() + refined.size(), decoded, luma);
        // The levels are in scan order and the decoded block is not, hence kMovZigZag on one side
        // only. The DC at 0 is left out.
        for (int k = 1; k < 64; ++k) {
            ASSERT_EQ(MOV_CoefficientLevel(decoded[kMovZigZag[size_t(k)]]), standaloneLevels[k]) << trial;
            ASSERT_EQ(levels[k], standaloneLevels[k]);
        }
        // Counts the coded size: 11 bits for the DC, then the length of each word, end of block
        // included. Word counts would not do, as a word costs from 2 to 22 bits.
        auto bits = [](const std::vector<uint16_t>& w) {
            size_t n = 11;
            for (size_t i = 1; i < w.size(); ++i) {
                n += size_t(MOV_VlcEncoder::Length(w[i]));
            }
            return n;
        };
        EXPECT_LE(bits(refined), bits(standalone));
    }
}

// The bit writer against a bit-by-bit model: fields of 0 to 32 bits at every offset in a word, bits above a field's
// width ignored, whole words out as they fill and the rest kept pending.
TEST(MovieBitstream, VlcBitWriterPacksFieldsAsABitByBitModel)
{
    MOV_VlcEncoder enc;
    std::vector<bool> model;
    std::mt19937 rng(61);
    for (int n = 0; n < 3000; ++n) {
        const int count = int(rng() % 33);
        // All 32 bits are random whatever the count, so bits above the field's width are usually
        // set and would show up if they leaked in.
        const uint32_t value = uint32_t(rng());
        enc.Bits(value, count);
        for (int b = count - 1; b >= 0; --b) {
            model.push_back((value >> b) & 1);
        }
        // Holds after every field, not only at the end: after 20 bits there is one word out and 4
        // bits pending.
        ASSERT_EQ(enc.out.size(), model.size() / 16);
        ASSERT_EQ(size_t(enc.count), model.size() % 16);
    }
    for (size_t w = 0; w < enc.out.size(); ++w) {
        uint16_t word = 0;
        for (size_t b = 0; b < 16; ++b) {
            word = uint16_t(word << 1 | (model[w * 16 + b] ? 1 : 0));
        }
        ASSERT_EQ(enc.out[w], word) << w;
    }
    // The pending bits sit at the low end, and the comparison takes in the whole value, so stale
    // bits above them would fail it.
    uint32_t pending = 0;
    for (size_t b = enc.out.size() * 16; b < model.size(); ++b) {
        pending = pending << 1 | (model[b] ? 1 : 0);
    }
    EXPECT_EQ(enc.pending, pending);
}

} // namespace
