// GDI stand-in: device contexts over surface memory and the visible buffer, a built-in 5x8 font, PatBlt, palette.
#include "platform/winapi_gdi.h"

#include "platform/ddraw.h"
#include "platform/faults.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

// Draws text, rectangles and single pixels straight into pixel memory on behalf of device
// contexts. A context either carries a fixed surface description or, as a window context, looks up
// the primary surface again for each drawing call. Each drawing call passes through Resolve to get
// the pixels, turns colours into pixel values with Gdi_PackColor, writes through Put, and ends in
// Drawn so that window output marks the screen as changed. Handles are kept in one list from
// creation to release, and the public functions check a handle against it before they use its
// fields.
struct HDC__
{
    bool window = false; // draws on whatever is visible at the time of each call
    // Filled in only for surface contexts. A window context leaves it empty, since Resolve builds
    // a new target from the primary surface each time.
    GdiTarget target;
    COLORREF text = RGB(0, 0, 0);
    COLORREF back = RGB(255, 255, 255);
    int bkMode = OPAQUE;
};

namespace {

// Glyphs of our own: 8 rows of 5 columns ('#' set), rows 0-6 above the baseline, row 7 the descender.
struct GlyphArt
{
    unsigned char code;
    // Forty cells, top row first. The blanks between rows are only for the eye; Parse skips them
    // and counts cells.
    const char* rows;
};

constexpr GlyphArt kGlyphArt[] = {
    {' ', "..... ..... ..... ..... ..... ..... ..... ....."},
    {'!', "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.. ....."},
    {'"', ".#.#. .#.#. ..... ..... ..... ..... ..... ....."},
    {'#', ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#. ....."},
    {'$', "..#.. .#### #.#.. .###. ..#.# ####. ..#.. ....."},
    {'%', "##... ##..# ...#. ..#.. .#... #..## ...## ....."},
    {'&', ".##.. #..#. #.#.. .#... #.#.# #..#. .##.# ....."},
    {'\'', "..#.. ..#.. .#... ..... ..... ..... ..... ....."},
    {'(', "...#. ..#.. .#... .#... .#... ..#.. ...#. ....."},
    {')', ".#... ..#.. ...#. ...#. ...#. ..#.. .#... ....."},
    {'*', "..... ..#.. #.#.# .###. #.#.# ..#.. ..... ....."},
    {'+', "..... ..#.. ..#.. ##### ..#.. ..#.. ..... ....."},
    {',', "..... ..... ..... ..... ..... .##.. ..#.. .#..."},
    {'-', "..... ..... ..... ##### ..... ..... ..... ....."},
    {'.', "..... ..... ..... ..... ..... .##.. .##.. ....."},
    {'/', "..... ....# ...#. ..#.. .#... #.... ..... ....."},
    {'0', ".###. #...# #..## #.#.# ##..# #...# .###. ....."},
    {'1', "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###. ....."},
    {'2', ".###. #...# ....# ...#. ..#.. .#... ##### ....."},
    {'3', "##### ...#. ..#.. ...#. ....# #...# .###. ....."},
    {'4', "...#. ..##. .#.#. #..#. ##### ...#. ...#. ....."},
    {'5', "##### #.... ####. ....# ....# #...# .###. ....."},
    {'6', "..##. .#... #.... ####. #...# #...# .###. ....."},
    {'7', "##### ....# ...#. ..#.. .#... .#... .#... ....."},
    {'8', ".###. #...# #...# .###. #...# #...# .###. ....."},
    {'9', ".###. #...# #...# .#### ....# ...#. .##.. ....."},
    {':', "..... .##.. .##.. ..... .##.. .##.. ..... ....."},
    {';', "..... .##.. .##.. ..... .##.. ..#.. .#... ....."},
    {'<', "...#. ..#.. .#... #.... .#... ..#.. ...#. ....."},
    {'=', "..... ..... ##### ..... ##### ..... ..... ....."},
    {'>', ".#... ..#.. ...#. ....# ...#. ..#.. .#... ....."},
    {'?', ".###. #...# ....# ...#. ..#.. ..... ..#.. ....."},
    {'@', ".###. #...# ....# .##.# #.#.# #.#.# .###. ....."},
    {'A', ".###. #...# #...# ##### #...# #...# #...# ....."},
    {'B', "####. #...# #...# ####. #...# #...# ####. ....."},
    {'C', ".###. #...# #.... #.... #.... #...# .###. ....."},
    {'D', "###.. #..#. #...# #...# #...# #..#. ###.. ....."},
    {'E', "##### #.... #.... ####. #.... #.... ##### ....."},
    {'F', "##### #.... #.... ####. #.... #.... #.... ....."},
    {'G', ".###. #...# #.... #.### #...# #...# .#### ....."},
    {'H', "#...# #...# #...# ##### #...# #...# #...# ....."},
    {'I', ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###. ....."},
    {'J', "..### ...#. ...#. ...#. ...#. #..#. .##.. ....."},
    {'K', "#...# #..#. #.#.. ##... #.#.. #..#. #...# ....."},
    {'L', "#.... #.... #.... #.... #.... #.... ##### ....."},
    {'M', "#...# ##.## #.#.# #.#.# #...# #...# #...# ....."},
    {'N', "#...# #...# ##..# #.#.# #..## #...# #...# ....."},
    {'O', ".###. #...# #...# #...# #...# #...# .###. ....."},
    {'P', "####. #...# #...# ####. #.... #.... #.... ....."},
    {'Q', ".###. #...# #...# #...# #.#.# #..#. .##.# ....."},
    {'R', "####. #...# #...# ####. #.#.. #..#. #...# ....."},
    {'S', ".#### #.... #.... .###. ....# ....# ####. ....."},
    {'T', "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ....."},
    {'U', "#...# #...# #...# #...# #...# #...# .###. ....."},
    {'V', "#...# #...# #...# #...# #...# .#.#. ..#.. ....."},
    {'W', "#...# #...# #...# #.#.# #.#.# #.#.# .#.#. ....."},
    {'X', "#...# #...# .#.#. ..#.. .#.#. #...# #...# ....."},
    {'Y', "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.. ....."},
    {'Z', "##### ....# ...#. ..#.. .#... #.... ##### ....."},
    {'[', ".###. .#... .#... .#... .#... .#... .###. ....."},
    {'\\', "..... #.... .#... ..#.. ...#. ....# ..... ....."},
    {']', ".###. ...#. ...#. ...#. ...#. ...#. .###. ....."},
    {'^', "..#.. .#.#. #...# ..... ..... ..... ..... ....."},
    {'_', "..... ..... ..... ..... ..... ..... ..... #####"},
    {'`', ".#... ..#.. ..... ..... ..... ..... ..... ....."},
    {'a', "..... ..... .###. ....# .#### #...# .#### ....."},
    {'b', "#.... #.... #.##. ##..# #...# #...# ####. ....."},
    {'c', "..... ..... .###. #.... #.... #...# .###. ....."},
    {'d', "....# ....# .##.# #..## #...# #...# .#### ....."},
    {'e', "..... ..... .###. #...# ##### #.... .###. ....."},
    {'f', "..##. .#..# .#... ###.. .#... .#... .#... ....."},
    {'g', "..... ..... .#### #...# #...# .#### ....# .###."},
    {'h', "#.... #.... #.##. ##..# #...# #...# #...# ....."},
    {'i', "..#.. ..... .##.. ..#.. ..#.. ..#.. .###. ....."},
    {'j', "...#. ..... ..##. ...#. ...#. ...#. #..#. .##.."},
    {'k', "#.... #.... #..#. #.#.. ##... #.#.. #..#. ....."},
    {'l', ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###. ....."},
    {'m', "..... ..... ##.#. #.#.# #.#.# #...# #...# ....."},
    {'n', "..... ..... #.##. ##..# #...# #...# #...# ....."},
    {'o', "..... ..... .###. #...# #...# #...# .###. ....."},
    {'p', "..... ..... ####. #...# #...# ####. #.... #...."},
    {'q', "..... ..... .#### #...# #...# .#### ....# ....#"},
    {'r', "..... ..... #.##. ##..# #.... #.... #.... ....."},
    {'s', "..... ..... .###. #.... .###. ....# ####. ....."},
    {'t', ".#... .#... ###.. .#... .#... .#..# ..##. ....."},
    {'u', "..... ..... #...# #...# #...# #..## .##.# ....."},
    {'v', "..... ..... #...# #...# #...# .#.#. ..#.. ....."},
    {'w', "..... ..... #...# #...# #.#.# #.#.# .#.#. ....."},
    {'x', "..... ..... #...# .#.#. ..#.. .#.#. #...# ....."},
    {'y', "..... ..... #...# #...# #...# .#### ....# .###."},
    {'z', "..... ..... ##### ...#. ..#.. .#... ##### ....."},
    {'{', "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#. ....."},
    {'|', "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ....."},
    {'}', ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#... ....."},
    {'~', "..... ..... .#... #.#.# ...#. ..... ..... ....."},
    // Code page 850 letters of German texts.
    {0x81, ".#.#. ..... #...# #...# #...# #..## .##.# ....."},
    {0x82, "...#. ..#.. .###. #...# ##### #.... .###. ....."},
    {0x84, ".#.#. ..... .###. ....# .#### #...# .#### ....."},
    {0x8E, "#...# .###. #...# #...# ##### #...# #...# ....."},
    {0x94, ".#.#. ..... .###. #...# #...# #...# .###. ....."},
    {0x99, "#...# .###. #...# #...# #...# #...# .###. ....."},
    {0x9A, "#...# ..... #...# #...# #...# #...# .###. ....."},
    {0xE1, ".##.. #..#. #..#. #.#.. #..#. #...# #.##. #...."},
};
// A hollow box, shown for each character code that has no entry in the table above.
constexpr const char* kMissingGlyph = "##### #...# #...# #...# #...# #...# ##### .....";

using Glyph = std::array<uint8_t, 8>; // bit 4 = leftmost column

// Walks the cells with a row and column counter instead of relying on the blanks, so any cell
// other than '#' just leaves its bit clear. The row ".###." becomes 0x0E and "#...#" becomes 0x11.
// An art string that ends early leaves the remaining rows empty.
constexpr Glyph Parse(const char* art)
{
    Glyph g{};
    int row = 0, col = 0;
    for (const char* p = art; *p && row < 8; ++p) {
        if (*p == ' ') {
            continue;
        }
        if (*p == '#') {
            g[size_t(row)] = uint8_t(g[size_t(row)] | (0x10 >> col));
        }
        if (++col == 5) {
            col = 0;
            ++row;
        }
    }
    return g;
}

struct Font
{
    // Indexed by the character's byte value, so all 256 codes have a glyph and TextOutA needs no
    // range check.
    std::array<Glyph, 256> glyphs{};
    constexpr Font()
    {
        const Glyph missing = Parse(kMissingGlyph);
        // The box goes into every slot first and the drawn glyphs replace it afterwards; in the
        // other order the boxes would wipe out the letters.
        for (Glyph& g : glyphs) {
            g = missing;
        }
        for (const GlyphArt& a : kGlyphArt) {
            glyphs[a.code] = Parse(a.rows);
        }
    }
};
constexpr Font kFont;

// Never destroyed, for the same reason as the display's surface list.
std::vector<HDC__*>& LiveDCs()
{
    static auto* v = new std::vector<HDC__*>;
    return *v;
}

// Compares pointer values only and never reads through dc, so a released or made-up handle can be
// asked about. Callers must check this before they touch any field of the context.
bool IsLive(HDC dc)
{
    const auto& v = LiveDCs();
    return dc && std::find(v.begin(), v.end(), dc) != v.end();
}

// Takes the handle off the list but does not free it. Both release paths call this before their
// delete, so the list holds no pointer to freed memory.
void Forget(HDC dc)
{
    auto& v = LiveDCs();
    v.erase(std::remove(v.begin(), v.end(), dc), v.end());
}

// The 3-3-2 palette the screen has while nobody attached another.
const PALETTEENTRY* DefaultPalette()
{
    static const auto pal = [] {
        std::array<PALETTEENTRY, 256> p{};
        for (int i = 0; i < 256; ++i) {
            // Three bits of red, three of green, two of blue, each stretched to 0..255. Index 73
            // is 010 010 01 in binary, which gives red 2 * 255 / 7 = 72, green 72 and blue 1 * 255
            // / 3 = 85.
            p[size_t(i)] = {BYTE((i >> 5) * 255 / 7), BYTE(((i >> 2) & 7) * 255 / 7), BYTE((i & 3) * 255 / 3), 0};
        }
        return p;
    }();
    return pal.data();
}

// The pixels a context draws on now; false when there are none (a window with nothing visible, a busy screen).
bool Resolve(HDC dc, GdiTarget& t)
{
    if (!IsLive(dc)) {
        return false;
    }
    // A surface context uses the description it was created with, so a later change to the
    // surface's memory or palette pointer does not reach it.
    if (!dc->window) {
        t = dc->target;
        return t.pixels != nullptr;
    }
    IDirectDrawSurface* p = DDraw_Primary();
    // A lost, locked or memoryless primary, or one that has a context of its own out, counts as
    // not drawable. Depths under 8 bits are refused as well, because Put and Get address whole
    // bytes per pixel.
    if (!p || p->lost_ || p->locked_ || p->dc_ || !p->memory_ || p->format_.bitsPerPixel < 8) {
        return false;
    }
    t.pixels = p->memory_.get();
    t.width = p->width_;
    t.height = p->height_;
    t.pitch = p->pitch_;
    t.bitsPerPixel = p->format_.bitsPerPixel;
    t.redMask = p->format_.redMask;
    t.greenMask = p->format_.greenMask;
    t.blueMask = p->format_.blueMask;
    // Null means that no palette is attached; Gdi_PackColor and GetPixel then fall back to
    // DefaultPalette.
    t.palette = p->palette_ ? p->palette_->Entries() : nullptr;
    return true;
}

// Called after the pixels are written. Only window contexts report a change here; drawing on a
// surface context leaves the screen's state alone. The handle must already have been checked.
void Drawn(HDC dc)
{
    if (dc->window) {
        DDraw_MarkScreenChanged();
    }
}

// Fits an 8-bit level into a colour field of any width and position. With mask 0xF800 there are 5
// bits at shift 11, so level 255 becomes 255 >> 3 = 31 and then 0xF800. A zero mask gives 0, which
// also avoids a shift by 32.
uint32_t PackField(uint32_t level8, uint32_t mask)
{
    if (!mask) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t v = bits <= 8 ? level8 >> (8 - bits) : level8 << (bits - 8);
    return (v << shift) & mask;
}

// Clips each pixel against the target, so callers may pass coordinates outside it. The value is
// stored lowest byte first, in as many bytes as the depth has: one at 8 bits, two at 16, three at
// 24.
void Put(const GdiTarget& t, int x, int y, uint32_t v)
{
    if (x < 0 || y < 0 || x >= t.width || y >= t.height || t.bitsPerPixel < 8) {
        return;
    }
    const int bpp = t.bitsPerPixel / 8;
    uint8_t* p = t.pixels + size_t(y) * size_t(t.pitch) + size_t(x) * size_t(bpp);
    for (int i = 0; i < bpp; ++i) {
        p[i] = uint8_t(v >> (8 * i));
    }
}

// The reverse of Put, but without its bounds check: the caller must have clipped x and y already,
// as PatBlt and GetPixel do.
uint32_t Get(const GdiTarget& t, int x, int y)
{
    const int bpp = t.bitsPerPixel / 8;
    const uint8_t* p = t.pixels + size_t(y) * size_t(t.pitch) + size_t(x) * size_t(bpp);
    uint32_t v = 0;
    for (int i = 0; i < bpp; ++i) {
        v |= uint32_t(p[i]) << (8 * i);
    }
    return v;
}

// Covers x0 up to but not including x1, and likewise for y. Clipping the limits first keeps a huge
// rectangle from looping over pixels that Put would throw away; an empty or fully outside
// rectangle runs no loop.
void Fill(const GdiTarget& t, int x0, int y0, int x1, int y1, uint32_t v)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, t.width);
    y1 = std::min(y1, t.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Put(t, x, y, v);
        }
    }
}

} // namespace

// Turns a colour into the value that Put stores. At 8 bits that is the index of the nearest
// palette entry by squared distance, at greater depths the three levels packed by mask.
uint32_t Gdi_PackColor(const GdiTarget& t, COLORREF color)
{
    const uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    if (t.bitsPerPixel == 8) {
        const PALETTEENTRY* pal = t.palette ? t.palette : DefaultPalette();
        int best = 0;
        int bestDist = 1 << 30;
        // An exact match makes bestDist zero and ends the search. The starting distance is above
        // the largest possible one, 3 * 255 * 255 = 195075, so some entry is always taken.
        for (int i = 0; i < 256 && bestDist; ++i) {
            const int dr = int(pal[i].peRed) - int(r), dg = int(pal[i].peGreen) - int(g),
                      db = int(pal[i].peBlue) - int(b);
            const int dist = dr * dr + dg * dg + db * db;
            // The strict comparison lets the lowest index win when several entries are equally
            // near.
            if (dist < bestDist) {
                bestDist = dist;
                best = i;
            }
        }
        return uint32_t(best);
    }
    return PackField(r, t.redMask) | PackField(g, t.greenMask) | PackField(b, t.blueMask);
}

// Copies the description but not the pixels, so the surface's memory must outlive the context.
// Returns null when the allocation fails; otherwise Gdi_DeleteSurfaceDC must release the result.
HDC Gdi_CreateSurfaceDC(const GdiTarget& target)
{
    auto* dc = new (std::nothrow) HDC__();
    if (!dc) {
        return nullptr;
    }
    dc->target = target;
    LiveDCs().push_back(dc);
    return dc;
}

// Ignores window contexts, which belong to ReleaseDC, and handles that are no longer live, so a
// second delete of the same handle does nothing.
void Gdi_DeleteSurfaceDC(HDC dc)
{
    if (IsLive(dc) && !dc->window) {
        Forget(dc);
        delete dc;
    }
}

// The window argument is not used: every such context draws on the primary surface. Each call
// makes a new context with default colours and mode, to be given back through ReleaseDC.
HDC WINAPI GetDC(HWND)
{
    if (Fault_Hit(kFaultGetDC)) {
        return nullptr;
    }
    auto* dc = new (std::nothrow) HDC__();
    if (!dc) {
        return nullptr;
    }
    dc->window = true;
    LiveDCs().push_back(dc);
    return dc;
}

// Returns 1 only for a live window context. A surface context is refused with 0 and stays usable.
int WINAPI ReleaseDC(HWND, HDC dc)
{
    if (!IsLive(dc) || !dc->window) {
        return 0;
    }
    Forget(dc);
    delete dc;
    return 1;
}

// Window contexts answer from the current display mode and not from the primary surface, so the
// size and depth are available even when Resolve would find nothing to draw on.
int WINAPI GetDeviceCaps(HDC dc, int index)
{
    if (!IsLive(dc)) {
        return 0;
    }
    const DDrawMode m = DDraw_CurrentMode();
    const int bits = dc->window ? m.format.bitsPerPixel : dc->target.bitsPerPixel;
    switch (index) {
    case HORZRES:
        return dc->window ? m.width : dc->target.width;
    case VERTRES:
        return dc->window ? m.height : dc->target.height;
    case BITSPIXEL:
        return bits;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // At 8 bits Windows counts its 20 static colours here, not the 256 palette entries; -1
        // stands for more colours than the field reports.
        return bits == 8 ? 20 : -1;
    case RASTERCAPS:
        return bits == 8 ? RC_PALETTE : 0;
    case SIZEPALETTE:
        return bits == 8 ? 256 : 0;
    default:
        return 0;
    }
}

// The context is only checked for being live; the entries come from the primary's palette, or the
// default one, even when dc belongs to another surface. Without a buffer the call returns the
// palette size.
UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries)
{
    if (!IsLive(dc)) {
        return 0;
    }
    if (!entries) {
        return 256;
    }
    if (start >= 256) {
        return 0;
    }
    // Keeps the copy inside the palette: start 250 with count 20 copies the last 6 entries. It
    // relies on the check above, as 256 - start would wrap for a larger start.
    count = std::min<UINT>(count, 256 - start);
    IDirectDrawSurface* p = DDraw_Primary();
    const PALETTEENTRY* pal = p && p->palette_ ? p->palette_->Entries() : DefaultPalette();
    std::memcpy(entries, pal + start, count * sizeof(PALETTEENTRY));
    return count;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color)
{
    if (!IsLive(dc)) {
        return CLR_INVALID;
    }
    // Dropping the top byte means a stored colour can never equal CLR_INVALID, so the returned old
    // colour is distinct from the failure value.
    return std::exchange(dc->text, color & 0xFFFFFF);
}

