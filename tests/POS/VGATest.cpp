// Display set-up and presentation: the mode fall-backs with their boxes, pixel-exact screens of the three copy
// modes in both 16-bit layouts, shake and flash, dirty bands, the 8-bit path and the buffer locks.
#include "POS/VGA.h"
#include "POS/MYDDRAW.h"
#include "POS/SYS.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"
#include "platform/faults.h"
#include "platform/host/headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace vga_test {

namespace {

// Checks what ends up on the screen, pixel by pixel, against values worked out separately from the
// emulated video memory. Screen sets the display mode, fills the video memory with a repeatable
// pattern and paints the screen with a marker; a test then marks areas dirty or copies directly,
// and Shown fetches the finished frame. BandAverage, LineModeAverage and ExpectScreen give the
// wanted pixels for the two copy paths. Copy mode, dirty bands, shake, flash and the choice of
// line copy are globals, so the fixture saves or resets them around each test.
struct Layout
{
    const char* name;
    // Bits per pixel, then the red, green and blue masks. This, the display type and the pixel
    // type describe the same layout to three different interfaces and have to agree.
    DDrawFormat format;
    DispType dispType;
    PTYPE ptype;
};
const Layout k565{"565", {16, 0xF800, 0x07E0, 0x001F}, DISPTYPE_RGB565, PTYPE_RGB565};
const Layout k555{"555", {16, 0x7C00, 0x03E0, 0x001F}, DISPTYPE_RGB555, PTYPE_RGB555};

constexpr uint16_t kMarker = 0x1234; // what the screen held before a presentation

class VgaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Host_Set(&host);
        Fault_DisarmAll();
        // Drops any mode list that is still set; a test that needs one calls Offer.
        DDraw_SetOfferedModes(nullptr, 0);
        ASSERT_EQ(SYS_CreateWindow("KIV_WINCLASS", "t", 32, 64, 640, 480), 0);
        SYS_SetOutputDevice(SYS_GetWindow());
        VGA_ClearDirty();
        VGA_ShakeX = VGA_ShakeY = 0;
        // Both settings are changed by tests and given back in TearDown.
        copyMode_ = VGA_GetCopyMode();
        wideStores_ = VGA_WideStores;
    }
    void TearDown() override
    {
        // An effect's frame leaves the next one marked whole: one presentation with none takes that mark off.
        VGA_ShakeX = VGA_ShakeY = 0;
        VGA_FlashRGB[0] = VGA_FlashRGB[1] = VGA_FlashRGB[2] = 0;
        VGA_PresentDirty(nullptr, 0, 0, 640, 240);
        VGA_ClearDirty();
        VGA_SetCopyMode(copyMode_);
        VGA_WideStores = wideStores_;
        VGA_Release();
        VGA_FullScreenSet(0); // with no display: only the record
        PSXEMU_VideoRelease();
        DDraw_SetOfferedModes(nullptr, 0);
        Fault_DisarmAll();
        SYS_SetOutputDevice(nullptr);
        SYS_DestroyWindow();
        // Taken away last, as the calls above still work on it, and before the member it points to
        // is destroyed.
        Host_Set(nullptr);
    }
    int copyMode_ = 0;
    bool wideStores_ = false;
    void Offer(std::vector<DDrawMode> modes) { DDraw_SetOfferedModes(modes.data(), int(modes.size())); }
    // Full screen at 640x480 in the layout, with the emulated video memory in the same layout and a pattern.
    void Screen(const Layout& layout)
    {
        Offer({{640, 480, layout.format}});
        // With no display yet this just records the wish, which VGA_DisplaySet then follows.
        VGA_FullScreenSet(1);
        ASSERT_EQ(VGA_DisplaySet(640, 480, 16, 2, nullptr), 0);
        ASSERT_EQ(VGA_GetPixelType(), layout.ptype);
        PSXEMU_Init(0);
        PSXEMU_SetDispType(layout.dispType);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        // A fixed seed makes each run use the same picture. The upper half of each number is taken
        // because the low bits of such a generator repeat after short cycles; the first pixel is
        // 0xD3DC.
        uint32_t seed = 12345;
        for (uint32_t i = 0; i < kVramPixels; ++i) {
            seed = seed * 1103515245u + 12345u;
            _psxemu_videomem.memory[i] = uint16_t(seed >> 16);
        }
        FillScreen(kMarker);
    }
    void FillScreen(uint16_t value)
    {
        const RECT all{0, 0, 640, 480};
        ASSERT_EQ(VGA_FillScreenRect(&all, value), 0);
    }
    // Rows lie kVramWidth pixels apart, not 640, as the frame is just a part of the video memory.
    uint16_t Vram(int x, int y) const { return _psxemu_videomem.memory[y * kVramWidth + x]; }
    void PresentAll(int mode)
    {
        VGA_SetCopyMode(mode);
        VGA_MarkDirty(0, 0, 640, 240);
        VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
        // Takes the marks off, so that what a test presents next depends on its own marks.
        VGA_ClearDirty();
    }
    HeadlessFrame Shown()
    {
        // Drawing may still be pending, and the host's last frame would then be an older one.
        DDraw_PresentPending();
        auto frame = host.LastFrame();
        EXPECT_TRUE(frame.has_value());
        return frame.value_or(HeadlessFrame{});
    }
    static uint16_t At(const HeadlessFrame& f, int x, int y)
    {
        uint16_t v;
        std::memcpy(&v, f.pixels.data() + (size_t(y) * f.width + x) * 2, 2);
        return v;
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const HeadlessMessageBox& b : host.MessageBoxes()) {
            out.push_back(b.text);
        }
        return out;
    }
    HeadlessHost host;
};

