// Drawing library: environments, transfers, pacing, presentation hooks, texture pages, debug text, ordering
// tables and the walk's own primitives, in both pixel layouts.
#include "PSXEmu/LIBSND.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "PsxTestSupport.h"
#include "platform/faults.h"
#include "platform/host/headless.h"
#include "platform/winapi_gdi.h"

#include <stdexcept>
#include <string>
#include <vector>

// Each test runs once per pixel layout. TearDown disarms the faults first, so one left armed
// cannot hit the teardown itself. Golden adds the layout's name because the two layouts have
// pictures of their own.
class LibgpuTest : public testing::TestWithParam<TestLayout>
{
protected:
    void SetUp() override { Psx_SetUp(GetParam()); }
    void TearDown() override
    {
        Fault_DisarmAll();
        Psx_TearDown();
    }
    std::string Golden(const std::string& name) const { return name + "_" + LayoutName(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Layouts, LibgpuTest, testing::Values(TestLayout::L555, TestLayout::L565), LayoutParamName);

TEST_P(LibgpuTest, EnvironmentsFillDefaultsAndSetTheClip)
{
    DrawEnv d;
    ASSERT_EQ(SetDefDrawEnv(&d, 0, 0, 640, 240), &d);
    EXPECT_EQ(d.offsetX, 0);
    EXPECT_EQ(d.texWinW, 640);
    EXPECT_EQ(d.option[0], 1);
    PutDrawEnv(&d);
    EXPECT_EQ(gClipRect.left, 0);
    EXPECT_EQ(gClipRect.top, 0);
    // Clip limits are in sixteenths of a pixel and name the last pixel inside: 639 * 16 = 10224
    // and 239 * 16 = 3824.
    EXPECT_EQ(gClipRect.right, 10224);
    EXPECT_EQ(gClipRect.bottom, 3824);
    EXPECT_EQ(gClipRect.nearLimit, 500);
    EXPECT_EQ(gClipRect.farLimit, 10000000);

    // An area reaching outside the memory is clamped to it.
    SetDefDrawEnv(&d, -20, 400, 2000, 300);
    // Rows 400 to 699 are cut at 511, which leaves a height of 112, and the width becomes 1024.
    // The offset keeps its -20, so clamping the clip does not shift what is drawn.
    PutDrawEnv(&d);
    EXPECT_EQ(gClipRect.left, 0);
    EXPECT_EQ(gClipRect.top, 400 * 16);
    EXPECT_EQ(gClipRect.right, 1023 * 16);
    EXPECT_EQ(gClipRect.bottom, 511 * 16);
    DrawEnv back;
    GetDrawEnv(&back);
    EXPECT_EQ(back.clipX, 0);
    EXPECT_EQ(back.clipW, 1024);
    EXPECT_EQ(back.clipH, 112);
    EXPECT_EQ(back.offsetX, -20);

    DispEnv s;
    ASSERT_EQ(SetDefDispEnv(&s, 0, 0, 640, 240), &s);
    EXPECT_EQ(s.screenW, 256);
    EXPECT_EQ(s.screenH, 240);
    EXPECT_EQ(SetDefDispEnv(nullptr, 0, 0, 1, 1), nullptr);
    EXPECT_STREQ(PsxSeam_LastError(), "SetDefDispEnv(): env == NULL");
    EXPECT_EQ(PutDrawEnv(nullptr), nullptr);
    EXPECT_STREQ(PsxSeam_LastError(), "PutDrawEnv(): env == NULL");
    EXPECT_EQ(GetDispEnv(nullptr), nullptr);
    EXPECT_STREQ(PsxSeam_LastError(), "GetDispEnv(): env == NULL");
}

TEST_P(LibgpuTest, LoadImageRoundTripsConsolePixelsAndRefusesBadRects)
{
    std::vector<ConsolePixel> pix(16 * 3);
    for (size_t i = 0; i < pix.size(); ++i) {
        // Spreads values over the colour bits and sets the mask bit on odd pixels. pix[1] is
        // 0x8AAB: its low five bits give red 11, and its mask bit must read back as 1.
        pix[i] = ConsolePixel(i * 2731 + (i & 1 ? 0x8000 : 0));
    }
    EXPECT_EQ(LoadImage16({100, 300, 16, 3}, pix.data()), 1);
    std::vector<ConsolePixel> back(pix.size());
    EXPECT_EQ(ReadImage16({100, 300, 16, 3}, back.data()), 1);
    EXPECT_EQ(back, pix);
    int r, g, b, m;
    Comps(VramAt(101, 300), r, g, b, m);
    EXPECT_EQ(r, pix[1] & 31);
    EXPECT_EQ(m, 1);

    // 1020 + 5 passes the right edge at 1024. LoadImage refuses such a rect as a whole instead of
    // clipping it, and the memory keeps its cleared value.
    EXPECT_EQ(LoadImage({1020, 0, 5, 1}, reinterpret_cast<const NativePixel*>(pix.data())), 0);
    EXPECT_EQ(VramAt(1020, 0), Native5(0, 0, 0, true));
    Fault_Arm("PSXEMU::VramLock", -1);
    // A failed lock returns 1 just as a good load does, so a caller learns of it from the last
    // error and not from the result.
    EXPECT_EQ(LoadImage({0, 0, 2, 1}, reinterpret_cast<const NativePixel*>(pix.data())), 1);
    EXPECT_STREQ(PsxSeam_LastError(), "LoadImage: can't lock the _psxemu_videomem");
    EXPECT_EQ(VramAt(0, 0), Native5(0, 0, 0, true));

    // Without memory for the conversion the pixels still arrive, unconverted.
    Fault_Arm("LIBGPU::ConvertBuffer", -1);
    EXPECT_EQ(LoadImage16({0, 10, 1, 1}, pix.data() + 5), 1);
    EXPECT_STREQ(PsxSeam_LastError(), "LoadImage16: can't do color conversion.");
    EXPECT_EQ(VramAt(0, 10), pix[5]);
}

TEST_P(LibgpuTest, FillImageClipsToMemoryAndSetsTheMask)
{
    // The part inside the memory ends at pixel 9 both ways. Colours drop their three low bits:
    // 255, 128 and 8 become 31, 16 and 1.
    EXPECT_EQ(FillImage({-10, -10, 20, 20}, 255, 128, 8), 1);
    EXPECT_EQ(VramAt(9, 9), Native5(31, 16, 1, true));
    EXPECT_EQ(VramAt(10, 9), Native5(0, 0, 0, true));
    EXPECT_EQ(VramAt(9, 10), Native5(0, 0, 0, true));
    EXPECT_EQ(FillImage({1024, 0, 4, 4}, 255, 0, 0), 0);
    // This rect ends exactly where column 0 begins, so nothing is left after clipping and the call
    // returns 0.
    EXPECT_EQ(FillImage({-4, 0, 4, 4}, 255, 0, 0), 0);
    EXPECT_EQ(FillImage({1020, 508, 10, 10}, 0, 255, 0), 1);
    EXPECT_EQ(VramAt(1023, 511), Native5(0, 31, 0, true));
    Fault_Arm("PSXEMU::VramLock", -1);
    // Unlike LoadImage, a fill that cannot lock the memory reports it with 0.
    EXPECT_EQ(FillImage({0, 0, 4, 4}, 255, 0, 0), 0);
    EXPECT_FALSE(PSXEMU_VramLocked());
}

namespace {

// Computes the colours from the pixel index, so neighbours differ and a copy that lands one pixel
// off can be seen.
void LoadRamp(int x, int y, int w, int h)
{
    std::vector<ConsolePixel> p(size_t(w) * h);
    for (int i = 0; i < w * h; ++i) {
        p[size_t(i)] = ConsolePixel((i % 32) | ((i / w) % 32) << 5 | ((i * 7) % 32) << 10);
    }
    LoadImage16({int16_t(x), int16_t(y), int16_t(w), int16_t(h)}, p.data());
}

} // namespace

TEST_P(LibgpuTest, MoveImageCopiesOverlappingRectsAndClipsTheDestination)
{
    // Both moves below overlap their source. Copying in the wrong direction would read pixels that
    // were already overwritten, and the golden picture would show them repeated.
    LoadRamp(0, 0, 24, 16);
    // Down-right overlap, up-left overlap, and a destination cut by the memory's right and bottom edges.
    EXPECT_EQ(MoveImage({0, 0, 24, 16}, 5, 3), 0);
    EXPECT_EQ(MoveImage({5, 3, 12, 8}, 2, 1), 0);
    ExpectGolden(Golden("move_overlap"), 0, 0, 32, 24);

    LoadRamp(100, 100, 16, 16);
    // Eight columns and six rows fit, so the memory's last pixel comes from source offset (7, 5).
    // For the move to (-8, -4) the first pixel comes from offset (8, 4).
    EXPECT_EQ(MoveImage({100, 100, 16, 16}, 1016, 506), 0);
    EXPECT_EQ(VramAt(1023, 511), VramAt(107, 105));
    EXPECT_EQ(MoveImage({100, 100, 16, 16}, -8, -4), 0);
    EXPECT_EQ(VramAt(0, 0), VramAt(108, 104));

    // The source is checked, not clipped: rows 500 to 512 pass the last row, 511, so the move is
    // refused with a message box.
    EXPECT_EQ(MoveImage({0, 500, 4, 13}, 0, 0), -1);
    EXPECT_STREQ(PsxSeam_LastBox(), "MoveImage: BAD SRC RECT !!!");
}

TEST_P(LibgpuTest, TexturePageAndClutWords)
{
    // A page word has the colour mode from bit 7, the blend mode from bit 5, 0x10 for y 256 and x
    // / 64 in the low bits: 2 << 7 | 640 / 64 = 0x10A.
    EXPECT_EQ(MakeTPage(2, 0, 640, 0), 0x10A);
    EXPECT_EQ(MakeTPage(1, 1, 512, 256), 0xB8);
    EXPECT_EQ(MakeClut(0, 480), 0x7800);
    SetTPage(uint16_t(3 << 7 | 2 << 5 | 0x10 | 5));
    // The word carries colour mode 3, which is taken as 2.
    EXPECT_EQ(GpuTexPage.colourMode, 2);
    EXPECT_EQ(GpuTexPage.blendMode, 2);
    EXPECT_EQ(GpuTexPage.originX, 320);
    EXPECT_EQ(GpuTexPage.originY, 256);
    // The same word again is not applied again; page y 512 lies outside and has no pointer.
    GpuTexPage.originX = 1;
    // Had the word been applied again, originX would be back at 320 instead of the 1 just written.
    SetTPage(uint16_t(3 << 7 | 2 << 5 | 0x10 | 5));
    EXPECT_EQ(GpuTexPage.originX, 1);
    SetTPage(0x800);
    EXPECT_EQ(GpuTexPage.originY, 512);
    EXPECT_EQ(GpuTexPage.texels, nullptr);
}

TEST_P(LibgpuTest, DebugTextStreamsAreBounded)
{
    DbgTextReset();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(DbgTextOpen(0, 0, 10, 10, 0, 5000), i);
    }
    EXPECT_EQ(DbgTextOpen(0, 0, 10, 10, 0, 10), -1);
    EXPECT_EQ(gDbgTextStreams[0].flags, 1);
    // The stream was opened with a length of 5000, which is held to 1023.
    EXPECT_EQ(gDbgTextStreams[0].maxLength, 1023u);
    EXPECT_EQ(DbgTextPrint(4, "x"), -1);
    const std::string thousand(1000, 'a');
    // The result is the length of the stream so far, not of this call: 1000, then 2000 cut to
    // 1023.
    EXPECT_EQ(DbgTextPrint(1, "%s", thousand.c_str()), 1000);
    EXPECT_EQ(DbgTextPrint(1, "%s", thousand.c_str()), 1023);
    // A format longer than its buffer is cut, not overrun.
    const std::string big(3000, 'b');
    EXPECT_EQ(DbgTextPrint(2, "%s%s", big.c_str(), big.c_str()), 1023);
    DbgPrintf("fps %d", 30);
    // DbgPrintf writes to stream 0. The flush moves that text to published and leaves writing
    // empty for what comes next.
    DbgTextFlush(0);
    EXPECT_STREQ(gDbgTextStreams[0].published, "fps 30");
    EXPECT_STREQ(gDbgTextStreams[0].writing, "");
}

TEST_P(LibgpuTest, PresentationHooksCanVetoAndDebugTextSplitsInPlace)
{
    // The hook lambda captures nothing, so it reaches the counters and the veto because they are
    // static. They are set again at the start since the test runs once per layout.
    static int calls[2];
    calls[0] = calls[1] = 0;
    static int veto;
    veto = 1;
    PSXEMU_SetHook(1, [](int phase) {
        ++calls[phase];
        return phase == 0 ? veto : 0;
    });
    DispEnv env;
    SetDefDispEnv(&env, 0, 0, 640, 240);
    const int before = PsxSeam_PresentCount();
    PutDispEnvFull(&env);
    // Phase 0 runs before the present, and its nonzero result cancels both the present and phase
    // 1.
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 0);
    EXPECT_EQ(PsxSeam_PresentCount(), before);
    veto = 0;
    DbgTextReset();
    DbgTextOpen(2, 3, 100, 20, 0, 200);
    DbgTextPrint(0, "one\ntwo");
    DbgTextFlush(0);
    PutDispEnvFull(&env);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(PsxSeam_PresentCount(), before + 1);
    // The lines are drawn into the shown area at the stream's offset, one line height apart, pale yellow.
    auto textPixels = [](int y0) {
        int n = 0;
        for (int y = y0; y < y0 + kGdiFontHeight; ++y) {
            for (int x = 2; x < 2 + 3 * kGdiFontWidth; ++x) {
                n += VramAt(x, y) == Native5(31, 31, 23);
            }
        }
        return n;
    };
    EXPECT_GT(textPixels(3), 0);
    EXPECT_GT(textPixels(3 + kGdiFontHeight), 0);
    EXPECT_EQ(textPixels(3 + 2 * kGdiFontHeight), 0);
    // Presenting again without a flush draws only the first line: the split was made in place.
    EXPECT_STREQ(gDbgTextStreams[0].published, "one");
    FillImage({0, 0, 64, 64}, 0, 0, 0);
    PutDispEnvFull(&env);
    EXPECT_GT(textPixels(3), 0);
    EXPECT_EQ(textPixels(3 + kGdiFontHeight), 0);
    PSXEMU_SuppressPresent = 1;
    PutDispEnvDirty(&env);
    EXPECT_EQ(PsxSeam_PresentCount(), before + 2);
    PSXEMU_SuppressPresent = 0;
    EXPECT_EQ(PutDispEnv(nullptr, 0), nullptr);
    EXPECT_STREQ(PsxSeam_LastError(), "PutDispEnv(): env == NULL");
}

