// DirectDraw stand-in: surface formats, locks, fills, clipped and refused blits, flips, lost surfaces, fault points.
#include "platform/ddraw.h"
#include "platform/faults.h"
#include "platform/host/headless.h"
#include "platform/winapi_gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace ddraw_test {

namespace {

HWND TestWindow()
{
    return reinterpret_cast<HWND>(uintptr_t(0x1000));
}

// Owns the host, the device and one reference to each surface in made_. Teardown runs in the
// reverse order of setup: surfaces, then device, then host.
class DDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host_Set(&host_);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
        ASSERT_EQ(dd_->SetCooperativeLevel(TestWindow(), 0x53), DD_OK);
    }
    void TearDown() override
    {
        for (IDirectDrawSurface* s : made_) {
            s->Release();
        }
        // Null when a test has already released the device itself, as the last test here does.
        if (dd_) {
            dd_->Release();
        }
        // These settings live outside the fixture, so a fault armed with -1 or a padded pitch
        // would otherwise reach the next test in the same program.
        Fault_DisarmAll();
        DDraw_SetPrimaryPitchPad(0);
        Host_Set(nullptr);
    }

    // Creates a w by h surface in the given layout and leaves its release to TearDown, so callers
    // must not release it. A failed creation is recorded as a test failure and gives null. Video
    // memory has to be asked for; only such surfaces are lost in the lost-surface test.
    IDirectDrawSurface* Offscreen(int w, int h, const DDrawFormat& f, DWORD memory = DDSCAPS_SYSTEMMEMORY)
    {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(h);
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | memory;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        // Palette indexes have no colour masks, so they stay zero from the initialiser; the other
        // depths are told apart by their masks, as 565 and 555 have the same bit count.
        if (f.bitsPerPixel == 8) {
            d.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED8;
            d.ddpfPixelFormat.dwRGBBitCount = 8;
        } else {
            d.ddpfPixelFormat.dwFlags = DDPF_RGB;
            d.ddpfPixelFormat.dwRGBBitCount = DWORD(f.bitsPerPixel);
            d.ddpfPixelFormat.dwRBitMask = f.redMask;
            d.ddpfPixelFormat.dwGBitMask = f.greenMask;
            d.ddpfPixelFormat.dwBBitMask = f.blueMask;
        }
        IDirectDrawSurface* s = nullptr;
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in
        // a function that returns a pointer.
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
        if (s) {
            made_.push_back(s);
        }
        return s;
    }

    // Creates the front buffer with a chain of backBuffers surfaces behind it, so 1 means two
    // buffers in all. No size or pixel format is given, since both follow the display mode. Only
    // the front goes into made_; a test that fetches a back buffer with GetAttachedSurface gets a
    // reference of its own and releases it.
    IDirectDrawSurface* FlippingPrimary(int backBuffers)
    {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        d.dwBackBufferCount = DWORD(backBuffers);
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
        if (s) {
            made_.push_back(s);
        }
        return s;
    }

    // Every 16-bit pixel of a surface, rows packed.
    static std::vector<uint16_t> Pixels16(IDirectDrawSurface* s)
    {
        // The lock fills in size, pitch and address. It fails if the caller still holds a lock or
        // a device context on this surface, so those must be given back first.
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<uint16_t> out(size_t(d.dwWidth) * d.dwHeight);
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            // Rows are read at multiples of lPitch but stored at multiples of the width, which
            // drops any padding. With 640 pixels and a pad of 64, row 1 starts at byte 1344 of the
            // surface and at element 640 of the result.
            std::memcpy(&out[y * d.dwWidth], static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, d.dwWidth * 2);
        }
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
        return out;
    }

    // The reverse of Pixels16: px holds the rows packed and must have at least width x height
    // elements. A failed assertion leaves only this helper, and the calling test goes on.
    static void Write16(IDirectDrawSurface* s, const std::vector<uint16_t>& px)
    {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, &px[y * d.dwWidth], d.dwWidth * 2);
        }
        ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    }

    static std::vector<uint16_t> Ramp(size_t n)
    {
        std::vector<uint16_t> v(n);
        for (size_t i = 0; i < n; ++i) {
            // Gives 1, 38, 75 and so on. Up to 1,772 elements the values are distinct and nonzero,
            // so a pixel copied from the wrong place, or not copied at all, shows in a comparison.
            v[i] = uint16_t(i * 37 + 1);
        }
        return v;
    }

    // Fills r, or the whole surface when r is null. The colour is a raw pixel value in the
    // surface's own layout, or a palette index at 8 bits; nothing is converted. The result code is
    // returned so that tests can also expect a refusal.
    static HRESULT Fill(IDirectDrawSurface* s, RECT* r, DWORD color)
    {
        DDBLTFX fx = {};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = color;
        return s->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }

    // Destroyed with the fixture, which is why TearDown takes it out of the global slot first.
    HeadlessHost host_;
    IDirectDraw* dd_ = nullptr;
    // TearDown releases each entry once. A test that releases a surface itself must remove it from
    // here first, or it would be released twice.
    std::vector<IDirectDrawSurface*> made_;
};