COLORREF WINAPI GetTextColor(HDC dc)
{
    return IsLive(dc) ? dc->text : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color)
{
    if (!IsLive(dc)) {
        return CLR_INVALID;
    }
    return std::exchange(dc->back, color & 0xFFFFFF);
}

COLORREF WINAPI GetBkColor(HDC dc)
{
    return IsLive(dc) ? dc->back : CLR_INVALID;
}

// Returns the previous mode. Both accepted modes are nonzero, which leaves 0 free to mean failure.
int WINAPI SetBkMode(HDC dc, int mode)
{
    if (!IsLive(dc) || (mode != OPAQUE && mode != TRANSPARENT)) {
        return 0;
    }
    return std::exchange(dc->bkMode, mode);
}

int WINAPI GetBkMode(HDC dc)
{
    return IsLive(dc) ? dc->bkMode : 0;
}

// Draws exactly length bytes and looks for no terminator, so a zero byte in the text is drawn like
// any other code. A null text is accepted when length is 0.
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    if (!IsLive(dc) || (!text && length > 0) || length < 0) {
        return FALSE;
    }
    GdiTarget t;
    if (!Resolve(dc, t)) {
        return TRUE; // nothing visible to draw on
    }
    // Both colours are converted once per call, since at 8 bits each conversion searches the
    // palette.
    const uint32_t fg = Gdi_PackColor(t, dc->text);
    const uint32_t bg = Gdi_PackColor(t, dc->back);
    for (int i = 0; i < length; ++i) {
        const int cx = x + i * kGdiFontWidth;
        // In opaque mode the whole cell is painted before the glyph, including the gaps around it.
        // In transparent mode the old pixels stay wherever the glyph has no bit.
        if (dc->bkMode == OPAQUE) {
            Fill(t, cx, y, cx + kGdiFontWidth, y + kGdiFontHeight, bg);
        }
        // The cast matters where char is signed: the umlaut code 0x84 would otherwise become a
        // negative index.
        const Glyph& g = kFont.glyphs[uint8_t(text[i])];
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (g[size_t(row)] & (0x10 >> col)) {
                    // The glyph starts one row below the top of its cell, so its rows 0 to 6 land
                    // on y + 1 to y + 7.
                    Put(t, cx + col, y + 1 + row, fg);
                }
            }
        }
    }
    Drawn(dc);
    return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA m)
{
    if (!IsLive(dc) || !m) {
        return FALSE;
    }
    *m = {};
    m->tmHeight = kGdiFontHeight;
    // The blank row on top plus glyph rows 0 to 6 make 8 rows above the baseline, matching where
    // TextOutA puts them.
    m->tmAscent = 8;
    m->tmDescent = 2;
    m->tmAveCharWidth = kGdiFontWidth;
    m->tmMaxCharWidth = kGdiFontWidth;
    m->tmWeight = 400;
    m->tmDigitizedAspectX = 96;
    m->tmDigitizedAspectY = 96;
    m->tmFirstChar = 0x20;
    m->tmLastChar = 0xFF;
    m->tmDefaultChar = '?';
    m->tmBreakChar = ' ';
    m->tmPitchAndFamily = 0x30; // modern family, fixed pitch
    m->tmCharSet = 255;         // OEM
    return TRUE;
}

