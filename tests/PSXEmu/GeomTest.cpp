// Geometry library and texture-page cache against hand-computed results.
#include "PSXEmu/LIBGPU_geom.h"

#include "PsxTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks fixed-point geometry, in which 4096 stands for 1.0, and the cache of converted 8-bit
// texture pages against values worked out by hand. The GeomTest cases call the library directly,
// and those that need its tables or matrix stack run Geom_Init first, because that state is global
// and outlives a test. The two fixtures bring the emulated video up and down around their tests.
// The cache tests run once per pixel layout, so they build expected colours from components
// instead of writing them as literals.
void ExpectMatrix(const GeomMatrix& m, const int16_t (&want)[3][3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(testing::Message() << "row " << i << " col " << j);
            EXPECT_EQ(m.m[i][j], want[i][j]);
        }
    }
}

GeomMatrix Diagonal(int16_t a, int16_t b, int16_t c)
{
    // The zeroed start leaves the translation and the off-diagonal cells at 0, so the result only
    // scales: Diagonal(2048, 4096, 4096) halves the first axis and keeps the other two.
    GeomMatrix m = {};
    m.m[0][0] = a;
    m.m[1][1] = b;
    m.m[2][2] = c;
    return m;
}

TEST(GeomTest, TrigonometryAndRootsMatchTheTable)
{
    Geom_Init();
    struct Case
    {
        const char* what;
        int32_t got, want;
    };
    // The results are computed while this array is being built, so Geom_Init has to run before it.
    // A full turn is 4096 units, and Geom_Atan2 takes y first: (-1, 0) points down and gives
    // -1024. Geom_Sqrt12 keeps the 4096 scale, so 16384 (4.0) gives 8192 (2.0) and 2 gives the
    // root of 2 * 4096, which is 90.5.
    const Case cases[] = {
        {"cos 0", Geom_Cos(0), 4096},
        {"sin 1024", Geom_Sin(1024), 4096},
        {"cos 1024", Geom_Cos(1024), 0},
        {"cos 2048", Geom_Cos(2048), -4096},
        {"sin 512 truncates 2896.3", Geom_Sin(512), 2896},
        {"cos -512 wraps", Geom_Cos(-512), 2896},
        {"cos 4608 wraps", Geom_Cos(4096 + 512), 2896},
        {"sin -1024", Geom_Sin(-1024), -4096},
        {"atan 1.0", Geom_Atan(4096), 512},
        {"atan -1.0", Geom_Atan(-4096), -512},
        {"atan2 (1, 1)", Geom_Atan2(1, 1), 512},
        {"atan2 (0, -1)", Geom_Atan2(0, -1), 2048},
        {"atan2 (-1, 0)", Geom_Atan2(-1, 0), -1024},
        {"atan2 (0, 0)", Geom_Atan2(0, 0), 0},
        {"sqrt12 1.0", Geom_Sqrt12(4096), 4096},
        {"sqrt12 4.0", Geom_Sqrt12(16384), 8192},
        {"sqrt12 0.25", Geom_Sqrt12(1024), 2048},
        {"sqrt12 truncates 90.5", Geom_Sqrt12(2), 90},
        {"sqrt12 negative", Geom_Sqrt12(-5), 0},
        {"isqrt 15", Geom_ISqrt(15), 3},
        {"isqrt 16", Geom_ISqrt(16), 4},
        {"isqrt max", Geom_ISqrt(0xFFFFFFFFu), 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_EQ(gGeomCosTable[8191], 4095); // cos just below a full turn truncates
}

// The near limit is half the screen distance and follows each change of it: 1000 gives 500, 256
// gives 128.
TEST(GeomTest, ScreenDistanceGivesTheNearLimit)
{
    EXPECT_EQ(Geom_GetScreen(), 1000);
    EXPECT_EQ(Geom_NearLimit(), 500);
    Geom_SetScreen(256);
    EXPECT_EQ(Geom_GetScreen(), 256);
    EXPECT_EQ(Geom_NearLimit(), 128);
}

TEST(GeomTest, RotationsMultiplyFromTheLeftWithFlooredShifts)
{
    Geom_Init();
    GeomMatrix m = Diagonal(4096, 4096, 4096);
    Geom_RotateZ(1024, &m);
    ExpectMatrix(m, {{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}});
    // The vector picks out the first column, (0, 4096, 0), so y is 100 * 4096 >> 12 = 100.
    const GeomVecL v = Geom_Apply(m, {100, 0, 0});
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 100);

    // Geom_RotMatrix replaces the matrix where Geom_RotateZ multiplies into it: the quarter turn
    // about z left in m has no part in the expected result.
    Geom_RotMatrix({1024, 0, 0}, &m);
    ExpectMatrix(m, {{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}});

    // Rx(45) * Ry(45): 2896 * 2896 >> 12 is 2047.56, so the positive product gives 2047 and the negative -2048.
    Geom_RotMatrix({512, 512, 0}, &m);
    // Cells of 2896 come from one factor of 2896 and one of 4096 and lose nothing. Only the four
    // cells that multiply two factors of 2896 show the rounding; truncating toward zero would make
    // the negative ones -2047.
    ExpectMatrix(m, {{2896, 0, 2896}, {2047, 2896, -2048}, {-2048, 2896, 2047}});
}

TEST(GeomTest, MatrixAndVectorProductsClampTo16Bits)
{
    GeomMatrix a = Diagonal(2048, 4096, 4096);
    a.t[0] = 7;
    GeomMatrix b = {{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}, {1, 2, 3}};
    // The output starts uninitialised, so Geom_MulMatrix has to write the translation as well as
    // the nine cells for the 7 to appear in it.
    GeomMatrix out;
    Geom_MulMatrix(a, b, &out);
    ExpectMatrix(out, {{0, -2048, 0}, {4096, 0, 0}, {0, 0, 4096}});
    EXPECT_EQ(out.t[0], 7);
    // Storing cells as they are computed would fail here: cell [0][0] becomes 0, and [0][1] needs
    // the old 2048 in that place to reach 2048 * -4096 >> 12 = -2048.
    Geom_MulMatrix(a, b, &a); // aliasing the output
    ExpectMatrix(a, {{0, -2048, 0}, {4096, 0, 0}, {0, 0, 4096}});

    GeomMatrix big = {{{32767, 32767, 0}, {32767, 0, 0}, {0, 0, -32768}}, {}};
    Geom_MulMatrix(big, big, &out);
    // Cell [0][0] sums two products of 32767 * 32767, which is 524256 after the shift, and is
    // clamped to 32767. Cell [2][2] is -32768 squared, 262144 after the shift, and must clamp to
    // the positive limit instead of wrapping to a negative value.
    ExpectMatrix(out, {{32767, 32767, 0}, {32767, 32767, 0}, {0, 0, 32767}});

    const GeomMatrix d = Diagonal(32767, 32767, 32767);
    // Geom_Apply returns wide components, so 32767 * 32767 >> 12 = 262128 survives. Geom_ApplyS
    // gives the same vector clamped to 16 bits, which leaves z alone: 32767 * 100 >> 12 is 799 in
    // both.
    const GeomVecL l = Geom_Apply(d, {32767, -32768, 100});
    EXPECT_EQ(l.x, 262128);
    EXPECT_EQ(l.y, -262136);
    EXPECT_EQ(l.z, 799);
    const GeomVecS s = Geom_ApplyS(d, {32767, -32768, 100});
    EXPECT_EQ(s.x, 32767);
    EXPECT_EQ(s.y, -32768);
    EXPECT_EQ(s.z, 799);
    // Geom_ApplyL takes components beyond 16 bits: 100000 doubled is 200000. The last one, 5 *
    // 2048 >> 12, drops its half and gives 2.
    const GeomVecL wide = Geom_ApplyL(Diagonal(8192, 4096, 2048), {100000, -3, 5});
    EXPECT_EQ(wide.x, 200000);
    EXPECT_EQ(wide.y, -3);
    EXPECT_EQ(wide.z, 2);

    GeomVecL v[2] = {{0, 0, 0}, {10, 10, 10}};
    // The scaled vector is added to both elements: at 2048 (0.5) it is (50, -50, 1), the 1.5
    // having lost its fraction, so the second element goes from 10, 10, 10 to 60, -40, 11.
    Geom_AddScaled(v, 2, 2048, {100, -100, 3});
    EXPECT_EQ(v[0].x, 50);
    EXPECT_EQ(v[0].y, -50);
    EXPECT_EQ(v[0].z, 1);
    EXPECT_EQ(v[1].x, 60);
    EXPECT_EQ(v[1].y, -40);
    EXPECT_EQ(v[1].z, 11);
}

TEST(GeomTest, MatrixStackHoldsTwentyAndIgnoresAnEmptyPop)
{
    Geom_Init();
    for (int i = 0; i < kGeomStackDepth; ++i) {
        // The loop index in the first cell marks each saved matrix, so the pops below can tell
        // which entry came back.
        GeomMatrix m = Diagonal(int16_t(i), 0, 0);
        Geom_SetMatrix(m);
        ASSERT_EQ(Geom_PushMatrix(), 0) << i;
    }
    EXPECT_EQ(Geom_PushMatrix(), -1);
    // The current matrix still carries the mark that the first pop should restore. Overwriting it
    // with 99 makes sure that the value read after that pop came from the stack.
    Geom_SetMatrix(Diagonal(99, 0, 0));
    for (int i = kGeomStackDepth - 1; i >= 0; --i) {
        ASSERT_EQ(Geom_PopMatrix(), 0);
        EXPECT_EQ(Geom_GetMatrix().m[0][0], i);
    }
    EXPECT_EQ(Geom_PopMatrix(), -1);
    // The refused pop leaves the current matrix as the last good pop set it, with mark 0.
    EXPECT_EQ(Geom_GetMatrix().m[0][0], 0);
}

class GeomProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Psx_SetUp(TestLayout::L555); // clip rectangle 0, 0, 640 x 240
        Geom_Init();
        // The expected coordinates follow from these settings: x = 320 + X * 1000 / Z and y = 120
        // + Y * 1000 / Z. They are set again for each test because the geometry state is global.
        Geom_SetScreen(1000);
        Geom_SetOffset(320, 120);
    }
    void TearDown() override { Psx_TearDown(); }
};

