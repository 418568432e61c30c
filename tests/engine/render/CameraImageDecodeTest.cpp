// Tests of camera picture decoding into video memory: transform layout, clamping, round trips, damaged pictures.
#include "engine/render/CameraImage.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/CameraEncoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace camera_image_decode_test {

namespace {

// Decodes encoder-made camera strips and pictures into a simulated video memory and compares the
// pixels with hand-worked values, a plain transform or the source picture. The parameterised tests
// run once per colour layout, while the damaged-data tests use the 565 shifts and check how far a
// fault spreads. Decoding depends on program-wide tables, so CameraImage_BuildTables must run
// before it, which the fixtures do in SetUp. Memory starts out as kUntouched, a value no decoded
// pixel can have: 555 pixels leave bit 15 clear and 565 pixels leave bit 5 clear, and both bits
// are set in 0xA5A5.
constexpr uint16_t kUntouched = 0xA5A5;

struct Layout
{
    const char* name;
    // Left shifts that place each 5-bit component in the 16-bit pixel.
    uint32_t r, g, b;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Layout; without it a failing parameter prints as raw bytes.
void PrintTo(const Layout& l, std::ostream* os)
{
    *os << l.name;
}

// A whole emulated video memory; the picture goes to lines 272-511 as the camera background puts it.
class CameraVram
{
public:
    std::vector<uint16_t> pixels = std::vector<uint16_t>(1024 * 512, kUntouched);
    std::vector<uint16_t> work = std::vector<uint16_t>(kCameraImageWorkWords);

    CameraImageTarget Target()
    {
        return {std::span(pixels).subspan(kCameraImageVramTop * kCameraImageVramStride,
                                          kCameraImageHeight * kCameraImageVramStride),
                kCameraImageVramStride};
    }
    // Here y counts from the top of the picture, not of the memory, while x may go past 639 to
    // look beside the picture.
    uint16_t At(int x, int y) const { return pixels[size_t(kCameraImageVramTop + y) * 1024 + size_t(x)]; }
    // Everything outside the 640x240 picture area still holds its old value.
    bool OutsideUntouched() const
    {
        for (size_t y = 0; y < 512; ++y) {
            for (size_t x = 0; x < 1024; ++x) {
                const bool inside = y >= 272 && x < 640;
                if (!inside && pixels[y * 1024 + x] != kUntouched) {
                    return false;
                }
            }
        }
        return true;
    }
};

class CameraImageDecode : public testing::TestWithParam<Layout>
{
protected:
    void SetUp() override { CameraImage_BuildTables(GetParam().r, GetParam().g, GetParam().b); }
    // Packs components without clamping, so callers must pass 0-31. With the 555 shifts, 31, 31,
    // 31 gives 0x7FFF.
    uint16_t Native(int r, int g, int b) const
    {
        return uint16_t((r << GetParam().r) | (g << GetParam().g) | (b << GetParam().b));
    }
    CameraVram vram_;
};

std::string LayoutName(const testing::TestParamInfo<Layout>& info)
{
    return std::string("L") + info.param.name;
}

TEST_P(CameraImageDecode, RedStartOfSixteenFillsItsBlock)
{
    std::vector<int8_t> values(kCameraImageValuesPerStrip, 0);
    // Blocks lie one after another in the values, and each opens with its red, green and blue
    // start. With every detail 0 the start passes unchanged down to all 256 pixels.
    values[3 * kCameraImageValuesPerBlock] = 16; // block 3, red start
    const auto stream = CameraEncoder_EncodeValues(values);
    ASSERT_EQ(CameraImage_DecodeStrip(stream, vram_.work, vram_.Target(), 32), CameraImageStatus::Ok);
    for (int y = 0; y < kCameraImageHeight; ++y) {
        for (int x = 32; x < 48; ++x) {
            // Block 3 covers rows 3 * 16 = 48 to 63. The other blocks have only zero values and
            // must be written as 0, not left at the old value.
            const bool inBlock = y >= 48 && y < 64;
            ASSERT_EQ(vram_.At(x, y), inBlock ? Native(16, 0, 0) : 0) << x << "," << y;
        }
        // The columns on either side of the strip show that it writes exactly 16 pixels per row.
        EXPECT_EQ(vram_.At(31, y), kUntouched);
        EXPECT_EQ(vram_.At(48, y), kUntouched);
    }
}

// Top node red details (3, -5, 7) from start 10 give quadrants 10, 16, 4, 13; the same details at the first
// 2x2 node give its four pixels. Green starts below 0 and blue above 31.
TEST_P(CameraImageDecode, QuadrantOrderPixelPairsAndClamping)
{
    std::vector<int8_t> values(kCameraImageValuesPerStrip, 0);
    // The three starts come first, then the top node's red details. Its green and blue details
    // stay 0, so those starts reach the pixels unchanged and are clamped there: -10 to 0 and 40 to
    // 31.
    const int8_t start[] = {10, -10, 40, 3, -5, 7};
    std::copy(std::begin(start), std::end(start), values.begin());
    // Preorder: top node at 3, its first quadrant at 12, that one's first at 21, the first 2x2 node at 30.
    values[30] = 3;
    values[31] = -5;
    values[32] = 7;
    const auto stream = CameraEncoder_EncodeValues(values);
    ASSERT_EQ(CameraImage_DecodeStrip(stream, vram_.work, vram_.Target(), 0), CameraImageStatus::Ok);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The first quadrant keeps start 10, so the nodes below it with zero details hand 10
            // down to the first 2x2 node, which then splits it just as the top node did.
            int red = x < 8 ? (y < 8 ? 10 : 4) : (y < 8 ? 16 : 13);
            if (x < 2 && y < 2) {
                constexpr int kPair[] = {10, 16, 4, 13};
                red = kPair[y * 2 + x];
            }
            ASSERT_EQ(vram_.At(x, y), Native(red, 0, 31)) << x << "," << y;
        }
    }
}