TEST_P(LibgpuTest, VSyncKeepsAThirtyThreeMillisecondGridOnTheVirtualClock)
{
    HeadlessHost host;
    // Each clock read moves the time by 1 ms, so a wait that reads the clock comes to an end. The
    // upper limit of base + 36 leaves room for these reads.
    host.SetQuantum(1);
    Host_Set(&host);
    GpuVSyncBase = 0;
    host.SetClock(5000);
    VSync(0);
    const uint32_t base = GpuVSyncBase;
    host.Advance(10);
    // The result is ms * 240 / 60000, one unit per 250 ms: 33 ms give 0, and the 300 ms further
    // down give 1.
    EXPECT_EQ(VSync(2), 33 * 240 / 60000);
    EXPECT_EQ(GpuVSyncBase, base + 33);
    EXPECT_GE(host.Clock(), base + 33);
    EXPECT_LE(host.Clock(), base + 36);
    // Late already: no wait, the base becomes now.
    host.Advance(50);
    // The clock is now past the next due time, base + 66, so the grid starts again from here
    // instead of making up for lost time.
    const uint32_t late = host.Clock();
    const int units = VSync(2);
    EXPECT_GE(GpuVSyncBase, late);
    EXPECT_LE(GpuVSyncBase, late + 3); // the clock moves a little with every read
    EXPECT_EQ(units, int((GpuVSyncBase - base - 33) * 240 / 60000));
    // n = 1 neither waits nor moves the base; a negative n is refused.
    const uint32_t b1 = GpuVSyncBase;
    host.Advance(300);
    EXPECT_EQ(VSync(1), 1);
    EXPECT_EQ(GpuVSyncBase, b1);
    EXPECT_EQ(VSync(-1), 0);
    EXPECT_STREQ(PsxSeam_LastError(), "VSync(): negative param unsupported");
    EXPECT_EQ(GpuVSyncBase, b1);
    // The host lives on this test's stack, so it has to be taken out before the test returns.
    Host_Set(nullptr);
}