// The odd-line average of two frame pixels at column x, from the pair arithmetic as written: a 33-bit sum.
uint16_t BandAverage(uint16_t a0, uint16_t a1, uint16_t b0, uint16_t b1, int x, PTYPE type)
{
    // The masks clear the lowest bit of each component, so halving cannot push it into the
    // component below. Bit 0 of the pair has nothing below it and is kept: two blue levels of 1
    // average to 1 in the even column but to 0 in the odd one.
    const uint64_t mask = type == PTYPE_RGB565 ? 0xF7DEF7DFu : 0x7BDE7BDFu;
    const uint64_t a = a0 | uint64_t(a1) << 16, b = b0 | uint64_t(b1) << 16;
    // Two bright reds in the upper pixel carry into bit 32. The 64-bit sum keeps that carry, and
    // the shift brings it back to bit 31.
    const uint32_t out = uint32_t(((a & mask) + (b & mask)) >> 1);
    // The even column is the low half of the pair and the odd column the high half.
    return uint16_t((x & 1) ? out >> 16 : out);
}

// The full-area line copy's average: 5-6-5 as the band copies, 5-5-5 exact per component.
uint16_t LineModeAverage(uint16_t a0, uint16_t a1, uint16_t b0, uint16_t b1, int x, PTYPE type)
{
    if (type == PTYPE_RGB565) {
        return BandAverage(a0, a1, b0, b1, x, type);
    }
    const uint32_t a = a0 | uint32_t(a1) << 16, b = b0 | uint32_t(b1) << 16;
    // Green is added apart from red and blue, so each sum has a free bit above it for its carry.
    // The second masks drop the lowest bit of each sum before the shift: blue 31 and 30 make 61,
    // cut to 60, halved to 30.
    const uint32_t out = ((((a & 0x03E003E0u) + (b & 0x03E003E0u)) & 0x07C007C0u) |
                          (((a & 0x7C1F7C1Fu) + (b & 0x7C1F7C1Fu)) & 0xF83EF83Fu)) >>
                         1;
    return uint16_t((x & 1) ? out >> 16 : out);
}

using Averager = uint16_t (*)(uint16_t, uint16_t, uint16_t, uint16_t, int, PTYPE);

// The screen a copy mode makes of the video memory's 640x240 frame, over a screen that held kMarker.
void ExpectScreen(const HeadlessFrame& f, int mode, PTYPE type, Averager average)
{
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    // Stops after five wrong pixels, since one fault in a copy could otherwise report hundreds of
    // thousands.
    int bad = 0;
    for (int y = 0; y < 480 && bad < 5; ++y) {
        const int line = y / 2;
        for (int x = 0; x < 640 && bad < 5; ++x) {
            // The averages work on pairs that start at an even column, so column 333 needs pixels
            // 332 and 333.
            const int pair = x & ~1;
            const uint16_t* row = _psxemu_videomem.memory + line * kVramWidth;
            uint16_t want = row[x];
            // Each frame line covers two screen lines, and the even one is a plain copy in all
            // modes. The odd one repeats it in mode 0, keeps the old screen in mode 1 and is an
            // average with the next frame line in mode 2.
            if (y & 1) {
                if (mode == 1) {
                    want = kMarker;
                } else if (mode == 2 && line < 239) {
                    const uint16_t* next = row + kVramWidth;
                    want = average(row[pair], row[pair + 1], next[pair], next[pair + 1], x, type);
                }
            }
            uint16_t got;
            std::memcpy(&got, f.pixels.data() + (size_t(y) * 640 + x) * 2, 2);
            if (got != want) {
                ADD_FAILURE() << "screen (" << x << ", " << y << "): " << std::hex << got << " want " << want;
                ++bad;
            }
        }
    }
}

struct ModeCase
{
    const Layout* layout;
    int mode;
};

// GoogleTest finds this by its name and argument types and uses it in failure messages; without it
// the parameter would be shown as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.layout->name << " mode " << c.mode;
}

// The display fixture with a parameter added, so each test below runs once for each pair of layout
// and mode.
class VgaModeTest : public VgaTest, public testing::WithParamInterface<ModeCase>
{
};

TEST_P(VgaModeTest, DirtyPresentationWritesTheModesScreen)
{
    const ModeCase c = GetParam();
    Screen(*c.layout);
    PresentAll(c.mode);
    ExpectScreen(Shown(), c.mode, c.layout->ptype, BandAverage);
}

TEST_P(VgaModeTest, FullAreaCopyWritesTheModesScreen)
{
    const ModeCase c = GetParam();
    Screen(*c.layout);
    const RECT frame{0, 0, 640, 240};
    // Takes the mode as an argument and needs no dirty marks. This path averages 5-5-5 pixels
    // exactly, hence the other averaging function below.
    VGA_CopyToFrontMode(&_psxemu_videomem, &frame, c.mode);
    ExpectScreen(Shown(), c.mode, c.layout->ptype, LineModeAverage);
}