// The transform as written: 32-bit values, one node at a time, quadrants in reading order.
struct ReferenceTransform
{
    // Read position in the block's values. Node moves it on, so the caller must first step over
    // the three starts.
    const int8_t* v;
    // Indexed by component, then row, then column.
    int8_t pixels[3][16][16];

    // Undoes one node of size n and recurses into its quadrants, so the values are read in
    // preorder. Each node takes nine values, three details per component; the 85 nodes of a 16x16
    // block take 765, and the three starts make 768.
    void Node(int n, int px, int py, const int32_t start[3])
    {
        int32_t q[3][4];
        for (int c = 0; c < 3; ++c) {
            const int32_t s = start[c], d1 = *v++, d2 = *v++, d3 = *v++;
            // Right shifts round down for negative values too, and the result depends on it. For
            // start 10 and details 3, -5, 7: d3p = 7 - 1 = 6, t = 10 + 3 = 13, q2 = -5 + (13 - 4)
            // = 4, q3 = 3 + 6 + 4 = 13, q0 = 13 - 3 = 10 and q1 = 6 + 10 = 16.
            const int32_t d3p = d3 - (d1 >> 1);
            const int32_t t = s - (d2 >> 1);
            q[c][2] = d2 + (t - ((d1 + d3p) >> 1));
            q[c][3] = d1 + d3p + q[c][2];
            q[c][0] = t - (d3p >> 1);
            q[c][1] = d3p + q[c][0];
        }
        for (int k = 0; k < 4; ++k) {
            // The details of all three components must be read before the first child is entered,
            // because the child reads on from the same position.
            const int32_t child[3] = {q[0][k], q[1][k], q[2][k]};
            // Bit 0 of k picks the right half and bit 1 the lower half: for n = 16, k = 3 adds 8
            // to both x and y.
            const int x = px + (k & 1) * n / 2, y = py + (k >> 1) * n / 2;
            if (n == 2) {
                for (int c = 0; c < 3; ++c) {
                    // Clamping happens only at the pixels. Values inside the tree may leave 0-31
                    // and come back, so clamping them earlier would change the result.
                    pixels[c][y][x] = int8_t(std::clamp(child[c], 0, 31));
                }
            } else {
                Node(n / 2, x, y, child);
            }
        }
    }
};

// Values over the whole 7-bit range, far beyond what pictures give, still decode as the plain transform does.
TEST_P(CameraImageDecode, AnyValuesMatchThePlainTransform)
{
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    std::vector<int8_t> values(kCameraImageValuesPerStrip);
    for (size_t i = 0; i < values.size(); ++i) {
        const int block = int(i) / kCameraImageValuesPerBlock;
        // Block 0 all at the extremes, the others random.
        values[i] = block == 0 ? int8_t(i % 2 ? 63 : -64) : int8_t(int(rng() % 128) - 64);
    }
    ASSERT_EQ(CameraImage_DecodeStrip(CameraEncoder_EncodeValues(values), vram_.work, vram_.Target(), 208),
              CameraImageStatus::Ok);
    for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
        SCOPED_TRACE(block);
        // Each block is checked on its own, starting at its own 768 values, so a mismatch names
        // the block where it began.
        ReferenceTransform ref{values.data() + size_t(block) * kCameraImageValuesPerBlock, {}};
        const int32_t start[3] = {ref.v[0], ref.v[1], ref.v[2]};
        ref.v += 3;
        ref.Node(16, 0, 0, start);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(vram_.At(208 + x, block * 16 + y),
                          Native(ref.pixels[0][y][x], ref.pixels[1][y][x], ref.pixels[2][y][x]))
                    << x << "," << y;
            }
        }
    }
}

