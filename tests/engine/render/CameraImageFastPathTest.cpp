// Tests that the fast camera picture decoder gives exactly what the plain one gives, for good and damaged data.
#include "engine/render/CameraImage.h"
#include "tools/datakit/CameraEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace camera_image_fast_path_test {

namespace {

constexpr uint16_t kUntouched = 0xA5A5;

// The picture's lines of a video memory and a work block, for each decoder; kept from call to call.
struct Decoded
{
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kCameraImageHeight * kCameraImageVramStride);
    std::vector<uint16_t> work = std::vector<uint16_t>(kCameraImageWorkWords);
    CameraImageStatus status = CameraImageStatus::Ok;

    CameraImageTarget Reset()
    {
        std::fill(pixels.begin(), pixels.end(), kUntouched);
        std::fill(work.begin(), work.end(), uint16_t(0));
        return {pixels, kCameraImageVramStride};
    }
    std::span<uint16_t> Work(size_t workWords) { return std::span(work).first(workWords); }
};

Decoded gFast, gPlain;

// The first pixel where the two differ, or -1.
ptrdiff_t FirstDifference()
{
    const auto m = std::mismatch(gFast.pixels.begin(), gFast.pixels.end(), gPlain.pixels.begin());
    return m.first == gFast.pixels.end() ? -1 : m.first - gFast.pixels.begin();
}

void ExpectSamePicture(std::span<const uint8_t> bits, size_t workWords = kCameraImageWorkWords)
{
    const CameraImageTarget fastTarget = gFast.Reset(), plainTarget = gPlain.Reset();
    gFast.status = CameraImage_DecodePicture(bits, gFast.Work(workWords), fastTarget);
    gPlain.status = CameraImage_DecodePictureReference(bits, gPlain.Work(workWords), plainTarget);
    EXPECT_EQ(gFast.status, gPlain.status);
    EXPECT_EQ(FirstDifference(), -1);
}

void ExpectSameStrip(std::span<const uint8_t> stream, size_t workWords = kCameraImageWorkWords, int x = 304)
{
    const CameraImageTarget fastTarget = gFast.Reset(), plainTarget = gPlain.Reset();
    gFast.status = CameraImage_DecodeStrip(stream, gFast.Work(workWords), fastTarget, x);
    gPlain.status = CameraImage_DecodeStripReference(stream, gPlain.Work(workWords), plainTarget, x);
    EXPECT_EQ(gFast.status, gPlain.status);
    EXPECT_EQ(FirstDifference(), -1);
}

struct Layout
{
    const char* name;
    uint32_t r, g, b;
};
void PrintTo(const Layout& l, std::ostream* os)
{
    *os << l.name;
}

class CameraImageFastPath : public testing::TestWithParam<Layout>
{
protected:
    void SetUp() override { CameraImage_BuildTables(GetParam().r, GetParam().g, GetParam().b); }
};

std::string LayoutName(const testing::TestParamInfo<Layout>& info)
{
    return std::string("L") + info.param.name;
}

TEST_P(CameraImageFastPath, SeededPicturesDecodeAlike)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const RgbPicture picture = TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, seed);
        ExpectSamePicture(CameraEncoder_EncodePicture(picture, CameraEncoderOptions{seed % 3 == 0}));
    }
}

// Values over the whole 7-bit range, with the mix of codes, escapes and literals that random values need.
TEST_P(CameraImageFastPath, RandomValueStripsDecodeAlike)
{
    std::mt19937 rng(21);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<int8_t> values(kCameraImageValuesPerStrip);
        const int zeroShare = round % 4; // 0: no zeros forced, 3: mostly zeros
        for (int8_t& v : values) {
            v = int(rng() % 4) < zeroShare ? 0 : int8_t(int(rng() % 128) - 64);
        }
        ExpectSameStrip(CameraEncoder_EncodeValues(values), kCameraImageWorkWords, 16 * round);
    }
}

// Besides the two display layouts: blue on top, and red shifted out of the 16 bits (the tables give 0).
INSTANTIATE_TEST_SUITE_P(Layouts, CameraImageFastPath,
                         testing::Values(Layout{"555", 10, 5, 0}, Layout{"565", 11, 6, 0}, Layout{"BGR", 0, 5, 10},
                                         Layout{"NoRed", 16, 5, 0}),
                         LayoutName);

