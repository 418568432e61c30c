// Emulated video memory: display types and layouts, colour tables, allocation, freeze and restore, hooks and
// rectangle tests.
#include "PSXEmu/PSXEMU_seams.h"
#include "PsxTestSupport.h"
#include "platform/faults.h"

#include <string>

// Shift order is red, green, blue, mask. A refusal returns -1 but still leaves a usable state,
// which the end of the test relies on.
TEST(PsxemuTest, DisplayTypesChooseLayoutAndBlueHighIsRefused)
{
    PSXEMU_Init(0);
    struct Case
    {
        DispType type;
        int result;
        int32_t red, green, blue, mask;
    };
    // Green is five bits wide in 565 as well: it sits at shift 6, so bit 5 is left for the mask.
    // The 8-bit type shares the 555 shifts.
    const Case cases[] = {
        {DISPTYPE_RGB565, 0, 11, 6, 0, 5},
        {DISPTYPE_RGB555, 0, 10, 5, 0, 15},
        {DISPTYPE_PAL8, 0, 10, 5, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(PSXEMU_SetDispType(c.type), c.result);
        EXPECT_EQ(PSXEMU_ComponentShifts[0], c.red);
        EXPECT_EQ(PSXEMU_ComponentShifts[1], c.green);
        EXPECT_EQ(PSXEMU_ComponentShifts[2], c.blue);
        EXPECT_EQ(PSXEMU_ComponentShifts[3], c.mask);
        EXPECT_NE(SpanRoutines.SpriteBlit, nullptr);
    }
    // A refused type is still stored and leaves the 555 layout in place.
    EXPECT_EQ(PSXEMU_SetDispType(DISPTYPE_BGR565), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "PSXEMU_SetDispType: unknown display type");
    EXPECT_EQ(PSXEMU_DispType, DISPTYPE_BGR565);
    EXPECT_EQ(PSXEMU_ComponentShifts[0], 10);
    // Allocation still works after the refusal, and the memory's pixel type follows the stored
    // display type, not the 555 shifts left in place.
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    EXPECT_EQ(_psxemu_videomem.ptype, kVramPtypeBgr565);
    PSXEMU_VideoRelease();
}

// The check is that the walk returns: with no layout accepted, the triangle must not reach a
// routine slot that was never filled.
TEST(PsxemuTest, WalkOnARefusedScreenDrawsNothingInsteadOfCallingEmptySlots)
{
    // The ordering table and its primitives live in the arena, so it must exist before any TestOT.
    ASSERT_TRUE(Arena_Init(1u << 20));
    PSXEMU_Init(0);
    EXPECT_EQ(PSXEMU_SetDispType(DISPTYPE_BGR555), -1);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    DrawEnv env;
    PutDrawEnv(SetDefDrawEnv(&env, 0, 0, 64, 64));
    {
        // The inner scope destroys the table before Arena_Shutdown, while the arena its blocks
        // came from still exists.
        TestOT ot;
        ot.Add(0, MakeF3({0, 0}, {20, 0}, {0, 20}, 255, 0, 0));
        ot.Draw();
    }
    PSXEMU_VideoRelease();
    Arena_Shutdown();
}

TEST(PsxemuTest, EightBitScreenGets555AndAllocationClearsWithTheMaskBit)
{
    PSXEMU_Init(0);
    PSXEMU_SetDispType(DISPTYPE_PAL8);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    // The 8-bit type does not survive: once allocation has run, the stored type reads as 555.
    EXPECT_EQ(PSXEMU_DispType, DISPTYPE_RGB555);
    EXPECT_EQ(_psxemu_videomem.ptype, kVramPtype555);
    // The pitch is in bytes: 1024 pixels of 2 bytes.
    EXPECT_EQ(_psxemu_videomem.pitch, 2048);
    // A step of 4099 is four rows plus three pixels, so the samples move across the columns as
    // well as down.
    for (uint32_t i = 0; i < kVramPixels; i += 4099) {
        ASSERT_EQ(_psxemu_videomem.memory[i], 0x8000);
    }
    PSXEMU_VideoRelease();

    PSXEMU_Init(0);
    PSXEMU_SetDispType(DISPTYPE_RGB565);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    uint16_t* first = _psxemu_videomem.memory;
    first[1234] = 0x1234;
    // A second allocation creates nothing but clears again.
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    EXPECT_EQ(_psxemu_videomem.memory, first);
    // In 565 black with the mask is 1 << 5, where 555 has 1 << 15.
    EXPECT_EQ(first[1234], 0x0020);
    EXPECT_EQ(first[kVramPixels - 1], 0x0020);
    PSXEMU_VideoRelease();
    EXPECT_FALSE(PSXEMU_VramAllocated);
}

TEST(PsxemuTest, AllocationFailureIsReported)
{
    PSXEMU_Init(0);
    PSXEMU_SetDispType(DISPTYPE_RGB565);
    Fault_Arm("PSXEMU::VramCreate", -1);
    EXPECT_EQ(PSXEMU_VideoAlloc(), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "PSXEMU_VideoAlloc: can't alloc PSX-VRAM");
    EXPECT_FALSE(PSXEMU_VramAllocated);
    // Disarming keeps the fault from reaching later tests.
    Fault_DisarmAll();
}

TEST(PsxemuTest, ColourTablesHoldTheirValuesPreShiftedInBothLayouts)
{
    for (TestLayout layout : {TestLayout::L555, TestLayout::L565}) {
        SCOPED_TRACE(LayoutName(layout));
        PSXEMU_Init(0);
        PSXEMU_SetDispType(layout == TestLayout::L555 ? DISPTYPE_RGB555 : DISPTYPE_RGB565);
        const int r = PSXEMU_ComponentShifts[0], g = PSXEMU_ComponentShifts[1];
        // The first index is the factor, with 16 as neutral: the result is factor * value / 16,
        // rounded down and capped at 31. So 8 * 31 / 16 gives 15, and 31 * 31 / 16 = 60 is capped.
        for (int j = 0; j < 32; ++j) {
            EXPECT_EQ(ModulateTable.plain[16][j], j);
            EXPECT_EQ(ModulateTable.plain[0][j], 0);
            EXPECT_EQ(ModulateTable.red[16][j], j << r);
        }
        EXPECT_EQ(ModulateTable.plain[31][31], 31);
        EXPECT_EQ(ModulateTable.plain[8][31], 15);
        EXPECT_EQ(ModulateTable.green[8][31], 15 << g);
        // Indices are component, front, back. Mode 0 averages, so (1 + 0) / 2 rounds down to 0.
        EXPECT_EQ(BlendTable[0].c[0][1][0], 0);
        EXPECT_EQ(BlendTable[0].c[0][1][2], 1 << r); // the sum halved, not the halves added
        // Mode 2 subtracts front from back and stops at zero: 10 - 31 gives 0.
        EXPECT_EQ(BlendTable[2].c[1][31][10], 0);
        // Mode 3 adds a quarter of the front, rounded down: 25 + 31 / 4 = 32, capped at 31.
        EXPECT_EQ(BlendTable[3].c[2][31][25], 31);
        EXPECT_EQ(BlendTable[1].c[0][20][20], 31 << r);
        EXPECT_EQ(BlendTable[3].c[1][7][3], (3 + 1) << g);
    }
    // Entries are 65536 / n rounded down, so 3 gives 21845; entry 0 holds 0 in place of a division
    // by zero.
    EXPECT_EQ(ReciprocalTable.i[0], 0);
    EXPECT_EQ(ReciprocalTable.i[3], 21845);
    EXPECT_EQ(ReciprocalTable.i[4095], 16);
    EXPECT_FLOAT_EQ(ReciprocalTable.f[4], 0.25f);
    // Past the table the reciprocal is divided out rather than read beyond it.
    EXPECT_EQ(PSXEMU_Reciprocal(4096), 16);
    EXPECT_EQ(PSXEMU_Reciprocal(5000), 13);
    // Negative input gives 0 and must not index the table.
    EXPECT_EQ(PSXEMU_Reciprocal(-3), 0);
}

TEST(PsxemuTest, ConvertToNativeMovesComponentsAndMask)
{
    // Console pixels keep red in the low five bits, then green, then blue, with the mask in bit
    // 15. These are full red with the mask, full green and full blue.
    const ConsolePixel src[3] = {0x801F, 0x03E0, 0x7C00};
    NativePixel dst[3] = {};
    PSXEMU_SetDispType(DISPTYPE_RGB565);
    PSXEMU_ConvertToNative(src, dst, 3);
    EXPECT_EQ(dst[0], 0xF800 | 0x0020);
    EXPECT_EQ(dst[1], 0x07C0);
    EXPECT_EQ(dst[2], 0x001F);
    PSXEMU_SetDispType(DISPTYPE_RGB555);
    PSXEMU_ConvertToNative(src, dst, 3);
    EXPECT_EQ(dst[0], 0xFC00);
    EXPECT_EQ(dst[1], 0x03E0);
    EXPECT_EQ(dst[2], 0x001F);
    // A marker value shows that neither a zero count nor a null source writes to the destination.
    dst[0] = 0x1111;
    PSXEMU_ConvertToNative(src, dst, 0);
    PSXEMU_ConvertToNative(nullptr, dst, 1);
    EXPECT_EQ(dst[0], 0x1111);
}

TEST(PsxemuTest, FreezeAndRestoreRoundTripAndReportMissingMemory)
{
    PSXEMU_Init(0);
    EXPECT_EQ(PSXEMU_VideoFreeze(), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "PSXEMU_VideoFreeze: no PSX-VRAM");
    PSXEMU_SetDispType(DISPTYPE_RGB555);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    // Video memory exists here, but nothing has been frozen yet; restore reports that with the
    // same wording.
    EXPECT_EQ(PSXEMU_VideoRestore(), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "PSXEMU_VideoRestore: no PSX-VRAM");
    _psxemu_videomem.memory[77] = 0x1357;
    ASSERT_EQ(PSXEMU_VideoFreeze(), 0);
    ASSERT_EQ(PSXEMU_VideoFreeze(), 0); // the first copy is released, not lost
    // Zeroing the pixel means only a real restore can bring 0x1357 back.
    _psxemu_videomem.memory[77] = 0;
    // The fault hits one lock only. The failed restore must keep the frozen copy, because the
    // retry below succeeds from it without another freeze.
    Fault_Arm("PSXEMU::VramLock", -1);
    EXPECT_EQ(PSXEMU_VideoRestore(), -1);
    EXPECT_STREQ(PsxSeam_LastError(), "PSXEMU_VideoRestore: can't lock PSX-VRAM");
    ASSERT_EQ(PSXEMU_VideoRestore(), 0);
    EXPECT_EQ(_psxemu_videomem.memory[77], 0x1357);
    // A successful restore uses up the frozen copy.
    EXPECT_EQ(PSXEMU_FrozenVram, nullptr);
    PSXEMU_VideoRelease();
    Fault_DisarmAll();
}

TEST(PsxemuTest, HooksAndSmallServices)
{
    PSXEMU_Init(1);
    EXPECT_EQ(PSXEMU_ShowVram, 1);
    auto hook = [](int) { return 0; };
    // Only slots 0 and 1 exist; index 2 is refused and must leave both empty.
    EXPECT_EQ(PSXEMU_SetHook(2, hook), -1);
    EXPECT_EQ(PSXEMU_Hooks[0], nullptr);
    EXPECT_EQ(PSXEMU_Hooks[1], nullptr);
    EXPECT_EQ(PSXEMU_SetHook(1, hook), 0);
    EXPECT_NE(PSXEMU_Hooks[1], nullptr);
    // Passing null is the way to remove a hook, and counts as success.
    EXPECT_EQ(PSXEMU_SetHook(1, nullptr), 0);
    EXPECT_EQ(PSXEMU_Hooks[1], nullptr);
    PSXEMU_SetCopyMode(2);
    EXPECT_EQ(PSXEMU_CopyMode, 2);
    int window = 0;
    PSXEMU_SetWindow(&window);
    EXPECT_EQ(PSXEMU_HostWindow, &window);
    EXPECT_EQ(PSXEMU_Nothing(), 0);
}

TEST(PsxemuTest, RectangleTests)
{
    struct Case
    {
        VramRect r;
        bool valid;
    };
    // A rectangle may end exactly on the 1024 by 512 limit, as 1023 + 1 and 511 + 1 do, and may
    // have no width. One pixel past fails: 500 + 13 = 513.
    const Case cases[] = {
        {{1023, 511, 1, 1}, true}, {{10, 0, 0, 1}, true},     {{0, 0, 1025, 1}, false},
        {{-1, 0, 4, 4}, false},    {{0, 0, 1024, 512}, true}, {{0, 500, 4, 13}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.x << "," << c.r.y << "," << c.r.w << "," << c.r.h);
        EXPECT_EQ(VramRectValid(c.r), c.valid);
    }
    // Right and bottom edges are exclusive: the first rectangle covers 0 to 9, so one starting at
    // 9 overlaps and one starting at 10 only touches.
    EXPECT_TRUE(VramRectOverlap({0, 0, 10, 10}, {9, 9, 5, 5}));
    EXPECT_FALSE(VramRectOverlap({0, 0, 10, 10}, {10, 0, 5, 5}));

    VramRect out{};
    int32_t du = 3, dv = 4;
    // The second rectangle is cut to the first: x 4..24 against 10..110 leaves 10..24, and y
    // 15..115 against 20..70 leaves 20..70. The offsets are advanced, not overwritten, by the 6
    // columns and 5 rows cut from its left and top.
    ASSERT_TRUE(VramRectIntersect({10, 20, 100, 50}, {4, 15, 20, 100}, out, du, dv));
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 20);
    EXPECT_EQ(out.w, 14);
    EXPECT_EQ(out.h, 50);
    EXPECT_EQ(du, 3 + 6);
    EXPECT_EQ(dv, 4 + 5);
    // Without an overlap the call returns false and leaves the output rectangle as it was.
    VramRect untouched{1, 2, 3, 4};
    EXPECT_FALSE(VramRectIntersect({0, 0, 10, 10}, {20, 20, 5, 5}, untouched, du, dv));
    EXPECT_EQ(untouched.x, 1);
}