INSTANTIATE_TEST_SUITE_P(Modes, VgaModeTest,
                         testing::Values(ModeCase{&k565, 0}, ModeCase{&k565, 1}, ModeCase{&k565, 2}, ModeCase{&k555, 0},
                                         ModeCase{&k555, 1}, ModeCase{&k555, 2}),
                         [](const testing::TestParamInfo<ModeCase>& p) {
                             // Test names allow letters, digits and underscores, so the readable
                             // form from PrintTo, which has spaces, can't be used here.
                             return std::string(p.param.layout->name) + "_mode" + std::to_string(p.param.mode);
                         });

TEST_F(VgaTest, ModeTwoBandAveragesWithTheLineBelowTheBand)
{
    Screen(k565);
    VGA_SetCopyMode(2);
    VGA_MarkDirty(0, 8, 640, 8); // band 1 only: frame lines 8-15
    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
    const HeadlessFrame f = Shown();
    // Line 15's odd screen line is its average with frame line 16, which lies outside the band.
    for (int x : {0, 1, 333, 639}) {
        SCOPED_TRACE(x);
        const int pair = x & ~1;
        EXPECT_EQ(At(f, x, 31),
                  BandAverage(Vram(pair, 15), Vram(pair + 1, 15), Vram(pair, 16), Vram(pair + 1, 16), x, PTYPE_RGB565));
        EXPECT_EQ(At(f, x, 30), Vram(x, 15));
        EXPECT_EQ(At(f, x, 14), kMarker); // band 0 was clean
        EXPECT_EQ(At(f, x, 32), kMarker);
    }
}

TEST_F(VgaTest, DirtyBandsWidenToAlignedColumnsAndStayInsideTheFrame)
{
    struct Case
    {
        int x, y, w, h;
        std::vector<std::pair<int, VGA_Band>> marked; // band index and edges; all others clean
    };
    const Case cases[] = {
        {10, 2, 20, 4, {{0, {0, 32}}}},
        {10, 5, 20, 4, {{0, {0, 32}}, {1, {0, 32}}}},
        {100, 20, 1, 1, {{2, {96, 128}}}},
        // Rectangles reaching outside the frame mark only what lies inside it.
        {-40, 230, 100, 50, {{28, {0, 64}}, {29, {0, 64}}}},
        {600, -30, 200, 40, {{0, {576, 640}}, {1, {576, 640}}}},
        {0, 400, 640, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        VGA_ClearDirty();
        VGA_MarkDirty(c.x, c.y, c.w, c.h);
        for (int b = 0; b < kVgaBandCount; ++b) {
            // Edges of -1 stand for a clean band.
            VGA_Band want{-1, -1};
            for (const auto& [index, edges] : c.marked) {
                if (index == b) {
                    want = edges;
                }
            }
            EXPECT_EQ(VGA_DirtyBands[b].left, want.left) << "band " << b;
            EXPECT_EQ(VGA_DirtyBands[b].right, want.right) << "band " << b;
        }
    }
    // A second mark widens a band to the union of both.
    VGA_ClearDirty();
    VGA_MarkDirty(200, 0, 10, 8);
    VGA_MarkDirty(40, 0, 10, 8);
    // The marks widen to 192 to 224 and 32 to 64. The edges hold just the outer limits, so the
    // unmarked columns from 64 to 192 fall between them.
    EXPECT_EQ(VGA_DirtyBands[0].left, 32);
    EXPECT_EQ(VGA_DirtyBands[0].right, 224);
}

TEST_F(VgaTest, DirtyPresentationCopiesOnlyTheMarkedBands)
{
    Screen(k555);
    VGA_SetCopyMode(0);
    VGA_MarkDirty(100, 50, 30, 10); // bands 6 and 7 (lines 48-63), columns 96-160: merged into one copy
    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
    const HeadlessFrame f = Shown();
    // The steps of 3 and 7 visit even and odd lines and columns in turn without testing each
    // pixel.
    for (int y = 0; y < 480; y += 3) {
        for (int x = 0; x < 640; x += 7) {
            const bool inside = y >= 96 && y < 128 && x >= 96 && x < 160;
            ASSERT_EQ(At(f, x, y), inside ? Vram(x, y / 2) : kMarker) << x << "," << y;
        }
    }
}

TEST_F(VgaTest, DirtyPresentationSkipsTheUnmarkedColumnsBetweenMarksInOneBand)
{
    Screen(k565);
    VGA_SetCopyMode(2);
    VGA_MarkDirty(0, 8, 32, 16);   // bands 1 and 2, column 0
    // Columns here are 32 pixels wide: 580 to 589 lies in column 18, which spans 576 to 608. The
    // edges of band 1 therefore run from 0 to 608, and columns 1 to 17 between them must still be
    // left alone.
    VGA_MarkDirty(580, 8, 10, 8);  // band 1, column 18
    VGA_MarkDirty(608, 16, 32, 8); // band 2, columns 19 and the last, to the frame's edge
    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
    const HeadlessFrame f = Shown();
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; x += 3) {
            // On the screen a band is 16 lines high, because each frame line is shown twice.
            const int band = y / 16, column = x / 32;
            const bool marked = (band == 1 || band == 2) && (column == 0 || (band == 1 ? column == 18 : column >= 19));
            if (!marked) {
                ASSERT_EQ(At(f, x, y), kMarker) << x << "," << y;
            } else if (y % 2 == 0) {
                ASSERT_EQ(At(f, x, y), Vram(x, y / 2)) << x << "," << y;
            } else {
                // For the averaged lines it is enough here that they were written. Their exact
                // values are checked by the mode tests, and the fixed pattern keeps the result
                // from changing between runs.
                ASSERT_NE(At(f, x, y), kMarker) << x << "," << y;
            }
        }
    }
}

