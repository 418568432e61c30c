// Frame decompressors on hand-made byte tables: exact pixels per kind, and bad frames refused within bounds.
#include "engine/render/FrameCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first whatever the host's byte order, so Le32(1027), which is 0x403, gives
// 03 04 00 00.
Bytes Le32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes Le16(uint16_t v)
{
    return {uint8_t(v), uint8_t(v >> 8)};
}
// Joins the parts in list order, which lets a case state its length prefix, run header and stream
// separately. An empty part adds nothing.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}
// s16 width and s16 row count of the run kinds.
Bytes RunHeader(int width, int rows)
{
    // The casts keep the two's complement bits, so a width of -4 is stored as FC FF. The negative
    // header cases in kBadFrames depend on that.
    return Cat({Le16(uint16_t(width)), Le16(uint16_t(rows))});
}

} // namespace

// In a control byte, bit 5 tells literals from a skip and the other seven bits hold the count less
// one. 0x85 without bit 5 is 133, so it skips 134 bytes; the four runs add up to 6 + 6 + 134 + 2 =
// 148.
TEST(FrameCodecTest, ByteRunsCopyLiteralsAndSkipCountingEveryBitButBit5)
{
    // 0x25 copies 6 literals, 0x05 skips 6, 0x85 skips 134, 0x21 copies 2.
    Bytes in = {0x25, 1, 2, 3, 4, 5, 6, 0x05, 0x85, 0x21, 9, 8};
    // The buffer is longer than the 150 bytes asked for and filled with 0xEE, so a cleared byte
    // and an untouched byte can be told apart.
    Bytes out(160, 0xEE);
    FrameCodecResult r = FrameCodec_DecodeByteRuns(in, uint32_t(in.size()), out, 150);
    ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
    EXPECT_EQ(r.size, 148u); // the input ends first
    Bytes expect(150, 0);
    for (int i = 0; i < 6; ++i) {
        expect[size_t(i)] = uint8_t(i + 1);
    }
    // The two skips cover bytes 6 to 145, which puts the last two literals at 146 and 147. Skipped
    // bytes must read as zero, hence the zeroed expectation.
    expect[146] = 9;
    expect[147] = 8;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 150), expect);
    // Cleared in whole words, nothing written after them.
    EXPECT_EQ(out[151], 0);
    // 150 rounds up to 38 words of four bytes, 152 in all, so the clearing ends just before this
    // byte.
    EXPECT_EQ(out[152], 0xEE);
}

TEST(FrameCodecTest, ByteRunsStopAtOutputLengthAndInputLength)
{
    Bytes out(80, 0xEE);
    // 0x40 skips 65, then one literal.
    Bytes skip65 = {0x40, 0x20, 7};
    // The skip covers bytes 0 to 64 and the literal lands at 65, giving a size of 66 although 80
    // bytes were allowed. Running out of input is a normal end here, not an error.
    FrameCodecResult r = FrameCodec_DecodeByteRuns(skip65, 3, out, 80);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.size, 66u);
    EXPECT_EQ(out[64], 0);
    EXPECT_EQ(out[65], 7);
    // A skip past the output length is cut there.
    r = FrameCodec_DecodeByteRuns(Bytes{0x85}, 1, out, 10);
    // 0x85 asks for 134 bytes, but the result still reports success with the size held at 10.
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.size, 10u);
    // A literal run past the output length is cut as well.
    r = FrameCodec_DecodeByteRuns(Bytes{0x23, 1, 2, 3, 4}, 5, out, 2);
    // 0x23 announces four literals and all four are present in the input; only the output length
    // stops the copy after two.
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.size, 2u);
    EXPECT_EQ(out[1], 2);
    // Bytes past the input length are not read.
    r = FrameCodec_DecodeByteRuns(Bytes{0x20, 5, 0x20, 6}, 2, out, 8);
    // The input length of 2 ends the stream before the second 0x20. Byte 1 is then zero from the
    // clearing, where reading on would have put a 6 there.
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.size, 1u);
    EXPECT_EQ(out[1], 0);
}

TEST(FrameCodecTest, Unpack6WritesFourPixelsPerThreeBytesAndCopiesTheTail)
{
    // 1 | 2 << 6 | 3 << 12 | 4 << 18 = 0x103081, then two raw bytes.
    Bytes in = {0x81, 0x30, 0x10, 0xAB, 0xCD};
    // Two bytes more than the requested 6, to show that the raw tail stops exactly at the output
    // length.
    Bytes out(8, 0xEE);
    FrameCodecResult r = FrameCodec_Unpack6(in, out, 6);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.size, 6u);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 0xAB, 0xCD, 0xEE, 0xEE}));
}

