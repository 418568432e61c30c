// Font writer: draws the glyph sheets of both fonts procedurally (segment strokes, accents, key symbols) at the
// places the engine's glyph tables give, and writes them as 'Font' resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One 4-bit palette index per pixel (0 transparent, 1-15 a ramp from the edge to the core of a stroke).
struct FontSheetImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The sheet of font 2 for id 2, of font 1 for any other id.
FontSheetImage FontWriter_DrawSheet(int fontId);
// A 'Font' resource's data: width, height and bits per pixel (4), then from byte 40 the pixels, two to a byte,
// the left one in the low nibble.
std::vector<uint8_t> FontWriter_Resource(const FontSheetImage& sheet);
// A resource file holding the font's 'Font' resource with the font id.
std::vector<uint8_t> FontWriter_FontFile(int fontId);
