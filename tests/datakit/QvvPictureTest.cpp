// The movie planes from a picture: the form that reuses the work of repeated pixels gives the planes that working
// out every pixel gives.
#include "tools/datakit/QvvWriter.h"

#include <gtest/gtest.h>

#include <random>

// Its own namespace: the test programs compile their files in batches.
namespace qvv_picture_test {

namespace {

// Runs of one colour broken by noise, a gradient and lone pixels, so pairs and groups repeat and stop repeating
// at every offset.
RgbPicture Picture(int width, int height, std::mt19937& rng)
{
    RgbPicture p(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t c[3] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        for (int x = 0; x < width; ++x) {
            switch (rng() % 8) {
            case 0:
                c[rng() % 3] = uint8_t(rng());
                break;
            case 1:
                c[0] = uint8_t(x * 255 / width);
                break;
            default:
                break;
            }
            p.Set(x, y, c[0], c[1], c[2]);
        }
        if (rng() % 3 == 0 && y > 0) {
            std::copy_n(p.At(0, y - 1), size_t(width) * 3, p.At(0, y));
        }
    }
    return p;
}

TEST(QvvPicture, FromRgbEqualsThePixelByPixelPlanes)
{
    std::mt19937 rng(58);
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {16, 16}, {17, 9}, {31, 33}, {64, 48}, {320, 240}, {97, 61}};
    for (const auto& size : sizes) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " #" << i);
            const RgbPicture rgb = Picture(size[0], size[1], rng);
            const QvvPicture fast = QvvPicture_FromRgb(rgb), plain = QvvPicture_FromRgbReference(rgb);
            EXPECT_EQ(fast.y, plain.y);
            EXPECT_EQ(fast.u, plain.u);
            EXPECT_EQ(fast.v, plain.v);
        }
    }
}

// A writer hands the planes of the picture it lets go to the next picture drawn on its thread: those planes still
// hold the old samples (here a flat picture's, of the same size and of larger and smaller ones), and every one
// must be written again.
TEST(QvvPicture, PlanesHandedOnByAWriterAreWrittenWhole)
{
    std::mt19937 rng(59);
    const int sizes[][2] = {{320, 240}, {97, 61}, {320, 240}, {17, 9}, {64, 48}, {320, 240}};
    QvvMovieSpec spec;
    spec.video = false; // only the planes' passing on is tested here
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        QvvWriter writer(spec);
        writer.Add(QvvPicture_Flat(size[0], size[1], 201, -90, 77));
        writer.Add(QvvPicture_Flat(size[0], size[1], 13, 55, -101)); // lets the first go
        for (int i = 0; i < 3; ++i) {
            const RgbPicture rgb = Picture(size[0], size[1], rng);
            const QvvPicture fast = QvvPicture_FromRgb(rgb), plain = QvvPicture_FromRgbReference(rgb);
            EXPECT_EQ(fast.y, plain.y);
            EXPECT_EQ(fast.u, plain.u);
            EXPECT_EQ(fast.v, plain.v);
            writer.Add(QvvPicture_Flat(size[0] + i, size[1], 240, 127, -127));
        }
    }
}

} // namespace

} // namespace qvv_picture_test