// The eight fields take 48 bits, so the stream is six bytes. A row of five pixels occupies eight
// bytes, and the result size of 16 counts that padding although its bytes keep their old value.
// Pixels skipped inside the width are written as zeros.
TEST(FrameCodecTest, Runs6StepOverRowPaddingWithoutWritingIt)
{
    // Width 5, two rows: (skip 1, count 4: 10 20 30 40) and (skip 5, count 0); fields 6 bits, LSB first.
    Bytes in = Cat({RunHeader(5, 2), {0x01, 0xA1, 0x50, 0x1E, 0x5A, 0x00}});
    Bytes out(20, 0xEE);
    FrameCodecResult r = FrameCodec_DecodeRuns6(in, out);
    ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
    EXPECT_EQ(r.size, 16u);
    EXPECT_EQ(out,
              (Bytes{0, 10, 20, 30, 40, 0xEE, 0xEE, 0xEE, 0, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// A decoder that refills its bit buffer a word at a time must not report InputEnds just because a
// whole word is no longer there. What counts is whether the fields still needed have their bits.
TEST(FrameCodecTest, Runs6StreamMayEndAtItsLastField)
{
    // Width 10: skip 0, count 10, pixels 1..10: 12 fields in 9 bytes, short of the word the next refill takes.
    Bytes in = Cat({RunHeader(10, 1), {0x80, 0x12, 0x08, 0x03, 0x51, 0x18, 0x07, 0x92, 0x28}});
    Bytes out(12, 0xEE);
    FrameCodecResult r = FrameCodec_DecodeRuns6(in, out);
    ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
    EXPECT_EQ(r.size, 12u);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE, 0xEE}));
    // One byte fewer cuts the last pixel.
    in.pop_back();
    // Eight bytes hold 64 bits, short of the 72 that twelve fields of 6 bits need.
    EXPECT_EQ(FrameCodec_DecodeRuns6(in, out).status, FrameCodecStatus::InputEnds);
}

// The second row starts in the high nibble of the third byte, 0x17: rows of the stream are not
// aligned to bytes, while rows of the output are. Three pixels at 4 bits take a whole word, so two
// rows give 8 bytes.
TEST(FrameCodecTest, NibbleRunsReadLowNibbleFirstAcrossRowsAndPadToEightPixels)
{
    // Width 3, two rows: (skip 0, count 3: 5 6 7) and (skip 1, count 2: 7 9). Nibbles 0 3 5 6 7 | 1 2 7 9.
    Bytes in = Cat({RunHeader(3, 2), {0x30, 0x65, 0x17, 0x72, 0x09}});
    Bytes out(10, 0xEE);
    FrameCodecResult r = FrameCodec_DecodeNibbleRuns(in, out);
    ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
    EXPECT_EQ(r.size, 8u);
    // Every byte of a row is written whole: the padding pixels are zeros.
    EXPECT_EQ(out, (Bytes{0x65, 0x07, 0, 0, 0x70, 0x09, 0, 0, 0xEE, 0xEE}));
}

// A control byte below 0x80 is followed by that many literals plus one. From 0x80 on, bits 2 to 6
// hold the length less 3, and the low two bits with the next byte hold the distance less 1. 0x88
// 0x01 therefore copies 5 bytes from distance 2, which turns AB into ABABABA.
TEST(FrameCodecTest, LzLiteralsAndBackCopies)
{
    struct Case
    {
        const char* name;
        Bytes block;
        std::string expect;
    };
    Bytes far;
    {
        // 1027 is eight literal runs of 128 bytes plus a copy of 3. The literals must reach 1024
        // bytes before the largest distance has anything to point at.
        far = Le32(1027);
        for (int run = 0; run < 8; ++run) {
            far.push_back(127);
            for (int i = 0; i < 128; ++i) {
                far.push_back(uint8_t('a' + (run * 128 + i) % 26));
            }
        }
        far.insert(far.end(), {0x83, 0xFF}); // distance 1024, length 3
    }
    std::string farExpect;
    for (int i = 0; i < 1024; ++i) {
        farExpect += char('a' + i % 26);
    }
    // Distance 1024 from position 1024 is the very start of the output, so the copy repeats its
    // first three letters.
    farExpect += farExpect.substr(0, 3);
    const Case cases[] = {
        {"RepeatLastByte", Cat({Le32(6), {0x00, 'A', 0x84, 0x00, 0x00, 'B'}}), "AAAAAB"},
        {"OverlapRepeatsPattern", Cat({Le32(7), {0x01, 'A', 'B', 0x88, 0x01}}), "ABABABA"},
        {"CopyCutAtLength", Cat({Le32(3), {0x00, 'A', 0xFC, 0x00}}), "AAA"},
        {"LiteralsCutAtLength", Cat({Le32(2), {0x03, 'a', 'b'}}), "ab"},
        {"FarDistance", far, farExpect},
        {"Empty", Le32(0), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size comes from the length prefix alone. The loop checks it first because callers
        // size the buffer from it.
        EXPECT_EQ(FrameCodec_LzOutputSize(c.block).size, c.expect.size());
        // Sized exactly, so CopyCutAtLength, whose copy asks for 34 bytes with two left, has no
        // room to overrun. The Empty case passes a buffer of zero bytes.
        Bytes out(c.expect.size());
        FrameCodecResult r = FrameCodec_DecompressLz(c.block, out);
        ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
        EXPECT_EQ(r.size, c.expect.size());
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expect);
    }
}

// Seeded random streams of literals and back copies of every distance class, near ones overlapping their own
// output, against a byte-at-a-time expansion of the same words.
TEST(FrameCodecTest, LzRandomStreamsEqualTheByteAtATimeExpansion)
{
    // The fixed seed makes each run of the test produce the same streams, so a failing round
    // number can be reproduced.
    std::mt19937 rng(55);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Bytes words;
        std::string expect;
        while (expect.size() < 3000) {
            // The first word has to be a literal run: with nothing written yet, limit would be 0
            // and the modulo below would divide by zero.
            if (expect.empty() || rng() % 3 == 0) {
                const int n = 1 + int(rng() % 128);
                words.push_back(uint8_t(n - 1));
                for (int i = 0; i < n; ++i) {
                    const char c = char('a' + rng() % 4);
                    words.push_back(uint8_t(c));
                    expect += c;
                }
                continue;
            }
            const size_t limit = std::min<size_t>(expect.size(), 1024);
            // Half of the copies use a distance of at most 12. Lengths run from 3 to 34, so many
            // of these read bytes that the same copy has just written.
            const size_t distance = rng() % 2 ? 1 + rng() % std::min<size_t>(limit, 12) : 1 + rng() % limit;
            const size_t n = 3 + rng() % 32;
            // The shifts bind tighter than the ors. Distance 300 with length 5 gives 0x80 | 8 | 1
            // = 0x89, followed by 299 & 0xFF = 0x2B.
            words.push_back(uint8_t(0x80 | (n - 3) << 2 | (distance - 1) >> 8));
            words.push_back(uint8_t((distance - 1) & 0xFF));
            for (size_t i = 0; i < n; ++i) {
                // Appending one character at a time moves the source along with the end, which is
                // the overlap behaviour the decoder has to match.
                expect += expect[expect.size() - distance];
            }
        }
        const Bytes block = Cat({Le32(uint32_t(expect.size())), words});
        Bytes out(expect.size());
        const FrameCodecResult r = FrameCodec_DecompressLz(block, out);
        ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
        ASSERT_EQ(std::string(out.begin(), out.end()), expect);
    }
}