TEST_F(GeomProjectTest, ProjectsWithOutcodesAndTheNearFlag)
{
    struct Case
    {
        GeomVecS v;
        int32_t x, y, depth;
        uint8_t outcode;
    };
    // No matrix is set here, so the points rely on Geom_Init having put back one that neither
    // turns nor moves. Depth is z / 16 without its fraction: 1000 gives 62. A near point reports
    // 0, 0 as its position. In the last case the offset is added before truncation; truncating
    // -0.33 on its own would give 320 instead of 319.
    const Case cases[] = {
        {{100, 50, 1000}, 420, 170, 62, 0},         {{-400, 0, 1000}, -80, 120, 62, kOutLeft},
        {{0, -200, 500}, 320, -280, 31, kOutAbove}, // exactly half the distance is not near
        {{0, 0, 499}, 0, 0, 31, kGeomNear},         {{1000, 1000, 2000}, 820, 620, 125, kOutRight | kOutBelow},
        {{1, 1, 3000}, 320, 120, 187, 0},   // 320.33 truncates
        {{-1, -1, 3000}, 319, 119, 187, 0}, // 319.67 truncates toward zero
    };
    GeomVecS in[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        in[i] = cases[i].v;
    }
    GeomScreenVertex out[std::size(cases)];
    Geom_Project(in, int(std::size(cases)), out);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].x, cases[i].x);
        EXPECT_EQ(out[i].y, cases[i].y);
        EXPECT_EQ(out[i].depth, cases[i].depth);
        EXPECT_EQ(out[i].outcode, cases[i].outcode);
    }
}

