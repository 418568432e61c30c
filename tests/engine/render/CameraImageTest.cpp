// Tests of the camera picture codec's tables, lifting step and bit-stream decoders.
#include "engine/render/CameraImage.h"
#include "tools/datakit/CameraEncoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string CodeText(uint32_t bits, int length)
{
    std::string s;
    for (int i = length - 1; i >= 0; --i) {
        s += ((bits >> i) & 1) ? '1' : '0';
    }
    return s;
}

uint32_t Prefix(const char* bits)
{
    uint32_t v = 0;
    for (; *bits; ++bits) {
        v = (v << 1) | (*bits == '1');
    }
    return v;
}

} // namespace

// Every symbol with its sign bit, with the escape and the literal code: a typo in the code table would almost
// surely break either property.
TEST(CameraImageTables, CodesArePrefixFreeAndComplete)
{
    std::vector<std::string> codes;
    for (int run = 0; run < kCameraImageRuns; ++run) {
        for (int level = 1; level <= kCameraImageLevels; ++level) {
            const CameraImageCode& c = CameraImage_VlcTable[size_t(run)][size_t(level - 1)];
            if (c.length) {
                codes.push_back(CodeText(c.bits, c.length) + "0");
                codes.push_back(CodeText(c.bits, c.length) + "1");
            }
        }
    }
    EXPECT_EQ(codes.size(), 2u * 51u);
    codes.push_back(CodeText(kCameraImageEscapeCode, kCameraImageEscapeLength));
    codes.push_back(CodeText(kCameraImageLiteralCode, kCameraImageLiteralLength));
    uint32_t kraft = 0; // in units of 2^-11
    for (size_t i = 0; i < codes.size(); ++i) {
        ASSERT_LE(codes[i].size(), 11u) << codes[i];
        kraft += 1u << (11 - codes[i].size());
        for (size_t j = 0; j < codes.size(); ++j) {
            if (i != j) {
                EXPECT_NE(codes[j].rfind(codes[i], 0), 0u) << codes[i] << " is a prefix of " << codes[j];
            }
        }
    }
    EXPECT_EQ(kraft, 2048u);
    // The pairs the table leaves out, which only a literal can carry.
    EXPECT_EQ(CameraImage_VlcTable[2][9].length, 0);
    EXPECT_EQ(CameraImage_VlcTable[2][10].length, 0);
    EXPECT_EQ(CameraImage_VlcTable[0][14].length, 0);
}

TEST(CameraImageTables, LookupEntriesMatchHandDecoding)
{
    CameraImage_BuildTables(10, 5, 0);
    struct Case
    {
        const char* prefix;
        int bits;
        std::vector<uint16_t> words;
    };
    const Case cases[] = {
        {"11011011011", 9, {0x0001, 0x0001, 0x0001}},  // three times run 0 level +1; two bits left over
        {"00000000000", 11, {0x000E}},                 // run 0 level 14
        {"00000000001", 11, {0x0072}},                 // run 0 level -14
        {"10111001011", 9, {0x00FF, 0x0101}},          // run 1 -1, run 2 +1; "11" lacks its sign bit
        {"00111111111", 10, {0x007E, 0x007F, 0x007F}}, // run 0 -2, -1, -1: stops after three words
        {"01100111011", 9, {0x1F80, 0x0001}},          // escape, then run 0 +1
        {"01110000000", 4, {0xFFFF}},                  // literal code: the entry ends
        {"11001110000", 7, {0x0001, 0xFFFF}},          // run 0 +1, then a literal
        {"10110001110", 4, {0x00FF}},                  // run 8 level 1 needs 8 bits, only 7 are left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const CameraImageLookupEntry& e = CameraImage_LookupTable[Prefix(c.prefix)];
        EXPECT_EQ(int(e.bitCount), c.bits);
        ASSERT_EQ(size_t(e.wordCount), c.words.size());
        for (size_t i = 0; i < c.words.size(); ++i) {
            EXPECT_EQ(e.words[i], c.words[i]) << "word " << i;
        }
    }
}