// Green has six bits here and five in the layout below, where bit 15 belongs to no colour. White
// is therefore 0xFFFF in one and 0x7FFF in the other.
constexpr DDrawFormat k565 = {16, 0xF800, 0x07E0, 0x001F};
constexpr DDrawFormat k555 = {16, 0x7C00, 0x03E0, 0x001F};

struct FormatCase
{
    const char* name;
    DDrawFormat format;
    uint16_t white;
};

// Adds a layout parameter to the fixture, so the same body runs once for each 16-bit layout.
class DDrawFormatTest : public DDrawTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(DDrawFormatTest, DescribesFillsAndCopiesInItsLayout)
{
    const FormatCase& c = GetParam();
    IDirectDrawSurface* a = Offscreen(7, 5, c.format);
    IDirectDrawSurface* b = Offscreen(7, 5, c.format);
    ASSERT_TRUE(a && b);

    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    ASSERT_EQ(a->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.lPitch, 14); // exactly width x 2, even for an odd width
    EXPECT_EQ(d.ddpfPixelFormat.dwFlags, DDPF_RGB);
    EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.format.redMask);
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.format.greenMask);

    // White through GDI's packing, a fill of an inner rectangle, then a copy of part of it.
    EXPECT_EQ(
        Gdi_PackColor(GdiTarget{nullptr, 0, 0, 0, 16, c.format.redMask, c.format.greenMask, c.format.blueMask, nullptr},
                      RGB(255, 255, 255)),
        c.white);
    // Right and bottom are exclusive: this covers columns 1 to 3 and rows 1 to 2, six pixels in
    // all.
    RECT r{1, 1, 4, 3};
    ASSERT_EQ(Fill(a, &r, c.white), DD_OK);
    std::vector<uint16_t> px = Pixels16(a);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            // The zero expected outside the rectangle also checks that a new surface starts out
            // cleared, as nothing has written there.
            EXPECT_EQ(px[size_t(y * 7 + x)], inside ? c.white : 0) << x << "," << y;
        }
    }
    RECT src{0, 0, 4, 3};
    // Four columns from 3 and three rows from 2 end exactly at the 7 x 5 edge, so the copy is
    // accepted whole. The white block at (1,1) arrives at (4,3).
    ASSERT_EQ(b->BltFast(3, 2, a, &src, DDBLTFAST_WAIT), DD_OK);
    std::vector<uint16_t> out = Pixels16(b);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool copied = x >= 3 && y >= 2;
            const uint16_t want = copied ? px[size_t((y - 2) * 7 + (x - 3))] : 0;
            EXPECT_EQ(out[size_t(y * 7 + x)], want) << x << "," << y;
        }
    }
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, DDrawFormatTest,
                         ::testing::Values(FormatCase{"RGB565", k565, 0xFFFF}, FormatCase{"RGB555", k555, 0x7FFF}),
                         [](const auto& p) { return std::string(p.param.name); });