TEST_P(LibgpuTest, VSyncSleepsThroughItsWaitWakingForTheSoundTick)
{
    HeadlessHost host;
    // Reads leave the clock alone, so a wait that polled it would never end.
    host.SetQuantum(0);
    // When the limit on reads without progress is reached, the handler's exception leaves the
    // wait, so a polling VSync fails the test instead of hanging it.
    host.SetHangLimit(1000);
    host.SetHangHandler([](const char*) { throw std::runtime_error("VSync polls the clock"); });
    Host_Set(&host);
    GpuVSyncBase = 0;
    host.SetClock(5000);
    VSync(0); // the sound library's first pass, at 5000
    EXPECT_EQ(VSync(2), 33 * 240 / 60000);
    EXPECT_EQ(GpuVSyncBase, 5033u);
    EXPECT_EQ(host.Clock(), 5033u);
    EXPECT_EQ(gSndLib.lastPass, 5030u); // the next pass ran inside the wait, on its 30 ms pace
    Host_Set(nullptr);
}

// ---- Ordering tables and the walk ----

TEST_P(LibgpuTest, LayersDrawInOrderAndLaterAddsOfALayerFirst)
{
    // The table has layers 0 to 42, drawn from 0 up whatever the order of adding: the grey tile is
    // added last and drawn first.
    TestOT ot(43);
    // Layer 6 over layer 5; within layer 5 the first added is drawn last.
    ot.Add(6, MakeTile(8, 0, 8, 8, 0, 0, 255));
    ot.Add(5, MakeTile(0, 0, 12, 12, 255, 0, 0));
    ot.Add(5, MakeTile(4, 4, 12, 12, 0, 255, 0));
    ot.Add(42, MakeTile(14, 14, 4, 4, 255, 255, 0));
    ot.Add(0, MakeTile(0, 0, 20, 20, 64, 64, 64));
    GpuPrimCount = 0;
    ot.Draw();
    EXPECT_EQ(GpuPrimCount, 5u);
    EXPECT_EQ(VramAt(1, 1), Native5(31, 0, 0));
    // Both tiles of layer 5 cover (5, 5), and red, added first, ends on top. At (9, 1) the blue
    // tile of layer 6 covers the red one.
    EXPECT_EQ(VramAt(5, 5), Native5(31, 0, 0));
    EXPECT_EQ(VramAt(13, 13), Native5(0, 31, 0));
    EXPECT_EQ(VramAt(9, 1), Native5(0, 0, 31));
    EXPECT_EQ(VramAt(15, 15), Native5(31, 31, 0));
    ExpectGolden(Golden("ot_layers"), 0, 0, 20, 20);
}

