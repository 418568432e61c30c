// Tests of the font writer: glyphs drawn only inside their rectangles, every glyph inked, the resource layout.
#include "tools/datakit/FontWriter.h"
#include "engine/render/Font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

// Draws the font sheets in memory and measures their pixels through the glyph rectangles of
// FontGlyphTable1 and FontGlyphTable2. The first test lets each pixel belong to at most one glyph.
// Two more look glyphs up by character code and judge the drawing by where its ink lies, one of
// them with the helpers Shape and Distance. The last packs a tiny hand-made sheet and checks the
// bytes.
TEST(FontWriterTest, EveryGlyphIsInkedInsideItsRectangleAndNothingElse)
{
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        const FontSheetImage sheet = FontWriter_DrawSheet(id);
        const FontGlyphTable& table = id == 2 ? FontGlyphTable2 : FontGlyphTable1;
        std::vector<int> owner(sheet.pixels.size(), -1);
        for (int e = 2; e < kFontGlyphCount; ++e) {
            const GlyphRect& g = table[size_t(e)];
            int ink = 0;
            for (int y = g.v; y < g.v + g.height; ++y) {
                for (int x = g.u; x < g.u + g.width; ++x) {
                    // A pixel still at -1 is free; one claimed before means two rectangles share
                    // it, even if neither glyph has ink there.
                    ASSERT_EQ(owner[size_t(y * sheet.width + x)], -1) << "glyphs " << e << " overlap";
                    owner[size_t(y * sheet.width + x)] = e;
                    ink += sheet.At(x, y) != 0;
                }
            }
            // A rectangle of zero width claims no pixels, so only glyphs with a width must show
            // ink.
            if (g.width > 0) {
                EXPECT_GT(ink, 0) << "glyph " << e << " is empty";
            }
        }
        int stray = 0;
        for (size_t i = 0; i < sheet.pixels.size(); ++i) {
            stray += owner[i] < 0 && sheet.pixels[i] != 0;
            ASSERT_LE(sheet.pixels[i], 15);
        }
        EXPECT_EQ(stray, 0);
    }
}

// The glyph's ink resampled onto an 8 x 8 grid, for comparing glyphs of different sizes.
std::vector<int> Shape(const FontSheetImage& sheet, const GlyphRect& g)
{
    // Each pixel adds its value to the cell its scaled position falls in: in a glyph 12 wide,
    // column 5 goes to 5 * 8 / 12 = 3. A glyph narrower than 8 leaves cells empty, as width 6
    // never reaches columns 3 and 7.
    std::vector<int> grid(64, 0);
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            grid[size_t((y * 8 / g.height) * 8 + x * 8 / g.width)] += sheet.At(g.u + x, g.v + y);
        }
    }
    // Cells become thousandths of the glyph's ink, so a large glyph compares with a small one. The
    // floor of 1 avoids a division by zero for a glyph without ink.
    const int total = std::max(1, std::accumulate(grid.begin(), grid.end(), 0));
    for (int& v : grid) {
        v = v * 1000 / total;
    }
    return grid;
}

int Distance(const std::vector<int>& a, const std::vector<int>& b)
{
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        d += std::abs(a[i] - b[i]);
    }
    return d;
}

TEST(FontWriterTest, CameraNameDigitCodesShowTheirDigits)
{
    // The pause menu writes the camera name's digits as codes 22-31; each must look like its own digit.
    const FontSheetImage sheet = FontWriter_DrawSheet(1);
    for (int d = 0; d < 10; ++d) {
        const std::vector<int> coded = Shape(sheet, FontGlyphTable1[size_t(Font_GlyphIndex(uint8_t(22 + d)))]);
        int best = -1, bestDistance = 1 << 30;
        for (int other = 0; other < 10; ++other) {
            const int dist =
                Distance(coded, Shape(sheet, FontGlyphTable1[size_t(Font_GlyphIndex(uint8_t('0' + other)))]));
            if (dist < bestDistance) {
                best = other;
                bestDistance = dist;
            }
        }
        EXPECT_EQ(best, d) << "code " << 22 + d;
    }
}

TEST(FontWriterTest, ArrowKeyGlyphsPointTheirWay)
{
    // Codes 16-19 name the arrow keys: up, down, left, right. The head of the arrow carries more ink.
    const FontSheetImage sheet = FontWriter_DrawSheet(1);
    struct Case
    {
        int code;
        bool vertical;
        bool towardsStart; // up or left
    };
    for (const Case c : {Case{16, true, true}, Case{17, true, false}, Case{18, false, true}, Case{19, false, false}}) {
        const GlyphRect& g = FontGlyphTable1[size_t(Font_GlyphIndex(uint8_t(c.code)))];
        int first = 0, second = 0;
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                // Doubling keeps the centre a whole number: height 7 gives -6 to 6, and row 3 at 0
                // counts for neither half; height 8 gives -7 to 7 with no middle row.
                const int along = c.vertical ? y * 2 - (g.height - 1) : x * 2 - (g.width - 1);
                (along < 0 ? first : second) += along != 0 ? sheet.At(g.u + x, g.v + y) : 0;
            }
        }
        // Equal halves give false, so a tie fails for up and left but passes for down and right.
        EXPECT_EQ(first > second, c.towardsStart) << "code " << c.code;
        // Across the arrow it is symmetric, so it is no box or symbol.
        int left = 0, right = 0;
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const int across = c.vertical ? x * 2 - (g.width - 1) : y * 2 - (g.height - 1);
                (across < 0 ? left : right) += across != 0 ? sheet.At(g.u + x, g.v + y) : 0;
            }
        }
        EXPECT_NEAR(left, right, (left + right) / 10) << "code " << c.code;
    }
}

TEST(FontWriterTest, ResourceHoldsSizeDepthAndPackedNibbles)
{
    FontSheetImage sheet;
    sheet.width = 4;
    sheet.height = 2;
    sheet.pixels = {1, 2, 3, 4, 15, 0, 0, 9};
    const std::vector<uint8_t> r = FontWriter_Resource(sheet);
    // Eight pixels at two to a byte take 4 bytes, which follow the 40 bytes in front of them.
    ASSERT_EQ(r.size(), 40u + 4u);
    EXPECT_EQ(r[0] | (r[1] << 8), 4);
    EXPECT_EQ(r[2] | (r[3] << 8), 2);
    EXPECT_EQ(r[4] | (r[5] << 8), 4);
    EXPECT_EQ(r[40], 0x21) << "the left pixel in the low nibble";
    EXPECT_EQ(r[41], 0x43);
    EXPECT_EQ(r[42], 0x0F);
    EXPECT_EQ(r[43], 0x90);
}

} // namespace