// Both surfaces have 16 bits a pixel, so a check of the depth alone would let these through and
// shift the colours. The masks have to agree too, for BltFast and Blt alike.
TEST_F(DDrawTest, BlitsBetweenDifferentLayoutsAreRefused)
{
    IDirectDrawSurface* a = Offscreen(4, 4, k565);
    IDirectDrawSurface* b = Offscreen(4, 4, k555);
    EXPECT_EQ(b->BltFast(0, 0, a, nullptr, 0), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(b->Blt(nullptr, a, nullptr, 0, nullptr), DDERR_INVALIDPIXELFORMAT);
}

// Rectangles that reach outside a surface are refused without touching a pixel.
TEST_F(DDrawTest, RefusesRectanglesOutsideTheSurfaces)
{
    IDirectDrawSurface* src = Offscreen(8, 8, k565);
    IDirectDrawSurface* dst = Offscreen(8, 8, k565);
    Write16(src, Ramp(64));
    struct Case
    {
        const char* what;
        DWORD x, y;
        RECT rect;
        HRESULT want;
    };
    // Positions are checked together with the size: x 5 plus 4 columns ends at 9, one past the
    // width of 8. The far position would be negative as a signed 32-bit number, so a careless
    // signed comparison would take its right edge to be inside.
    const Case cases[] = {
        {"whole source at the origin", 0, 0, {0, 0, 8, 8}, DD_OK},
        {"ends exactly at the edge", 4, 4, {0, 0, 4, 4}, DD_OK},
        {"one column past the right", 5, 0, {0, 0, 4, 4}, DDERR_INVALIDRECT},
        {"one row past the bottom", 0, 5, {0, 0, 4, 4}, DDERR_INVALIDRECT},
        {"far outside", 4000000000u, 0, {0, 0, 1, 1}, DDERR_INVALIDRECT},
        {"source past its right edge", 0, 0, {6, 0, 9, 2}, DDERR_INVALIDRECT},
        {"source with a negative corner", 0, 0, {-1, 0, 2, 2}, DDERR_INVALIDRECT},
        {"inverted source", 0, 0, {3, 0, 1, 2}, DDERR_INVALIDRECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Accepted copies change the target, so each case starts again from a uniform pattern,
        // which makes a partial write before a refusal visible.
        Write16(dst, std::vector<uint16_t>(64, 0x1234));
        RECT r = c.rect;
        EXPECT_EQ(dst->BltFast(c.x, c.y, src, &r, 0), c.want);
        if (c.want != DD_OK) {
            EXPECT_EQ(Pixels16(dst), std::vector<uint16_t>(64, 0x1234));
        }
    }
    // Blt without a clipper refuses a destination reaching outside; fills are clamped by nobody.
    RECT outside{6, 6, 10, 10};
    EXPECT_EQ(Fill(dst, &outside, 0xFFFF), DDERR_INVALIDRECT);
    // The null source rectangle means the whole 8 x 8 source, which is valid; the refusal comes
    // from the destination alone.
    EXPECT_EQ(dst->Blt(&outside, src, nullptr, 0, nullptr), DDERR_INVALIDRECT);
    // The pattern is still there because the last case in the loop was a refusal.
    EXPECT_EQ(Pixels16(dst), std::vector<uint16_t>(64, 0x1234));
}

// The same kind of overhanging rectangle that is refused without a clipper is cut to the surface
// once a clipper is attached, even one with neither a window nor a clip list.
TEST_F(DDrawTest, ClipperClipsTheDestinationOfBlt)
{
    IDirectDrawSurface* dst = Offscreen(8, 8, k565);
    IDirectDrawClipper* clip = nullptr;
    ASSERT_EQ(dd_->CreateClipper(0, &clip, nullptr), DD_OK);
    ASSERT_EQ(dst->SetClipper(clip), DD_OK);
    // The surface holds its own reference to the clipper, so the test can drop its own at once.
    clip->Release();
    // Reaches over the top and right edges. What is left is columns 6 and 7 of rows 0 to 2, and
    // the fill still reports success.
    RECT r{6, -2, 12, 3};
    ASSERT_EQ(Fill(dst, &r, 0xAAAA), DD_OK);
    std::vector<uint16_t> px = Pixels16(dst);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(px[size_t(y * 8 + x)], (x >= 6 && y < 3) ? 0xAAAA : 0) << x << "," << y;
        }
    }
}