// The text itself is not read, since each byte takes one cell of the same width in TextOutA. A
// control character therefore counts as a full cell.
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR, int length, SIZE* size)
{
    if (!IsLive(dc) || !size || length < 0) {
        return FALSE;
    }
    size->cx = length * kGdiFontWidth;
    size->cy = kGdiFontHeight;
    return TRUE;
}

// Supports three raster operations that need no brush and fails for others, even when nothing is
// visible. With a valid operation and nothing to draw on it still reports success, as TextOutA
// does.
BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    if (!IsLive(dc) || (rop != BLACKNESS && rop != WHITENESS && rop != DSTINVERT)) {
        return FALSE;
    }
    GdiTarget t;
    if (!Resolve(dc, t)) {
        return TRUE;
    }
    int x0 = x, x1 = x + width, y0 = y, y1 = y + height;
    // A negative width or height extends the other way: x 10 with width -4 gives 10 and 6, swapped
    // to cover columns 6 to 9.
    if (x0 > x1) {
        std::swap(x0, x1);
    }
    if (y0 > y1) {
        std::swap(y0, y1);
    }
    if (rop == DSTINVERT) {
        // Only bits that belong to a colour field are flipped, so spare bits of a pixel keep their
        // value. Inverting the same area twice restores it.
        const uint32_t all = t.bitsPerPixel == 8 ? 0xFF : (t.redMask | t.greenMask | t.blueMask);
        // Clipped here because Get does no bounds check of its own.
        for (int yy = std::max(y0, 0); yy < std::min(y1, t.height); ++yy) {
            for (int xx = std::max(x0, 0); xx < std::min(x1, t.width); ++xx) {
                Put(t, xx, yy, Get(t, xx, yy) ^ all);
            }
        }
    } else {
        Fill(t, x0, y0, x1, y1, Gdi_PackColor(t, rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255)));
    }
    Drawn(dc);
    return TRUE;
}

