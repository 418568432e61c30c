// Procedural RGB test pictures (gradients, a checker, a flat band, small noise) for codec fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// 8-bit red, green, blue per pixel, rows top to bottom.
struct RgbPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    RgbPicture() = default;
    RgbPicture(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3, 0) {}
    uint8_t* At(int x, int y) { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
    const uint8_t* At(int x, int y) const { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t* p = At(x, y);
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
};

// A deterministic picture: the left three quarters of the upper part are gradients with noise of +-8 drawn
// from seed, the right quarter an 8-pixel black and white checker, the bottom quarter one flat colour.
RgbPicture TestPicture_Draw(int width, int height, uint32_t seed);
// One flat colour.
RgbPicture TestPicture_Flat(int width, int height, uint8_t r, uint8_t g, uint8_t b);