// Copies within one surface behave like memmove in every direction.
TEST_F(DDrawTest, OverlappingCopiesWithinOneSurface)
{
    struct Case
    {
        const char* what;
        DWORD x, y;
        RECT src;
    };
    const Case cases[] = {
        {"down one row", 0, 1, {0, 0, 6, 5}},
        {"up one row", 0, 0, {0, 1, 6, 6}},
        {"right one column", 1, 0, {0, 0, 5, 6}},
        {"left and down", 0, 2, {2, 0, 6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new surface for each case keeps an earlier copy from showing in a later one; all of
        // them stay in made_ until teardown.
        IDirectDrawSurface* s = Offscreen(6, 6, k565);
        const std::vector<uint16_t> before = Ramp(36);
        Write16(s, before);
        RECT r = c.src;
        ASSERT_EQ(s->BltFast(c.x, c.y, s, &r, 0), DD_OK);
        // Expected pixels are taken from the untouched copy, so the order of this loop cannot
        // matter. Moving down one row puts the value of index 0 at index 6. A blit that went from
        // top to bottom would overwrite row 1 before reading it and repeat row 0 all the way down.
        std::vector<uint16_t> want = before;
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
                want[size_t((LONG(c.y) + y - r.top) * 6 + LONG(c.x) + x - r.left)] = before[size_t(y * 6 + x)];
            }
        }
        EXPECT_EQ(Pixels16(s), want);
    }
}

TEST_F(DDrawTest, StretchesWithTheNearestPixelAndHonoursTheSourceKey)
{
    IDirectDrawSurface* src = Offscreen(2, 2, k565);
    IDirectDrawSurface* dst = Offscreen(4, 4, k565);
    Write16(src, {1, 2, 3, 0});
    Write16(dst, std::vector<uint16_t>(16, 9));
    // Low and high ends are both 0, so the value 0 is the only transparent one.
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    // Each source pixel becomes a 2 x 2 block without any blending. The fourth, 0, matches the
    // key, so the lower right block keeps the 9 that was there.
    EXPECT_EQ(Pixels16(dst), (std::vector<uint16_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 9, 9, 3, 3, 9, 9}));
    // The key applies only when a blit asks for it.
    Write16(dst, std::vector<uint16_t>(16, 9));
    RECT r{0, 0, 2, 2};
    ASSERT_EQ(dst->BltFast(1, 1, src, &r, 0), DD_OK);
    // Source pixel (1,1) lands on (2,2), which is index 10. It reads 0, not 9, because no key flag
    // was passed although the surface still has its key.
    EXPECT_EQ(Pixels16(dst)[size_t(2 * 4 + 2)], 0);
}

