// DirectDraw layer and surface records over the stand-in: surfaces by pixel type, fills, packing, error texts,
// the display-mode fall-back chain and the line-mode copies to the primary in both 16-bit layouts.
#include "POS/BMP.h"
#include "POS/MYDDRAW.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/faults.h"
#include "platform/host/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A fixed non-null value cast to a handle. No window stands behind it, so it serves for being
// passed along, not for being drawn to.
HWND FakeWindow()
{
    return reinterpret_cast<HWND>(intptr_t(0x1000));
}

class DDrawLayerTest : public testing::Test
{
protected:
    // The host goes in first, then the list of offered modes is emptied and gDD is zeroed, so
    // nothing a former test left in these globals is carried over.
    void SetUp() override
    {
        Host_Set(&host);
        DDraw_SetOfferedModes(nullptr, 0);
        gDD = DDState_t{};
    }
    // DDRelease runs while the fixture's host is still installed. The host is detached last,
    // because the global would otherwise point at a member that dies with the fixture.
    void TearDown() override
    {
        DDRelease(true);
        DDraw_SetOfferedModes(nullptr, 0);
        Fault_DisarmAll();
        Host_Set(nullptr);
    }
    // Full screen on a 640x480 16-bit mode of the given masks, with a two-buffer chain.
    void FullScreen(const DDrawFormat& format)
    {
        const DDrawMode mode{640, 480, format};
        DDraw_SetOfferedModes(&mode, 1);
        ASSERT_EQ(DDInit(FakeWindow(), true, true), 1);
        ASSERT_EQ(DDEnable(FakeWindow(), 640, 480, 16, 2, false), 1);
        ASSERT_EQ(DDCreateSurfaces(2), 1);
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (const HeadlessMessageBox& b : host.MessageBoxes()) {
            out.push_back(b.text);
        }
        return out;
    }
    HeadlessHost host;
};

TEST_F(DDrawLayerTest, SurfaceRecordsByPixelType)
{
    ASSERT_EQ(DDInit(FakeWindow(), false, true), 1);
    // A type without a usable depth gives -1. BMP_New refuses the same PTYPE_BGR24 below with its
    // own error text.
    EXPECT_EQ(BMP_DepthOfType(PTYPE_BGR24), -1);
    EXPECT_EQ(BMP_DepthOfType(PTYPE_BGR32), -1);
    EXPECT_EQ(BMP_DepthOfType(PTYPE_RGB555), 16);
    EXPECT_EQ(BMP_DepthOfType(PTYPE_PAL4), 4);
    BMP_t rec{};
    EXPECT_EQ(BMP_New(&rec, 16, 16, PTYPE_BGR24, BMP_SYSTEMMEMORY), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "BMP_New: bits per pixel not supported");
    EXPECT_EQ(BMP_New(&rec, 0, 16, PTYPE_RGB565, BMP_SYSTEMMEMORY), -1);
    ASSERT_EQ(BMP_New(&rec, 40, 20, PTYPE_RGB565, BMP_SYSTEMMEMORY), 0);
    // The pitch counts bytes: 40 pixels of 2 bytes make 80, with no padding at the end of a row.
    EXPECT_EQ(rec.pitch, 80);
    EXPECT_EQ(rec.bitsPerPixel, 16);
    auto* p = static_cast<uint16_t*>(BMP_LockPtr(&rec));
    ASSERT_NE(p, nullptr);
    // Locking a locked record hands back the same pointer. Locks are not counted: the one
    // BMP_Unlock below is enough to clear rec.pixels.
    EXPECT_EQ(BMP_LockPtr(&rec), p);
    // Column 3 of row 2 lies 2 * 40 + 3 = 83 pixels in, which holds because the pitch is exactly
    // 40 pixels.
    EXPECT_EQ(BMP_PixelPtr(&rec, 3, 2), p + 2 * 40 + 3);
    std::fill(p, p + 40 * 20, uint16_t(0));
    BMP_Unlock(&rec);
    EXPECT_EQ(rec.pixels, nullptr);

    // Fills are clamped to the surface; wholly outside fills nothing; an empty record refuses.
    RECT beyond{30, 15, 60, 40};
    // Clamped to 40x20, this rectangle leaves columns 30 to 39 and rows 15 to 19. The call still
    // answers 0.
    EXPECT_EQ(BMP_FillRect(&rec, &beyond, 0xF800), 0);
    RECT right{50, 0, 70, 10};
    EXPECT_EQ(BMP_FillRect(&rec, &right, 0x07E0), 0);
    // The pointer is fetched again because the earlier one ended with its unlock.
    p = static_cast<uint16_t*>(BMP_LockPtr(&rec));
    // The three probes are the last pixel of the surface, the pixel just above the filled area
    // (row 14) and the one just left of it (column 29).
    EXPECT_EQ(p[19 * 40 + 39], 0xF800);
    EXPECT_EQ(p[14 * 40 + 39], 0);
    EXPECT_EQ(p[19 * 40 + 29], 0);
    for (int i = 0; i < 40 * 20; ++i) {
        ASSERT_NE(p[i], 0x07E0);
    }
    BMP_Unlock(&rec);
    BMP_t empty{};
    // A record without a surface is an error, -1, unlike a rectangle that misses the surface,
    // which counts as done.
    EXPECT_EQ(BMP_FillRect(&empty, &beyond, 0), -1);
    BMP_Free(&rec);
    EXPECT_EQ(rec.surface, nullptr);
}

