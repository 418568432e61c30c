// Video-memory allocator and palettes: unit widths, first-fit placement under the texture-page rules, freeing,
// palette cells and colour packing.
#include "engine/render/Vram.h"

#include <gtest/gtest.h>

namespace {

class VramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Vram_Reset();
        gPaletteArea = PaletteArea{};
    }
    // The game's fixed reservations: frame and palette rows, and the camera picture below them.
    static void GameReservations()
    {
        Vram_Reserve(0, 0, 639, 271);
        Vram_Reserve(0, 272, 639, 511);
    }
};

TEST_F(VramTest, UnitWidthRoundsToEvenUnitsPerDepth)
{
    struct Case
    {
        int pixels, depth, units;
    };
    for (const Case c : {Case{1, 0, 2}, Case{1, 1, 2}, Case{1, 2, 2}, Case{64, 0, 16}, Case{65, 0, 18},
                         Case{100, 1, 50}, Case{101, 1, 52}, Case{100, 2, 100}, Case{101, 2, 102}, Case{10, 3, 0}}) {
        EXPECT_EQ(Vram_UnitWidth(c.pixels, c.depth), c.units) << c.pixels << " px at code " << c.depth;
    }
}

TEST_F(VramTest, SmallImagesFillFromTheTopRightLeftward)
{
    GameReservations();
    VramSlotRect a, b;
    ASSERT_EQ(Vram_Alloc(16, 16, 16, &a), 1); // 16 x 16 = 256 units: a small image
    EXPECT_EQ(a.x, 1024 - 16);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 16);
    EXPECT_EQ(a.unitWidth, 16);
    ASSERT_EQ(Vram_Alloc(16, 16, 16, &b), 1);
    EXPECT_EQ(b.x, 1024 - 32); // left of the first
    EXPECT_EQ(b.y, 0);
    EXPECT_FALSE(Vram_Overlaps(a, b));
}

TEST_F(VramTest, LargeImagesFillFromTheBottomWithinABand)
{
    GameReservations();
    VramSlotRect r;
    ASSERT_EQ(Vram_Alloc(64, 200, 16, &r), 1);
    EXPECT_EQ(r.y, 312); // ends at line 511
    EXPECT_EQ(r.x, 1024 - 64);
    // One more of the same size no longer fits below and goes to the upper band, ending at line 256.
    VramSlotRect s;
    ASSERT_EQ(Vram_Alloc(64, 200, 16, &s), 1);
    EXPECT_EQ(s.y, 312);
    EXPECT_EQ(s.x, 1024 - 128);
    VramSlotRect tall;
    EXPECT_EQ(Vram_Alloc(8, 300, 16, &tall), 0); // would cross line 256 wherever it goes
}

TEST_F(VramTest, SmallImagesInTheUpperHalfNeverReachLine255)
{
    // Fill the upper band's right columns so a small image has to go down the rows.
    Vram_Reserve(0, 0, 1023, 249);
    VramSlotRect r;
    ASSERT_EQ(Vram_Alloc(8, 8, 16, &r), 1);
    EXPECT_EQ(r.y, 256); // 250 + 8 would reach line 257
}

TEST_F(VramTest, TexturesStayInsideTheirTexturePage)
{
    GameReservations();
    VramSlotRect r;
    // 256 pixels at 4 bits = 64 units: only at a 64-unit column.
    ASSERT_EQ(Vram_Alloc(256, 8, 4, &r), 1);
    EXPECT_EQ(r.x % 64, 0);
    EXPECT_EQ(r.unitWidth, 64);
    ASSERT_EQ(Vram_Alloc(256, 8, 4, &r), 1);
    EXPECT_EQ(r.x % 64, 0);
    // A 4-bit image of 200 pixels (50 units) starting just left of the one above must not cross its page.
    ASSERT_EQ(Vram_Alloc(200, 4, 4, &r), 1);
    EXPECT_LE((r.x % 64 + r.unitWidth) * 4, 256);
    // 16-bit texels may span two 64-unit columns.
    VramSlotRect wide;
    ASSERT_EQ(Vram_Alloc(100, 8, 16, &wide), 1);
    EXPECT_NE(wide.x / 64, (wide.x + wide.unitWidth - 1) / 64);
}

