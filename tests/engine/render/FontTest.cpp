// Tests of fonts and text: widths in both units, fitting, glyph quads, sheet loading and text drawn into video memory.
#include "engine/render/Font.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/Math.h"
#include "engine/core/Shell.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/TextMessage.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceHeap.h"
#include "tools/datakit/FontWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fills the video memory under the text, so that pixels no glyph touched can be told apart;
// RegionText prints it as a dot.
constexpr uint16_t kBackground = 0x0421;

ResourceHandle PutResource(uint32_t type, uint32_t id, const std::vector<uint8_t>& data)
{
    ResourceHandle h = ResourceHeap_Alloc(type, id, uint32_t(data.size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), data.data(), data.size());
    }
    return h;
}

// Video memory, heap and allocator as the game sets them up, with the font resources in the heap.
// The shell's unit switch as the test found it: a test that measures in pixels leaves the next in display units.
struct PixelUnitsKept
{
    uint8_t before = gFontPixelUnits;
    ~PixelUnitsKept() { gFontPixelUnits = before; }
};

class FontFixture
{
public:
    // The order matters: the arena must exist before the order table is allocated from it, and the
    // display type is chosen before video memory is allocated. An ASSERT here only leaves Start,
    // but gtest then skips the test body because SetUp has failed.
    void Start(bool is565)
    {
        ASSERT_TRUE(Arena_Init(32u << 20));
        ResourceHeap_Init();
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(is565 ? DISPTYPE_RGB565 : DISPTYPE_RGB555), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        DrawEnv draw;
        SetDefDrawEnv(&draw, 0, 0, 640, 240);
        PutDrawEnv(&draw);
        Vram_Reset();
        // Keeps the 240 frame lines and the 32 palette lines below them, 272 in all, out of the
        // slots that font sheets are given later.
        Vram_Reserve(0, 0, 639, 271);
        Palette_InitArea(0, 240, 640, 32);
        ot = Arena_As<uint32_t>(Arena_Alloc(43 * 4));
        InitOrderTable(ot, 43);
        std::fill_n(_psxemu_videomem.memory, kVramPixels / 2, kBackground);
    }
    // Load finds the sheet by its id in the resource heap, so the drawn sheet has to be put there
    // first. The handle is not checked here; a failed allocation shows up as Load returning false.
    bool LoadSheet(FontSheet& sheet, int id)
    {
        PutResource(ResourceType_Make("Font"), uint32_t(id), FontWriter_Resource(FontWriter_DrawSheet(id)));
        return sheet.Load(int16_t(id));
    }
    uint32_t* ot = nullptr;
    // gtest builds a new fixture for each test, so the switch is saved before SetUp and restored
    // after TearDown, even when an assertion ends the test early.
    PixelUnitsKept pixelUnits;
};

// Measuring needs only the glyph table, so the sheet is filled in by hand and neither heap nor
// video memory is set up.
class FontWidthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sheet_.glyphs = FontGlyphTable1.data();
        sheet_.fontId = 1;
        font_.sheet = &sheet_;
    }
    PixelUnitsKept pixelUnits_;
    FontSheet sheet_;
    Font font_;
};