class CameraImageFastPathDamaged : public testing::Test
{
protected:
    void SetUp() override
    {
        CameraImage_BuildTables(11, 6, 0);
        const RgbPicture picture = TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 9);
        for (int x : {0, 320, 624}) {
            strips_.push_back(CameraEncoder_EncodeValues(CameraEncoder_StripValues(picture, x)));
        }
    }
    std::vector<std::vector<uint8_t>> strips_;
    std::mt19937 rng_{5};
};

// Cut anywhere (odd lengths included), with bits flipped, or with a work block of any size: both decoders end
// at the same word with the same status and fill the column the same way.
TEST_F(CameraImageFastPathDamaged, CutFlippedAndCrampedStripsDecodeAlike)
{
    for (size_t s = 0; s < strips_.size(); ++s) {
        const std::vector<uint8_t>& strip = strips_[s];
        for (int i = 0; i < 40; ++i) {
            const size_t cut = i < 20 ? size_t(i) : rng_() % (strip.size() + 1);
            SCOPED_TRACE(testing::Message() << "strip " << s << " cut " << cut);
            ExpectSameStrip(std::span(strip).first(cut));
        }
        for (int i = 0; i < 40; ++i) {
            std::vector<uint8_t> flipped = strip;
            const size_t bits = 1 + rng_() % 8;
            for (size_t k = 0; k < bits; ++k) {
                const size_t at = rng_() % (flipped.size() * 8);
                flipped[at / 8] ^= uint8_t(1u << (at % 8));
            }
            SCOPED_TRACE(testing::Message() << "strip " << s << " flipped " << i);
            ExpectSameStrip(flipped);
        }
        // Around the strip's own word count the end word just fits, or just does not.
        std::vector<uint16_t> words(kCameraImageWorkWords);
        const size_t count = CameraImage_DecodeVlc(strip, words).wordCount;
        for (size_t room : {size_t(0), size_t(1), size_t(11), size_t(12), size_t(13), size_t(500), count - 2, count - 1,
                            count, count + 1}) {
            SCOPED_TRACE(testing::Message() << "strip " << s << " work words " << room);
            ExpectSameStrip(strip, room);
        }
    }
}

// Streams that go on past the strip's values, runs of escapes, random bytes: the values past the end are
// dropped alike and the status comes from the whole stream.
TEST_F(CameraImageFastPathDamaged, OverlongAndRandomStreamsDecodeAlike)
{
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        CameraBitWriter out;
        const int words = 2000 + int(rng_() % 8000);
        for (int i = 0; i < words; ++i) {
            const uint32_t kind = rng_() % 16;
            if (kind == 0) {
                CameraEncoder_PutWord(out, 63, 0);
            } else {
                CameraEncoder_PutWord(out, int(rng_() % (kind < 3 ? 64 : 4)), int(rng_() % 33) - 16);
            }
        }
        if (round % 3 != 2) {
            CameraEncoder_PutEnd(out);
        }
        const auto stream = out.Finish();
        ExpectSameStrip(stream);
        ExpectSameStrip(stream, size_t(words) / 2);
        std::vector<uint8_t> noise(size_t(64 + rng_() % 4000));
        for (uint8_t& b : noise) {
            b = uint8_t(rng_());
        }
        ExpectSameStrip(noise);
    }
}

// Whole pictures with damaged strips, lengths included, and with work blocks too small for some strips.
TEST_F(CameraImageFastPathDamaged, DamagedPicturesDecodeAlike)
{
    const auto good = CameraEncoder_EncodePicture(TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 4));
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> bits = good;
        for (int k = 0; k < 1 + round; ++k) {
            bits[rng_() % bits.size()] ^= uint8_t(1u << (rng_() % 8));
        }
        if (round % 4 == 3) {
            bits.resize(rng_() % bits.size());
        }
        ExpectSamePicture(bits);
    }
    for (size_t words : {size_t(0), size_t(700), size_t(3000), size_t(4000)}) {
        SCOPED_TRACE(testing::Message() << "work words " << words);
        ExpectSamePicture(good, words);
    }
}

} // namespace

} // namespace camera_image_fast_path_test
