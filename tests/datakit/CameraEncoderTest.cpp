// Tests of the camera file writer: its name and the 'Bits' chunk that holds the encoded picture.
#include "tools/datakit/CameraEncoder.h"
#include "PSXEmu/ByteReader.h"
#include "engine/render/CameraImage.h"
#include "engine/resources/ResourceHeader.h"

#include <gtest/gtest.h>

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
