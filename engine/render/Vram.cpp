// Video-memory allocator and palettes: first-fit search that respects texture-page limits, palette cells by row.
#include "engine/render/Vram.h"

#include "PSXEmu/LIBGPU.h"

VramSlotTable gVramSlots;
int16_t gDebugFontReserved = 0;
PaletteArea gPaletteArea;

namespace {

bool Overlap(int ax, int ay, int aw, int ah, const VramSlotRect& b)
{
    // Edges are half-open, so rectangles that merely touch do not overlap. The stored unitWidth is
    // compared, not the pixel width, because x counts video-memory units.
    return ax < b.x + b.unitWidth && b.x < ax + aw && ay < b.y + b.height && b.y < ay + ah;
}

// The rightmost free x at row y for w x h units, or -1.
int ColumnSearch(int y, int w, int h, int pixelsPerUnit)
{
    int x = kVramWidth - w;
    while (x >= 0) {
        // For 4-bit images a page is 64 units wide. With w 20, x 950 sits 54 units into its column
        // and would end at 74, so x moves to 960 - 20 = 940. An image wider than a page never
        // passes this test and the search ends with -1.
        if ((x % 64 + w) * pixelsPerUnit > 256) {
            // Texels must stay inside the 256-texel page the image starts in: end at the page column boundary.
            const int boundary = (x + 63) / 64 * 64;
            const int candidate = boundary - w;
            x = candidate < x ? candidate : x - 1;
            continue;
        }
        bool clear = true;
        for (int i = 0; i < gVramSlots.count; ++i) {
            const VramSlotRect& used = gVramSlots.rects[i];
            if (Overlap(x, y, w, h, used)) {
                // Jumps to the nearest x that clears this rectangle on its left. All checks then
                // start over, since the new place may cross a page limit or hit a rectangle
                // already passed. Each step has to lower x, or the loop would not end.
                const int candidate = used.x - w;
                x = candidate < x ? candidate : x - 1;
                clear = false;
                break;
            }
        }
        if (clear) {
            return x;
        }
    }
    return -1;
}

int CellsFor(int size)
{
    // Sizes are counted in cells of 16 colours, and anything up to 16 takes one whole cell. Sizes
    // such as 32 fall through to 0, which Palette_Alloc refuses.
    if (size <= 16) {
        return 1;
    }
    if (size == 64) {
        return 4;
    }
    if (size == 256) {
        return 16;
    }
    return 0;
}

uint32_t CellMask(int first, int cells)
{
    // Shifting a 32-bit value by 32 is undefined, hence the separate full mask. First 2 with 4
    // cells gives 0x3C.
    return (cells >= 32 ? 0xFFFFFFFFu : ((1u << cells) - 1)) << first;
}

} // namespace

void Vram_Reset()
{
    // This also drops the reservation made by Palette_InitArea, while gPaletteArea keeps its
    // state. That function has to run again afterwards to keep images off the palettes.
    gVramSlots.count = 0;
    gDebugFontReserved = 0;
}

void Vram_Reserve(int x1, int y1, int x2, int y2)
{
    if (gVramSlots.count >= kVramSlotCapacity) {
        return;
    }
    // Both corners are included, so 0 to 63 is 64 wide. The region is given in video-memory units,
    // so width and unitWidth are equal.
    const int16_t w = int16_t(x2 - x1 + 1);
    gVramSlots.rects[gVramSlots.count++] = VramSlotRect{int16_t(x1), int16_t(y1), w, int16_t(y2 - y1 + 1), w};
}

int Vram_UnitWidth(int pixelWidth, int depthCode)
{
    switch (depthCode) {
    case 0:
        // Rounds up to an even number of units: at four pixels per unit, 16 pixels take 4 units
        // and 17 take 6.
        return ((pixelWidth + 7) / 4) & ~1;
    case 1:
        return ((pixelWidth + 3) / 2) & ~1;
    case 2:
        return (pixelWidth + 1) & ~1;
    default:
        return 0;
    }
}

int Vram_Alloc(int pixelWidth, int height, int bitsPerPixel, VramSlotRect* out)
{
    // 4, 8 and 16 bits become depth codes 0, 1 and 2. A code above 2 gets unit width 0 and is
    // refused below.
    const int depth = bitsPerPixel / 8;
    const int w = Vram_UnitWidth(pixelWidth, depth);
    const int h = height;
    if (!out || gVramSlots.count >= kVramSlotCapacity) {
        return 0;
    }
    if (w <= 0 || h <= 0 || w > kVramWidth || h > kVramHeight) {
        return 0;
    }
    const int pixelsPerUnit = depth == 0 ? 4 : depth == 1 ? 2 : 1;
    int foundX = -1, foundY = -1;
    // The area is measured in units, not pixels; 32 x 32 units already counts as large.
    if (w * h < 1024) {
        // Small images from the top; in the upper half they never reach line 255.
        for (int y = 0; y < kVramHeight - h; ++y) {
            // With h 16 the last upper row tried is 239; 240 skips to 256.
            if (y < 256 && y + h > 255) {
                y = 256;
                if (y >= kVramHeight - h) {
                    break;
                }
            }
            const int x = ColumnSearch(y, w, h, pixelsPerUnit);
            if (x >= 0) {
                foundX = x;
                foundY = y;
                break;
            }
        }
    } else {
        // Large images from the bottom, never across a 256-line band boundary.
        int y = kVramHeight - h;
        while (y >= 0) {
            if (y % 256 + h > 256) {
                // Moves the image up to end at the band boundary: h 100 at y 200 would reach 300,
                // so y becomes 156. A height above 256 never fits and the loop runs out.
                const int candidate = (y + 255) / 256 * 256 - h;
                y = candidate < y ? candidate : y - 1;
                continue;
            }
            const int x = ColumnSearch(y, w, h, pixelsPerUnit);
            if (x >= 0) {
                foundX = x;
                foundY = y;
                break;
            }
            --y;
        }
    }
    if (foundX < 0) {
        return 0;
    }
    // Keeps the pixel width for Vram_Free to match on and the unit width for overlap tests.
    const VramSlotRect placed{int16_t(foundX), int16_t(foundY), int16_t(pixelWidth), int16_t(h), int16_t(w)};
    gVramSlots.rects[gVramSlots.count++] = placed;
    *out = placed;
    return 1;
}