TEST_P(LibgpuTest, UnregisteredHeadDrawsNothingButHooksRun)
{
    static int hookCalls;
    hookCalls = 0;
    PSXEMU_SetHook(0, [](int) {
        ++hookCalls;
        return 0;
    });
    TestOT ot;
    ot.Add(0, MakeTile(0, 0, 4, 4, 255, 0, 0));
    // A copy of the table that was never registered.
    auto* other = static_cast<uint32_t*>(ot.Alloc(16));
    std::memcpy(other, ot.Table(), 16);
    DrawOrderTable(other);
    EXPECT_EQ(hookCalls, 2);
    EXPECT_EQ(VramAt(0, 0), Native5(0, 0, 0, true));
    // Suppressing the present also keeps a registered table from drawing.
    PSXEMU_SuppressPresent = 1;
    ot.Draw();
    EXPECT_EQ(VramAt(0, 0), Native5(0, 0, 0, true));
    PSXEMU_SuppressPresent = 0;
    const int ticks = PsxSeam_SndTickCount();
    ot.Draw();
    EXPECT_EQ(VramAt(0, 0), Native5(31, 0, 0));
    EXPECT_EQ(PsxSeam_SndTickCount() - ticks, 5); // four link words and one primitive
    EXPECT_FALSE(PSXEMU_VramLocked());
}

