// Tests of the font writer: glyphs drawn only inside their rectangles, every glyph inked, the resource layout.
#include "tools/datakit/FontWriter.h"
#include "engine/render/Font.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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
                    ASSERT_EQ(owner[size_t(y * sheet.width + x)], -1) << "glyphs " << e << " overlap";
                    owner[size_t(y * sheet.width + x)] = e;
                    ink += sheet.At(x, y) != 0;
                }
            }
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

TEST(FontWriterTest, ResourceHoldsSizeDepthAndPackedNibbles)
{
    FontSheetImage sheet;
    sheet.width = 4;
    sheet.height = 2;
    sheet.pixels = {1, 2, 3, 4, 15, 0, 0, 9};
    const std::vector<uint8_t> r = FontWriter_Resource(sheet);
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