TEST_F(VgaTest, ShakeMovesThePictureAndBlackensWhatItUncovers)
{
    struct Case
    {
        int shakeX, shakeY;
    };
    for (const Case c : {Case{0, 3}, Case{0, -1}, Case{8, 0}, Case{-8, 0}}) {
        SCOPED_TRACE(testing::Message() << "shake " << c.shakeX << "," << c.shakeY);
        Screen(k565);
        VGA_SetCopyMode(0);
        VGA_ShakeX = c.shakeX;
        VGA_ShakeY = c.shakeY;
        VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240); // a shake alone marks the whole frame
        VGA_ClearDirty();
        const HeadlessFrame f = Shown();
        const uint16_t black = 0;
        for (int y = 0; y < 480; y += 1) {
            for (int x = 0; x < 640; x += 5) {
                // The shift is in frame pixels, so one step of shakeY moves the picture by two
                // screen lines.
                const int sx = x - c.shakeX, sy = y / 2 - c.shakeY;
                const bool strip = (c.shakeY > 0 && y < 2 * c.shakeY) || (c.shakeY < 0 && y >= 479 + 2 * c.shakeY) ||
                                   (c.shakeX > 0 && x < c.shakeX) || (c.shakeX < 0 && x >= 640 + c.shakeX);
                // The video memory is read outside the strip alone, where sx and sy are sure to
                // lie inside the frame.
                const uint16_t want = strip ? black : Vram(sx, sy);
                ASSERT_EQ(At(f, x, y), want) << x << "," << y;
            }
        }
        VGA_ShakeX = VGA_ShakeY = 0;
        // Screen sets up both the display and the video memory, so both are given back before the
        // next case calls it again.
        VGA_Release();
        PSXEMU_VideoRelease();
    }
}

TEST_F(VgaTest, FlashOrsEveryPixelAndEffectsForceAWholeCopyInTheNextFrameToo)
{
    Screen(k565);
    VGA_SetCopyMode(2);
    VGA_FlashRGB[0] = 0x80; // red level 128: 16 in five bits
    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
    VGA_ClearDirty();
    const uint16_t flash = uint16_t(16 << 11);
    // The word holds the flash colour twice, for two pixels at a time: 0x8000 becomes 0x80008000.
    EXPECT_EQ(VGA_FlashWord, uint32_t(flash) * 0x10001u);
    HeadlessFrame f = Shown();
    for (int x : {0, 1, 320, 639}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(At(f, x, 100), uint16_t(Vram(x, 50) | flash));
        const int pair = x & ~1;
        // The flash is put over the finished average. Applying it to the two lines first would
        // give the wrong order, so the expectation is built the same way.
        EXPECT_EQ(At(f, x, 101), uint16_t(BandAverage(Vram(pair, 50), Vram(pair + 1, 50), Vram(pair, 51),
                                                      Vram(pair + 1, 51), x, PTYPE_RGB565) |
                                          flash));
        EXPECT_EQ(At(f, x, 479), uint16_t(Vram(x, 239) | flash)); // the last line doubled, flashed too
    }
    // The next frame has no effect and nothing marked, yet is copied whole, without the flash.
    FillScreen(kMarker);
    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
    VGA_ClearDirty();
    f = Shown();
    // The test did not reset the red level, so a flash lasts for one presentation and has to be
    // asked for again.
    EXPECT_EQ(VGA_FlashWord, 0u);
    EXPECT_EQ(At(f, 320, 100), Vram(320, 50));
    // And the one after that copies nothing.
    FillScreen(kMarker);
    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
    f = Shown();
    EXPECT_EQ(At(f, 320, 100), kMarker);
}