TEST_P(CameraImageDecode, EncodedPicturesComeBackExactly)
{
    struct Case
    {
        const char* name;
        RgbPicture picture;
        CameraEncoderOptions options;
    };
    const Case cases[] = {
        {"test picture", TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 1), {}},
        {"test picture, literals", TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 2), {true}},
        {"flat", TestPicture_Flat(kCameraImageWidth, kCameraImageHeight, 255, 7, 128), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh memory for each case keeps one picture's pixels from hiding what the next one
        // fails to write.
        CameraVram vram;
        const auto bits = CameraEncoder_EncodePicture(c.picture, c.options);
        ASSERT_EQ(CameraImage_DecodePicture(bits, vram.work, vram.Target()), CameraImageStatus::Ok);
        for (int y = 0; y < kCameraImageHeight; ++y) {
            for (int x = 0; x < kCameraImageWidth; ++x) {
                const uint8_t* p = c.picture.At(x, y);
                // The codec keeps the top 5 bits of each 8-bit component, so exact means equal
                // after this shift: the flat colour 255, 7, 128 becomes 31, 0, 16.
                ASSERT_EQ(vram.At(x, y), Native(p[0] >> 3, p[1] >> 3, p[2] >> 3)) << x << "," << y;
            }
        }
        EXPECT_TRUE(vram.OutsideUntouched());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CameraImageDecode, testing::Values(Layout{"555", 10, 5, 0}, Layout{"565", 11, 6, 0}),
                         LayoutName);

// The test picture's words need escapes and literals, so the round trip above covers both.
TEST(CameraImageFixture, TestPictureNeedsEscapesAndLiterals)
{
    CameraImage_BuildTables(11, 6, 0);
    const RgbPicture pic = TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 1);
    int escapes = 0, literals = 0;
    std::vector<uint16_t> words(kCameraImageWorkWords);
    // Strips are named by their left column; 624 is the last one, 39 * 16.
    for (int x : {0, 480, 624}) {
        const auto values = CameraEncoder_StripValues(pic, x);
        const CameraImageVlcResult r = CameraImage_DecodeVlc(CameraEncoder_EncodeValues(values), words);
        ASSERT_EQ(r.status, CameraImageStatus::Ok);
        // The last word is the end word and is not counted. Writing i + 1 avoids the wrap that
        // wordCount - 1 would have at 0.
        for (size_t i = 0; i + 1 < r.wordCount; ++i) {
            // An escape has value 0, so without this branch it would be counted as a literal as
            // well.
            if (words[i] == kCameraImageEscapeWord) {
                ++escapes;
                continue;
            }
            const int run = words[i] >> 7;
            // Sign-extends the low 7 bits: the shift left moves their sign into bit 7 of a byte,
            // and the shift right brings the value back. Word 0x00FF has run 1 and low bits 0x7F,
            // which become 0xFE, then -2, then -1, so level 1.
            const int level = std::abs(int(int8_t(uint8_t(words[i] << 1))) >> 1);
            // A word with no code in the table can only be sent as a literal. The range checks
            // must come first, as they keep run and level - 1 inside the table.
            literals += run >= kCameraImageRuns || level == 0 || level > kCameraImageLevels ||
                        CameraImage_VlcTable[size_t(run)][size_t(level - 1)].length == 0;
        }
    }
    EXPECT_GT(escapes, 0);
    EXPECT_GT(literals, 0);
}