TEST_F(DDrawLayerTest, PackingAndErrorTexts)
{
    struct Case
    {
        PTYPE type;
        int r, g, b;
        uint32_t expect;
    };
    // Full red lands in the top five bits for RGB565 (0xF800) and in the low five for BGR565
    // (0x001F). White in a 555 layout leaves bit 15 clear, hence 0x7FFF. A palette type has no
    // packed form and yields 0.
    const Case cases[] = {
        {PTYPE_RGB565, 255, 255, 255, 0xFFFF}, {PTYPE_RGB555, 255, 255, 255, 0x7FFF},
        {PTYPE_RGB565, 255, 0, 0, 0xF800},     {PTYPE_BGR565, 255, 0, 0, 0x001F},
        {PTYPE_BGR555, 0, 0, 255, 0x7C00},     {PTYPE_RGB32, 1, 2, 3, 0x010203},
        {PTYPE_BGR32, 1, 2, 3, 0x030201},      {PTYPE_PAL8, 9, 9, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        BMP_t rec{};
        // Packing depends on the pixel type alone here, so a zeroed record with no surface is
        // enough.
        rec.ptype = c.type;
        EXPECT_EQ(DDPackRGB(&rec, c.r, c.g, c.b), c.expect);
    }
    EXPECT_STREQ(DDErrorText(DD_OK), "No error.");
    EXPECT_STREQ(DDErrorText(HRESULT(0x12345)), "Unrecognized error value.");
    EXPECT_STREQ(DDErrorText(DDERR_SURFACELOST),
                 "DDERR_SURFACELOST\nAccess to this surface is being refused because the surface memory is gone. The "
                 "DirectDrawSurface object representing this surface should have Restore called on it.");
    // rfind with position 0 can match only at the start, so this tests a prefix: the constant's
    // name followed by a line break.
    EXPECT_EQ(std::string(DDErrorText(DDERR_WRONGMODE)).rfind("DDERR_WRONGMODE\n", 0), 0u);
}

TEST_F(DDrawLayerTest, ModeFallBackChain)
{
    struct Case
    {
        const char* name;
        int w, h, bits;
        std::vector<DDrawMode> offered;
        int result;
        // The beginnings of the expected message boxes, in the order in which they must appear.
        std::vector<std::string> boxStarts;
        // Both describe the mode finally set; bits8 is the expected bits per pixel, 16 as well as
        // 8. In the failing row they are 0 and are not looked at.
        int width, bits8;
    };
    const DDrawFormat f565{16, 0xF800, 0x07E0, 0x001F};
    const DDrawFormat f8{8, 0, 0, 0};
    // The last row walks the whole chain: 800x600 is refused, then 640x480 at the asked depth,
    // then at 8 bits, then at 16, and a fourth box reports the failure. The other rows stop at the
    // first step that the offered mode satisfies.
    const Case cases[] = {
        {"800x600 refused", 800, 600, 16, {{640, 480, f565}}, 1, {"Can't set mode trying 640x480"}, 640, 16},
        {"320x240 refused", 320, 240, 16, {{640, 480, f565}}, 1, {"Can't set mode 320x240, trying 648x480."}, 640, 16},
        {"only 8-bit", 640, 480, 16, {{640, 480, f8}}, 1, {"Can't set mode trying 640x480x8"}, 640, 8},
        {"nothing",
         800,
         600,
         16,
         {{1024, 768, f565}},
         0,
         {"Can't set mode trying 640x480", "Can't set mode trying 640x480x8", "Can't set mode trying 640x480x16",
          "SetMode failed err="},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each row starts with no message boxes, so the count below belongs to this
        // row alone.
        HeadlessHost local;
        Host_Set(&local);
        DDRelease(true);
        gDD = DDState_t{};
        DDraw_SetOfferedModes(c.offered.data(), int(c.offered.size()));
        ASSERT_EQ(DDInit(FakeWindow(), true, true), 1);
        EXPECT_EQ(DDEnable(FakeWindow(), c.w, c.h, c.bits, 2, false), c.result);
        const auto boxes = local.MessageBoxes();
        // The sizes must agree before the loop indexes boxStarts by the number of boxes.
        ASSERT_EQ(boxes.size(), c.boxStarts.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].text.rfind(c.boxStarts[i], 0), 0u) << boxes[i].text;
            EXPECT_EQ(boxes[i].caption.rfind("POS\\MYDDRAW : ", 0), 0u) << boxes[i].caption;
        }
        if (c.result == 1) {
            EXPECT_EQ(gDD.width, c.width);
            EXPECT_EQ(DDraw_CurrentMode().format.bitsPerPixel, c.bits8);
        }
        // The local host dies at the end of this pass, so the fixture's own is put back first.
        Host_Set(&host);
    }
}

