// The picture canvas's fast paths against their plain forms on seeded input: the same bytes, pixel for pixel.
#include "tools/mksample/SampleArtCanvas.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace sample_canvas_fast_path_test {

namespace {

SamplePictureCanvas Noisy(int width, int height, std::mt19937& rng)
{
    SamplePictureCanvas c(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            c.Plot(x, y, {int(rng() % 256), int(rng() % 256), int(rng() % 256)});
        }
    }
    return c;
}

bool SamePixels(const SamplePictureCanvas& a, const SamplePictureCanvas& b)
{
    return std::memcmp(a.Picture().At(0, 0), b.Picture().At(0, 0), size_t(a.Width()) * size_t(a.Height()) * 3) == 0;
}

TEST(SampleCanvasFastPath, GlowEqualsThePixelByPixelGlow)
{
    std::mt19937 rng(55);
    std::uniform_real_distribution<double> place(-40, 360), radius(0.3, 200), power(-0.2, 2.5);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        SamplePictureCanvas fast = Noisy(97, 61, rng);
        SamplePictureCanvas plain = fast;
        // Colours outside 0-255 and strengths above 1 take the clamping and the whole-colour paths.
        const SampleRgb colour{int(rng() % 400) - 70, int(rng() % 256), int(rng() % 300)};
        const double cx = place(rng) / 3, cy = place(rng) / 5, rx = radius(rng), ry = radius(rng) / 2;
        const double strength = power(rng);
        fast.Glow(cx, cy, rx, ry, colour, strength);
        plain.GlowReference(cx, cy, rx, ry, colour, strength);
        ASSERT_TRUE(SamePixels(fast, plain)) << cx << " " << cy << " " << rx << " " << ry << " " << strength;
    }
}

TEST(SampleCanvasFastPath, GlowDrawnAgainAlikeEqualsThePixelByPixelGlow)
{
    // A light drawn again with the same place, size and strength takes the alphas kept from before, over another
    // background and in another colour; one of the same figures on a canvas of another size must not.
    std::mt19937 rng(57);
    struct Light
    {
        double cx, cy, rx, ry, strength;
    };
    const Light lights[] = {{60.3, 30.5, 41.0, 22.0, 0.4}, {-5.25, 10.0, 70.0, 80.0, 2.2}, {48.0, 30.0, 3.1, 2.0, 1.0},
                            {90.7, 55.1, 120.0, 9.5, 0.05}};
    const SampleRgb colours[] = {{255, 210, 140}, {-40, 300, 7}, {0, 0, 0}};
    for (int round = 0; round < 5; ++round) {
        for (const Light& l : lights) {
            for (const int width : {97, 64}) {
                SCOPED_TRACE(testing::Message() << round << " " << l.cx << " " << width);
                SamplePictureCanvas fast = Noisy(width, 61, rng);
                SamplePictureCanvas plain = fast;
                const SampleRgb colour = colours[size_t(round) % 3];
                fast.Glow(l.cx, l.cy, l.rx, l.ry, colour, l.strength);
                plain.GlowReference(l.cx, l.cy, l.rx, l.ry, colour, l.strength);
                ASSERT_TRUE(SamePixels(fast, plain));
            }
        }
    }
}

TEST(SampleCanvasFastPath, FractalEqualsTheFreshlyHashedFractal)
{
    std::mt19937 rng(56);
    std::uniform_real_distribution<double> at(-3000, 3000);
    // Rows of pixels as the painters walk them, interleaved with jumps and other seeds, so that the remembered
    // cells of every octave are both hit and missed.
    for (int i = 0; i < 4000; ++i) {
        const uint32_t seed = rng() % 7;
        const int octaves = int(rng() % 10);
        const double x0 = at(rng), y = at(rng) / 20;
        const double scale = 1.0 + rng() % 60;
        for (int k = 0; k < 40; ++k) {
            const double x = (x0 + k) / scale;
            ASSERT_EQ(SampleNoise_Fractal(seed, x, y, octaves), SampleNoise_FractalReference(seed, x, y, octaves))
                << seed << " " << x << " " << y << " " << octaves;
        }
    }
}

