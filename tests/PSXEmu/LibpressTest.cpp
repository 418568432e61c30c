// Movie-frame decoding library: set-up and its tables, block hand-over, dequantisation, the inverse transform
// against a floating-point reference, runs over macroblocks and damaged data.
#include "PSXEmu/LIBPRESS/LIBPRESS.h"

#include "PSXEmu/PSXEMU_seams.h"
#include "platform/winapi_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// The tests assemble run-length words by hand, wrap them in a tagged block and drive the decoder
// at three depths: single calls that decode, skip or transform one block, the hand-over of a whole
// block, and runs over the macroblocks in it. Results are read from returned pointers and values
// and from the shared gMdec state, where a hand-over leaves the read position that later runs
// advance. Tests that decode therefore set the library up first, and a run follows a successful
// hand-over. A global filled by a callback records how many bytes a run consumed.
uint16_t Word(int run, int level)
{
    // The mask keeps a negative level's low ten bits out of the run field: Word(2, -1) is 0x0BFF.
    return uint16_t((run << 10) | (level & 0x3FF));
}

// A block of run-length words with its header, padded with end words to whole 32-bit words.
std::vector<uint32_t> MakeBlock(std::vector<uint16_t> words)
{
    // The header counts 32-bit words, so an odd list gets one more end word: 25 words become 26,
    // and the count is 13.
    if (words.size() % 2) {
        words.push_back(kMdecEndOfBlock);
    }
    std::vector<uint32_t> block(1 + words.size() / 2);
    block[0] = (kMdecBlockTag << 16) | uint32_t(words.size() / 2);
    std::memcpy(block.data() + 1, words.data(), words.size() * 2);
    return block;
}

// One macroblock: six blocks, each a DC word and an end word, block b with DC base + b.
void AddMacroblock(std::vector<uint16_t>& words, int scale, int base)
{
    for (int b = 0; b < 6; ++b) {
        // In the first word of a block the upper six bits carry the quantiser scale instead of a
        // run.
        words.push_back(Word(scale, base + b));
        words.push_back(kMdecEndOfBlock);
    }
}

// No run reports -1 bytes, so this value means that the callback has not been called since the
// last reset.
int32_t gConsumed = -1;
void RecordConsumed(int32_t bytes)
{
    gConsumed = bytes;
}