// Resolve also rejects dead handles, so no separate check is needed. The result is the colour
// asked for, not the nearest one the target could store.
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color)
{
    GdiTarget t;
    if (!Resolve(dc, t) || x < 0 || y < 0 || x >= t.width || y >= t.height) {
        return CLR_INVALID;
    }
    Put(t, x, y, Gdi_PackColor(t, color));
    Drawn(dc);
    return color & 0xFFFFFF;
}

// At 8 bits the stored index is looked up in the same palette that Gdi_PackColor searches. At
// greater depths each field is widened back to 8 bits, so a colour written by SetPixel may come
// back slightly changed.
COLORREF WINAPI GetPixel(HDC dc, int x, int y)
{
    GdiTarget t;
    if (!Resolve(dc, t) || x < 0 || y < 0 || x >= t.width || y >= t.height) {
        return CLR_INVALID;
    }
    const uint32_t v = Get(t, x, y);
    if (t.bitsPerPixel == 8) {
        const PALETTEENTRY& e = (t.palette ? t.palette : DefaultPalette())[v & 0xFF];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    // For a 5-bit field holding 16 the result is (16 << 3) | (16 >> 2) = 132, and 31 gives 248 | 7
    // = 255.
    auto level = [v](uint32_t mask) -> BYTE {
        if (!mask) {
            return 0;
        }
        const int bits = std::popcount(mask);
        const uint32_t f = (v & mask) >> std::countr_zero(mask);
        // Low bits repeat the high ones, so that a full field reads 255.
        return BYTE(bits >= 8 ? f >> (bits - 8) : (f << (8 - bits)) | (f >> std::max(0, 2 * bits - 8)));
    };
    return RGB(level(t.redMask), level(t.greenMask), level(t.blueMask));
}
