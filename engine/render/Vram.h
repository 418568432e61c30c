// Video-memory allocator and palettes: rectangles of the emulated 1024x512 video memory, slots of the palette
// area, colour packing in the console's 15-bit format and palette uploads.
#pragma once

#include "PSXEmu/PSXEMU.h"

#include <cstdint>

// A used rectangle of video memory. width is what the owner asked for (pixels of an allocation, units of a
// reservation); unitWidth is the width in 16-bit video-memory units that the search and the overlap test use.
struct VramSlotRect
{
    int16_t x = 0, y = 0, width = 0, height = 0, unitWidth = 0;

    // The rectangle in video-memory units, as the transfers take it.
    VramRect Units() const { return VramRect{x, y, unitWidth, height}; }
};

inline constexpr int kVramSlotCapacity = 512;

struct VramSlotTable
{
    VramSlotRect rects[kVramSlotCapacity];
    int32_t count = 0;
};
extern VramSlotTable gVramSlots;

// Set once the debug font's areas are reserved; every reset clears it, so they are reserved again.
extern int16_t gDebugFontReserved;

void Vram_Reset();
void Vram_Reserve(int x1, int y1, int x2, int y2);
// Units a row of pixelWidth pixels takes at depth code 0 (4-bit), 1 (8-bit) or 2 (16-bit); 0 for other codes.
int Vram_UnitWidth(int pixelWidth, int depthCode);
// 1 with out filled, 0 when the table is full or no place is free.
int Vram_Alloc(int pixelWidth, int height, int bitsPerPixel, VramSlotRect* out);
int Vram_Alloc16(int pixelWidth, int height, VramSlotRect* out);
void Vram_Free(const VramSlotRect& rect);
bool Vram_Overlaps(const VramSlotRect& a, const VramSlotRect& b);

// A palette slot: 16, 64 or 256 colours at (x, y); size 0 is none.
struct PaletteSlot
{
    int16_t x = 0, y = 0, size = 0;
};

inline constexpr int kPaletteAreaMaxRows = 64;
inline constexpr int kPaletteTrackedCells = 32;

struct PaletteArea
{
    int16_t x = 0, y = 0;
    int16_t cellsPerRow = 0;
    int16_t rows = 0;
    uint32_t used[kPaletteAreaMaxRows] = {}; // bit c: cell c of the row holds colours
};
extern PaletteArea gPaletteArea;

void Palette_InitArea(int x, int y, int width, int rows);
int Palette_Alloc(PaletteSlot* slot, int size);
void Palette_Free(const PaletteSlot& slot);
uint16_t Palette_PackColour(int red, int green, int blue, int semiTransparent);
void Palette_Upload(const PaletteSlot& slot, const uint16_t* colours, VramRect* work);
void Palette_Download(const PaletteSlot& slot, uint16_t* colours, VramRect* work);