TEST(LibpressTest, InitBuildsTheTablesAndSendsTheSetupBlocks)
{
    // Cleared so that the check of the command register below can pass only on what the set-up
    // itself wrote.
    gMdec.regs.command = 0;
    MDEC_Init(0);
    struct Case
    {
        const char* what;
        int got, want;
    };
    // The clamp table is indexed by value + 128 and holds the value limited to -32..31, plus 32:
    // -31 sits at 97 and gives 1. The colour tables are indexed by chroma + 32 and drop the
    // fraction towards zero, so -44.86 becomes -44, not -45.
    const Case cases[] = {
        {"clamp -128", gMdecClamp[0], 0},
        {"clamp -32", gMdecClamp[96], 0},
        {"clamp -31", gMdecClamp[97], 1},
        {"clamp 0", gMdecClamp[128], 32},
        {"clamp 31", gMdecClamp[159], 63},
        {"clamp 127", gMdecClamp[255], 63},
        {"Cr to R at -32 (-44.86)", gMdecCrToR[0], -44},
        {"Cr to R at 31 (43.46)", gMdecCrToR[63], 43},
        {"Cb to B at -32 (-56.70)", gMdecCbToB[0], -56},
        {"Cb to G at -32 (10.998)", gMdecCbToG[0], 10},
        {"Cb to G at 31 (-10.65)", gMdecCbToG[63], -10},
        {"Cr to G at -32 (22.86)", gMdecCrToG[0], 22},
        {"Cr to G at 0", gMdecCrToG[32], 0},
        {"quant base DC", kMdecQuantBase[0], 2},
        {"quant base 3", kMdecQuantBase[3], 19},
        {"quant base last", kMdecQuantBase[63], 83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_EQ(gMdec.regs.command, kMdecScaleCommand); // the scale block goes last
    EXPECT_EQ(gMdec.regs.blockSize, uint32_t(kMdecSetupBlockWords));
    EXPECT_EQ(gMdec.regs.control, kMdecResetCommand);

    // A marker no set-up would leave behind: finding it again shows that no block was sent.
    gMdec.regs.command = 0x1234;
    MDEC_Init(1); // the movie's end: a reset only
    EXPECT_EQ(gMdec.regs.command, 0x1234u);
    EXPECT_EQ(gMdec.status, 0);
    EXPECT_EQ(DecDCTsetCallback(nullptr), 1);
}

TEST(LibpressTest, ABadResetOptionPrintsAndEndsTheProgram)
{
    // With this on, the library's exit arrives as a ProcessExit exception, so the test can read
    // the exit code and go on running.
    Kernel_SetExitThrows(true);
    testing::internal::CaptureStdout();
    int code = -1;
    try {
        MDEC_rest(7);
    } catch (const ProcessExit& e) {
        code = e.code;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MDEC_rest:bad option(7)\n");
    EXPECT_EQ(code, 1);
}

TEST(LibpressTest, DecDCTinChecksTheTagAndRewritesTheOptionBits)
{
    // Only the tag in the upper half is wrong; the count of 2 matches the data. A refusal must
    // leave the header as it was.
    std::vector<uint32_t> bad = {0x37000002, 0, 0};
    EXPECT_EQ(DecDCTin(bad.data(), 0), kMdecRefused);
    EXPECT_EQ(gMdec.status, kMdecRefused);
    EXPECT_STREQ(PsxSeam_LastError(), "DecDCTin: not a valid block !");
    EXPECT_EQ(bad[0], 0x37000002u);

    // Option bit 0 clears 0x08000000 in the header and option bit 1 sets 0x02000000, so options 3
    // turn 0x38000002 into 0x32000002.
    const uint32_t want[4] = {0x38000002, 0x30000002, 0x3A000002, 0x32000002};
    for (int options = 0; options < 4; ++options) {
        SCOPED_TRACE(options);
        // Built afresh on each pass because the call rewrites the header in place.
        std::vector<uint32_t> block = {0x38000002, 0, 0};
        EXPECT_EQ(DecDCTin(block.data(), options), 0);
        EXPECT_EQ(block[0], want[options]);
        EXPECT_EQ(gMdec.status, 0);
        EXPECT_EQ(gMdec.regs.blockSize, 2u);
        // The read position is kept in 16-bit words and starts just past the 32-bit header.
        EXPECT_EQ(gMdec.current, reinterpret_cast<const uint16_t*>(block.data() + 1));
    }
}

TEST(LibpressTest, DecodeBlockDequantisesInZigZagOrder)
{
    MDEC_Init(0);
    // Scale 4, DC 10; then run 0 level 3 (position 1), run 2 level -1 (position 4), run 0 level -2 (position 5).
    const uint16_t words[] = {Word(4, 10), Word(0, 3), Word(2, -1), Word(0, -2), kMdecEndOfBlock, 0x1111};
    // Deliberately not initialised: the count of non-zero values below then also shows that the
    // decoder clears the coefficients no word names.
    int32_t c[64];
    const uint16_t* next = MDEC_DecodeBlock(words, std::end(words), c);
    // The position returned is just past the end word at index 4, so the 0x1111 after it is not
    // consumed.
    EXPECT_EQ(next, words + 5);
    EXPECT_EQ(c[0], 20);  // 10 * 16 >> 3
    EXPECT_EQ(c[1], 24);  // 3 * 64 >> 3
    // A run of 2 skips positions 2 and 3, and zigzag position 4 is row 1, column 1, hence index 9.
    // Level -1 does not follow the multiply-and-shift rule, which would give -8.
    EXPECT_EQ(c[9], -64); // -1 gives minus the factor 4 * 16
    EXPECT_EQ(c[2], -19); // -2 * 76 >> 3
    int nonZero = 0;
    for (int32_t v : c) {
        nonZero += v != 0;
    }
    EXPECT_EQ(nonZero, 4);
    // The factors left in gMdec are the base table times the block's scale, here 4 * 83 = 332.
    EXPECT_EQ(gMdec.quantFactors[63], 4 * 83);

    struct Bad
    {
        const char* what;
        std::vector<uint16_t> words;
    };
    // Each of these must give a null pointer. In the second, the DC word fills position 0, so a
    // run of 63 from position 1 lands on 64, one past the last coefficient. The third ends before
    // any end word, and the last is an empty range.
    const Bad bad[] = {
        {"padding", {kMdecEndOfBlock, kMdecEndOfBlock}},
        {"run past the block", {Word(1, 1), Word(63, 1), kMdecEndOfBlock}},
        {"no end word", {Word(1, 1), Word(0, 1), Word(0, 1)}},
        {"nothing", {}},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(MDEC_DecodeBlock(b.words.data(), b.words.data() + b.words.size(), c), nullptr);
    }
    const uint16_t skip[] = {Word(1, 1), Word(0, 1), kMdecEndOfBlock, 7};
    // Skipping only looks for the end word and returns the place after it; when the range stops
    // before that word, the result is null.
    EXPECT_EQ(MDEC_SkipBlock(skip, std::end(skip)), skip + 3);
    EXPECT_EQ(MDEC_SkipBlock(skip, skip + 2), nullptr);
}

// The inverse transform by its definition, in doubles.
double ReferenceIdct(const int32_t* in, int x, int y)
{
    double sum = 0;
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            // The zero-frequency terms weigh 1/sqrt(2) in each direction, so a lone DC of 64 gives
            // 64 * 0.5 / 4 = 8 at every pixel.
            const double cu = u ? 1.0 : std::numbers::sqrt2 / 2, cv = v ? 1.0 : std::numbers::sqrt2 / 2;
            sum += cu * cv * in[v * 8 + u] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                   std::cos((2 * y + 1) * v * std::numbers::pi / 16);
        }
    }
    return sum / 4;
}

TEST(LibpressTest, InverseTransformMatchesItsDefinition)
{
    MDEC_Init(0);
    int32_t in[64] = {64};
    uint8_t out[64];
    MDEC_IDCT(in, out);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(out[i], 40) << i; // 64 / 8 = 8, through the clamp table: 8 + 32
    }

    // A fixed seed makes every run of the test see the same blocks, so a failing trial number can
    // be repeated.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        std::uniform_int_distribution<int> level(-40, 40), where(0, 63);
        std::memset(in, 0, sizeof in);
        for (int k = 0; k < 6; ++k) {
            // Two draws may hit the same place, where the later one replaces the earlier, so a
            // block has at most six non-zero coefficients.
            in[where(rng)] = level(rng);
        }
        MDEC_IDCT(in, out);
        for (int i = 0; i < 64; ++i) {
            const double ref = ReferenceIdct(in, i % 8, i / 8);
            const double want = std::clamp(std::round(ref) + 32, 0.0, 63.0);
            // One step of difference is allowed, since the transform works on integers and its
            // rounding need not agree with the doubles.
            ASSERT_LE(std::abs(out[i] - want), 1.0) << "pixel " << i << " reference " << ref;
        }
    }
    // Inputs far outside the table's reach saturate instead of reading past it.
    int32_t huge[64] = {2000000, -2000000, 0, 0, 0, 0, 0, 0, 2000000};
    MDEC_IDCT(huge, out);
    for (uint8_t v : out) {
        EXPECT_LE(v, 63);
    }
}