// A count above 127 passes over count - 127 codes that stand for themselves, and one entry
// follows. A smaller count gives count + 1 entries. An entry equal to its own code is a literal
// and has no second byte, as with 195 here. After the table comes the number of symbols, high byte
// first.
TEST(FrameCodecTest, DictExpandsNestedPairsInOrderAndResetsTheTableEachBlock)
{
    // Block 1 (8-bit): 65 literals, pair 65 = (1, 2), pair 66 = (65, 3), literals up to 255; symbols 66 7 65.
    // Block 2: every code literal (128, one entry, 127); symbols 65 66 are now plain bytes.
    Bytes fields = {192, 1, 2, 0, 65, 3, 255, 195, 187, 0, 3, 66, 7, 65, 255, 128, 254, 0, 2, 65, 66};
    Bytes in = fields;
    in.push_back(0); // the reader's last u16 load
    Bytes out(16, 0xEE);
    // The third argument counts fields, without the extra byte appended above.
    FrameCodecResult r = FrameCodec_DecompressDict(in, out, uint32_t(fields.size()), 8);
    ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
    EXPECT_EQ(r.size, 8u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), (Bytes{1, 2, 3, 7, 1, 2, 65, 66, 0xEE}));
}

// 255 covers codes 0 to 127, 128 is its own literal, and 253 covers 129 to 254. Code 255 then
// takes the pair, so the next two bytes must be read as the symbol count 2 and not as another
// table count.
TEST(FrameCodecTest, DictTableEndsWithTheEntryThatFillsIt)
{
    // 128 literals, entry 128 literal, 126 literals, entry 255 = (1, 2): the table is full, no count follows.
    Bytes fields = {255, 128, 253, 1, 2, 0, 2, 255, 3};
    Bytes in = fields;
    in.push_back(0);
    Bytes out(4, 0xEE);
    FrameCodecResult r = FrameCodec_DecompressDict(in, out, uint32_t(fields.size()), 8);
    ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 0xEE}));
}