TEST(CameraImageTables, ColourTablesClampAndShiftPerLayout)
{
    struct Layout
    {
        const char* name;
        uint32_t r, g, b;
    };
    for (const Layout& l : {Layout{"555", 10, 5, 0}, Layout{"565", 11, 6, 0}}) {
        SCOPED_TRACE(l.name);
        CameraImage_BuildTables(l.r, l.g, l.b);
        const uint32_t shifts[3] = {l.r, l.g, l.b};
        for (size_t c = 0; c < 3; ++c) {
            for (int i = 0; i < 96; ++i) {
                const int v = i < 32 ? 0 : i > 63 ? 31 : i - 32;
                EXPECT_EQ(CameraImage_ColourTables[c][size_t(i)], v << shifts[c])
                    << "component " << c << " entry " << i;
            }
        }
    }
}

TEST(CameraImageTransform, InverseStepHandValues)
{
    struct Case
    {
        int32_t s, d1, d2, d3;
        std::array<int32_t, 4> q;
    };
    const Case cases[] = {
        {16, 0, 0, 0, {16, 16, 16, 16}},
        {10, 3, -5, 7, {10, 16, 4, 13}},
        {0, -3, -1, -2, {1, 1, 2, -1}},       // shifts of negative values round down
        {31, 62, -31, 31, {47, 47, -15, 47}}, // values leave 0-31 inside the tree
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " " << c.d1 << " " << c.d2 << " " << c.d3);
        EXPECT_EQ(CameraImage_InverseStep(c.s, c.d1, c.d2, c.d3), c.q);
    }
}

// The encoder's step is exact for every quadruple of 5-bit values, and its outputs fit the 7-bit values of
// the stream and the 0-31 start range of the next level up.
TEST(CameraImageTransform, ForwardStepInvertsEveryFiveBitQuad)
{
    for (int32_t q0 = 0; q0 < 32; ++q0) {
        for (int32_t q1 = 0; q1 < 32; ++q1) {
            for (int32_t q2 = 0; q2 < 32; ++q2) {
                for (int32_t q3 = 0; q3 < 32; ++q3) {
                    const auto f = CameraEncoder_ForwardStep(q0, q1, q2, q3);
                    const auto q = CameraImage_InverseStep(f[0], f[1], f[2], f[3]);
                    const bool exact = q == std::array<int32_t, 4>{q0, q1, q2, q3};
                    const bool fits = f[0] >= 0 && f[0] <= 31 && f[1] >= -64 && f[1] <= 63 && f[2] >= -64 &&
                                      f[2] <= 63 && f[3] >= -64 && f[3] <= 63;
                    if (!exact || !fits) {
                        FAIL() << q0 << " " << q1 << " " << q2 << " " << q3;
                    }
                }
            }
        }
    }
}

class CameraImageVlc : public testing::Test
{
protected:
    void SetUp() override { CameraImage_BuildTables(11, 6, 0); }
    std::vector<uint16_t> work_ = std::vector<uint16_t>(kCameraImageWorkWords);
};

// Random words of every kind (codes, escapes, literals) come back as they were written.
TEST_F(CameraImageVlc, RandomWordsComeBackThroughTableAndReference)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CameraBitWriter out;
        std::vector<uint16_t> expected;
        const CameraEncoderOptions options{round % 5 == 4};
        for (int i = 0; i < 400; ++i) {
            // Mostly short runs and small levels, as pictures have them.
            const int run = rng() % 4 ? int(rng() % 16) : int(rng() % 64);
            const int value = rng() % 4 ? int(rng() % 33) - 16 : int(rng() % 128) - 64;
            CameraEncoder_PutWord(out, run, value, options);
            expected.push_back(uint16_t((run << 7) | (value & 0x7F)));
        }
        CameraEncoder_PutEnd(out);
        expected.push_back(kCameraImageEndWord);
        const auto stream = out.Finish();
        for (auto decode : {CameraImage_DecodeVlc, CameraImage_DecodeVlcReference}) {
            const CameraImageVlcResult r = decode(stream, work_);
            EXPECT_EQ(r.status, CameraImageStatus::Ok);
            ASSERT_EQ(r.wordCount, expected.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), work_.begin()));
        }
    }
}