// The 32-byte line copies against the 16-byte ones, in every mode and both layouts: whole frames and random marked
// tiles, with shakes (odd columns too) and flashes, and the full-area copies of random rectangles. The shown
// screens must be equal.
TEST_F(VgaTest, WideLineCopiesEqualTheNarrowOnes)
{
    if (!VGA_WideStores) {
        GTEST_SKIP() << "no 32-byte vectors on this processor";
    }
    for (const Layout* layout : {&k565, &k555}) {
        Screen(*layout);
        for (int mode = 0; mode < 3; ++mode) {
            // Seeded from mode and layout, so a failing round can be repeated: mode 0 uses seed 1
            // for 5-6-5 and 2 for 5-5-5.
            std::mt19937 rng(uint32_t(mode * 7 + (layout == &k565 ? 1 : 2)));
            auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
            for (int round = 0; round < 16; ++round) {
                // The round number decides what is combined. Rounds 0, 4, 8 and 12 mark the whole
                // frame, rounds 2, 6, 10 and 14 flash, and round 6 has a shake in both directions
                // as well.
                const bool whole = round % 4 == 0;
                const int shakeX = round % 3 == 0 ? pick(-9, 9) : 0, shakeY = round % 5 == 1 ? pick(-4, 4) : 0;
                const uint8_t flash = round % 4 == 2 ? uint8_t(pick(8, 255)) : 0;
                std::vector<RECT> marks;
                for (int k = pick(1, 12); k > 0; --k) {
                    // The right and bottom fields hold width and height here, as VGA_MarkDirty
                    // takes them. Marks may reach past the frame and are cut there. Braces
                    // evaluate from left to right, which keeps the order of the random numbers
                    // fixed.
                    marks.push_back(RECT{pick(0, 620), pick(0, 230), pick(1, 300), pick(1, 60)});
                }
                // This one has true edges. Left and top end at 300 and 120, right and bottom begin
                // at 301 and 121, so the area can't be empty.
                const RECT area{pick(0, 300), pick(0, 120), pick(301, 640), pick(121, 240)};
                std::vector<uint8_t> screens[2];
                // All random choices are made above this loop, so the 16-byte pass and the 32-byte
                // pass get the same work.
                for (int wide = 0; wide < 2; ++wide) {
                    VGA_WideStores = wide != 0;
                    // A presentation without effects first, so no whole copy owed from the round before.
                    VGA_ShakeX = VGA_ShakeY = 0;
                    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
                    VGA_ClearDirty();
                    // Both passes start from the same screen; otherwise pixels left by the first
                    // could hide ones that the second failed to write.
                    FillScreen(kMarker);
                    VGA_SetCopyMode(mode);
                    // Rounds 7 and 15 test the full-area copy in place of the dirty bands.
                    if (round % 8 == 7) {
                        VGA_CopyToFrontMode(&_psxemu_videomem, &area, mode);
                    } else {
                        VGA_ShakeX = shakeX;
                        VGA_ShakeY = shakeY;
                        VGA_FlashRGB[1] = flash;
                        for (const RECT& r : marks) {
                            VGA_MarkDirty(r.left, r.top, r.right, r.bottom);
                        }
                        if (whole) {
                            VGA_MarkDirty(0, 0, 640, 240);
                        }
                        VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
                        VGA_ClearDirty();
                    }
                    screens[wide] = Shown().pixels;
                }
                VGA_WideStores = true;
                VGA_ShakeX = VGA_ShakeY = 0;
                // Without this check two empty frames would count as equal.
                ASSERT_EQ(screens[0].size(), size_t(640 * 480 * 2));
                // The vectors are compared inside ASSERT_TRUE, since ASSERT_EQ would try to print
                // 614400 bytes on a mismatch.
                ASSERT_TRUE(screens[0] == screens[1])
                    << layout->name << " mode " << mode << " round " << round << " shake " << shakeX << "," << shakeY
                    << " flash " << int(flash);
            }
        }
        VGA_Release();
        PSXEMU_VideoRelease();
    }
}

// Modes 0 and 1 copy a band's lines in one call; every screen must equal the 16-byte copy's.
TEST_F(VgaTest, WideBandCopiesEqualTheNarrowOnes)
{
    if (!VGA_WideStores) {
        GTEST_SKIP() << "no 32-byte vectors on this processor";
    }
    struct Case
    {
        const char* name;
        std::vector<RECT> marks; // x, y, width, height
        int shakeX, shakeY;
        uint8_t flash;
    };
    // Shaking by 5 leaves 635 visible columns and shaking by 7 starts at an odd column, so the
    // copies meet widths and addresses that are not multiples of their vector size. The tile 33
    // wide widens to 64, and the one at 600, 200 ends in the frame's last corner.
    const Case cases[] = {
        {"whole frame", {{0, 0, 640, 240}}, 0, 0, 0},
        {"whole frame shaken left: odd widths", {{0, 0, 640, 240}}, -5, 0, 0},
        {"whole frame shaken right and down: odd columns", {{0, 0, 640, 240}}, 7, 3, 0},
        {"whole frame shaken up, flashed", {{0, 0, 640, 240}}, 0, -2, 200},
        {"tiles of several bands", {{32, 0, 64, 16}, {96, 40, 200, 9}, {600, 200, 40, 40}, {0, 232, 33, 8}}, 0, 0, 0},
        {"one band of one tile", {{320, 100, 32, 8}}, 0, 0, 0},
    };
    for (const Layout* layout : {&k565, &k555}) {
        Screen(*layout);
        for (int mode = 0; mode < 2; ++mode) {
            for (const Case& c : cases) {
                // Runs one complete presentation from a known state, so that the calls for the two
                // copy widths differ in VGA_WideStores alone.
                auto present = [&](const std::vector<RECT>& marks, int shakeX, int shakeY, uint8_t flash) {
                    VGA_ShakeX = VGA_ShakeY = 0;
                    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240); // pays any whole copy owed
                    VGA_ClearDirty();
                    FillScreen(kMarker);
                    VGA_SetCopyMode(mode);
                    VGA_ShakeX = shakeX;
                    VGA_ShakeY = shakeY;
                    VGA_FlashRGB[0] = flash;
                    for (const RECT& r : marks) {
                        VGA_MarkDirty(r.left, r.top, r.right, r.bottom);
                    }
                    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
                    VGA_ClearDirty();
                    // Shake stays set until someone clears it, unlike the flash.
                    VGA_ShakeX = VGA_ShakeY = 0;
                    return Shown().pixels;
                };
                VGA_WideStores = false;
                // The 16-byte copy is the reference; its own pixels are checked by the other
                // tests.
                const std::vector<uint8_t> reference = present(c.marks, c.shakeX, c.shakeY, c.flash);
                VGA_WideStores = true;
                EXPECT_TRUE(present(c.marks, c.shakeX, c.shakeY, c.flash) == reference)
                    << layout->name << " mode " << mode << ": " << c.name;
            }
        }
        VGA_Release();
        PSXEMU_VideoRelease();
    }
}

