// Procedural RGB test pictures for codec fixtures.
#include "tools/datakit/TestPicture.h"

#include <algorithm>

namespace {

// Computes each pixel from its coordinates and the arguments alone, so equal calls give equal
// pictures; noise comes from hashing the position, not from a running generator.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

uint8_t Clamp8(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

} // namespace

RgbPicture TestPicture_Draw(int width, int height, uint32_t seed)
{
    RgbPicture pic(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Tested first, so the band also takes the lower right corner; height 10 gives rows 7
            // to 9.
            if (y >= height * 3 / 4) {
                pic.Set(x, y, 90, 140, 200);
            } else if (x >= width * 3 / 4) {
                // Cells align to the picture's origin: at width 100 the checker starts at x = 75
                // with a cell five pixels wide.
                const uint8_t c = ((x / 8) + (y / 8)) % 2 ? 255 : 0;
                pic.Set(x, y, c, c, c);
            } else {
                const uint32_t h = Hash(uint32_t(x), uint32_t(y), seed);
                // The remainder is taken unsigned, giving 0 to 16, hence -8 to 8.
                const int noise = int(h % 17) - 8;
                // A single column would divide by zero.
                const int r = width > 1 ? x * 255 / (width - 1) : 0;
                const int g = height > 1 ? y * 255 / (height - 1) : 0;
                const int b = (x + y) % 256;
                pic.Set(x, y, Clamp8(r + noise), Clamp8(g + noise), Clamp8(b - noise));
            }
        }
    }
    return pic;
}

RgbPicture TestPicture_Flat(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    RgbPicture pic(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pic.Set(x, y, r, g, b);
        }
    }
    return pic;
}
