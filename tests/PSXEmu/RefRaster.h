// A plain per-pixel reference rasteriser: draws primitives into its own copy of video memory with the rules
// written out as formulas (no tables, no templates, one pixel at a time), to check the fast one against.
#pragma once

#include <cstdint>
#include <vector>

struct RefRaster
{
    std::vector<uint16_t> vram; // 1024 x 512
    bool is565 = false;
    // Draw area (whole pixels, already clamped) and drawing offset.
    int32_t clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    int32_t offsetX = 0, offsetY = 0;
    // Texture page state.
    uint16_t lastWord = 0xFFFF;
    int32_t originX = 0, originY = 0, colourMode = 0, blendMode = 0;

    void SetDrawArea(int32_t x, int32_t y, int32_t w, int32_t h);
    void SetTPage(uint16_t word);
    // One primitive as the walk sees it (bytes of the primitive).
    void Draw(const uint8_t* prim);
};