TEST_F(VgaTest, ModeRequestsFallBackWithTheirBoxes)
{
    // Each case gives the modes the display offers, the size asked for, and the expected outcome.
    // Boxes must appear in the order listed, one for each step of the fall-back; in the last case
    // 8 bits and then 16 bits are tried before the set-up gives up with -1 and pixel type 0.
    struct Case
    {
        const char* name;
        std::vector<DDrawMode> offered;
        int width, height;
        int result;
        PTYPE ptype;
        std::vector<std::string> boxes;
    };
    const DDrawFormat rgb565{16, 0xF800, 0x07E0, 0x001F};
    const DDrawFormat pal8{8, 0, 0, 0};
    const Case cases[] = {
        {"set at once", {{640, 480, rgb565}}, 640, 480, 0, PTYPE_RGB565, {}},
        {"large mode refused", {{640, 480, rgb565}}, 800, 600, 0, PTYPE_RGB565, {"Can't set mode trying 640x480"}},
        {"small mode refused",
         {{640, 480, rgb565}},
         320,
         240,
         0,
         PTYPE_RGB565,
         {"Can't set mode 320x240, trying 648x480.\nThis will visibly decrease the performance\nPlease make sure to "
          "have the latest version\nof the video drivers.\n\nDirectDraw error:\n " +
          std::string(DDErrorText(DDERR_INVALIDMODE))}},
        {"no 16 bits", {{640, 480, pal8}}, 640, 480, 0, PTYPE_PAL8, {"Can't set mode trying 640x480x8"}},
        {"nothing fits",
         {{1024, 768, rgb565}},
         640,
         480,
         -1,
         0,
         {"Can't set mode trying 640x480x8", "Can't set mode trying 640x480x16",
          "SetMode failed err=" + std::to_string(int(DDERR_INVALIDMODE))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A host of its own makes sure that the boxes counted belong to this case. The fixture's
        // host is put back below, before this one goes out of scope.
        HeadlessHost fresh;
        Host_Set(&fresh);
        Offer(c.offered);
        VGA_FullScreenSet(1);
        EXPECT_EQ(VGA_DisplaySet(c.width, c.height, 16, 2, nullptr), c.result);
        EXPECT_EQ(VGA_GetPixelType(), c.ptype);
        std::vector<std::string> texts;
        for (const HeadlessMessageBox& b : fresh.MessageBoxes()) {
            texts.push_back(b.text);
            // Only the beginning is compared, because what follows is a line number that moves
            // with the source.
            EXPECT_EQ(b.caption.rfind("POS\\MYDDRAW : ", 0), 0u) << b.caption;
        }
        EXPECT_EQ(texts, c.boxes);
        if (c.result == 0) {
            // The size is 640x480 in all successful cases, also when 800x600 or 320x240 was asked
            // for.
            EXPECT_EQ(VGA_GetScreen()->width, 640);
            EXPECT_EQ(VGA_GetScreen()->height, 480);
        } else {
            // A failed set-up leaves the screen record empty, and nothing is filled into it.
            EXPECT_EQ(VGA_GetScreen()->surface, nullptr);
            const RECT all{0, 0, 640, 480};
            EXPECT_EQ(VGA_FillScreenRect(&all, 0), -1);
        }
        VGA_Release();
        Host_Set(&host);
    }
}

TEST_F(VgaTest, FailedSetUpsReportFailureWithTheRecordsClear)
{
    struct Case
    {
        const char* point;
        // Null where the test does not look at the error message.
        const char* error;
    };
    const Case cases[] = {
        {kFaultDirectDrawCreate, "VGA_DisplaySet(): DDInit failed"},
        {"IDirectDraw::CreateSurface.Primary", nullptr},
        {"IDirectDrawSurface::GetSurfaceDesc.Primary",
         "VGA_DisplaySet: problem calling IDirectDrawSurface_GetSurfaceDesc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        Offer({{640, 480, k565.format}});
        VGA_FullScreenSet(1);
        // The surface description is read once by the surface set-up; the display set-up's own read fails.
        Fault_Arm(c.point, DDERR_GENERIC, 1, std::string(c.point).find("GetSurfaceDesc") != std::string::npos ? 1 : 0);
        EXPECT_EQ(VGA_DisplaySet(640, 480, 16, 2, nullptr), -1);
        if (c.error) {
            EXPECT_STREQ(PsxSeam_LastError(), c.error);
        }
        // Nothing half-finished may remain: pixel type, surface and size all go back to zero,
        // which the next attempt relies on.
        EXPECT_EQ(VGA_GetPixelType(), 0);
        EXPECT_EQ(VGA_GetScreen()->surface, nullptr);
        EXPECT_EQ(VGA_GetScreen()->width, 0);
        Fault_DisarmAll();
        // The next attempt starts afresh and succeeds.
        EXPECT_EQ(VGA_DisplaySet(640, 480, 16, 2, nullptr), 0);
        EXPECT_EQ(VGA_GetPixelType(), PTYPE_RGB565);
        VGA_Release();
    }
    VGA_Release(); // again: nothing left to release
}

TEST_F(VgaTest, WindowProcedureFailureEndsTheProgramAfterItsBox)
{
    for (const char* point : {"GetWindowLongA", "SetWindowLongA"}) {
        SCOPED_TRACE(point);
        HeadlessHost fresh;
        Host_Set(&fresh);
        // Turns the end of the process into a ProcessExit exception, so the test can watch it and
        // go on.
        Kernel_SetExitThrows(true);
        Fault_Arm(point, 0);
        try {
            VGA_DisplaySet(640, 480, 16, 2, nullptr);
            // Reached if the set-up returned although a fault was armed.
            ADD_FAILURE() << "no exit";
        } catch (const ProcessExit& e) {
            EXPECT_EQ(e.code, 0);
        }
        // Switched off again at once, so that the rest of the program ends normally.
        Kernel_SetExitThrows(false);
        ASSERT_EQ(fresh.MessageBoxes().size(), 1u);
        const std::string want =
            std::string("VGA_DisplaySet: ") + (point[0] == 'G' ? "Get" : "Set") + "WindowLong failed.\nExiting";
        EXPECT_EQ(fresh.MessageBoxes()[0].text, want);
        Fault_DisarmAll();
        Host_Set(&host);
    }
}

TEST_F(VgaTest, FullScreenSwitchBeforeTheDisplayOnlyRecordsAndAFailedSwitchGoesBack)
{
    EXPECT_EQ(VGA_FullScreenSet(1), 0);
    EXPECT_EQ(VGA_IsFullScreen(), 1);
    EXPECT_EQ(VGA_FullScreenSet(0), 0);
    EXPECT_EQ(VGA_IsFullScreen(), 0);
    // In a window the display is set without a mode change; the switch to full screen then fails.
    ASSERT_EQ(VGA_DisplaySet(640, 480, 16, 2, nullptr), 0);
    // A count of -1 keeps the fault active until it is disarmed, so further tries within the same
    // switch fail too.
    Fault_Arm("IDirectDraw::SetDisplayMode", DDERR_INVALIDMODE, -1);
    EXPECT_EQ(VGA_FullScreenSet(1), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "VGA_FullScreenSet(): Cannot switch screen mode !!");
    EXPECT_EQ(VGA_IsFullScreen(), 0);
    EXPECT_NE(VGA_GetScreen()->surface, nullptr); // set again in the old mode
    Fault_DisarmAll();
    Offer({{640, 480, k565.format}});
    EXPECT_EQ(VGA_FullScreenSet(1), 0);
    EXPECT_EQ(VGA_IsFullScreen(), 1);
    EXPECT_EQ(VGA_GetPixelType(), PTYPE_RGB565);
}

TEST_F(VgaTest, EightBitScreenGetsPaletteIndicesAndAPaletteMessageRebuildsTheMap)
{
    // With nothing but an 8-bit mode on offer, the request for 16 bits ends in the palette type.
    Offer({{640, 480, DDrawFormat{8, 0, 0, 0}}});
    VGA_FullScreenSet(1);
    ASSERT_EQ(VGA_DisplaySet(640, 480, 16, 2, nullptr), 0);
    ASSERT_EQ(VGA_GetPixelType(), PTYPE_PAL8);
    PSXEMU_Init(0);
    PSXEMU_SetDispType(DISPTYPE_PAL8);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    for (uint32_t i = 0; i < kVramPixels; ++i) {
        // Multiplying by a large odd number and keeping the upper half spreads the values, so
        // neighbouring pixels differ: pixel 1 is 0x9E37.
        _psxemu_videomem.memory[i] = uint16_t(i * 2654435761u >> 16);
    }
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        PresentAll(mode); // 8-bit rows of 640 bytes: one pair of 16-bit rows would overrun the last line
        const HeadlessFrame f = Shown();
        ASSERT_EQ(f.bitsPerPixel, 8);
        for (int x : {0, 31, 640 - 1}) {
            EXPECT_EQ(f.pixels[size_t(40) * 640 + x], VGA_PaletteMap[Vram(x, 20)]);
            EXPECT_EQ(f.pixels[size_t(479) * 640 + x], VGA_PaletteMap[Vram(x, 239)]);
        }
    }
    // The map follows the 3-3-2 nearest-colour rule over the screen palette.
    PALETTEENTRY entries[256];
    gDD.palette->GetEntries(0, 0, 256, entries);
    // The brightest colour has level 7 of 7 in red and green and 3 of 3 in blue, which makes 224,
    // 224, 192.
    EXPECT_EQ(VGA_PaletteMap[0x7FFF], VGA_NearestPaletteIndex(7 * 32, 7 * 32, 3 * 64, entries, 256));
    EXPECT_EQ(VGA_PaletteMap[255], 255);

    // A new screen palette: all black but entry 200. Only the palette message makes the map follow it.
    PALETTEENTRY dark[256] = {};
    dark[200] = PALETTEENTRY{255, 255, 255, 0};
    gDD.palette->SetEntries(0, 0, 256, dark);
    const uint8_t before = VGA_PaletteMap[0x7FFF];
    PresentAll(0);
    EXPECT_EQ(VGA_PaletteMap[0x7FFF], before);
    EXPECT_EQ(VGA_WindowProc(SYS_GetWindow(), WM_PALETTECHANGED, 0, 0), 1);
    PresentAll(0);
    // White is far closer to that colour than black. For 0x0000 the many black entries tie and the
    // first one, 0, is taken.
    EXPECT_EQ(VGA_PaletteMap[0x7FFF], 200);
    EXPECT_EQ(VGA_PaletteMap[0x0000], 0);
}

TEST_F(VgaTest, NearestPaletteIndexTakesTheFirstOfEqualDistances)
{
    const PALETTEENTRY entries[4] = {{10, 10, 10, 0}, {0, 0, 0, 0}, {20, 20, 20, 0}, {0, 0, 0, 0}};
    EXPECT_EQ(VGA_NearestPaletteIndex(15, 15, 15, entries, 4), 0); // 0 and 2 equally far
    // Entries 1 and 3 are both an exact match, and the lower index is returned.
    EXPECT_EQ(VGA_NearestPaletteIndex(0, 0, 0, entries, 4), 1);
    // With no entries to search the answer is 0.
    EXPECT_EQ(VGA_NearestPaletteIndex(200, 0, 0, entries, 0), 0);
}

TEST_F(VgaTest, PixelTypeFollowsBitsAndMasks)
{
    struct Case
    {
        DWORD bits, r, g, b;
        PTYPE want;
    };
    // Red on top gives 16 or 15, and the same layout with red and blue swapped adds 100. A 16-bit
    // format with other masks gives 0. For 8, 24 and 32 bits the masks are not looked at, and 12
    // bits is unknown.
    for (const Case c : {Case{16, 0xF800, 0x07E0, 0x001F, 16}, Case{16, 0x7C00, 0x03E0, 0x001F, 15},
                         Case{16, 0x001F, 0x07E0, 0xF800, 116}, Case{16, 0x001F, 0x03E0, 0x7C00, 115},
                         Case{16, 0x0F00, 0x00F0, 0x000F, 0}, Case{8, 0, 0, 0, 8}, Case{24, 1, 2, 3, 24},
                         Case{32, 0, 0, 0, 32}, Case{12, 0, 0, 0, 0}}) {
        DDPIXELFORMAT pf{};
        pf.dwRGBBitCount = c.bits;
        pf.dwRBitMask = c.r;
        pf.dwGBitMask = c.g;
        pf.dwBBitMask = c.b;
        EXPECT_EQ(VGA_PixelTypeOf(pf), c.want) << c.bits << " " << std::hex << c.r;
    }
}

TEST_F(VgaTest, BufferLocksHoldOneLockAtATime)
{
    Screen(k565);
    EXPECT_EQ(BuffLockPtr(7), nullptr);
    EXPECT_STREQ(PsxSeam_LastError(), "BuffLockPtr wrong PTYPE");
    void* p = BuffLockPtr(kVgaFrontBuffer);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(BuffLockPtr(kVgaBackBuffer), p); // the held lock is lent again
    HDC dc = nullptr;
    // Pointer and device context exclude each other: while one is out, a request for the other is
    // refused.
    EXPECT_EQ(BuffLockDC(kVgaFrontBuffer, &dc), -1);
    EXPECT_EQ(BuffUnlock(), 0);
    EXPECT_EQ(BuffLockDC(9, &dc), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "BuffLockDC wrong PTYPE");
    ASSERT_EQ(BuffLockDC(kVgaFrontBuffer, &dc), 0);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(BuffLockPtr(kVgaFrontBuffer), nullptr); // no pointer while a device context is out
    BuffUnlock();
    // Unlocking with nothing held is harmless and returns 0.
    EXPECT_EQ(BuffUnlock(), 0);
}

TEST_F(VgaTest, FailedFrontLockCopiesNothing)
{
    Screen(k565);
    // Each arming is used up by one lock, so it is repeated for each copy below.
    Fault_Arm("IDirectDrawSurface::Lock.Primary", DDERR_GENERIC);
    PresentAll(0);
    EXPECT_EQ(At(Shown(), 10, 10), kMarker);
    const RECT frame{0, 0, 640, 240};
    Fault_Arm("IDirectDrawSurface::Lock.Primary", DDERR_GENERIC);
    VGA_CopyToFrontMode(&_psxemu_videomem, &frame, 0);
    // Number 2 in the message is the lock of the screen and number 1, further down, that of the
    // video memory.
    EXPECT_STREQ(PsxSeam_LastError(), "VGA_CopyToFront: BMP_LockPtr 2 FAILED!");
    Fault_Arm("PSXEMU::VramLock", 1);
    VGA_CopyToFrontMode(&_psxemu_videomem, &frame, 0);
    EXPECT_STREQ(PsxSeam_LastError(), "VGA_CopyToFront: BMP_LockPtr 1 FAILED!");
    EXPECT_EQ(At(Shown(), 10, 10), kMarker);
}

TEST_F(VgaTest, WholeVideoMemoryViewIsStretchedOverTheScreen)
{
    Screen(k555);
    VGA_CopyToFrontRect(&_psxemu_videomem, nullptr);
    const HeadlessFrame f = Shown();
    EXPECT_EQ(At(f, 0, 0), Vram(0, 0));
    EXPECT_EQ(At(f, 639, 479), Vram(639 * 1024 / 640, 479 * 512 / 480));
    EXPECT_EQ(At(f, 320, 240), Vram(512, 256));
}

} // namespace

} // namespace vga_test