TEST_F(DDrawLayerTest, EightBitPrimaryGetsThePalette)
{
    // FullScreen asks for 16 bits while only an 8-bit mode is offered, so the 8-bit primary is
    // reached through the fall-back.
    FullScreen({8, 0, 0, 0});
    EXPECT_EQ(gDD.colourKey, 255u);
    ASSERT_NE(gDD.palette, nullptr);
    EXPECT_EQ(gDDPalette[5].peRed, 0);
    EXPECT_EQ(gDDPalette[250].peGreen, 0);
    EXPECT_EQ(gDDPalette[255].peBlue, 255);
    // Entry 0xB7 is binary 101 101 11, read as three bits of red, three of green and two of blue:
    // 5 * 32 = 160, again 160, and 3 * 64 = 192.
    EXPECT_EQ(gDDPalette[0xB7].peRed, 0xA0);
    EXPECT_EQ(gDDPalette[0xB7].peGreen, ((0xB7 >> 2) & 7) * 32);
    EXPECT_EQ(gDDPalette[0xB7].peBlue, 3 * 64);
}

// Line-mode copies of a 640x240 picture to the 640x480 primary, in each copy mode, in both layouts.
class LineModeTest : public DDrawLayerTest, public testing::WithParamInterface<bool>
{
};

INSTANTIATE_TEST_SUITE_P(Layouts, LineModeTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "L565" : "L555"; });