TEST(FrameCodecTest, Dict6StartsWithLiteralsWhenTheFirstCountIsAboveHalf)
{
    // 6-bit fields 63 (32 literals), pair 32 = (5, 6), 62 (31 literals); length 0, 3; symbols 32 7 32.
    Bytes in = {0x7F, 0x61, 0xF8, 0xC0, 0x00, 0x1E, 0x20};
    Bytes out(5);
    // Nine is the number of 6-bit fields, not of bytes: 54 bits lie in seven bytes. With 64 codes,
    // counts above 31 are literal runs, so 63 passes over 63 - 31 = 32 codes.
    FrameCodecResult r = FrameCodec_DecompressDict(in, out, 9, 6);
    ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
    EXPECT_EQ(out, (Bytes{5, 6, 7, 5, 6}));
}

TEST(FrameCodecTest, DecodeImageZeroFillsDictionaryFramesToTheirSize)
{
    // 8-bit 4x2 frame: all-literal table, symbols 9 9 9.
    Bytes stream = {255, 128, 254, 0, 3, 9, 9, 9};
    // The prefix of a dictionary frame is the field count of the stream, here equal to its bytes
    // because the fields are 8 bits wide.
    Bytes data = Cat({Le32(uint32_t(stream.size())), stream});
    Bytes out(8, 0xEE);
    FrameCodecResult r = FrameCodec_DecodeImage({4, 2, 8, FrameCompression::Dict8}, data, out);
    ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
    // Only three pixels come out of the stream, yet the size is the full 4 x 2 frame and the rest
    // has been cleared.
    EXPECT_EQ(r.size, 8u);
    EXPECT_EQ(out, (Bytes{9, 9, 9, 0, 0, 0, 0, 0}));
}

// Nine pixels at 4 bits need 4.5 bytes and so take 8. An unsupported depth or a width of zero or
// less gives 0.
TEST(FrameCodecTest, RowBytesPadRowsToWholeWords)
{
    struct Case
    {
        int width, bits;
        uint32_t bytes;
    };
    const Case cases[] = {{1, 4, 4},  {8, 4, 4},  {9, 4, 8}, {1, 8, 4}, {5, 8, 8}, {1, 16, 4},
                          {3, 16, 8}, {4, 16, 8}, {0, 8, 0}, {5, 7, 0}, {-1, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " px at " + std::to_string(c.bits) + " bits");
        EXPECT_EQ(FrameCodec_RowBytes(c.width, c.bits), c.bytes);
    }
}

