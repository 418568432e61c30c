// Fonts: glyph tables of the two fonts, sheet upload, text measuring and the quads that draw text.
#include "engine/render/Font.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/Math.h"
#include "engine/core/Shell.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/resources/ResourceHeader.h"

#include <cstring>
#include <vector>

// Draws text as textured quads, one for each glyph, from a sheet held in video memory.
// FontSheet::Load uploads the sheet and picks its glyph table, Font::Init adds a palette and room
// for the quads, and DrawText maps codes through Font_GlyphIndex and links the quads into an
// ordering table. A sheet must be loaded before text is measured or drawn, because both read its
// glyph table. gFontPixelUnits decides whether x positions and widths are in pixels or in units of
// 40/23 pixel.
FontSheet gFontSheet1;
FontSheet gFontSheet2;
int16_t gFontSheet2Users = 0;

namespace {

constexpr uint32_t kFontType = ResourceType_Make("Font");
constexpr uint32_t kFontPrimType = ResourceType_Make("FntP");
constexpr int kSheetSize = 256;

// Latin letters under the accented codes 0x80-0xAE (the program's code page), for their widths.
constexpr const char kAccentBase[] = "CueaaaaceeeiiiAAEaAooouuyOUoLOxfaiounNao?R-22!<>";

struct Size
{
    int w, h;
};

// Gives the cell size of a character in font 1. Accented codes take the width of their base letter
// by calling this again, which ends there because base letters lie below 0x80. Code 0x80 maps to
// 'C' and so gets 14 x 24.
constexpr Size Font1Size(int code)
{
    if (code >= 'A' && code <= 'Z') {
        switch (code) {
        case 'A':
            return {17, 23};
        case 'I':
            return {7, 23};
        case 'J':
            return {11, 23};
        case 'M':
        case 'W':
            return {18, 23};
        case 'E':
        case 'F':
        case 'L':
            return {12, 23};
        default:
            return {14, 23};
        }
    }
    if (code >= 'a' && code <= 'z') {
        const int h = (code == 'g' || code == 'j' || code == 'p' || code == 'q' || code == 'y') ? 24 : 22;
        switch (code) {
        case 'i':
        case 'l':
        case 'j':
            return {6, h};
        case 'm':
        case 'w':
            return {16, h};
        case 'f':
        case 't':
        case 'r':
            return {8, h};
        default:
            return {11, h};
        }
    }
    if (code >= '0' && code <= '9') {
        return {code == '1' ? 8 : 11, 23};
    }
    if (code >= 0x80 && code <= 0xAE) {
        return {Font1Size(kAccentBase[code - 0x80]).w, 24};
    }
    if (code == '!') {
        return {8, 22};
    }
    const bool narrow =
        code == '.' || code == ',' || code == ':' || code == ';' || code == '\'' || code == '|' || code == '`';
    return {narrow ? 6 : 10, 22};
}

// Font 1: proportional glyphs packed in rows, '!' first so that 'A' starts at u 9.
constexpr FontGlyphTable MakeTable1()
{
    Size sizes[kFontGlyphCount] = {};
    for (int code = 0x21; code < 0xAF; ++code) {
        // Entries 0 and 1 are kept for the letter gap and the space, so '!' (0x21) lands on entry
        // 2.
        sizes[code - 31] = Font1Size(code);
    }
    for (int entry = 144; entry < kFontGlyphCount; ++entry) {
        const int code = entry == 144 ? 7 : entry - 137;
        sizes[entry] = (code == 8 || code == 9) ? Size{44, 26} : Size{22, 22};
    }
    FontGlyphTable t{};
    // Entry 0 holds the gap added to each glyph and entry 1 the advance of a space; just their
    // widths are used.
    t[0] = {0, 0, 2, 0};
    t[1] = {0, 0, 9, 0};
    int x = 0, y = 0, rowHeight = 0;
    for (int k = 0; k < kFontGlyphCount - 2; ++k) {
        // Places '!' (entry 2), then 'A' (entry 34), then entries 3 to 33, then 35 onwards. With
        // '!' 8 wide and one pixel between glyphs, 'A' starts at 9.
        const int e = k == 0 ? 2 : k == 1 ? 34 : (k < 33 ? k + 1 : k + 2);
        const Size s = sizes[e];
        // A glyph that would cross the right edge starts a new row, one pixel below the tallest
        // glyph of the row just filled.
        if (x + s.w > kSheetSize) {
            y += rowHeight + 1;
            x = 0;
            rowHeight = 0;
        }
        t[e] = {uint8_t(x), uint8_t(y), uint8_t(s.w), uint8_t(s.h)};
        x += s.w + 1;
        rowHeight = rowHeight > s.h ? rowHeight : s.h;
    }
    return t;
}

// Font 2: 14 x 13 cells on a 15 x 14 grid, then a row of 20 x 15 symbols; entries 157-168 stay empty.
constexpr FontGlyphTable MakeTable2()
{
    FontGlyphTable t{};
    t[0] = {0, 0, 2, 0};
    t[1] = {0, 0, 14, 0};
    for (int entry = 2; entry <= 144; ++entry) {
        const int cell = entry - 2;
        // Seventeen cells fill 255 of the 256 columns. Entry 19 is cell 17 and so starts the
        // second row at u 0, v 14.
        t[entry] = {uint8_t(15 * (cell % 17)), uint8_t(14 * (cell / 17)), 14, 13};
    }
    for (int entry = 145; entry <= 156; ++entry) {
        t[entry] = {uint8_t(21 * (entry - 145)), 126, 20, 15};
    }
    return t;
}

// Checks that each glyph's cell ends inside the sheet. It starts at entry 2 because the first two
// entries are spacings without an image.
constexpr bool FitsSheet(const FontGlyphTable& t, int width, int height)
{
    for (int e = 2; e < kFontGlyphCount; ++e) {
        if (t[e].u + t[e].width > width || t[e].v + t[e].height > height) {
            return false;
        }
    }
    return true;
}

// Converts at 40 pixels to 23 units, rounding to the nearest for values from zero up: 10 units
// give 411 / 23 = 17 pixels.
int32_t ToPixels(int32_t units)
{
    return (units * 40 + 11) / 23;
}

// The reverse of ToPixels, also rounded: 17 pixels give 411 / 40 = 10 units.
int32_t ToUnits(int32_t pixels)
{
    return (pixels * 23 + 20) / 40;
}

// 16.16 product truncated toward zero.
int32_t ScaleTrunc(int32_t value, int32_t scale)
{
    return int32_t(int64_t(value) * scale / 65536);
}

} // namespace

