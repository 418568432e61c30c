// Tests of the camera file writer: its name and the 'Bits' chunk that holds the encoded picture.
#include "tools/datakit/CameraEncoder.h"
#include "PSXEmu/ByteReader.h"
#include "engine/render/CameraImage.h"
#include "engine/resources/ResourceHeader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

TEST(CameraEncoder, FileNameIsLevelPathCamera)
{
    EXPECT_EQ(CameraEncoder_FileName("ST", 1, 25), "STP01C25.CAM");
    EXPECT_EQ(CameraEncoder_FileName("MI", 12, 4), "MIP12C04.CAM");
}

TEST(CameraEncoder, CameraFileHoldsTheDecodablePictureAsBits)
{
    CameraImage_BuildTables(10, 5, 0);
    const RgbPicture pic = TestPicture_Flat(kCameraImageWidth, kCameraImageHeight, 200, 100, 50);
    const auto file = CameraEncoder_CameraFile(pic, 1, 25);
    ByteReader r(file.data(), file.size());
    const uint32_t size = r.U32();
    r.Skip(4);
    EXPECT_EQ(r.U32(), ResourceType_Make("Bits"));
    EXPECT_EQ(r.U32(), 125u);
    ASSERT_TRUE(r.Ok());
    ASSERT_GE(size, kResourceHeaderSize);
    ByteReader payload = r.Sub(size - kResourceHeaderSize);
    ASSERT_TRUE(r.Ok());
    r.Skip(8);
    EXPECT_EQ(r.U32(), ResourceType_Make("End!"));

    std::vector<uint16_t> pixels(kCameraImageWidth * kCameraImageHeight);
    std::vector<uint16_t> work(kCameraImageWorkWords);
    ASSERT_EQ(CameraImage_DecodePicture({payload.Data(), payload.Size()}, work, {pixels, kCameraImageWidth}),
              CameraImageStatus::Ok);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), uint16_t((25 << 10) | (12 << 5) | 6)), ptrdiff_t(pixels.size()));
    EXPECT_TRUE(CameraEncoder_CameraFile(RgbPicture(320, 240), 1, 25).empty());
}

// The bit writer against a bit-by-bit model of its stream: fields of every width from 0 to 32 bits at every offset
// in a word, high bits beyond the width ignored, the last word padded with zeros.
TEST(CameraEncoder, BitWriterPacksFieldsAsABitByBitModel)
{
    CameraBitWriter out;
    std::vector<bool> model;
    uint32_t s = 12345;
    for (int n = 0; n < 3000; ++n) {
        s = s * 1664525u + 1013904223u;
        const int count = int((s >> 8) % 33);
        const uint32_t bits = s * 2654435761u;
        out.Put(bits, count);
        for (int b = count - 1; b >= 0; --b) {
            model.push_back((uint64_t(bits) >> b) & 1);
        }
        ASSERT_EQ(out.BitCount(), model.size());
    }
    std::vector<uint8_t> expected;
    for (size_t w = 0; w * 16 < model.size(); ++w) {
        uint16_t word = 0;
        for (size_t b = 0; b < 16; ++b) {
            const size_t at = w * 16 + b;
            word = uint16_t(word << 1 | (at < model.size() && model[at] ? 1 : 0));
        }
        expected.push_back(uint8_t(word));
        expected.push_back(uint8_t(word >> 8));
    }
    EXPECT_EQ(out.Finish(), expected);
}

// The level-by-level quadtree gives the node-by-node reference's values: noise over the whole range, the extremes
// (largest details), smooth ramps, at the first, a middle and the last strip.
TEST(CameraEncoder, StripValuesMatchTheNodeByNodeReference)
{
    RgbPicture noise(kCameraImageWidth, kCameraImageHeight), ramps(kCameraImageWidth, kCameraImageHeight),
        checker(kCameraImageWidth, kCameraImageHeight);
    uint32_t s = 99;
    for (int y = 0; y < kCameraImageHeight; ++y) {
        for (int x = 0; x < kCameraImageWidth; ++x) {
            s = s * 1664525u + 1013904223u;
            noise.Set(x, y, uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8));
            ramps.Set(x, y, uint8_t(x), uint8_t(y), uint8_t(x + y));
            const uint8_t v = ((x ^ y) & 1) ? 255 : 0;
            checker.Set(x, y, v, uint8_t(255 - v), v);
        }
    }
    for (const RgbPicture* pic : {&noise, &ramps, &checker}) {
        for (int x : {0, 16 * 7, kCameraImageWidth - 16}) {
            EXPECT_EQ(CameraEncoder_StripValues(*pic, x), CameraEncoder_StripValuesReference(*pic, x)) << x;
        }
    }
}

// A whole picture's strips, each as the length of its stream and the stream coded from the node-by-node values,
// for pictures coded one after another (the strips share their working values): a noisy one, then a flat one,
// then the noisy one again.
TEST(CameraEncoder, EncodePictureIsEachStripsReferenceValuesCoded)
{
    RgbPicture noise(kCameraImageWidth, kCameraImageHeight);
    uint32_t s = 7;
    for (int y = 0; y < kCameraImageHeight; ++y) {
        for (int x = 0; x < kCameraImageWidth; ++x) {
            s = s * 1664525u + 1013904223u;
            noise.Set(x, y, uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8));
        }
    }
    const RgbPicture flat = TestPicture_Flat(kCameraImageWidth, kCameraImageHeight, 200, 100, 50);
    for (const RgbPicture* pic : std::initializer_list<const RgbPicture*>{&noise, &flat, &noise}) {
        std::vector<uint8_t> expected;
        for (int strip = 0; strip < kCameraImageStripCount; ++strip) {
            const auto values = CameraEncoder_StripValuesReference(*pic, strip * kCameraImageStripWidth);
            const auto stream = CameraEncoder_EncodeValues(values, {});
            expected.push_back(uint8_t(stream.size()));
            expected.push_back(uint8_t(stream.size() >> 8));
            expected.insert(expected.end(), stream.begin(), stream.end());
        }
        EXPECT_EQ(CameraEncoder_EncodePicture(*pic, {}), expected);
    }
}