TEST_F(FontWidthTest, WidthsInPixelsAndDisplayUnits)
{
    // A glyph advances by its width plus 2 pixels, so A is 17 + 2 = 19; a space, or a character
    // without a glyph such as 0xB0, advances by 9. Display units are rounded to nearest: (19 * 23
    // + 20) / 40 = 11 for A and (9 * 23 + 20) / 40 = 5 for a space. Character 7 shares glyph 144
    // with 0xAF.
    struct Case
    {
        const char* text;
        uint8_t pixelUnits;
        int16_t width;
    } cases[] = {
        {"A B", 1, int16_t(19 + 9 + 2 + FontGlyphTable1[35].width)},
        {"A", 1, 19},
        {"A", 0, (19 * 23 + 20) / 40},
        {" ", 1, 9},
        {" ", 0, (9 * 23 + 20) / 40},
        {"\xB0", 1, 9},
        {"", 0, 0},
        {"\x07", 1, int16_t(2 + FontGlyphTable1[144].width)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" pixel units " << int(c.pixelUnits));
        gFontPixelUnits = c.pixelUnits;
        EXPECT_EQ(font_.TextWidth(c.text), c.width);
    }
    gFontPixelUnits = 0;
    EXPECT_EQ(font_.CharWidth(' '), 9) << "the space width is never converted";
    gFontPixelUnits = 1;
    EXPECT_EQ(font_.CharWidth(' '), 9);
    // CharWidth leaves out the 2 pixels between glyphs that TextWidth adds, hence 17 and not 19.
    // In display units that becomes (17 * 23 + 20) / 40 = 10.
    EXPECT_EQ(font_.CharWidth('A'), 17);
    gFontPixelUnits = 0;
    EXPECT_EQ(font_.CharWidth('A'), (17 * 23 + 20) / 40);
    // Scale 0x8000 is one half in 16.16 fixed point, and an odd width rounds up: 11 would give 6.
    EXPECT_EQ(font_.ScaledTextWidth("A B", 0x8000), (font_.TextWidth("A B") + 1) / 2);
    EXPECT_EQ(Font_GlyphIndex(7), Font_GlyphIndex(0xAF));
    EXPECT_EQ(Font_GlyphIndex(0xB0), -1);
    EXPECT_EQ(Font_GlyphIndex(' '), -1);
}

TEST_F(FontWidthTest, FitTextStopsAtTheFirstCharacterNotStartingLeftOfTheLimit)
{
    gFontPixelUnits = 1;
    const char* text = "AAAA";
    EXPECT_EQ(font_.FitText(text, 100, 0x10000, 10), text) << "a limit left of x fits nothing";
    // Pixel x 0, limit 23 display units = 40 pixels: A starts at 0 and 19, the third at 38 < 40, the fourth at 57.
    EXPECT_EQ(font_.FitText(text, 0, 0x10000, 23), text + 3);
    // When everything fits, the result points at the terminating zero, so callers can tell a full
    // fit from a cut.
    EXPECT_EQ(font_.FitText(text, 0, 0x10000, 1000), text + 4);
}

// The parameter picks the 16-bit pixel layout, true for 565 and false for 555, so each test here
// runs once per layout.
class FontDrawTest : public ::testing::TestWithParam<bool>, protected FontFixture
{
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { PSXEMU_VideoRelease(); }

    // The region as text: a legend of the distinct pixel values, then one character per pixel.
    static std::string RegionText(int x0, int y0, int w, int h)
    {
        // Symbols are handed out in the order colours first appear, row by row, so the scan order
        // is part of the golden format. In a region that starts with background, the next new
        // colour is A. Colours beyond the symbol list show as #.
        std::map<uint16_t, char> legend;
        std::string rows;
        const std::string symbols = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                const uint16_t p = _psxemu_videomem.memory[size_t(y) * kVramWidth + size_t(x)];
                auto it = legend.find(p);
                if (it == legend.end()) {
                    const size_t n = legend.size();
                    it = legend.emplace(p, p == kBackground ? '.' : n < symbols.size() ? symbols[n] : '#').first;
                }
                rows += it->second;
            }
            rows += '\n';
        }
        std::ostringstream out;
        out << w << ' ' << h << '\n';
        // The map iterates by pixel value, so legend entries come out in ascending value rather
        // than in the order their letters were given.
        for (auto [value, c] : legend) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "%c=%04x ", c, value);
            out << entry;
        }
        out << '\n' << rows;
        return out.str();
    }
    // With KIV_UPDATE_GOLDEN set to exactly 1 the file is rewritten and nothing is compared. Both
    // directions use binary mode, so line ends are not translated and the comparison is byte for
    // byte.
    static void ExpectGolden(const std::string& name, int x, int y, int w, int h)
    {
        const std::string actual = RegionText(x, y, w, h);
        const std::string path = std::string(KIV_SOURCE_DIR) + "/tests/engine/golden/" + name + ".txt";
        const char* update = std::getenv("KIV_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            std::ofstream(path, std::ios::binary) << actual;
            return;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << "missing golden " << path << " (run with KIV_UPDATE_GOLDEN=1 to write it)";
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(expected.str(), actual) << name;
    }
};