TEST_F(GeomProjectTest, RotationAndTranslationComeFirstAndIndexedCornersShare)
{
    GeomMatrix m = {{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}, {0, 0, 1000}};
    Geom_SetMatrix(m);
    const GeomVecS vertices[] = {{100, 0, 0}, {0, 0, -600}, {0, 100, 0}};
    // Index 0 appears twice to show that a shared corner gives the same result both times. Index 7
    // lies past the three vertices and has to come out as near instead of being read.
    const uint16_t indices[] = {0, 1, 0, 2, 7};
    GeomScreenVertex out[5];
    Geom_ProjectIndexed(vertices, 3, indices, 5, out);
    EXPECT_EQ(out[0].x, 320); // (100, 0, 0) turns to (0, 100) and moves to z 1000
    EXPECT_EQ(out[0].y, 220);
    EXPECT_EQ(out[0].outcode, 0);
    EXPECT_EQ(out[1].outcode, kGeomNear); // z 400
    EXPECT_EQ(out[2].x, out[0].x);
    EXPECT_EQ(out[2].y, out[0].y);
    // The vertex (0, 100, 0) turns to (-100, 0) at z 1000, so x is 320 - 100.
    EXPECT_EQ(out[3].x, 220);
    EXPECT_EQ(out[3].y, 120);
    EXPECT_EQ(out[4].outcode, kGeomNear); // an index past the vertices
}