const FontGlyphTable FontGlyphTable1 = MakeTable1();
const FontGlyphTable FontGlyphTable2 = MakeTable2();
// A changed glyph size that pushes the packed rows off the sheet stops the build here instead of
// sampling outside the image.
static_assert(FitsSheet(MakeTable1(), kFontSheet1Width, kFontSheet1Height));
static_assert(FitsSheet(MakeTable2(), kFontSheet2Width, kFontSheet2Height));
static_assert(MakeTable1()[34].u == 9 && MakeTable1()[34].v == 0 && MakeTable1()[34].width == 17 &&
              MakeTable1()[34].height == 23);

// Codes from '!' to 0xAF map to entries 2 to 144, and control codes 7 to 31 to entries 144 to 168,
// so 7 and 0xAF share an entry. Callers must test for -1 before they index a table.
int Font_GlyphIndex(uint8_t code)
{
    if (code >= 0x21 && code <= 0xAF) {
        return code - 31;
    }
    if (code >= 7 && code <= 31) {
        return code + 137;
    }
    return -1;
}

bool FontSheet::Load(int16_t id)
{
    fontId = id;
    // An id other than 2 gets the table of font 1. The id and the table are set even when loading
    // fails.
    glyphs = id == 2 ? FontGlyphTable2.data() : FontGlyphTable1.data();
    ResourceHandle resource = ResourceHeap_Find(kFontType, uint32_t(id), 1, 0);
    if (!resource) {
        return false;
    }
    const ResourceHeader* header = ResourceHeap_GetHeader(resource);
    // The resource's size includes its header. A size too small for one gives an empty reader,
    // which then fails the check below.
    ByteReader reader(ResourceHeap_Data(resource), header->size >= kResourceHeaderSize ? header->size - 16 : 0);
    const int16_t width = reader.S16(), height = reader.S16(), bits = reader.S16();
    // Four pixels of 4 bits share one 16-bit word of video memory, so a width of 256 makes 64
    // words. Negative sizes count as zero to keep the unsigned products from wrapping before they
    // are rejected.
    const size_t unitWidth = size_t(width > 0 ? width : 0) / 4;
    const size_t bytes = unitWidth * 2 * size_t(height > 0 ? height : 0);
    // The image must be whole and fit one texture page, or the glyphs would sample beyond it.
    bool ok = reader.Ok() && width > 0 && height > 0 && width <= kSheetSize && height <= kSheetSize && width % 4 == 0 &&
              (bits == 4 || bits == 16) && reader.Size() >= kFontPixelOffset + bytes;
    if (ok) {
        ok = Vram_Alloc(width, height, bits, &rect) != 0;
    }
    if (ok) {
        std::vector<uint16_t> pixels(unitWidth * size_t(height));
        std::memcpy(pixels.data(), reader.Data() + kFontPixelOffset, bytes);
        const VramRect target{rect.x, rect.y, int16_t(unitWidth), height};
        if (bits == 16) {
            LoadImage16(target, pixels.data());
        } else {
            LoadImage(target, pixels.data());
        }
    }
    ResourceHeap_Release(resource);
    return ok;
}