TEST(SampleCanvasFastPath, FractalRowEqualsTheFreshlyHashedFractal)
{
    std::mt19937 rng(61);
    std::uniform_real_distribution<double> at(-3000, 3000), jitter(-0.5, 0.5);
    const auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, 8);
        return b;
    };
    for (int i = 0; i < 3000; ++i) {
        const uint32_t seed = rng() % 9;
        const int octaves = int(rng() % 7);
        const int count = i < 20 ? i : int(rng() % 700);
        const double x0 = at(rng), scale = 1.0 + rng() % 90, y = at(rng) / (1.0 + rng() % 40);
        std::vector<double> xs(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            switch (i % 5) {
            case 0: // a camera row: whole cells and their edges
                xs[size_t(k)] = (x0 + k) / scale;
                break;
            case 1: // right to left, across zero
                xs[size_t(k)] = (40.0 - k) / scale;
                break;
            case 2: // scattered
                xs[size_t(k)] = at(rng) / scale;
                break;
            case 3: // on lattice lines and either side of them, signed zeros among them
                xs[size_t(k)] = std::nextafter(std::round(x0 / scale) + k / 4, (rng() % 3) * 10.0 - 10.0);
                xs[size_t(k)] = k % 7 == 0 ? (k % 2 ? -0.0 : 0.0) : xs[size_t(k)];
                break;
            default: // so far apart that the row's cells are too many, or beyond the lattice's integers
                xs[size_t(k)] = k % 2 ? x0 * 40 + jitter(rng) : (k == 5 ? 1e12 : x0 / 100);
                break;
            }
        }
        std::vector<double> out(size_t(count) + 1, -1.0);
        SampleNoise_FractalRow(seed, xs.data(), count, y, octaves, out.data());
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(bits(out[size_t(k)]), bits(SampleNoise_FractalReference(seed, xs[size_t(k)], y, octaves)))
                << i << " " << seed << " " << xs[size_t(k)] << " " << y << " " << octaves;
        }
        ASSERT_EQ(out[size_t(count)], -1.0) << "written past the row";
    }
}

// The movie cards draw each frame on the picture of the frame before, trusting a full-height gradient to paint
// every pixel: on a noisy picture it must give the bytes it gives on a fresh one.
TEST(SampleCanvasFastPath, FullGradientOnAnOldPictureEqualsItOnAFreshOne)
{
    std::mt19937 rng(61);
    const int sizes[][2] = {{320, 240}, {1, 1}, {7, 3}, {33, 17}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        SamplePictureCanvas fresh(size[0], size[1]);
        SamplePictureCanvas old(Noisy(size[0], size[1], rng).Take());
        for (SamplePictureCanvas* c : {&fresh, &old}) {
            c->VerticalGradient(0, size[1], {200, 31, 90}, {6, 4, 12});
        }
        EXPECT_TRUE(SamePixels(fresh, old));
    }
}

// Every pixel of a gradient's row in the row's mix, at widths around the sixteen pixels the rows are laid in,
// with rows clipped at the top and the bottom.
TEST(SampleCanvasFastPath, GradientRowsAreTheirMixAtEveryWidth)
{
    const SampleRgb top{200, 31, 90}, bottom{6, 4, 12};
    for (const int width : {1, 2, 15, 16, 17, 31, 32, 33, 50, 320}) {
        SCOPED_TRACE(width);
        SamplePictureCanvas c(width, 9);
        c.VerticalGradient(-3, 14, top, bottom);
        for (int y = 0; y < 9; ++y) {
            const SampleRgb m = SampleRgb_Mix(top, bottom, double(y + 3) / 16);
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = c.Picture().At(x, y);
                ASSERT_EQ(int(p[0]), m.r) << x << " " << y;
                ASSERT_EQ(int(p[1]), m.g) << x << " " << y;
                ASSERT_EQ(int(p[2]), m.b) << x << " " << y;
            }
        }
    }
}