// A surface is either locked, held by a device context, or free. Each refused call must leave that
// state as it was, which the next successful call confirms.
TEST_F(DDrawTest, LockAndDeviceContextExcludeEachOther)
{
    IDirectDrawSurface* s = Offscreen(16, 16, k565);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    HDC dc = nullptr;
    EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    IDirectDrawSurface* other = Offscreen(16, 16, k565);
    // The target is free; the refusal comes from the source, whose device context is still out.
    EXPECT_EQ(other->BltFast(0, 0, s, nullptr, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
}

TEST_F(DDrawTest, LostSurfacesRefuseUntilRestored)
{
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK);
    IDirectDrawSurface* front = FlippingPrimary(1);
    IDirectDrawSurface* vram = Offscreen(32, 32, k565, DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface* sys = Offscreen(32, 32, k565, DDSCAPS_SYSTEMMEMORY);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);

    DDraw_LoseSurfaces();
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    EXPECT_EQ(front->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(Fill(vram, nullptr, 1), DDERR_SURFACELOST);
    // The target is in system memory and intact, but one lost surface in a blit is enough to
    // refuse it.
    EXPECT_EQ(sys->BltFast(0, 0, vram, nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(sys->IsLost(), DD_OK); // system memory survives
    EXPECT_EQ(Fill(sys, nullptr, 1), DD_OK);

    EXPECT_EQ(front->Restore(), DD_OK); // the chain comes back whole
    EXPECT_EQ(back->IsLost(), DD_OK);
    // Restoring the chain does not cover surfaces outside it, so this one needs its own call.
    EXPECT_EQ(vram->Restore(), DD_OK);
    EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(back->Unlock(nullptr), DD_OK);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);

    // After a mode change the old surfaces cannot come back.
    ASSERT_EQ(dd_->SetDisplayMode(800, 600, 16), DD_OK);
    EXPECT_EQ(vram->IsLost(), DDERR_SURFACELOST);
    // Its memory was made for the old mode, so Restore is refused for good; a caller has to create
    // new surfaces after a mode change.
    EXPECT_EQ(vram->Restore(), DDERR_WRONGMODE);
    EXPECT_EQ(front->Restore(), DDERR_WRONGMODE);
    back->Release();
}

TEST_F(DDrawTest, FaultPointsFailCreationAndModeChanges)
{
    // The count of 1 makes only the next call fail; the same request then goes through. The 640 x
    // 400 refusal further down is no fault, as that size is not among the offered modes.
    Fault_Arm("IDirectDraw::SetDisplayMode", DDERR_GENERIC, 1);
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 16), DDERR_GENERIC);
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK);
    EXPECT_EQ(dd_->SetDisplayMode(640, 400, 16), DDERR_INVALIDMODE);

    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = 16;
    d.dwHeight = 16;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface* s = nullptr;
    // Video memory refused: the caller's retry in system memory succeeds.
    Fault_Arm("IDirectDraw::CreateSurface.VideoMemory", E_INVALIDARG, -1);
    // A count of -1 keeps the fault armed until it is disarmed. The name covers only video memory,
    // so the system memory request succeeds while it is still armed.
    EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), E_INVALIDARG);
    EXPECT_EQ(s, nullptr);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    ASSERT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
    made_.push_back(s);
    Fault_Disarm("IDirectDraw::CreateSurface.VideoMemory");
    // The second creation fails by kind.
    Fault_Arm("IDirectDraw::CreateSurface.Offscreen", DDERR_OUTOFMEMORY, 1, 1);
    IDirectDrawSurface* t = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &t, nullptr), DD_OK);
    made_.push_back(t);
    // The last argument lets one creation pass before the fault strikes, so the first call works
    // and this one fails. It also resets t to null; the earlier surface is not leaked, because
    // made_ already has it.
    EXPECT_EQ(dd_->CreateSurface(&d, &t, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(t, nullptr);
    // Per-kind surface faults leave other kinds alone.
    Fault_Arm("IDirectDrawSurface::GetSurfaceDesc.Primary", DDERR_GENERIC, -1);
    EXPECT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    IDirectDrawSurface* front = FlippingPrimary(1);
    EXPECT_EQ(front->GetSurfaceDesc(&d), DDERR_GENERIC);
}

TEST_F(DDrawTest, FlipShowsTheBackBufferAndGdiSurfaceComesBack)
{
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK);
    // Set before the primary is created, so that its rows are longer than its pixels: 1280 + 64 =
    // 1344 bytes. Code that assumes pitch equals width x 2 fails here.
    DDraw_SetPrimaryPitchPad(64);
    IDirectDrawSurface* front = FlippingPrimary(1);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    ASSERT_EQ(front->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.lPitch, 640 * 2 + 64);
    EXPECT_EQ(d.dwBackBufferCount, 1u);

    ASSERT_EQ(Fill(front, nullptr, 0x1111), DD_OK);
    ASSERT_EQ(Fill(back, nullptr, 0x2222), DD_OK);
    const uint64_t shown = host_.FrameCount();
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // A flip presents its frame at once, without waiting for DDraw_PresentPending.
    ASSERT_EQ(host_.FrameCount(), shown + 1);
    // The frame holds raw bytes, low byte first, so two of them are joined into a 16-bit pixel.
    EXPECT_EQ(host_.LastFrame()->pixels[0] | (host_.LastFrame()->pixels[1] << 8), 0x2222);
    EXPECT_EQ(Pixels16(back)[0], 0x1111); // the buffers exchanged their memory

    ASSERT_EQ(dd_->FlipToGDISurface(), DD_OK);
    // After the flip, front showed 0x2222. Going back to the GDI surface gives it the memory it
    // was created with, and that memory holds 0x1111.
    EXPECT_EQ(Pixels16(front)[0], 0x1111);
    back->Release();
}