int Vram_Alloc16(int pixelWidth, int height, VramSlotRect* out)
{
    return Vram_Alloc(pixelWidth, height, 16, out);
}

void Vram_Free(const VramSlotRect& rect)
{
    for (int i = 0; i < gVramSlots.count; ++i) {
        const VramSlotRect& used = gVramSlots.rects[i];
        if (used.x == rect.x && used.y == rect.y && used.width == rect.width && used.height == rect.height) {
            // The last entry fills the hole, so table order changes. The search result does not
            // depend on that order.
            gVramSlots.rects[i] = gVramSlots.rects[gVramSlots.count - 1];
            --gVramSlots.count;
            return;
        }
    }
}

bool Vram_Overlaps(const VramSlotRect& a, const VramSlotRect& b)
{
    return Overlap(a.x, a.y, a.unitWidth, a.height, b);
}

void Palette_InitArea(int x, int y, int width, int rows)
{
    // Clears every used mask, so palette slots handed out earlier are no longer tracked.
    gPaletteArea = PaletteArea{};
    gPaletteArea.x = int16_t(x);
    gPaletteArea.y = int16_t(y);
    gPaletteArea.cellsPerRow = int16_t(width / 16);
    gPaletteArea.rows = int16_t(rows < 0 ? 0 : rows > kPaletteAreaMaxRows ? kPaletteAreaMaxRows : rows);
    Vram_Reserve(x, y, x + width - 1, y + rows - 1);
}

int Palette_Alloc(PaletteSlot* slot, int size)
{
    const int cells = CellsFor(size);
    if (!slot || cells == 0) {
        return 0;
    }
    const int tracked =
        gPaletteArea.cellsPerRow < kPaletteTrackedCells ? gPaletteArea.cellsPerRow : kPaletteTrackedCells;
    for (int row = 0; row < gPaletteArea.rows; ++row) {
        // A run may start at any cell but never wraps into the next row.
        for (int first = 0; first + cells <= tracked; ++first) {
            const uint32_t mask = CellMask(first, cells);
            if ((gPaletteArea.used[row] & mask) == 0) {
                gPaletteArea.used[row] |= mask;
                slot->x = int16_t(gPaletteArea.x + 16 * first);
                slot->y = int16_t(gPaletteArea.y + row);
                // Records the size actually taken, so a request for 5 colours yields 16.
                // Palette_Free derives the cell count from this value.
                slot->size = int16_t(cells == 1 ? 16 : cells == 4 ? 64 : 256);
                return 1;
            }
        }
    }
    return 0;
}

void Palette_Free(const PaletteSlot& slot)
{
    int cells = 0;
    if (slot.size == 16) {
        cells = 1;
    } else if (slot.size == 64) {
        cells = 4;
    } else if (slot.size == 256) {
        cells = 16;
    }
    const int first = (slot.x - gPaletteArea.x) / 16;
    const int row = slot.y - gPaletteArea.y;
    // Slots of another size or outside the area are ignored, which keeps the row index and the
    // mask shift in range.
    if (cells == 0 || first < 0 || first + cells > kPaletteTrackedCells || row < 0 || row >= gPaletteArea.rows) {
        return;
    }
    gPaletteArea.used[row] &= ~CellMask(first, cells);
}

uint16_t Palette_PackColour(int red, int green, int blue, int semiTransparent)
{
    // Each channel keeps its top five bits, red lowest: (255, 128, 0) packs to 0x021F, or 0x821F
    // with the semi-transparent bit.
    const int r = (red & 255) >> 3, g = (green & 255) >> 3, b = (blue & 255) >> 3;
    return uint16_t((b << 10) | (g << 5) | r | (semiTransparent ? 0x8000 : 0));
}

void Palette_Upload(const PaletteSlot& slot, const uint16_t* colours, VramRect* work)
{
    VramRect local{};
    VramRect& rect = work ? *work : local;
    // A palette is one row of slot.size pixels, so colours must hold that many entries. A caller
    // that passes work finds the rectangle left in it.
    rect = VramRect{slot.x, slot.y, slot.size, 1};
    LoadImage16(rect, colours);
}

void Palette_Download(const PaletteSlot& slot, uint16_t* colours, VramRect* work)
{
    VramRect local{};
    VramRect& rect = work ? *work : local;
    rect = VramRect{slot.x, slot.y, slot.size, 1};
    // Writes slot.size entries, so the buffer must have room for up to 256 with the largest
    // palette.
    ReadImage16(rect, colours);
}
