// The picture canvas's fast paths against their plain forms on seeded input: the same bytes, pixel for pixel.
#include "tools/mksample/ExactDivide.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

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

} // namespace

namespace {

TEST(SampleCanvasFastPath, ReciprocalDivisionEqualsTheDivisionOperator)
{
    std::mt19937_64 rng(57);
    const int64_t edges[] = {0, 1, -1, 2, -2, 1023, -1024, INT64_MAX, -INT64_MAX, INT64_MIN + 1, 1LL << 40};
    const int64_t divisors[] = {1, 2, 3, 7, 8, 24, 1000, 65537, (1LL << 31) - 1, 1LL << 32, INT64_MAX};
    for (int64_t d : divisors) {
        const SampleDivisor by(d);
        for (int64_t n : edges) {
            ASSERT_EQ(by(n), n / d) << n << " / " << d;
        }
    }
    for (int i = 0; i < 200000; ++i) {
        const int64_t d = int64_t(rng() >> (1 + rng() % 63)) + 1;
        const int64_t n = int64_t(rng()) >> (rng() % 64);
        ASSERT_EQ(SampleDivisor(d)(n), n / d) << n << " / " << d;
    }
}

} // namespace

} // namespace sample_canvas_fast_path_test