TEST_P(FontDrawTest, TextInBothFontsMatchesTheGoldenImages)
{
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        FontSheet sheet;
        ASSERT_TRUE(LoadSheet(sheet, id));
        Font font;
        font.Init(64, kMessagePalette, &sheet);
        ASSERT_NE(font.prims, nullptr);
        gFontPixelUnits = 1;
        // Empties the table again, because it still links the quads of the font released at the
        // end of the previous pass.
        InitOrderTable(ot, 43);
        const int32_t y = id == 1 ? 20 : 60;
        const int32_t next =
            font.DrawText(ot, "Kiv's Vessanth 1.0 \x8E\x07", 10, y, 0, 0, 0, 42, 128, 128, 128, 0, 0x10000, 640, 0);
        EXPECT_EQ(next, 18) << "one slot per glyph, none for spaces";
        DrawOrderTable(ot);
        // The golden holds raw pixel values, which differ between the layouts, so each layout has
        // its own file.
        ExpectGolden(std::string("font") + char('0' + id) + (GetParam() ? "_565" : "_555"), 0, y - 2, 400,
                     id == 1 ? 30 : 18);
        font.Release();
        sheet.Free();
    }
}

TEST_P(FontDrawTest, QuadsJitterCapacityAndDirtyTiles)
{
    gObjectList = new PtrArray(8);
    int32_t camera[2] = {0, 0};
    gCameraBackground = new CameraBackground(nullptr, camera);
    FontSheet sheet;
    ASSERT_TRUE(LoadSheet(sheet, 1));
    Font font;
    // Room for three glyphs: A, B and C take slots 0 to 2, the space takes none, and D, E and F
    // are dropped.
    font.Init(3, kMessagePalette, &sheet);
    gFontPixelUnits = 0;

    const uint8_t randomBefore = gRandomIndex;
    const int32_t next = font.DrawText(ot, "AB CDEF", 46, 100, 1, 1, 0, 5, 100, 100, 100, 0, 0x10000, 640, 5);
    EXPECT_EQ(next, 3) << "cut at the font's room";
    // The cast lets the 8-bit index wrap: from 250, nine steps end at 3, and 3 - 250 is still 9
    // modulo 256.
    EXPECT_EQ(uint8_t(gRandomIndex - randomBefore), 9) << "three random numbers per glyph";

    // x 46 display units is pixel 80; the first quad spans the glyph's width at scale 1.
    const PolyFT4& q = font.prims[0];
    const GlyphRect& a = FontGlyphTable1[34];
    // The random numbers drawn for the glyphs must leave the corners where the text position puts
    // them.
    EXPECT_EQ(q.p[0].x, 80);
    EXPECT_EQ(q.p[1].x, 80 + a.width);
    EXPECT_EQ(q.p[2].y, 100 + a.height);
    // One video memory column holds four 4-bit texels and a texture page is 64 columns wide, so a
    // sheet at column 70 starts at u = 6 * 4 = 24.
    EXPECT_EQ(q.p[0].u, (sheet.rect.x % 64) * 4 + a.u);
    EXPECT_EQ(q.p[1].extra, MakeTPage(0, 1, sheet.rect.x, sheet.rect.y));
    EXPECT_EQ(q.p[0].extra, MakeClut(font.paletteSlot.x, font.paletteSlot.y));
    EXPECT_TRUE(q.c.code & 0x02) << "semi-transparent";
    // The text's rectangle is dirty in the current set, 26 lines high from y - 1.
    EXPECT_TRUE(gCameraBackground->IsTileDirty(gCameraBackground->currentSet, 80, 99));
    EXPECT_TRUE(gCameraBackground->IsTileDirty(gCameraBackground->currentSet, 80, 124));
    EXPECT_FALSE(gCameraBackground->IsTileDirty(gCameraBackground->currentSet, 80, 130));
    EXPECT_FALSE(gCameraBackground->IsTileDirty(gCameraBackground->currentSet, 20, 100));

    EXPECT_EQ(font.DrawText(ot, "A", 0, 0, 0, 0, 0, 5, 1, 1, 1, 3, 0x10000, 640, 0), 3) << "no room left";
    font.Release();
    delete gCameraBackground;
    delete gObjectList;
    gObjectList = nullptr;
}

