// Fonts and text drawing: a glyph sheet uploaded from a 'Font' resource and the textured quads that draw text.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeap.h"

#include <array>
#include <cstdint>

struct GlyphRect
{
    uint8_t u, v, width, height; // u in pixels of the sheet
};

inline constexpr int kFontGlyphCount = 169;
using FontGlyphTable = std::array<GlyphRect, kFontGlyphCount>;
extern const FontGlyphTable FontGlyphTable1; // font 1: proportional
extern const FontGlyphTable FontGlyphTable2; // font 2: a fixed grid

// Size of each font's sheet (4 bits per pixel), the images the glyph tables describe.
inline constexpr int kFontSheet1Width = 256, kFontSheet1Height = 256;
inline constexpr int kFontSheet2Width = 256, kFontSheet2Height = 142;
// Pixels of a 'Font' resource start at this offset of its data.
inline constexpr int kFontPixelOffset = 40;

// The glyph entry drawing a character code, or -1 for codes drawn as a space.
int Font_GlyphIndex(uint8_t code);

struct FontSheet
{
    VramSlotRect rect = {};
    const GlyphRect* glyphs = nullptr;
    int16_t fontId = 0;

    // False when the resource is missing or does not hold the image it describes (nothing is uploaded then).
    bool Load(int16_t fontId);
    void Free();
};

extern FontSheet gFontSheet1;
extern FontSheet gFontSheet2;
extern int16_t gFontSheet2Users;

class Font
{
public:
    void Init(int32_t capacity, const uint16_t* paletteColours, FontSheet* sheet);
    void Release();

    int16_t CharWidth(uint8_t code) const;
    int16_t TextWidth(const char* text) const;
    int16_t ScaledTextWidth(const char* text, int32_t scale) const;
    const char* FitText(const char* text, int32_t x, int32_t scale, int32_t rightLimit) const;
    // Returns the glyph slot after the last one used. Stops at the font's capacity.
    int32_t DrawText(uint32_t* orderingTable, const char* text, int32_t x, int32_t y, int blendMode,
                     int semiTransparent, int rawTexture, int layer, uint8_t red, uint8_t green, uint8_t blue,
                     int32_t firstSlot, int32_t scale, int32_t rightLimit, int16_t jitter);

    ResourceHandle primBlock = nullptr;
    PolyFT4* prims = nullptr;
    PaletteSlot paletteSlot = {};
    int32_t capacity = 0;
    FontSheet* sheet = nullptr;
};
