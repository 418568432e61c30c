// A small raster for the sample pictures: filled shapes, gradients, seeded value noise and title letters.
#pragma once

#include "tools/datakit/TestPicture.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

struct SampleRgb
{
    int r = 0;
    int g = 0;
    int b = 0;
};

struct SamplePoint
{
    double x = 0;
    double y = 0;
};

// std::lround(v) kept within 0-255, without the library call or a branch on the fraction: v - trunc(v) is exact
// below 2^52, and a NaN gives 0 as lround's out-of-range value does.
inline int SampleRound255(double v)
{
    if (!(v > -1.0)) {
        return 0;
    }
    if (v >= 255.5) {
        return 255;
    }
    const int whole = int(v);
    const double part = v - whole;
    const int r = whole + int(part >= 0.5) - int(part <= -0.5);
    return r < 0 ? 0 : r;
}

// std::fmod(x, y) without the library's loop where y is a whole number from 1 to 2^30 and |x| is below 2^30: the
// quotient is at most one too far from zero, x - q * y is exact either way and one step of y mends it; the sign
// of a zero follows x. Other arguments go to the library.
inline double SampleFmod(double x, double y)
{
    if (!(std::abs(x) < 1073741824.0) || !(y >= 1.0 && y <= 1073741824.0 && y == double(int64_t(y)))) {
        return std::fmod(x, y);
    }
    double r = x - double(int64_t(x / y)) * y;
    if (x >= 0 ? r < 0 : r > 0) {
        r += x >= 0 ? y : -y;
    }
    return r == 0 ? std::copysign(0.0, x) : r;
}

// Straight mix of two colours, t 0 (a) to 1 (b).
inline SampleRgb SampleRgb_Mix(SampleRgb a, SampleRgb b, double t)
{
    return {SampleRound255(a.r + (b.r - a.r) * t), SampleRound255(a.g + (b.g - a.g) * t),
            SampleRound255(a.b + (b.b - a.b) * t)};
}
// Each component times f, kept within 0-255.
inline SampleRgb SampleRgb_Scale(SampleRgb c, double f)
{
    return {SampleRound255(c.r * f), SampleRound255(c.g * f), SampleRound255(c.b * f)};
}

// A hash of a seed and two integers, the same on every run and every machine.
uint32_t SampleNoise_Hash(uint32_t seed, int x, int y);
// Smooth value noise in 0-1 on a unit lattice, interpolated with a smoothstep.
double SampleNoise_Value(uint32_t seed, double x, double y);
// Octaves of value noise, each at twice the frequency and half the weight; 0-1.
double SampleNoise_Fractal(uint32_t seed, double x, double y, int octaves);
// The same fractal with every corner hashed afresh: the reference the remembering form is held to.
double SampleNoise_FractalReference(uint32_t seed, double x, double y, int octaves);
// The fractal of a row of points at one height: out[i] is SampleNoise_Fractal(seed, xs[i], y, octaves), bit for
// bit; where the processor has AVX2, four points at a time from the row's lattice cells, worked out once.
void SampleNoise_FractalRow(uint32_t seed, const double* xs, int count, double y, int octaves, double* out);

// Drawing onto a picture. Shapes are clipped to the picture; alpha 1 paints, lower values blend.
class SamplePictureCanvas
{
public:
    SamplePictureCanvas(int width, int height) : picture_(width, height) {}
    // Draws on a picture as it is: for a caller that paints every pixel first.
    explicit SamplePictureCanvas(RgbPicture picture) : picture_(std::move(picture)) {}

    int Width() const { return picture_.width; }
    int Height() const { return picture_.height; }
    const RgbPicture& Picture() const { return picture_; }
    RgbPicture Take() { return std::move(picture_); }

    SampleRgb Get(int x, int y) const;
    void Plot(int x, int y, SampleRgb c, double alpha = 1.0)
    {
        if (x < 0 || y < 0 || x >= Width() || y >= Height() || alpha <= 0) {
            return;
        }
        Blend(picture_.At(x, y), c, alpha);
    }
    // Rows y0 up to (not including) y1 run from top to bottom colour.
    void VerticalGradient(int y0, int y1, SampleRgb top, SampleRgb bottom);
    // The rectangle x0 <= x < x1, y0 <= y < y1.
    void FillRect(int x0, int y0, int x1, int y1, SampleRgb c, double alpha = 1.0);
    // A rectangle whose corners are cut off by radius pixels (on the x axis; half that on y).
    void FillRoundRect(int x0, int y0, int x1, int y1, int radius, SampleRgb c, double alpha = 1.0);
    // An ellipse by its centre and its two radii; pixels are taken by their centres.
    void FillEllipse(double cx, double cy, double rx, double ry, SampleRgb c, double alpha = 1.0);
    // A soft round light: alpha falls from strength at the centre to 0 at the radii.
    void Glow(double cx, double cy, double rx, double ry, SampleRgb c, double strength);
    // The same light a pixel at a time: the reference the two-pixel form of Glow is held to.
    void GlowReference(double cx, double cy, double rx, double ry, SampleRgb c, double strength);
    // A polygon, filled by the even-odd rule at pixel centres.
    void FillPolygon(std::span<const SamplePoint> points, SampleRgb c, double alpha = 1.0);

    // Title letters: each is 5 x 7 units of unitWidth x unitHeight pixels, one empty unit between letters.
    // Letters the set lacks leave a gap. Edges facing up and left catch the light, the others fall dark.
    static int TextWidth(std::string_view text, int unitWidth);
    void DrawTitleText(std::string_view text, int x, int y, int unitWidth, int unitHeight, SampleRgb face,
                       SampleRgb light, SampleRgb dark);

private:
    // Plot of a pixel known to be inside, alpha above 0.
    static void Blend(uint8_t* p, SampleRgb c, double alpha)
    {
        if (alpha >= 1) {
            p[0] = uint8_t(c.r < 0 ? 0 : c.r > 255 ? 255 : c.r);
            p[1] = uint8_t(c.g < 0 ? 0 : c.g > 255 ? 255 : c.g);
            p[2] = uint8_t(c.b < 0 ? 0 : c.b > 255 ? 255 : c.b);
            return;
        }
        // SampleRgb_Mix of the pixel and c.
        p[0] = uint8_t(SampleRound255(p[0] + (c.r - p[0]) * alpha));
        p[1] = uint8_t(SampleRound255(p[1] + (c.g - p[1]) * alpha));
        p[2] = uint8_t(SampleRound255(p[2] + (c.b - p[2]) * alpha));
    }

    RgbPicture picture_;
};