TEST_F(DDrawTest, ChangesOfThePrimaryAreShownOncePerPumpRound)
{
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &front, nullptr), DD_OK);
    made_.push_back(front);
    // Presents whatever creating the primary left pending, so that the count taken next is a
    // settled starting point.
    DDraw_PresentPending();
    const uint64_t start = host_.FrameCount();

    DDraw_PresentPending();
    EXPECT_EQ(host_.FrameCount(), start); // nothing changed
    RECT r{0, 0, 10, 10};
    // A fill, a device context and a lock follow, three possible changes of the screen. None
    // presents by itself, and the next round shows them together as one frame.
    ASSERT_EQ(Fill(front, &r, 0xF800), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(front->GetDC(&dc), DD_OK);
    ASSERT_EQ(front->ReleaseDC(dc), DD_OK);
    DDSURFACEDESC l = {};
    l.dwSize = sizeof l;
    ASSERT_EQ(front->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_EQ(front->Unlock(nullptr), DD_OK);
    EXPECT_EQ(host_.FrameCount(), start);
    DDraw_PresentPending();
    ASSERT_EQ(host_.FrameCount(), start + 1);
    uint8_t red, green, blue;
    host_.LastFrame()->Rgb(3, 3, red, green, blue);
    // Full 5-bit red may widen to 248 or 255 depending on the method, so only a lower bound is
    // checked. Point (3,3) lies inside the filled square.
    EXPECT_GT(red, 200);
    EXPECT_EQ(green, 0);
}

TEST_F(DDrawTest, EightBitScreenShowsThroughItsPalette)
{
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 8), DD_OK);
    IDirectDrawSurface* front = FlippingPrimary(1);
    PALETTEENTRY pal[256] = {};
    // Only entry 7 has a colour, so a frame read through the wrong index or without the palette
    // comes out differently.
    pal[7] = {10, 20, 30, 0};
    IDirectDrawPalette* p = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, pal, &p, nullptr), DD_OK);
    ASSERT_EQ(front->SetPalette(p), DD_OK);
    p->Release();
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    ASSERT_EQ(Fill(back, nullptr, 7), DD_OK);
    // The palette was set on the front, and it still applies after the flip although the pixels
    // come from the back buffer's memory.
    ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
    const auto frame = host_.LastFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->bitsPerPixel, 8);
    uint8_t r, g, b;
    frame->Rgb(100, 100, r, g, b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    // A 16-bit surface cannot take a palette.
    IDirectDrawSurface* s16 = Offscreen(4, 4, k565);
    IDirectDrawPalette* q = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT, pal, &q, nullptr), DD_OK);
    EXPECT_EQ(s16->SetPalette(q), DDERR_NOTPALETTIZED);
    q->Release();
    back->Release();
}

