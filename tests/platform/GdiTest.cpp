// GDI stand-in: text with the built-in font in several pixel formats, window contexts, PatBlt, palette, metrics.
#include "platform/ddraw.h"
#include "platform/faults.h"
#include "platform/host/headless.h"
#include "platform/winapi_gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace gdi_test {

namespace {

// No window is created. The tests pass this same made-up handle to SetCooperativeLevel, GetDC and
// ReleaseDC and never look behind it.
HWND TestWindow()
{
    return reinterpret_cast<HWND>(uintptr_t(0x1000));
}

// Gives each test its own headless host and DirectDraw object. A test that creates a surface
// directly must push it onto made_ and not release it itself, since TearDown releases every entry
// once.
class GdiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host is set before DirectDraw is created and taken out after it is released, so
        // DirectDraw never outlives it.
        Host_Set(&host_);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
        ASSERT_EQ(dd_->SetCooperativeLevel(TestWindow(), 0x53), DD_OK);
    }
    void TearDown() override
    {
        for (IDirectDrawSurface* s : made_) {
            s->Release();
        }
        dd_->Release();
        // Keeps a fault armed by one test from failing calls in the next.
        Fault_DisarmAll();
        Host_Set(nullptr);
    }

    // Makes an off-screen surface in system memory with the given layout. 8 bits selects a palette
    // surface, for which the masks are passed as 0. The pointer returned is borrowed: made_ holds
    // the reference.
    IDirectDrawSurface* Surface(int w, int h, int bits, uint32_t r, uint32_t g, uint32_t b)
    {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(h);
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = bits == 8 ? DDPF_PALETTEINDEXED8 : DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = DWORD(bits);
        d.ddpfPixelFormat.dwRBitMask = r;
        d.ddpfPixelFormat.dwGBitMask = g;
        d.ddpfPixelFormat.dwBBitMask = b;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
        made_.push_back(s);
        return s;
    }

    // The surface as a grid of characters: '.' for the background value, '#' for the foreground value.
    static std::vector<std::string> Picture(IDirectDrawSurface* s, uint32_t fg, uint32_t bg)
    {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const int bpp = int(d.ddpfPixelFormat.dwRGBBitCount / 8);
        std::vector<std::string> rows;
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            std::string row;
            for (DWORD x = 0; x < d.dwWidth; ++x) {
                // Starts at zero because only bpp bytes are copied in: a 3-byte pixel then
                // compares as 0x00RRGGBB on a little-endian machine. Rows are stepped by lPitch,
                // as they may be padded beyond the width.
                uint32_t v = 0;
                std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * DWORD(d.lPitch) + x * DWORD(bpp), size_t(bpp));
                // A '?' marks a value that is neither colour, so a wrongly converted pixel shows
                // up in the failed comparison.
                row += v == fg ? '#' : v == bg ? '.' : '?';
            }
            rows.push_back(row);
        }
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
        return rows;
    }

    HeadlessHost host_;
    IDirectDraw* dd_ = nullptr;
    std::vector<IDirectDrawSurface*> made_;
};

struct TextCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int bits;
    uint32_t r, g, b;
    uint32_t fg, bg; // the colours below in the surface's layout
};

class GdiTextTest : public GdiTest, public ::testing::WithParamInterface<TextCase>
{
};

// "T" in (255,128,255) on black, opaque: the whole 6x10 cell is painted, the glyph sits one row down.
TEST_P(GdiTextTest, DrawsGlyphCellsInTheSurfaceLayout)
{
    const TextCase& c = GetParam();
    IDirectDrawSurface* s = Surface(8, 12, c.bits, c.r, c.g, c.b);
    if (c.bits == 8) {
        PALETTEENTRY pal[256] = {};
        // Entry 5 is the sole match for the text colour, so the glyph must come out as 5. Black
        // fits all the other entries, and the case expects the first of them, 0.
        pal[5] = {255, 128, 255, 0};
        IDirectDrawPalette* p = nullptr;
        ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT, pal, &p, nullptr), DD_OK);
        ASSERT_EQ(s->SetPalette(p), DD_OK);
        // The surface holds its own reference after SetPalette, so ours can go at once.
        p->Release();
    }
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    SetTextColor(dc, RGB(255, 128, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);
    // With its corner at (1, 1) the cell covers columns 1 to 6 and rows 1 to 10, which puts the
    // top of the glyph in row 2.
    ASSERT_TRUE(TextOutA(dc, 1, 1, "T", 1));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, kGdiFontHeight);
    // The context is given back before Picture locks the surface to read it.
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    const std::vector<std::string> want = {
        "........", //
        "........", // blank top row of the cell
        ".#####..", //
        "...#....", //
        "...#....", //
        "...#....", //
        "...#....", //
        "...#....", //
        "...#....", //
        "........", // descender row
        "........", //
        "........", //
    };
    EXPECT_EQ(Picture(s, c.fg, c.bg), want);
}