// ---- Texture-page cache ----

constexpr ClutWord kClut = 0x7800; // (0, 480)
// The low four bits, 10, count steps of 64 pixels, which gives x 640, and also select cache slot
// 10. Bit 7 selects 8-bit texels.
constexpr TPageWord kPage8 = 0x8A; // 8-bit page at x 640

class TexCacheTest : public ::testing::TestWithParam<TestLayout>
{
protected:
    void SetUp() override
    {
        Psx_SetUp(GetParam());
        for (int i = 0; i < 256; ++i) {
            // Red takes the low five bits of the index and green the high five, so the 256 colours
            // all differ and a wrong lookup shows. The upper half carries the mask bit, which the
            // conversion tests depend on.
            clut[i] = Native5(i & 31, (i >> 3) & 31, 31 - (i & 31), i >= 128);
            VramSet(i, 480, clut[i]);
        }
        auto* bytes = reinterpret_cast<uint8_t*>(Vram());
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                // Byte 1280 is pixel 640 at two bytes a pixel. Since 7 is odd, the 256 texels of a
                // row all differ; the row number shifts the pattern, so a wrong row shows too.
                bytes[size_t(y) * kVramPitch + 1280 + x] = uint8_t(x * 7 + y);
            }
        }
    }
    void TearDown() override
    {
        // A filled slot is never rebuilt by TexCacheGetPage, so one left behind would hand its old
        // page to the next test.
        TexCacheFree();
        Psx_TearDown();
    }
    // Averages each component by itself, rounding down, since averaging the packed words would
    // carry bits from one component into its neighbour. The result has no mask bit, even when both
    // inputs have one.
    uint16_t Mix(int a, int b)
    {
        int ra, ga, ba, ma, rb, gb, bb, mb;
        Comps(clut[a], ra, ga, ba, ma);
        Comps(clut[b], rb, gb, bb, mb);
        return Native5((ra + rb) / 2, (ga + gb) / 2, (ba + bb) / 2);
    }
    uint16_t clut[256];
};

TEST_P(TexCacheTest, CachesOnlyEightBitPagesThroughTheColourTable)
{
    TexCacheGetPage(kPage8, kClut);
    uint16_t* page = TexCacheLookup(kPage8);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(gTexCache[10], page);
    const int points[][2] = {{0, 0}, {1, 0}, {255, 0}, {0, 255}, {37, 200}, {255, 255}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        // At (255, 255) the texel is 255 * 7 + 255 = 2040, which wraps to 248, an entry with the
        // mask bit.
        EXPECT_EQ(page[p[1] * 256 + p[0]], clut[uint8_t(p[0] * 7 + p[1])]);
    }
    TexCacheGetPage(kPage8, 0); // a filled slot is kept
    EXPECT_EQ(TexCacheLookup(kPage8), page);

    // A 16-bit page and a 4-bit page: neither is converted, so slots 0 and 1 stay empty.
    TexCacheGetPage(MakeTPage(2, 0, 0, 0), kClut);
    TexCacheGetPage(MakeTPage(0, 0, 64, 0), kClut);
    EXPECT_EQ(gTexCache[0], nullptr);
    EXPECT_EQ(gTexCache[1], nullptr);
    TexCacheFree();
    EXPECT_EQ(TexCacheLookup(kPage8), nullptr);
}