// Cut at every length, the table decoder never decodes bits from beyond the end: it agrees with the
// symbol-by-symbol reference on the words and on the status.
TEST_F(CameraImageVlc, CutStreamsAgreeWithReference)
{
    const RgbPicture pic = TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 3);
    const auto values = CameraEncoder_StripValues(pic, 400);
    const auto stream = CameraEncoder_EncodeValues(std::span(values).first(600));
    std::vector<uint16_t> ref(kCameraImageWorkWords);
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::span<const uint8_t> part(stream.data(), cut);
        const CameraImageVlcResult a = CameraImage_DecodeVlc(part, work_);
        const CameraImageVlcResult b = CameraImage_DecodeVlcReference(part, ref);
        ASSERT_EQ(a.status, b.status);
        ASSERT_EQ(a.wordCount, b.wordCount);
        ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + ptrdiff_t(b.wordCount), work_.begin()));
        EXPECT_EQ(a.status, cut == stream.size() ? CameraImageStatus::Ok : CameraImageStatus::Truncated);
    }
}

TEST_F(CameraImageVlc, WorkBlockFullStopsAtItsEnd)
{
    CameraBitWriter out;
    for (int i = 0; i < 100; ++i) {
        CameraEncoder_PutWord(out, 0, 1);
    }
    CameraEncoder_PutEnd(out);
    const auto stream = out.Finish();
    for (auto decode : {CameraImage_DecodeVlc, CameraImage_DecodeVlcReference}) {
        std::vector<uint16_t> block(16, 0xBEEF);
        const CameraImageVlcResult r = decode(stream, std::span(block).first(10));
        EXPECT_EQ(r.status, CameraImageStatus::WorkBlockFull);
        EXPECT_EQ(r.wordCount, 10u);
        EXPECT_EQ(block[9], 1);
        EXPECT_EQ(block[10], 0xBEEF);
    }
}

// Only a literal 1 ends a strip; the code for run 0 value +1 gives the same word as data.
TEST_F(CameraImageVlc, OnlyTheLiteralOneEnds)
{
    CameraBitWriter out;
    CameraEncoder_PutWord(out, 0, 1);
    CameraEncoder_PutWord(out, 0, 1, CameraEncoderOptions{true});
    CameraEncoder_PutWord(out, 5, -3);
    CameraEncoder_PutEnd(out);
    CameraEncoder_PutWord(out, 1, 1); // after the end: not read
    const auto stream = out.Finish();
    const CameraImageVlcResult r = CameraImage_DecodeVlc(stream, work_);
    EXPECT_EQ(r.status, CameraImageStatus::Ok);
    ASSERT_EQ(r.wordCount, 4u);
    EXPECT_EQ(work_[0], 1);
    EXPECT_EQ(work_[1], 1);
    EXPECT_EQ(work_[2], (5 << 7) | (-3 & 0x7F));
    EXPECT_EQ(work_[3], kCameraImageEndWord);
}

// Decoding before the tables exist meets prefixes without symbols: the strip ends there, nothing loops.
TEST(CameraImageVlcUnbuilt, PrefixWithoutSymbolEndsTheStrip)
{
    CameraImage_LookupTable = {};
    CameraBitWriter out;
    for (int i = 0; i < 50; ++i) {
        CameraEncoder_PutWord(out, 2, 3);
    }
    CameraEncoder_PutEnd(out);
    std::vector<uint16_t> work(kCameraImageWorkWords);
    const CameraImageVlcResult r = CameraImage_DecodeVlc(out.Finish(), work);
    EXPECT_EQ(r.status, CameraImageStatus::InvalidCode);
    EXPECT_EQ(r.wordCount, 0u);
}