void FontSheet::Free()
{
    // An x of zero stands for no sheet held, so clearing the rectangle makes a second call do
    // nothing.
    if (rect.x != 0) {
        Vram_Free(rect);
        rect = {};
    }
}

void Font::Init(int32_t capacity_, const uint16_t* paletteColours, FontSheet* sheet_)
{
    sheet = sheet_;
    if (Palette_Alloc(&paletteSlot, 16) && paletteColours) {
        Palette_Upload(paletteSlot, paletteColours, nullptr);
    }
    // Each slot gets two quads, one for each buffer set. If the allocation fails, prims stays null
    // and DrawText stops at its first glyph.
    capacity = capacity_ > 0 ? capacity_ : 0;
    primBlock = capacity > 0 ? ResourceHeap_AllocHigh(kFontPrimType, uint32_t(sheet ? sheet->fontId : 0),
                                                      uint32_t(capacity) * 2 * sizeof(PolyFT4))
                             : nullptr;
    prims = primBlock ? reinterpret_cast<PolyFT4*>(ResourceHeap_Data(primBlock)) : nullptr;
}

// Gives back the palette and the quads but leaves the sheet, which is passed in and may serve
// other fonts.
void Font::Release()
{
    Palette_Free(paletteSlot);
    paletteSlot.x = 0;
    paletteSlot.size = 0;
    if (primBlock) {
        ResourceHeap_Release(primBlock);
    }
    primBlock = nullptr;
    prims = nullptr;
}

int16_t Font::CharWidth(uint8_t code) const
{
    if (!sheet || !sheet->glyphs) {
        return 0;
    }
    const int entry = Font_GlyphIndex(code);
    if (entry < 0) {
        return sheet->glyphs[1].width;
    }
    const int w = sheet->glyphs[entry].width;
    return int16_t(gFontPixelUnits ? w : ToUnits(w));
}

// Adds up pixels and converts the sum once, so rounding doesn't build up from letter to letter. In
// font 1, "A I" is 19 + 9 + 9 = 37 pixels, or 21 units.
int16_t Font::TextWidth(const char* text) const
{
    if (!sheet || !sheet->glyphs || !text) {
        return 0;
    }
    int32_t sum = 0;
    for (const char* p = text; *p; ++p) {
        const int entry = Font_GlyphIndex(uint8_t(*p));
        sum += entry < 0 ? sheet->glyphs[1].width : sheet->glyphs[0].width + sheet->glyphs[entry].width;
    }
    return int16_t(gFontPixelUnits ? sum : ToUnits(sum));
}

int16_t Font::ScaledTextWidth(const char* text, int32_t scale) const
{
    const int64_t width = int64_t(TextWidth(text)) * 65536;
    // Adding one half before the last shift rounds to the nearest: a width of 21 at scale 0x8000
    // is 10.5 and returns 11.
    return int16_t(((width * scale >> 16) + 0x8000) >> 16);
}

// Returns the first character that would start at or past the limit, or the end of the text. A
// character that starts before the limit and crosses it still counts as fitting.
const char* Font::FitText(const char* text, int32_t x, int32_t scale, int32_t rightLimit) const
{
    if (!text || !sheet || !sheet->glyphs) {
        return text;
    }
    int32_t pen = gFontPixelUnits ? x : ToPixels(x);
    const int32_t limit = ToPixels(rightLimit);
    const char* p = text;
    while (*p && pen < limit) {
        const uint8_t code = uint8_t(*p);
        const int entry = Font_GlyphIndex(code);
        // Codes outside these two ranges advance like a space, so an entry of -1 is not used as an
        // index.
        if ((code >= 0x21 && code <= 0x7A) || (code >= 7 && code <= 31)) {
            pen += ScaleTrunc(sheet->glyphs[entry].width, scale) + sheet->glyphs[0].width;
        } else {
            pen += sheet->glyphs[1].width;
        }
        ++p;
    }
    return p;
}