// The primary takes the layout of the mode the screen offers, as its description tells.
TEST_F(DDrawTest, OfferedModesDecideThePrimaryLayout)
{
    struct Case
    {
        const char* what;
        DDrawFormat format;
        DWORD pfFlags;
        LONG pitch;
    };
    // Pitch is 640 times the bytes per pixel: 1, 2, 3 or 4, with no padding at any depth. BGR565
    // has the masks of red and blue swapped, so a fixed layout assumption fails.
    const Case cases[] = {
        {"RGB565", {16, 0xF800, 0x07E0, 0x001F}, DDPF_RGB, 1280},
        {"RGB555", {16, 0x7C00, 0x03E0, 0x001F}, DDPF_RGB, 1280},
        {"BGR565", {16, 0x001F, 0x07E0, 0xF800}, DDPF_RGB, 1280},
        {"RGB24", {24, 0xFF0000, 0xFF00, 0xFF}, DDPF_RGB, 1920},
        {"RGB32", {32, 0xFF0000, 0xFF00, 0xFF}, DDPF_RGB, 2560},
        {"PAL8", {8, 0, 0, 0}, DDPF_PALETTEINDEXED8, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DDrawMode mode{640, 480, c.format};
        // With a single mode on offer, 800 x 600 is refused even at the right depth. The refusal
        // leaves 640 x 480 in force, and the pitch checked below depends on that.
        DDraw_SetOfferedModes(&mode, 1);
        ASSERT_EQ(dd_->SetDisplayMode(640, 480, DWORD(c.format.bitsPerPixel)), DD_OK);
        EXPECT_EQ(dd_->SetDisplayMode(800, 600, DWORD(c.format.bitsPerPixel)), DDERR_INVALIDMODE);
        IDirectDrawSurface* front = FlippingPrimary(1);
        ASSERT_NE(front, nullptr);
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        ASSERT_EQ(front->GetSurfaceDesc(&d), DD_OK);
        EXPECT_EQ(d.ddpfPixelFormat.dwFlags, c.pfFlags);
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, DWORD(c.format.bitsPerPixel));
        EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.format.redMask);
        EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, c.format.blueMask);
        EXPECT_EQ(d.lPitch, c.pitch);
        EXPECT_NE(d.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE, 0u);
        // Released here, before the next mode is set, so it must leave made_ first.
        made_.pop_back();
        front->Release();
    }
    // Drops the one-mode list, which TearDown does not touch; otherwise the 8-bit mode would be
    // the only one left for later tests.
    DDraw_SetOfferedModes(nullptr, 0);
    DDraw_SetCaps(0, 0, 1u << 20);
    DDCAPS caps = {};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(dd_->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_EQ(caps.dwCaps & DDCAPS_COLORKEY, 0u);
    EXPECT_EQ(caps.dwVidMemTotal, 1u << 20);
}

TEST_F(DDrawTest, ReleasingEverythingTwiceIsHarmless)
{
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 32), DD_OK);
    EXPECT_EQ(DDraw_CurrentMode().format.bitsPerPixel, 32);
    IDirectDrawSurface* front = FlippingPrimary(2);
    // The test releases the front itself, and the chain goes with it, so TearDown must find
    // nothing to release.
    made_.clear();
    EXPECT_EQ(front->Release(), 0u);
    EXPECT_EQ(DDraw_Primary(), nullptr);
    EXPECT_EQ(dd_->RestoreDisplayMode(), DD_OK);
    // A second restore with no mode left to undo still succeeds, and the 16-bit desktop mode
    // stays.
    EXPECT_EQ(dd_->RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(DDraw_CurrentMode().format.bitsPerPixel, 16);
    EXPECT_EQ(dd_->Release(), 0u);
    dd_ = nullptr;
}

} // namespace

} // namespace ddraw_test