TEST_F(VramTest, FreeMovesTheLastEntryIntoTheHole)
{
    GameReservations();
    VramSlotRect a, b, c;
    ASSERT_EQ(Vram_Alloc(16, 16, 16, &a), 1);
    ASSERT_EQ(Vram_Alloc(16, 16, 16, &b), 1);
    ASSERT_EQ(Vram_Alloc(16, 16, 16, &c), 1);
    ASSERT_EQ(gVramSlots.count, 5);
    Vram_Free(a);
    EXPECT_EQ(gVramSlots.count, 4);
    EXPECT_EQ(gVramSlots.rects[2].x, c.x); // the last entry took a's slot
    VramSlotRect again;
    ASSERT_EQ(Vram_Alloc(16, 16, 16, &again), 1);
    EXPECT_EQ(again.x, a.x); // the hole is found again
    VramSlotRect unknown{1, 2, 3, 4, 4};
    Vram_Free(unknown);
    EXPECT_EQ(gVramSlots.count, 5);
}

TEST_F(VramTest, FullTableRefusesReservationsAndAllocations)
{
    for (int i = 0; i < kVramSlotCapacity; ++i) {
        Vram_Reserve(i, 511, i, 511);
    }
    EXPECT_EQ(gVramSlots.count, kVramSlotCapacity);
    Vram_Reserve(0, 0, 1, 1);
    EXPECT_EQ(gVramSlots.count, kVramSlotCapacity);
    VramSlotRect r;
    EXPECT_EQ(Vram_Alloc(8, 8, 16, &r), 0);
    gDebugFontReserved = 1;
    Vram_Reset();
    EXPECT_EQ(gVramSlots.count, 0);
    EXPECT_EQ(gDebugFontReserved, 0);
}

TEST_F(VramTest, PaletteSlotsTakeCellsOfARow)
{
    Palette_InitArea(0, 240, 640, 32);
    EXPECT_EQ(gPaletteArea.cellsPerRow, 40);
    ASSERT_EQ(gVramSlots.count, 1);
    EXPECT_EQ(gVramSlots.rects[0].height, 32);

    PaletteSlot a, b, big, c;
    ASSERT_EQ(Palette_Alloc(&a, 5), 1); // up to 16 colours: one cell
    EXPECT_EQ(a.size, 16);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 240);
    ASSERT_EQ(Palette_Alloc(&b, 64), 1);
    EXPECT_EQ(b.x, 16);
    ASSERT_EQ(Palette_Alloc(&big, 256), 1); // 16 cells: 5..20 of row 0
    EXPECT_EQ(big.x, 16 * 5);
    EXPECT_EQ(big.y, 240);
    ASSERT_EQ(Palette_Alloc(&c, 256), 1); // row 0 has only 11 tracked cells left
    EXPECT_EQ(c.y, 241);
    EXPECT_EQ(c.x, 0);
    for (int bad : {17, 63, 65, 255, 300}) {
        PaletteSlot none;
        EXPECT_EQ(Palette_Alloc(&none, bad), 0) << bad;
    }
    Palette_Free(b);
    PaletteSlot reuse;
    ASSERT_EQ(Palette_Alloc(&reuse, 64), 1);
    EXPECT_EQ(reuse.x, 16);
    EXPECT_EQ(reuse.y, 240);
}

TEST_F(VramTest, PackColourKeepsTheTopFiveBitsAndTheFlag)
{
    EXPECT_EQ(Palette_PackColour(255, 0, 0, 1), 0x801F);
    EXPECT_EQ(Palette_PackColour(0, 0, 255, 0), 0x7C00);
    EXPECT_EQ(Palette_PackColour(7, 7, 7, 0), 0);
    EXPECT_EQ(Palette_PackColour(0, 255, 0, 0), 0x03E0);
}

} // namespace