TEST_P(LineModeTest, CopyModesWriteEvenOddAndAveragedLines)
{
    const bool is565 = GetParam();
    FullScreen(is565 ? DDrawFormat{16, 0xF800, 0x07E0, 0x001F} : DDrawFormat{16, 0x7C00, 0x03E0, 0x001F});
    BMP_t src{};
    ASSERT_EQ(BMP_New(&src, 640, 240, is565 ? PTYPE_RGB565 : PTYPE_RGB555, BMP_SYSTEMMEMORY), 0);
    auto* s = static_cast<uint16_t*>(BMP_LockPtr(&src));
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 640 * 240; ++i) {
        // Unsigned arithmetic may wrap here without harm. From one row to the next the value moves
        // by 640 * 40503 / 8, which is 28976 modulo 65536, so an averaged line cannot pass for a
        // plain copy.
        s[i] = uint16_t(i * 40503u >> 3);
    }
    BMP_Unlock(&src);
    // Averages two pixels at once. For 565 the masks drop low channel bits so that halving does
    // not spill into the channel below, and 64 bits hold the top carry: 0xFFFF with itself gives
    // 0xF7DE in the upper pixel. For 555 green is summed apart from red and blue, and the low bit
    // goes after adding, so 0x7FFF with itself stays 0x7FFF.
    auto average = [is565](uint32_t a, uint32_t b) {
        if (is565) {
            return uint32_t((uint64_t(a & 0xF7DEF7DFu) + uint64_t(b & 0xF7DEF7DFu)) >> 1);
        }
        return ((((a & 0x03E003E0u) + (b & 0x03E003E0u)) & 0x07C007C0u) |
                (((a & 0x7C1F7C1Fu) + (b & 0x7C1F7C1Fu)) & 0xF83EF83Fu)) >>
               1;
    };
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        RECT clear{0, 0, 640, 480};
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        // A known background colour, so that mode 1 can be seen to leave the odd lines alone.
        fx.dwFillColor = 0x1234;
        ASSERT_EQ(gDD.primary->Blt(&clear, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        RECT all{0, 0, 640, 240};
        DDCopyToPrimary(src.surface, &all, mode);
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(gDD.primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const auto* base = static_cast<const uint8_t*>(d.lpSurface);
        // Rows are found through lPitch in bytes, since a surface's rows may be longer than its
        // visible width.
        auto line = [&](int y) { return reinterpret_cast<const uint16_t*>(base + ptrdiff_t(y) * d.lPitch); };
        // Rows 0, 7 and so on up to 238 are sampled, and two pixels are compared per step as one
        // 32-bit word.
        for (int y = 0; y < 240; y += 7) {
            for (int x = 0; x < 640; x += 2) {
                const uint16_t* src0 = s + y * 640;
                ASSERT_EQ(line(2 * y)[x], src0[x]);
                uint32_t pair;
                std::memcpy(&pair, line(2 * y + 1) + x, 4);
                uint32_t a, b;
                std::memcpy(&a, src0 + x, 4);
                if (y + 1 < 240) {
                    std::memcpy(&b, src0 + 640 + x, 4);
                } else {
                    b = a;
                }
                // Mode 0 repeats the source line, mode 1 leaves the background, and mode 2
                // averages the line with the one below it.
                const uint32_t expect = mode == 0 ? a : (mode == 1 ? 0x12341234u : (y == 239 ? a : average(a, b)));
                ASSERT_EQ(pair, expect) << x << "," << y;
            }
        }
        // The last frame line of the screen is written to both screen lines.
        if (mode == 2) {
            EXPECT_EQ(std::memcmp(line(478), line(479), 1280), 0);
        }
        // The primary has to be unlocked before the next pass, because DirectDraw refuses a Blt on
        // a locked surface.
        gDD.primary->Unlock(nullptr);
    }
    BMP_Free(&src);
}

} // namespace