TEST_P(LibgpuTest, OrderTableRegistryReusesEntries)
{
    TestOT a, b;
    const int ia = FindOrderTable(Arena_AddrOf(a.Table()));
    // An address inside the table finds its entry too, not just the start.
    const int ib = FindOrderTable(Arena_AddrOf(b.Table() + 3));
    ASSERT_GE(ia, 0);
    ASSERT_GE(ib, 0);
    EXPECT_NE(ia, ib);
    // Setting up the same table again keeps its entry, so a program that clears its table for each
    // frame does not use up the registry.
    InitOrderTable(a.Table(), 4);
    EXPECT_EQ(FindOrderTable(Arena_AddrOf(a.Table())), ia);
    EXPECT_EQ(FindOrderTable(12), -1);
    EXPECT_EQ(a.Table()[3], kPrimEnd);
}

// Semi-transparent tiles over a gradient, one band per blend mode.
TEST_P(LibgpuTest, SemiTransparentTilesInEveryBlendMode)
{
    TestOT ot(8);
    // Within a layer the page primitive is added last, so it is drawn before the layer's tile.
    for (int i = 0; i < 32; ++i) {
        ot.Add(0, MakeTile(0, i, 64, 1, uint8_t(i * 8), uint8_t(255 - i * 8), uint8_t(i * 4)));
    }
    for (int mode = 0; mode < 4; ++mode) {
        // The page primitive sets the blend mode for the tile that follows it, so tile and page
        // share a layer, and each mode gets a layer of its own.
        ot.Add(1 + mode, MakeTile(mode * 16, 0, 16, 32, 200, 100, 40, true));
        ot.Add(1 + mode, MakeTPagePrim(MakeTPage(0, mode, 0, 0)));
    }
    ot.Draw();
    ExpectGolden(Golden("semi_tiles"), 0, 0, 64, 32);
}