TEST_P(TexCacheTest, PagesAtTheEdgeWrapInsideTheMemory)
{
    const TPageWord edge = uint16_t(0x80 | 15 | 16 | 0x800); // x 960, y 768: below and right of the memory
    TexCacheGetPage(edge, 0xFFFF);
    uint16_t* page = TexCacheLookup(edge);
    ASSERT_NE(page, nullptr);
    // Row 768 wraps to row 256 and byte 1920 + 128 to the next row; the colour table at (1008, 1023) wraps too.
    const auto* bytes = reinterpret_cast<const uint8_t*>(Vram());
    const uint16_t* vram = Vram();
    // Mirrors the wrap of the colour table: it starts 16 pixels before the end of the memory, so
    // from entry 16 on the mask brings the index back to the start.
    auto entry = [&](uint8_t b) { return vram[(1023u * kVramWidth + 1008 + b) & kVramPixelMask]; };
    EXPECT_EQ(page[0], entry(bytes[256 * kVramPitch + 1920]));
    EXPECT_EQ(page[128], entry(bytes[257 * kVramPitch + 0]));
}

TEST_P(TexCacheTest, AFailedLockLeavesTheSlotEmpty)
{
    PSXEMU_VideoRelease();
    TexCacheGetPage(kPage8, kClut);
    EXPECT_EQ(TexCacheLookup(kPage8), nullptr);
}

TEST_P(TexCacheTest, AFilledSlotRedirectsTheTexturePage)
{
    SetTPage(MakeTPage(1, 0, 640, 0));
    const GpuTexPageState before = GpuTexPage;
    EXPECT_FALSE(TexCacheApply(kPage8)); // the game's case: empty, nothing changes
    EXPECT_EQ(GpuTexPage.texels, before.texels);
    EXPECT_EQ(GpuTexPage.originX, 640);
    EXPECT_EQ(GpuTexPage.colourMode, 1);
    // A shift of 10 steps through rows of 1024, as in video memory; a cached page is 256 wide and
    // uses 8. Its texels are already colours, hence mode 2 and an origin of 0, 0.
    EXPECT_EQ(GpuTexPage.rowShift, 10);

    TexCacheGetPage(kPage8, kClut);
    EXPECT_TRUE(TexCacheApply(kPage8));
    EXPECT_EQ(GpuTexPage.texels, TexCacheLookup(kPage8));
    EXPECT_EQ(GpuTexPage.originX, 0);
    EXPECT_EQ(GpuTexPage.originY, 0);
    EXPECT_EQ(GpuTexPage.colourMode, 2);
    EXPECT_EQ(GpuTexPage.rowShift, 8);

    // Applying the word takes the filled slot; a page whose slot is empty stays in video memory.
    SetTPage(MakeTPage(2, 0, 0, 0));
    EXPECT_EQ(GpuTexPage.rowShift, 10);
    SetTPage(kPage8);
    EXPECT_EQ(GpuTexPage.texels, TexCacheLookup(kPage8));
    EXPECT_EQ(GpuTexPage.originX, 0);
    EXPECT_EQ(GpuTexPage.originY, 0);
    EXPECT_EQ(GpuTexPage.colourMode, 2);
    EXPECT_EQ(GpuTexPage.rowShift, 8);
    EXPECT_EQ(GpuTexPage.blendMode, (kPage8 >> 5) & 3);
}