namespace {

// One frame that must be refused. The capacity is the output buffer's size in bytes, often smaller
// than the decoded frame needs, and expect is the status that has to come back.
struct BadFrame
{
    const char* name;
    FrameImageInfo image;
    Bytes data;
    size_t capacity;
    FrameCodecStatus expect;
};

// Dictionary stream (8-bit) whose pair table is 64 literals, then 64 = (65, 0), 65 = (64, 0), then literals.
Bytes CyclicDict(Bytes symbols)
{
    // Code 64 opens into 65 and 65 back into 64, each step leaving a 0 still to be expanded. No
    // byte is ever written, so output capacity cannot stop it; a depth limit must.
    Bytes f = {191, 65, 0, 0, 64, 0, 255, 194, 188, 0, uint8_t(symbols.size())};
    f.insert(f.end(), symbols.begin(), symbols.end());
    Bytes data = Cat({Le32(uint32_t(f.size())), f});
    data.push_back(0);
    return data;
}

// Pair 64 = (1, 64): every expansion of 64 writes a 1 and pushes 64 again, without end.
Bytes EndlessDict()
{
    // Here the pending list does not grow, since 64 is the last half of its own pair. Only the
    // full output buffer ends the expansion, so the expected status is OutputFull and not
    // ChainTooDeep.
    Bytes f = {191, 1, 64, 255, 193, 189, 0, 1, 64};
    Bytes data = Cat({Le32(uint32_t(f.size())), f});
    data.push_back(0);
    return data;
}

using K = FrameCompression;
using S = FrameCodecStatus;

// For the run kinds the header inside the data decides the size: Runs6RowsPastBuffer declares a 4
// x 1 image, but its header says 10 rows, 40 bytes for a buffer of 36. DictLiteralRunPastTable
// passes 128 codes, one entry and 128 more, one beyond the 256 codes.
const BadFrame kBadFrames[] = {
    {"RawShort", {4, 2, 8, K::Raw}, Bytes(7), 8, S::InputEnds},
    {"RawPastBuffer", {8, 2, 8, K::Raw}, Bytes(16), 15, S::OutputFull},
    {"ByteRunsNoLength", {4, 1, 8, K::ByteRuns}, {1, 0}, 4, S::InputEnds},
    {"ByteRunsLengthPastData", {4, 1, 8, K::ByteRuns}, Cat({Le32(10), {0x20, 1}}), 4, S::InputEnds},
    {"ByteRunsLiteralPastLength", {8, 1, 8, K::ByteRuns}, Cat({Le32(2), {0x25, 1, 2, 3, 4, 5, 6}}), 8, S::InputEnds},
    {"ByteRunsPastBuffer", {8, 2, 8, K::ByteRuns}, Cat({Le32(1), {0x05}}), 12, S::OutputFull},
    {"Packed6Short", {4, 2, 8, K::Packed6}, Cat({Le32(0), {1, 2, 3, 4, 5}}), 8, S::InputEnds},
    {"Packed6PastBuffer", {4, 2, 8, K::Packed6}, Cat({Le32(0), Bytes(6)}), 7, S::OutputFull},
    {"Runs6NoHeader", {4, 1, 8, K::Runs6}, {4, 0, 1}, 8, S::InputEnds},
    {"Runs6NegativeWidth", {4, 1, 8, K::Runs6}, RunHeader(-4, 1), 8, S::BadHeader},
    {"Runs6NegativeRows", {4, 1, 8, K::Runs6}, RunHeader(4, -1), 8, S::BadHeader},
    {"Runs6RowsPastBuffer", {4, 1, 8, K::Runs6}, RunHeader(4, 10), 36, S::OutputFull},
    {"Runs6StreamEnds", {5, 2, 8, K::Runs6}, Cat({RunHeader(5, 2), {0x01, 0xA1, 0x50}}), 16, S::InputEnds},
    // Width 1, but skip 63 and count 63 in one group.
    {"Runs6RunPastBuffer", {1, 1, 8, K::Runs6}, Cat({RunHeader(1, 1), {0xFF, 0x0F, 0, 0}}), 8, S::OutputFull},
    {"NibbleRunsNoHeader", {4, 1, 4, K::NibbleRuns}, {4}, 8, S::InputEnds},
    {"NibbleRunsNegativeWidth", {4, 1, 4, K::NibbleRuns}, RunHeader(-1, 1), 8, S::BadHeader},
    {"NibbleRunsRowsPastBuffer", {9, 2, 4, K::NibbleRuns}, RunHeader(9, 2), 15, S::OutputFull},
    {"NibbleRunsStreamEnds", {3, 2, 4, K::NibbleRuns}, Cat({RunHeader(3, 2), {0x30, 0x65}}), 8, S::InputEnds},
    // Width 1, but skip 15 and count 15 in one group: 30 pixels do not fit a buffer of 8.
    {"NibbleRunsRunPastBuffer",
     {1, 1, 4, K::NibbleRuns},
     Cat({RunHeader(1, 1), {0xFF, 0, 0, 0, 0, 0, 0, 0}}),
     4,
     S::OutputFull},
    {"LzTooShort", {4, 1, 8, K::Lz}, {4, 0, 0}, 4, S::InputEnds},
    {"LzLengthPastBuffer", {4, 1, 8, K::Lz}, Cat({Le32(5), {0x04, 1, 2, 3, 4, 5}}), 4, S::OutputFull},
    {"LzHugeLength", {4, 1, 8, K::LzAlt}, Cat({Le32(0xFFFFFFFF), {0x00, 1}}), 4, S::OutputFull},
    {"LzCopyBeforeStart", {4, 1, 8, K::Lz}, Cat({Le32(4), {0x84, 0x00}}), 4, S::BadReference},
    {"LzCopyReachesTooFar", {4, 1, 8, K::Lz}, Cat({Le32(4), {0x00, 'A', 0x84, 0x01}}), 4, S::BadReference},
    {"LzEndsEarly", {4, 1, 8, K::Lz}, Cat({Le32(4), {0x00, 'A'}}), 4, S::InputEnds},
    {"LzLiteralsEndEarly", {4, 1, 8, K::Lz}, Cat({Le32(4), {0x03, 'A', 'B'}}), 4, S::InputEnds},
    {"LzCopyWithoutDistance", {4, 1, 8, K::Lz}, Cat({Le32(4), {0x00, 'A', 0x84}}), 4, S::InputEnds},
    {"DictNoCount", {4, 1, 8, K::Dict8}, {1, 0}, 4, S::InputEnds},
    {"DictCountPastData", {4, 1, 8, K::Dict8}, Cat({Le32(100), {255, 128, 254, 0, 1, 9}}), 4, S::InputEnds},
    {"DictHugeCount", {4, 1, 8, K::Dict6}, Cat({Le32(0xFFFFFFFF), {255, 128}}), 4, S::InputEnds},
    {"DictLiteralRunPastTable", {4, 1, 8, K::Dict8}, Cat({Le32(3), {255, 128, 255, 0}}), 4, S::BadPairTable},
    {"DictEntriesPastTable", {4, 1, 8, K::Dict8}, Cat({Le32(3), {255, 128, 127, 0}}), 4, S::BadPairTable},
    {"DictBlockEndsEarly", {4, 1, 8, K::Dict8}, Cat({Le32(7), {255, 128, 254, 0, 9, 1, 2, 0}}), 4, S::InputEnds},
    {"DictCycle", {4, 1, 8, K::Dict8}, CyclicDict({64}), 4, S::ChainTooDeep},
    {"DictEndlessExpansion", {4, 1, 8, K::Dict8}, EndlessDict(), 64, S::OutputFull},
    {"DictExpansionPastBuffer",
     {4, 1, 8, K::Dict8},
     Cat({Le32(10), {255, 128, 254, 0, 5, 1, 2, 3, 4, 5, 0, 0}}),
     4,
     S::OutputFull},
    {"UnknownKind", {4, 1, 8, FrameCompression(9)}, Bytes(4), 4, S::UnknownKind},
    {"BadDepth", {4, 1, 5, K::Raw}, Bytes(4), 4, S::BadHeader},
    {"NegativeHeight", {4, -1, 8, K::Raw}, Bytes(4), 4, S::BadHeader},
};

} // namespace