TEST_P(LibgpuTest, SemiTransparentFillRules)
{
    // The colour follows from x and y alone, so the checks can work out the old pixel without a
    // copy of the memory.
    auto background = [] {
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 130; ++x) {
                VramSet(x, y, Native5((x + y) & 31, (x * 3) & 31, (y * 5) & 31));
            }
        }
    };
    struct Case
    {
        const char* name;
        int mode;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {"below8", 0, 7, 7, 7}, {"below8_add", 1, 7, 7, 7}, {"red8", 0, 8, 0, 0}, {"sub_white", 2, 255, 248, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        background();
        TestOT ot;
        ot.Add(1, MakeTile(0, 0, 16, 16, c.r, c.g, c.b, true));
        ot.Add(1, MakeTPagePrim(MakeTPage(0, c.mode, 0, 0)));
        ot.Draw();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                int r, g, b, m;
                Comps(VramAt(x, y), r, g, b, m);
                const int r0 = (x + y) & 31, g0 = (x * 3) & 31, b0 = (y * 5) & 31;
                if (c.r < 8) {
                    // Components below 8 become level 0 in five bits, and such a fill is left out:
                    // drawn in mode 0, it would have halved the background.
                    ASSERT_EQ(VramAt(x, y), Native5(r0, g0, b0));
                } else if (c.mode == 0) {
                    // 8 >> 3 is 1, so one component of at least 8 is enough for the fill to be
                    // drawn; green and blue are then averaged with 0.
                    ASSERT_EQ(r, (1 + r0) >> 1);
                    ASSERT_EQ(g, g0 >> 1);
                    ASSERT_EQ(b, b0 >> 1);
                } else {
                    ASSERT_EQ(VramAt(x, y), 0);
                }
            }
        }
    }
    // The large-table fill differs from the small one only in the background's two lowest blue bits.
    background();
    {
        TestOT ot;
        // One column less than the 128 by 128 tile further down, which keeps this fill on the
        // small table.
        ot.Add(1, MakeTile(0, 0, 127, 128, 120, 60, 200, true));
        ot.Add(1, MakeTPagePrim(MakeTPage(0, 0, 0, 0)));
        ot.Draw();
    }
    std::vector<uint16_t> small(127 * 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 127; ++x) {
            small[size_t(y) * 127 + x] = VramAt(x, y);
        }
    }
    background();
    {
        TestOT ot;
        ot.Add(1, MakeTile(0, 0, 128, 128, 120, 60, 200, true));
        ot.Add(1, MakeTPagePrim(MakeTPage(0, 0, 0, 0)));
        ot.Draw();
    }
    int differ = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 127; ++x) {
            // Drops the two lowest blue bits as the large table does. A blue of 7 counts as 4 and
            // gives (4 + 25) >> 1 = 14, where the small fill gives 16.
            const uint16_t bg = Native5((x + y) & 31, (x * 3) & 31, ((y * 5) & 31) & ~3);
            int r, g, b, m;
            Comps(bg, r, g, b, m);
            const uint16_t expect = Native5((r + 15) >> 1, (g + 7) >> 1, (b + 25) >> 1);
            ASSERT_EQ(VramAt(x, y), expect) << x << "," << y;
            differ += VramAt(x, y) != small[size_t(y) * 127 + x];
        }
    }
    EXPECT_GT(differ, 0);
}