TEST_P(FontDrawTest, DamagedFontResourcesUploadNothing)
{
    const auto good = FontWriter_Resource(FontWriter_DrawSheet(1));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.end() - 8)},
        {"no header", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
        {"too wide", good},
        {"zero height", good},
        {"odd bpp", good},
    };
    cases[2].data[0] = 0x04, cases[2].data[1] = 0x01; // 260 pixels
    cases[3].data[2] = 0, cases[3].data[3] = 0;
    cases[4].data[4] = 3;
    // Earlier cases stay in the heap, so each one gets its own id; otherwise Load could find the
    // previous case's data.
    uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutResource(ResourceType_Make("Font"), id, c.data);
        FontSheet sheet;
        const int slotsBefore = gVramSlots.count;
        EXPECT_FALSE(sheet.Load(int16_t(id)));
        // A refused sheet must not use up a slot, so the header and size checks have to come
        // before any reservation.
        EXPECT_EQ(gVramSlots.count, slotsBefore);
        ++id;
    }
    FontSheet missing;
    EXPECT_FALSE(missing.Load(99));
}

INSTANTIATE_TEST_SUITE_P(Layouts, FontDrawTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "L565" : "L555"; });

class TextMessageTest : public ::testing::Test, protected FontFixture
{
protected:
    void SetUp() override
    {
        Start(true);
        gObjectList = new PtrArray(8);
        gDrawList = new PtrArray(8);
        ASSERT_TRUE(LoadSheet(gFontSheet1, 1));
    }
    void TearDown() override
    {
        // The tests delete their messages before this point, since a message takes itself off
        // gDrawList when it is destroyed.
        delete gDrawList;
        delete gObjectList;
        gDrawList = gObjectList = nullptr;
        PSXEMU_VideoRelease();
    }
    // Quads of the message at layer 42, in the order they were added.
    std::vector<const PolyFT4*> Quads() const
    {
        std::vector<const PolyFT4*> out;
        // Adding puts a primitive at the head of its layer, so inserting at the front restores the
        // order of adding. Each primitive's first word links to the next. This stops correctly
        // only for layer 42, the table's last; other chains run on into the following layer.
        for (uint32_t p = ot[42]; p != 0 && p != kPrimEnd;) {
            out.insert(out.begin(), Arena_As<PolyFT4>(p));
            p = *Arena_As<uint32_t>(p);
        }
        return out;
    }
};

TEST_F(TextMessageTest, CentredWithShadowsAndALifetimeCountedInRenders)
{
    auto* message = new TextMessage("AB", 2, 2);
    EXPECT_TRUE(message->Has(ObjectFlag::Drawable) && message->Has(ObjectFlag::Persistent));
    EXPECT_EQ(gDrawList->count, 1);
    // Two characters drawn three times, as text and two shadows, need 2 * 3 = 6 slots.
    EXPECT_EQ(message->font.capacity, 6);
    message->SetYOffset(0, 30);
    message->Render(ot);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 6u) << "text and two shadows";
    // The centre, 184 display units, is pixel 320; adding 11, about half of 23, rounds the
    // division to the nearest pixel. The text is added before its shadows and the first added is
    // drawn last, so it ends up on top.
    const int x = (184 - message->width / 2) * 40 + 11;
    EXPECT_EQ(quads[0]->p[0].x, x / 23);
    EXPECT_EQ(quads[0]->p[0].y, 130);
    EXPECT_EQ(quads[0]->c.r, 210);
    EXPECT_EQ(quads[2]->p[0].y, 132) << "first shadow 2 lower";
    EXPECT_EQ(quads[2]->c.r, 0);
    EXPECT_EQ(quads[4]->p[0].y, 129) << "second shadow 1 higher";
    EXPECT_FALSE(message->Has(ObjectFlag::Dead));
    message->Render(ot);
    EXPECT_TRUE(message->Has(ObjectFlag::Dead));
    delete message;
    EXPECT_EQ(gDrawList->count, 0);
}

TEST_F(TextMessageTest, LongTextsAreCutToTheMessageAndItsFont)
{
    const std::string longText(80, 'x');
    auto* message = new TextMessage(longText.c_str(), 0, 0);
    EXPECT_EQ(std::strlen(message->text), 59u);
    // Three copies of 59 characters would need 177 slots, but the font's room is capped at 59.
    EXPECT_EQ(message->font.capacity, 59);
    for (int i = 0; i < 3; ++i) {
        message->Render(ot);
    }
    EXPECT_FALSE(message->Has(ObjectFlag::Dead)) << "lifetime 0 never ends";
    delete message;
}

} // namespace