TEST(FrameCodecTest, BadFramesAreRefusedWithoutTouchingMemoryOutsideTheirBuffers)
{
    for (const BadFrame& c : kBadFrames) {
        SCOPED_TRACE(c.name);
        // Exactly sized heap copies, so that the sanitizer sees any access past either end.
        std::vector<uint8_t> data(c.data);
        std::vector<uint8_t> out(c.capacity, 0xEE);
        FrameCodecResult r = FrameCodec_DecodeImage(c.image, data, out);
        EXPECT_EQ(r.status, c.expect) << FrameCodec_StatusText(r.status);
        // Even a refused frame reports a size that stays within the buffer.
        EXPECT_LE(r.size, c.capacity);
    }
}

TEST(FrameCodecTest, OtherSymbolWidthsAndShortLzBlocksAreRefused)
{
    // The table is valid for 8-bit symbols and holds every code as a literal, so the symbol width
    // 7 is what gets it refused.
    Bytes in = {255, 128, 254, 0, 0};
    Bytes out(4);
    EXPECT_EQ(FrameCodec_DecompressDict(in, out, 5, 7).status, FrameCodecStatus::BadHeader);
    EXPECT_EQ(FrameCodec_LzOutputSize(Bytes{1, 2, 3}).status, FrameCodecStatus::InputEnds);
}