// Tiles wide enough for the eight-pixel rows give the blend tables' pixels in every mode, with a row end of fewer
// than eight; a changed table is followed as it stands.
TEST_P(LibgpuTest, SemiTransparentFillsFollowTheBlendTables)
{
    uint32_t seed = 7;
    auto background = [&seed] {
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 48; ++x) {
                // Takes the upper half because the low bits of such a generator repeat quickly.
                // The seed runs on between calls, so each mode meets a new background, mask bits
                // included.
                seed = seed * 1103515245u + 12345u;
                VramSet(x, y, uint16_t(seed >> 16));
            }
        }
    };
    auto expectTable = [](int mode, int fr, int fg, int fb, const std::vector<uint16_t>& before) {
        const BlendModeTables& t = BlendTable[mode];
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 48; ++x) {
                const uint16_t bg = before[size_t(y) * 48 + x];
                int r, g, b, m;
                Comps(bg, r, g, b, m);
                const bool inside = x >= 3 && x < 40 && y >= 2 && y < 22;
                // The table entries are already shifted into place, so OR-ing one per channel
                // makes the finished pixel. Pixels outside the 37 by 20 tile must be unchanged.
                const uint16_t want = inside ? uint16_t(t.c[0][fr][r] | t.c[1][fg][g] | t.c[2][fb][b]) : bg;
                ASSERT_EQ(VramAt(x, y), want) << "mode " << mode << " at " << x << "," << y;
            }
        }
    };
    auto fill = [](int mode) {
        TestOT ot;
        // A width of 37 is four groups of eight pixels and a rest of five.
        ot.Add(1, MakeTile(3, 2, 37, 20, 200, 96, 48, true));
        ot.Add(1, MakeTPagePrim(MakeTPage(0, mode, 0, 0)));
        ot.Draw();
    };
    auto snapshot = [] {
        std::vector<uint16_t> v;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 48; ++x) {
                v.push_back(VramAt(x, y));
            }
        }
        return v;
    };
    for (int mode = 0; mode < 4; ++mode) {
        background();
        const std::vector<uint16_t> before = snapshot();
        fill(mode);
        expectTable(mode, 200 >> 3, 96 >> 3, 48 >> 3, before);
    }
    const BlendModeTables saved = BlendTable[0];
    for (int b = 0; b < 32; ++b) {
        // Takes green away for fill level 12 on all 32 background levels. A fill that computed the
        // average instead of using the table would fail.
        BlendTable[0].c[1][96 >> 3][b] = 0;
    }
    // The count goes up after each change of the table, here and after the restore, so that the
    // fills follow its new contents.
    ++BlendTableGeneration;
    background();
    const std::vector<uint16_t> before = snapshot();
    fill(0);
    expectTable(0, 200 >> 3, 96 >> 3, 48 >> 3, before);
    // The table is global, so later tests need it back. A failed ASSERT inside expectTable leaves
    // just the lambda, so this line still runs.
    BlendTable[0] = saved;
    ++BlendTableGeneration;
}

TEST_P(LibgpuTest, FastFillsTintTheFlashInsteadOfDrawing)
{
    gPsxSeamFastFills = 1;
    gPsxSeamFlashRGB[0] = gPsxSeamFlashRGB[1] = gPsxSeamFlashRGB[2] = 0;
    TestOT ot;
    ot.Add(1, MakeTile(0, 0, 16, 16, 0x40, 0x21, 0x80, true));
    ot.Add(1, MakeTPagePrim(MakeTPage(0, 1, 0, 0)));
    ot.Add(2, MakeTile(0, 0, 16, 16, 0x90, 0x10, 0x08, true));
    ot.Add(2, MakeTPagePrim(MakeTPage(0, 3, 0, 0)));
    ot.Draw();
    gPsxSeamFastFills = 0;
    EXPECT_EQ(VramAt(3, 3), Native5(0, 0, 0, true));
    // Blend mode 1 gives the colour whole and mode 3 gives half, so 0x90 counts as 0x48. The parts
    // are joined by OR: red ends at 0x48, not at the sum 0x88.
    EXPECT_EQ(gPsxSeamFlashRGB[0], 0x40u | 0x48u);
    EXPECT_EQ(gPsxSeamFlashRGB[1], 0x21u | 0x08u);
    EXPECT_EQ(gPsxSeamFlashRGB[2], 0x80u | 0x04u);
}