TEST(SampleCanvasFastPath, FmodEqualsTheLibraryFmod)
{
    std::mt19937_64 rng(60);
    std::uniform_real_distribution<double> wide(-2e9, 2e9), near(-3000, 3000), tiny(-1e-3, 1e-3);
    const double divisors[] = {1,   2,        3,  6,   7,     10,           12,           13,           14,
                               16,  22,       45, 60,  150,   1000,         1073741824.0, 1073741825.0, 0.5,
                               2.5, 4.0 / 15, 0,  -16, 1e300, std::nan(""), INFINITY};
    const auto same = [](double a, double b) {
        uint64_t ba, bb;
        std::memcpy(&ba, &a, 8);
        std::memcpy(&bb, &b, 8);
        return ba == bb || (std::isnan(a) && std::isnan(b));
    };
    for (double y : divisors) {
        SCOPED_TRACE(y);
        std::vector<double> xs = {0.0,
                                  -0.0,
                                  y,
                                  -y,
                                  2 * y,
                                  -3 * y,
                                  std::nextafter(y, 0),
                                  std::nextafter(-y, 0),
                                  1073741823.75,
                                  -1073741823.75,
                                  1073741824.0,
                                  INFINITY,
                                  -INFINITY,
                                  std::nan("")};
        for (int i = 0; i < 3000; ++i) {
            xs.push_back(wide(rng));
            xs.push_back(near(rng));
            xs.push_back(tiny(rng));
            // Whole and half pixels and multiples of y give exact zeros and quotients that round up to whole ones.
            xs.push_back(std::round(near(rng)) + (rng() % 2) * 0.5);
            xs.push_back(double(int64_t(near(rng))) * y);
            xs.push_back(std::nextafter(double(int64_t(near(rng))) * y, rng() % 2 ? INFINITY : -INFINITY));
        }
        for (double x : xs) {
            ASSERT_TRUE(same(SampleFmod(x, y), std::fmod(x, y)))
                << x << " " << SampleFmod(x, y) << " " << std::fmod(x, y);
        }
    }
}

TEST(SampleCanvasFastPath, ShadedEllipseEqualsTheWholeBoxEllipse)
{
    // Thin, round and large ellipses, over the edges and off the canvas, with one shade and many, over what is
    // drawn already.
    std::mt19937 rng(60);
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(i);
        const int width = 1 + int(rng() % 90), height = 1 + int(rng() % 60);
        SampleCanvas fast(width, height);
        for (int k = 0; k < 20; ++k) {
            fast.Put(int(rng() % uint32_t(width)), int(rng() % uint32_t(height)), uint8_t(rng() % 6));
        }
        SampleCanvas plain = fast;
        const int big = rng() % 4 == 0 ? 400 : 40;
        const int cx = int(rng() % uint32_t(width + 40)) - 20, cy = int(rng() % uint32_t(height + 40)) - 20;
        const int rx = int(rng() % uint32_t(big)) - 1, ry = int(rng() % uint32_t(big)) - 1;
        const uint8_t first = uint8_t(rng() % 8);
        const int shades = int(rng() % 9);
        fast.ShadedEllipse(cx, cy, rx, ry, first, shades);
        plain.ShadedEllipseReference(cx, cy, rx, ry, first, shades);
        ASSERT_EQ(fast.Pixels(), plain.Pixels()) << cx << " " << cy << " " << rx << " " << ry;
        int a[4], b[4];
        ASSERT_EQ(fast.Bounds(&a[0], &a[1], &a[2], &a[3]), plain.Bounds(&b[0], &b[1], &b[2], &b[3]));
        if (plain.Bounds(&b[0], &b[1], &b[2], &b[3])) {
            EXPECT_EQ(std::vector<int>(a, a + 4), std::vector<int>(b, b + 4));
        }
    }
}

TEST(SampleCanvasFastPath, OutlineEqualsTheWholePassOutline)
{
    std::mt19937 rng(59);
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        // Widths over several groups of sixteen columns and their ends.
        const int width = 1 + int(rng() % 70), height = 1 + int(rng() % 30);
        SampleCanvas fast(width, height);
        // Sparse and dense scatter, some pixels already in the outline colour, shapes reaching the edges.
        const uint8_t index = uint8_t(1 + rng() % 4);
        const int count = int(rng() % 200);
        for (int k = 0; k < count; ++k) {
            fast.Put(int(rng() % uint32_t(width + 4)) - 2, int(rng() % uint32_t(height + 4)) - 2, uint8_t(rng() % 6));
        }
        if (rng() % 2) {
            fast.Ellipse(int(rng() % uint32_t(width)), int(rng() % uint32_t(height)), 1 + int(rng() % 9),
                         1 + int(rng() % 7), uint8_t(1 + rng() % 5));
        }
        SampleCanvas plain = fast;
        fast.Outline(index);
        plain.OutlineReference(index);
        ASSERT_EQ(fast.Pixels(), plain.Pixels());
        int a[4], b[4];
        ASSERT_EQ(fast.Bounds(&a[0], &a[1], &a[2], &a[3]), plain.Bounds(&b[0], &b[1], &b[2], &b[3]));
        if (plain.Bounds(&b[0], &b[1], &b[2], &b[3])) {
            EXPECT_EQ(std::vector<int>(a, a + 4), std::vector<int>(b, b + 4));
        }
    }
}

} // namespace

} // namespace sample_canvas_fast_path_test