// Lays out one line from x and links one quad for each glyph. Callers can pass the returned slot
// as firstSlot of the next text; reusing a slot already linked this frame would overwrite its quad
// before it is drawn. Both x and rightLimit are converted from units, x just when gFontPixelUnits
// is off, while y is taken as it is.
int32_t Font::DrawText(uint32_t* orderingTable, const char* text, int32_t x, int32_t y, int blendMode,
                       int semiTransparent, int rawTexture, int layer, uint8_t red, uint8_t green, uint8_t blue,
                       int32_t firstSlot, int32_t scale, int32_t rightLimit, int16_t jitter)
{
    if (!gFontPixelUnits) {
        x = ToPixels(x);
    }
    const int32_t limit = ToPixels(rightLimit);
    if (!text || !sheet || !sheet->glyphs || !orderingTable) {
        return firstSlot;
    }
    const GlyphRect* glyphs = sheet->glyphs;
    const TPageWord page = MakeTPage(0, blendMode, sheet->rect.x, sheet->rect.y);
    const ClutWord clut = MakeClut(paletteSlot.x, paletteSlot.y);
    const int32_t spacing = ScaleTrunc(glyphs[0].width, scale);
    // A texture page is 64 words wide and each word holds 4 texels, so a sheet at x 80 starts at
    // texel 64 of its page.
    const int32_t pageU = (sheet->rect.x % 64) * 4;
    const int32_t pageV = sheet->rect.y % 256;
    int32_t pen = x;
    int32_t slot = firstSlot;
    for (const char* p = text; *p && pen < limit; ++p) {
        const int entry = Font_GlyphIndex(uint8_t(*p));
        if (entry < 0) {
            // A space moves the pen by its unscaled width and uses no slot.
            pen += glyphs[1].width;
            continue;
        }
        // A holder passing more text than it made room for gets the text cut, not its neighbours overwritten.
        if (!prims || slot < 0 || slot >= capacity) {
            break;
        }
        const GlyphRect& g = glyphs[entry];
        // The two quads of a slot lie side by side: slot 3 with buffer 1 uses prims[7].
        PolyFT4* q = &prims[2 * slot + (gDisplayBuffers.currentBuffer & 1)];
        InitPolyTex4(q);
        SetPrimSemiTrans(q, semiTransparent);
        SetPrimRawTexture(q, rawTexture);
        int r1 = 0, r2 = 0, r3 = 0;
        // Each channel gets its own random offset for each glyph. Without jitter no random numbers
        // are drawn, so steady text leaves the generator alone.
        if (jitter != 0) {
            r1 = Math_Random(int16_t(-jitter), jitter);
            r2 = Math_Random(int16_t(-jitter), jitter);
            r3 = Math_Random(int16_t(-jitter), jitter);
        }
        q->c.r = uint8_t(red + r1);
        q->c.g = uint8_t(green + r2);
        q->c.b = uint8_t(blue + r3);
        const int32_t w = ScaleTrunc(g.width, scale), h = ScaleTrunc(g.height, scale);
        const int16_t x0 = int16_t(pen), x1 = int16_t(pen + w), y0 = int16_t(y), y1 = int16_t(y + h);
        const uint8_t u0 = uint8_t(pageU + g.u), u1 = uint8_t(pageU + g.u + g.width);
        const uint8_t v0 = uint8_t(pageV + g.v), v1 = uint8_t(pageV + g.v + g.height);
        // The quad's packet carries the palette in the first vertex and the texture page in the
        // second; the last two have no such field to fill.
        q->p[0] = {x0, y0, u0, v0, clut};
        q->p[1] = {x1, y0, u1, v0, page};
        q->p[2] = {x0, y1, u0, v1, 0};
        q->p[3] = {x1, y1, u1, v1, 0};
        AddPrimToList(orderingTable + layer, q);
        pen += w + spacing;
        ++slot;
    }
    if (gCameraBackground) {
        // Marks the line as one rectangle from the starting x to the final pen position, spaces
        // included.
        gCameraBackground->MarkDirtyNow(int16_t(x), int16_t(y - 1), int16_t(pen), int16_t(y + 24));
    }
    return slot;
}