TEST_P(LibgpuTest, PortPrimitivesAreaShakeMoveAndBlendImage)
{
    TestOT ot(4);
    // Layer 0: a draw area narrowing the later tile; layer 1: the tile; layer 2: a shake and a move.
    auto* area = static_cast<uint8_t*>(ot.Alloc(16));
    // The area covers pixels 4 to 11 both ways, so (3, 3) and (12, 12) stay black.
    SetDrawAreaPrim(area, {4, 4, 8, 8});
    AddPrimToList(&ot.Table()[0], area);
    ot.Add(1, MakeTile(0, 0, 32, 32, 255, 255, 255));
    auto* shake = static_cast<uint8_t*>(ot.Alloc(16));
    const int16_t xy[2] = {3, -1};
    SetDrawOffsetPrim(shake, xy);
    AddPrimToList(&ot.Table()[2], shake);
    auto* move = static_cast<uint8_t*>(ot.Alloc(28));
    SetMoveImagePrim(move, {4, 4, 8, 8}, 40, 0);
    // Added after the shake, the move runs before it. The tile of layer 1 is already drawn by
    // then, so white pixels arrive at (40, 0).
    AddPrimToList(&ot.Table()[2], move);
    ot.Draw();
    // The x shake is doubled, 3 to 6, while y keeps its -1.
    EXPECT_EQ(gPsxSeamShakeX, 6);
    EXPECT_EQ(gPsxSeamShakeY, -1);
    EXPECT_EQ(VramAt(3, 3), Native5(0, 0, 0, true));
    EXPECT_EQ(VramAt(4, 4), Native5(31, 31, 31));
    EXPECT_EQ(VramAt(11, 11), Native5(31, 31, 31));
    EXPECT_EQ(VramAt(12, 12), Native5(0, 0, 0, true));
    EXPECT_EQ(VramAt(40, 0), Native5(31, 31, 31));
    EXPECT_EQ(gGpuDrawEnv.clipW, 8);
    // The next walk starts without the shake.
    TestOT empty;
    empty.Draw();
    EXPECT_EQ(gPsxSeamShakeX, 0);

    // 50/50 image blend on alternate columns, shifted by row parity; zero pixels are transparent.
    DrawEnv env;
    // The narrowed clip outlives the walk, so a full area is set here; otherwise the rows from 100
    // on would lie outside it.
    PutDrawEnv(SetDefDrawEnv(&env, 0, 0, 640, 240));
    FillImage({0, 100, 32, 8}, 248, 248, 248);
    auto* image = static_cast<uint16_t*>(ot.Alloc(4 * 8 * 2));
    for (int i = 0; i < 32; ++i) {
        // Each third pixel is a hole. The others have green 8 and blue 16, so none of them is 0 by
        // chance.
        image[i] = (i % 3) == 0 ? 0 : Native5(i & 31, 8, 16);
    }
    TestOT ot2;
    auto* blend = static_cast<BlendImagePrim*>(ot2.Alloc(sizeof(BlendImagePrim)));
    *blend = BlendImagePrim{};
    blend->c.code = PRIM_BLEND_IMAGE;
    blend->x0 = 2;
    blend->y0 = 100;
    blend->x1 = 18;
    blend->y1 = 108;
    blend->image = Arena_AddrOf(image);
    AddPrimToList(&ot2.Table()[0], blend);
    ot2.Draw();
    ExpectGolden(Golden("blend_half_res"), 0, 100, 32, 8);
}

TEST_P(LibgpuTest, MoveImageInTheWalkStopsWhenTheRelockFails)
{
    // The move in layer 0 runs before the tile in layer 1, so a tile missing at the end shows that
    // the walk stopped there.
    TestOT ot(2);
    ot.Add(1, MakeTile(0, 0, 4, 4, 255, 0, 0));
    auto* move = static_cast<uint8_t*>(ot.Alloc(28));
    SetMoveImagePrim(move, {0, 0, 4, 4}, 8, 0);
    AddPrimToList(&ot.Table()[0], move);
    Fault_Arm("PSXEMU::VramLock", -1, 1, 1); // the walk's lock succeeds, the relock after the move fails
    ot.Draw();
    EXPECT_EQ(VramAt(0, 0), Native5(0, 0, 0, true));
    EXPECT_FALSE(PSXEMU_VramLocked());
}