// Keeps the picture and its 40 encoded strips apart, so a test can damage a single strip before
// joining them and still compare the others with the source.
class CameraImageDamaged : public testing::Test
{
protected:
    void SetUp() override
    {
        CameraImage_BuildTables(11, 6, 0);
        picture_ = TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 5);
        for (int s = 0; s < kCameraImageStripCount; ++s) {
            strips_.push_back(CameraEncoder_EncodeValues(CameraEncoder_StripValues(picture_, s * 16)));
        }
    }
    // Puts a 16-bit byte count, which does not include itself, before each strip. That count is
    // how the decoder finds the next strip.
    static std::vector<uint8_t> Assemble(const std::vector<std::vector<uint8_t>>& strips)
    {
        ByteWriter w;
        for (const auto& s : strips) {
            w.U16(uint32_t(s.size()));
            w.Raw(s);
        }
        return w.Bytes();
    }
    // True only if all 256 pixels match the source picture. The shifts are written out here and
    // must agree with the ones SetUp passes to CameraImage_BuildTables.
    bool BlockGood(const CameraVram& vram, int strip, int block) const
    {
        for (int y = block * 16; y < block * 16 + 16; ++y) {
            for (int x = strip * 16; x < strip * 16 + 16; ++x) {
                const uint8_t* p = picture_.At(x, y);
                const uint16_t expected = uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) | (p[2] >> 3));
                if (vram.At(x, y) != expected) {
                    return false;
                }
            }
        }
        return true;
    }
    // Black means written as 0; a block that was left alone still holds kUntouched and fails.
    bool BlockBlack(const CameraVram& vram, int strip, int block) const
    {
        for (int y = block * 16; y < block * 16 + 16; ++y) {
            for (int x = strip * 16; x < strip * 16 + 16; ++x) {
                if (vram.At(x, y) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    RgbPicture picture_;
    std::vector<std::vector<uint8_t>> strips_;
};

// Two kinds of damage behave differently. A missing strip or bad length loses the way to what
// follows, so everything from there on is black; bad data inside a strip with a good length spoils
// that strip only, and the later ones still decode.
TEST_F(CameraImageDamaged, DamageIsReportedAndKeptToItsStrips)
{
    // Any leaves a block's pixels unchecked, for places where the outcome depends on where the
    // data broke off.
    enum Kind { Good, Black, Any };
    struct Case
    {
        const char* name;
        // Gets a copy of the strips that it may change, and returns the joined picture data.
        std::function<std::vector<uint8_t>(std::vector<std::vector<uint8_t>>&)> make;
        CameraImageStatus status;
        std::function<Kind(int strip, int block)> expect;
    };
    const Case cases[] = {
        {"empty", [](auto&) { return std::vector<uint8_t>{}; }, CameraImageStatus::MissingStrips,
         [](int, int) { return Black; }},
        {"39 strips",
         [](auto& s) {
             s.pop_back();
             return Assemble(s);
         },
         CameraImageStatus::MissingStrips, [](int strip, int) { return strip < 39 ? Good : Black; }},
        {"odd length at strip 5",
         [](auto& s) {
             auto bits = Assemble(s);
             size_t at = 0;
             for (int i = 0; i < 5; ++i) {
                 // Steps over the 2 count bytes and the data of strips 0 to 4, which leaves at on
                 // the first count byte of strip 5.
                 at += 2 + s[size_t(i)].size();
             }
             bits[at] |= 1;
             return bits;
         },
         CameraImageStatus::BadStripLength, [](int strip, int) { return strip < 5 ? Good : Black; }},
        {"last strip runs past the picture",
         [](auto& s) {
             auto bits = Assemble(s);
             // Strip 39 still announces its full length, which now reaches 2 bytes beyond the
             // data.
             bits.erase(bits.end() - 2, bits.end());
             return bits;
         },
         CameraImageStatus::BadStripLength, [](int strip, int) { return strip < 39 ? Good : Black; }},
        {"strip 3 cut in half, no end word",
         [](auto& s) {
             // Dividing by 4 before doubling keeps the length even, so the case tests the missing
             // end and not an odd length: 1002 bytes become 500, not 501.
             s[3].resize(s[3].size() / 4 * 2);
             return Assemble(s);
         },
         CameraImageStatus::Truncated,
         [](int strip, int block) { return strip != 3   ? Good
                                           : block == 0 ? Good
                                                        : Any; }},
        {"strip 2 has more words than the work block",
         [](auto& s) {
             CameraBitWriter out;
             // The code for run 0, value 1 takes 3 bits, so 17000 words need about 6400 bytes and
             // the strip's length still fits its 16-bit count.
             for (int i = 0; i < 17000; ++i) {
                 CameraEncoder_PutWord(out, 0, 1);
             }
             CameraEncoder_PutEnd(out);
             s[2] = out.Finish();
             return Assemble(s);
         },
         CameraImageStatus::WorkBlockFull, [](int strip, int) { return strip != 2 ? Good : Any; }},
        {"bytes after the last strip",
         [](auto& s) {
             auto bits = Assemble(s);
             bits.insert(bits.end(), {1, 2, 3});
             return bits;
         },
         CameraImageStatus::Ok, [](int, int) { return Good; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto strips = strips_;
        const auto bits = c.make(strips);
        CameraVram vram;
        // A wrong status does not stop the case, so the pixel checks below still show what was
        // decoded.
        EXPECT_EQ(CameraImage_DecodePicture(bits, vram.work, vram.Target()), c.status);
        for (int strip = 0; strip < kCameraImageStripCount; ++strip) {
            for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
                SCOPED_TRACE(testing::Message() << "strip " << strip << " block " << block);
                const Kind k = c.expect(strip, block);
                if (k == Good) {
                    ASSERT_TRUE(BlockGood(vram, strip, block));
                } else if (k == Black) {
                    ASSERT_TRUE(BlockBlack(vram, strip, block));
                }
            }
        }
        EXPECT_TRUE(vram.OutsideUntouched());
    }
}

// A strip whose words run out early gives 0 for the rest: its later blocks are black.
TEST_F(CameraImageDamaged, TooFewValuesCountAsZero)
{
    auto values = CameraEncoder_StripValues(picture_, 7 * 16);
    // 5000 values are 6 whole blocks of 768 (4608) and 392 values of block 6.
    values.resize(5000);
    strips_[7] = CameraEncoder_EncodeValues(values);
    CameraVram vram;
    EXPECT_EQ(CameraImage_DecodePicture(Assemble(strips_), vram.work, vram.Target()), CameraImageStatus::TooFewValues);
    for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
        SCOPED_TRACE(block);
        // Block 6 is neither good nor black, since its values stop partway, so neither branch
        // checks it.
        if (block < 5000 / kCameraImageValuesPerBlock) {
            EXPECT_TRUE(BlockGood(vram, 7, block));
        } else if (block > 5000 / kCameraImageValuesPerBlock) {
            EXPECT_TRUE(BlockBlack(vram, 7, block));
        }
    }
    // The nearest blocks in decoding order, the last of strip 6 and the first of strip 8, show
    // that the short strip did not disturb its neighbours.
    EXPECT_TRUE(BlockGood(vram, 6, 14));
    EXPECT_TRUE(BlockGood(vram, 8, 0));
}

TEST_F(CameraImageDamaged, TargetsThatDoNotFitAreRefused)
{
    const auto bits = Assemble(strips_);
    // One pixel too small: the last row needs only its 640 pixels, not a full stride, so 239 *
    // 1024 + 640 would be enough.
    std::vector<uint16_t> small(239 * 1024 + 639, kUntouched);
    std::vector<uint16_t> work(kCameraImageWorkWords);
    EXPECT_EQ(CameraImage_DecodePicture(bits, work, {small, 1024}), CameraImageStatus::BadTarget);
    // Holds 240 rows, but a stride of 600 is less than the picture's 640 columns.
    std::vector<uint16_t> narrow(240 * 600, kUntouched);
    EXPECT_EQ(CameraImage_DecodePicture(bits, work, {narrow, 600}), CameraImageStatus::BadTarget);
    EXPECT_EQ(CameraImage_DecodePicture(bits, work, {{}, 1024}), CameraImageStatus::BadTarget);
    CameraVram vram;
    // Sixteen columns from 625 would end at 640, one past the picture's last column, although the
    // memory's rows are wide enough for them.
    EXPECT_EQ(CameraImage_DecodeStrip(strips_[0], vram.work, vram.Target(), 625), CameraImageStatus::BadTarget);
    EXPECT_EQ(CameraImage_DecodeStrip(strips_[0], vram.work, vram.Target(), -16), CameraImageStatus::BadTarget);
    // A refusal must come before the first write, so each target still holds its old value
    // everywhere.
    EXPECT_EQ(std::count(small.begin(), small.end(), kUntouched), ptrdiff_t(small.size()));
    EXPECT_EQ(std::count(narrow.begin(), narrow.end(), kUntouched), ptrdiff_t(narrow.size()));
    EXPECT_EQ(std::count(vram.pixels.begin(), vram.pixels.end(), kUntouched), ptrdiff_t(vram.pixels.size()));
}

// A picture decoded straight into 640 pixels per row works as well as into the video memory.
TEST_F(CameraImageDamaged, CompactTargetDecodesTheSame)
{
    // Exactly the picture's size with no spare columns, so row y starts at y * 640 instead of y *
    // 1024.
    std::vector<uint16_t> compact(640 * 240);
    std::vector<uint16_t> work(kCameraImageWorkWords);
    ASSERT_EQ(CameraImage_DecodePicture(Assemble(strips_), work, {compact, 640}), CameraImageStatus::Ok);
    CameraVram vram;
    ASSERT_EQ(CameraImage_DecodePicture(Assemble(strips_), vram.work, vram.Target()), CameraImageStatus::Ok);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(compact[size_t(y) * 640 + size_t(x)], vram.At(x, y)) << x << "," << y;
        }
    }
}

} // namespace

} // namespace camera_image_decode_test