TEST_P(TexCacheTest, ConvertAveragesPairsAndDropsTheMaskBit)
{
    const uint8_t src[2][4] = {{1, 200, 31, 0}, {255, 255, 2, 3}};
    uint16_t dst[2][4] = {};
    TexPageConvert8(&src[0][0], &dst[0][0], clut, 4, 2, 4, 4, false);
    EXPECT_EQ(dst[0][1], clut[200]); // mask bit kept
    EXPECT_EQ(dst[1][3], clut[3]);

    // The first conversion filled the whole array, so it has to be cleared for the later check
    // that the right half stays untouched.
    std::memset(dst, 0, sizeof dst);
    TexPageConvert8(&src[0][0], &dst[0][0], clut, 4, 2, 4, 4, true);
    EXPECT_EQ(dst[0][0], Mix(1, 200));
    EXPECT_EQ(dst[0][1], Mix(31, 0));
    EXPECT_EQ(dst[1][0], Mix(255, 255));
    EXPECT_EQ(dst[1][2], 0); // half the width is written
}

TEST_P(TexCacheTest, BlendConversionWritesOnlyUnguardedPixels)
{
    const uint8_t src[4] = {1, 2, 3, 200};
    uint16_t dst[4] = {0x1111, 0x2222, 0x3333, 0x4444};
    uint8_t guard[4] = {0, 1, 0, 0};
    // Width 3 stops before texel 200, the only one here with the mask bit, so the call returns
    // false. Pixel 1 is guarded from the start and keeps its value.
    EXPECT_FALSE(TexPageConvertBlend(src, dst, guard, clut, 3, 1, 4, 4, false));
    EXPECT_EQ(dst[0], clut[1]);
    EXPECT_EQ(dst[1], 0x2222);
    EXPECT_EQ(dst[2], clut[3]);
    EXPECT_EQ(dst[3], 0x4444);
    EXPECT_EQ(guard[0], 1);
    EXPECT_EQ(guard[2], 1);
    EXPECT_EQ(guard[3], 0);
    // Written once: a second pass changes nothing, so the masked texel 200 leaves no trace.
    EXPECT_FALSE(TexPageConvertBlend(src, dst, guard, clut, 3, 1, 4, 4, false));

    uint16_t avg[2] = {};
    uint8_t avgGuard[2] = {};
    // The pair 3 and 200 contains a masked texel, which makes the call return true. The eight-bit
    // source is read at full width while two pixels are written.
    EXPECT_TRUE(TexPageConvertBlend(src, avg, avgGuard, clut, 4, 1, 4, 2, true));
    EXPECT_EQ(avg[0], Mix(1, 2));
    EXPECT_EQ(avg[1], uint16_t(Mix(3, 200) | PSXEMU_MaskBit())); // averaging keeps the mask bit
}

TEST_P(TexCacheTest, SetTPageCachedConvertsInPlaceAndRemembersThePreviousWord)
{
    const TPageWord other = MakeTPage(2, 0, 640, 0);
    SetTPage(other);
    const uint16_t beyond = VramAt(644, 0);
    const uint16_t belowRow = VramAt(640, 2);
    SetTPageCached(kPage8, kClut, 8, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Each averaged pixel takes up exactly the two bytes of the texels 2x and 2x + 1 it is
            // made from, so converting in place overwrites no texel still to be read. Eight texels
            // become four pixels, and x 644 is the first one left alone.
            EXPECT_EQ(VramAt(640 + x, y), Mix(uint8_t(2 * x * 7 + y), uint8_t((2 * x + 1) * 7 + y)));
        }
    }
    EXPECT_EQ(VramAt(644, 0), beyond);
    EXPECT_EQ(VramAt(640, 2), belowRow);
    EXPECT_EQ(GpuTexPage.colourMode, 1); // the word was applied
    EXPECT_EQ(GpuTexPage.originX, 640);
    EXPECT_EQ(GpuTexPage.lastWord, other);

    SetTPageCached(kPage8, kClut, 100000, 100000); // clamped to the memory, nothing written outside it
    SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(Layouts, TexCacheTest, ::testing::Values(TestLayout::L555, TestLayout::L565), LayoutParamName);

} // namespace