// Gives each run test a freshly set-up decoder, a recorder as its callback and a cleared byte
// count, so a count seen in a test comes from that test's own runs.
class DecDctRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MDEC_Init(0);
        gConsumed = -1;
        DecDCTsetCallback(RecordConsumed);
    }
};

TEST_F(DecDctRunTest, RunsMacroblocksAsFarAsAskedAndReportsTheBytes)
{
    std::vector<uint16_t> words;
    AddMacroblock(words, 2, 5);
    AddMacroblock(words, 2, 20);
    words.push_back(kMdecEndOfBlock);
    words.push_back(kMdecEndOfBlock);
    std::vector<uint32_t> block = MakeBlock(words);
    ASSERT_EQ(DecDCTin(block.data(), 0), 0);
    // A size of 128 covers one macroblock. The next call asks for far more than is left and stops
    // at the end of the data: 24 bytes of macroblock plus two padding words make 28.
    EXPECT_EQ(DecDCTrun(128), 0);
    EXPECT_EQ(gConsumed, 24); // one macroblock: 12 words
    EXPECT_EQ(DecDCTrun(1000), 0);
    EXPECT_EQ(gConsumed, 28); // the second and the padding after it
    EXPECT_EQ(gMdec.current, gMdec.end);
}

TEST_F(DecDctRunTest, ColourBlocksRepeatedFromThePreviousMacroblockAreSteppedOver)
{
    std::vector<uint16_t> words;
    AddMacroblock(words, 2, 5);
    // The first block starts as before but holds a run past the block: stepped over, it does no harm.
    words.insert(words.end(), {Word(2, 5), Word(63, 1), kMdecEndOfBlock});
    // These DC words differ from the previous macroblock's, so the remaining five blocks are not
    // repeats.
    for (int b = 1; b < 6; ++b) {
        words.insert(words.end(), {Word(3, b), kMdecEndOfBlock});
    }
    std::vector<uint32_t> block = MakeBlock(words);
    ASSERT_EQ(DecDCTin(block.data(), 0), 0);
    // The error count keeps growing across tests, so only its change over this run means anything.
    const int errors = PsxSeam_ErrorCount();
    EXPECT_EQ(DecDCTrun(256), 0);
    EXPECT_EQ(PsxSeam_ErrorCount(), errors);

    // The same damage in a luma block is decoded and stops the run with an error.
    words.clear();
    AddMacroblock(words, 2, 5);
    // Two sound colour blocks come first, which puts the run past the block in the third, the
    // first luma block.
    words.insert(words.end(), {Word(1, 1), kMdecEndOfBlock, Word(1, 2), kMdecEndOfBlock, Word(1, 3), Word(63, 1)});
    words.insert(words.end(), {kMdecEndOfBlock, Word(1, 4), kMdecEndOfBlock});
    block = MakeBlock(words);
    ASSERT_EQ(DecDCTin(block.data(), 0), 0);
    EXPECT_EQ(DecDCTrun(256), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "DecDCTrun: bad run-length data !");
    EXPECT_EQ(gMdec.status, -1);
    // An error gives up the rest of the block by moving the read position to the end, which is why
    // the next run finds nothing and returns 0.
    EXPECT_EQ(gMdec.current, gMdec.end);
    EXPECT_EQ(DecDCTrun(256), 0); // nothing left
}

TEST_F(DecDctRunTest, ABlockWithoutAnEndWordStopsAtItsDeclaredSize)
{
    // Four words are an even number, so MakeBlock adds no end word that would hide the missing
    // one. The declared size is 8 bytes, and the failed run reports exactly those.
    std::vector<uint16_t> words = {Word(2, 1), Word(0, 1), Word(0, 1), Word(0, 1)};
    std::vector<uint32_t> block = MakeBlock(words);
    block.push_back(kMdecEndOfBlock); // beyond the declared size: never read
    ASSERT_EQ(DecDCTin(block.data(), 0), 0);
    EXPECT_EQ(DecDCTrun(128), -1);
    EXPECT_EQ(gConsumed, 8);
}

TEST(LibpressTest, VlcLimitIsStoredDoubled)
{
    // Each call returns the limit in force before it: 100 is stored as 200, and 0 restores
    // 0xFFFFFF, which is not doubled. The first check relies on nothing having set a limit earlier
    // in the process.
    EXPECT_EQ(MDEC_SetVlcSize(100), 0xFFFFFFu);
    EXPECT_EQ(MDEC_SetVlcSize(0), 200u);
    EXPECT_EQ(MDEC_SetVlcSize(1), 0xFFFFFFu);
}

} // namespace
