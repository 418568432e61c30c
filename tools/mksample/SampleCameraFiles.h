// The camera pictures of the sample's paths: a 640 x 240 picture of the 368 x 240 world units a camera shows, each
// pixel the colour at the world point under its centre, and the pictures encoded as the paths' camera files.
#pragma once

#include "tools/datakit/TestPicture.h"
#include "tools/mksample/SampleFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace sample {

// The view whose top left is (left, top) in the world; pixel(wx, wy) gives a SampleRgb.
template <class Pixel> RgbPicture SampleCamera_Picture(int left, int top, Pixel&& pixel)
{
    constexpr int kWidth = 640, kHeight = 240;
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            c.Plot(x, y, pixel(left + (x + 0.5) * kViewWidth / kWidth, top + y + 0.5));
        }
    }
    return c.Take();
}

// The noise a painter reads at every pixel: SampleNoise_Fractal(seed, wx / xScale, wy / yScale, octaves).
struct SampleCameraNoise
{
    uint32_t seed;
    double xScale, yScale;
    int octaves;
};

// The same view for a painter of a noise field: pixel(wx, wy, n) takes the field's value at (wx, wy), worked out a
// row at a time.
template <class Pixel>
RgbPicture SampleCamera_Picture(int left, int top, const SampleCameraNoise& noise, Pixel&& pixel)
{
    constexpr int kWidth = 640, kHeight = 240;
    SamplePictureCanvas c(kWidth, kHeight);
    double wxs[kWidth], xs[kWidth], n[kWidth];
    for (int x = 0; x < kWidth; ++x) {
        wxs[x] = left + (x + 0.5) * kViewWidth / kWidth;
        xs[x] = wxs[x] / noise.xScale;
    }
    for (int y = 0; y < kHeight; ++y) {
        const double wy = top + y + 0.5;
        SampleNoise_FractalRow(noise.seed, xs, kWidth, wy / noise.yScale, noise.octaves, n);
        for (int x = 0; x < kWidth; ++x) {
            c.Plot(x, y, pixel(wxs[x], wy, n[x]));
        }
    }
    return c.Take();
}

// The same for a painter of two noise fields: pixel(wx, wy, n, m).
template <class Pixel>
RgbPicture SampleCamera_Picture(int left, int top, const SampleCameraNoise& noise, const SampleCameraNoise& other,
                                Pixel&& pixel)
{
    constexpr int kWidth = 640, kHeight = 240;
    SamplePictureCanvas c(kWidth, kHeight);
    double wxs[kWidth], xs[kWidth], otherXs[kWidth], n[kWidth], m[kWidth];
    for (int x = 0; x < kWidth; ++x) {
        wxs[x] = left + (x + 0.5) * kViewWidth / kWidth;
        xs[x] = wxs[x] / noise.xScale;
        otherXs[x] = wxs[x] / other.xScale;
    }
    for (int y = 0; y < kHeight; ++y) {
        const double wy = top + y + 0.5;
        SampleNoise_FractalRow(noise.seed, xs, kWidth, wy / noise.yScale, noise.octaves, n);
        SampleNoise_FractalRow(other.seed, otherXs, kWidth, wy / other.yScale, other.octaves, m);
        for (int x = 0; x < kWidth; ++x) {
            c.Plot(x, y, pixel(wxs[x], wy, n[x], m[x]));
        }
    }
    return c.Take();
}

// The camera of a hall in one row of the grid, camera n in column n - 1.
template <class Pixel> RgbPicture SampleCamera_RowPicture(int camera, int row, Pixel&& pixel)
{
    return SampleCamera_Picture((camera - 1) * kCellWidth, row * kCellHeight, pixel);
}
template <class Pixel>
RgbPicture SampleCamera_RowPicture(int camera, int row, const SampleCameraNoise& noise, Pixel&& pixel)
{
    return SampleCamera_Picture((camera - 1) * kCellWidth, row * kCellHeight, noise, pixel);
}

// The picture as the camera file of the level (its two-letter code) and path; false with "<place> camera <n> was
// not encoded" when the encoder refuses it.
bool SampleCamera_Add(SampleFiles* out, std::string_view level, int path, int camera, const RgbPicture& picture,
                      std::string_view place, std::string* error);
// The same for each camera, picture(camera) drawing its picture.
bool SampleCamera_AddAll(SampleFiles* out, std::string_view level, int path, std::span<const int> cameras,
                         const std::function<RgbPicture(int)>& picture, std::string_view place, std::string* error);

} // namespace sample