// The expected values are the text colour cut down to each layout. In RGB565 red and blue become
// 31 and green 128 >> 2 = 32, giving 0xF800 + 0x0400 + 0x001F = 0xFC1F. In RGB555 green is 128 >>
// 3 = 16, giving 0x7C00 + 0x0200 + 0x001F = 0x7E1F. PAL8 compares palette indices instead.
INSTANTIATE_TEST_SUITE_P(Formats, GdiTextTest,
                         ::testing::Values(TextCase{"RGB565", 16, 0xF800, 0x07E0, 0x001F, 0xFC1F, 0},
                                           TextCase{"RGB555", 16, 0x7C00, 0x03E0, 0x001F, 0x7E1F, 0},
                                           TextCase{"RGB24", 24, 0xFF0000, 0xFF00, 0xFF, 0xFF80FF, 0},
                                           TextCase{"RGB32", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF80FF, 0},
                                           TextCase{"PAL8", 8, 0, 0, 0, 5, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(GdiTest, TransparentTextKeepsTheBackgroundAndClipsAtTheEdges)
{
    IDirectDrawSurface* s = Surface(8, 4, 16, 0xF800, 0x07E0, 0x001F);
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    // A fill that is neither the text colour nor zero, so a cell background painted by mistake
    // would show as '?'.
    fx.dwFillColor = 0x0101;
    ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    // Starts left of and above the surface and runs past its right edge.
    ASSERT_TRUE(TextOutA(dc, -2, -3, "||||", 4));
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    // The cells start at x = -2, 4, 10 and 16 with the bar in column 2 of each, so bars land at 0
    // and 6 and the next, at 12, is past the width of 8. Surface rows 0 to 3 show cell rows 3 to
    // 6.
    const std::vector<std::string> want = {"#.....#.", "#.....#.", "#.....#.", "#.....#."};
    EXPECT_EQ(Picture(s, 0xFFFF, 0x0101), want);
}

TEST_F(GdiTest, WindowContextPaintsTheVisibleScreen)
{
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &front, nullptr), DD_OK);
    made_.push_back(front);
    HDC dc = GetDC(TestWindow());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), 16);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 640, 480, WHITENESS));
    // Covers 10 to 14 in both directions, so (12, 12) is inside and (20, 20) outside.
    ASSERT_TRUE(PatBlt(dc, 10, 10, 5, 5, BLACKNESS));
    EXPECT_EQ(GetPixel(dc, 12, 12), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 255, 255));
    EXPECT_EQ(ReleaseDC(TestWindow(), dc), 1);
    // The context was already given back, so a second release reports 0.
    EXPECT_EQ(ReleaseDC(TestWindow(), dc), 0);
    // Painting through the window context leaves a present pending. Flushing it must show exactly
    // one frame, however many calls painted.
    const uint64_t before = host_.FrameCount();
    DDraw_PresentPending();
    ASSERT_EQ(host_.FrameCount(), before + 1);
    uint8_t r, g, b;
    host_.LastFrame()->Rgb(12, 12, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    host_.LastFrame()->Rgb(30, 30, r, g, b);
    // White has a 5-bit red of 31, which widens to 248 by shifting or 255 by repeating bits; both
    // pass.
    EXPECT_GE(r, 248);

    Fault_Arm(kFaultGetDC, 0);
    EXPECT_EQ(GetDC(TestWindow()), nullptr);
}

TEST_F(GdiTest, SystemPaletteIsThePrimarysPalette)
{
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 8), DD_OK);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &front, nullptr), DD_OK);
    made_.push_back(front);
    PALETTEENTRY pal[256] = {};
    for (int i = 0; i < 256; ++i) {
        // Red rises while green falls, so no two entries are alike and a shifted or swapped copy
        // fails the memcmp.
        pal[i] = {BYTE(i), BYTE(255 - i), 7, 0};
    }
    IDirectDrawPalette* p = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT, pal, &p, nullptr), DD_OK);
    ASSERT_EQ(front->SetPalette(p), DD_OK);
    p->Release();
    HDC dc = GetDC(TestWindow());
    PALETTEENTRY got[256] = {};
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, got), 256u);
    EXPECT_EQ(std::memcmp(got, pal, sizeof pal), 0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
    // Masked, because other raster capabilities may be reported as well.
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    ReleaseDC(TestWindow(), dc);
}

} // namespace

} // namespace gdi_test
