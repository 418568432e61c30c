// Rasteriser rules in both pixel layouts: exact edge cases of polygons, spans, sprites and lines, the mended
// bounds, and golden images of every primitive kind.
#include "PsxTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Texture set-up shared by the textured cases: a 15-bit page at (640, 256), 4- and 8-bit texels at (512, 256),
// a 16-entry colour table at (0, 480) and a 256-entry one at (0, 481), all from console pixels.
constexpr int kPage15X = 640, kPage15Y = 256, kPageIdxX = 512, kPageIdxY = 256;
// The low six bits hold the table's column in units of 16 pixels and the line starts at bit 6, so
// 480 << 6 gives 0x7800 and 481 << 6 gives 0x7840.
const ClutWord kClut16 = ClutWord(0 | 480 << 6);
const ClutWord kClut256 = ClutWord(0 | 481 << 6);

// Components are five-bit values and are not masked, so callers must keep them within 0 to 31 or
// they spill into the next field. ConsoleRgb(1, 2, 3) is 1 | 64 | 3072 = 0x0C41; the mask flag
// sets bit 15.
ConsolePixel ConsoleRgb(int r, int g, int b, bool mask = false)
{
    return ConsolePixel(r | g << 5 | b << 10 | (mask ? 0x8000 : 0));
}

// Runs after Psx_SetUp for every test. The expectations read these texels and table entries back
// from video memory instead of recomputing them, so changing a pattern here can alter which texels
// are transparent or masked in many cases, and the golden images too.
void LoadTextures()
{
    std::vector<ConsolePixel> page(64 * 64);
    for (int y = 0; y < 64; ++y) {
        // Blue is at least 1 in each texel not set to 0 on purpose, so the only transparent ones
        // are those where (x + y) % 4 is 3, such as (3, 0).
        for (int x = 0; x < 64; ++x) {
            // Column and row as colours; every fourth texel 0 (transparent); odd rows with the mask bit.
            page[size_t(y) * 64 + x] = ((x + y) % 4 == 3) ? 0 : ConsoleRgb(x % 32, y % 32, 1 + (x * y) % 31, y & 1);
        }
    }
    LoadImage16({kPage15X, kPage15Y, 64, 64}, page.data());
    // Index texels: bytes x + 3y, loaded unconverted.
    std::vector<uint16_t> idx(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Each 16-bit word carries two index bytes, the lower column in the low byte: x = 1, y
            // = 2 gives bytes 8 and 9, stored as 0x0908. In row 0 the byte equals its column,
            // which lets a test use the pixel's x as the 8-bit table index.
            const int b0 = (2 * x + 3 * y) & 255, b1 = (2 * x + 1 + 3 * y) & 255;
            idx[size_t(y) * 64 + x] = uint16_t(b0 | b1 << 8);
        }
    }
    LoadImage({kPageIdxX, kPageIdxY, 64, 64}, idx.data());
    std::vector<ConsolePixel> clut16(16), clut256(256);
    for (int i = 0; i < 16; ++i) {
        // Entry 5 is the only transparent one, since blue is 16 in the rest. Entries 8 to 15 carry
        // the mask bit, so both halves of the blending rule occur within one small table.
        clut16[size_t(i)] = i == 5 ? 0 : ConsoleRgb(i * 2, 31 - i * 2, 16, i >= 8);
    }
    for (int i = 0; i < 256; ++i) {
        // The zero entries are 0, 17, 34 and so on up to 255. No other entry comes out as 0: blue
        // reaches 0 only when i % 32 is 31, and then red is 31. Odd entries carry the mask bit.
        clut256[size_t(i)] = (i % 17) == 0 ? 0 : ConsoleRgb(i % 32, (i / 8) % 32, 31 - i % 32, i & 1);
    }
    LoadImage16({0, 480, 16, 1}, clut16.data());
    LoadImage16({0, 481, 256, 1}, clut256.data());
}

// Colour mode 2 selects 15-bit texels. Setting opaque adds bit 15 to the page word, which makes
// zero texels draw as black instead of being skipped.
TPageWord Page15(int blend = 0, bool opaque = false)
{
    return TPageWord(MakeTPage(2, blend, kPage15X, kPage15Y) | (opaque ? 0x8000 : 0));
}
// Mode 0 reads the shared index texels as 4-bit and mode 1 as 8-bit, so the same memory serves
// both with kClut16 or kClut256.
TPageWord PageIdx(int colourMode, int blend = 0)
{
    return MakeTPage(colourMode, blend, kPageIdxX, kPageIdxY);
}

// Builds an axis-aligned quad whose corners run top left, top right, bottom left, bottom right.
// Texture coordinates are cut to a byte, so u + tw and v + th must not exceed 255; the wrapping
// test stops exactly there with 200 + 55.
PolyFT4 MakeFT4(int x, int y, int w, int h, int u, int v, int tw, int th, TPageWord page, ClutWord clut,
                uint8_t r = 128, uint8_t g = 128, uint8_t b = 128, uint8_t flags = 0)
{
    PolyFT4 p{};
    InitPolyTex4(&p);
    p.c = {r, g, b, uint8_t(0x2C | flags)};
    const int xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
    const int us[4] = {u, u + tw, u, u + tw}, vs[4] = {v, v, v + th, v + th};
    for (int i = 0; i < 4; ++i) {
        p.p[i] = {int16_t(xs[i]), int16_t(ys[i]), uint8_t(us[i]), uint8_t(vs[i]), 0};
    }
    // The colour table travels with vertex 0 and the page word with vertex 1. The other two extra
    // fields stay 0 here; the masked-copy tests put the address of their masks there.
    p.p[0].extra = clut;
    p.p[1].extra = page;
    return p;
}

// Vertices may be placed freely, unlike in MakeFT4, but the colour table and page word sit in the
// same two vertices.
PolyFT3 MakeFT3(PrimXY a, PrimXY b, PrimXY c, int ua, int va, int ub, int vb, int uc, int vc, TPageWord page,
                ClutWord clut, uint8_t r, uint8_t g, uint8_t bl, uint8_t flags = 0)
{
    PolyFT3 p{};
    InitPolyTex3(&p);
    p.c = {r, g, bl, uint8_t(0x24 | flags)};
    p.p[0] = {a.x, a.y, uint8_t(ua), uint8_t(va), clut};
    p.p[1] = {b.x, b.y, uint8_t(ub), uint8_t(vb), page};
    p.p[2] = {c.x, c.y, uint8_t(uc), uint8_t(vc), 0};
    return p;
}

PolyG4 MakeG4(PrimXY p0, PrimXY p1, PrimXY p2, PrimXY p3, PrimRGB c0, PrimRGB c1, PrimRGB c2, PrimRGB c3,
              bool semi = false)
{
    PolyG4 p{};
    InitPolyGouraud4(&p);
    p.v[0] = {c0, p0};
    p.v[1] = {c1, p1};
    p.v[2] = {c2, p2};
    p.v[3] = {c3, p3};
    // The code byte shares storage with the first vertex's colour, so it has to be written after
    // that colour is copied in; before it, the copy would replace it with c0's fourth byte. With
    // semi set the code is 0x3A.
    p.v[0].c.code = uint8_t(0x38 | (semi ? 2 : 0));
    return p;
}

PolyG3 MakeG3(PrimXY p0, PrimXY p1, PrimXY p2, PrimRGB c0, PrimRGB c1, PrimRGB c2, bool semi = false)
{
    PolyG3 p{};
    InitPolyGouraud3(&p);
    p.v[0] = {c0, p0};
    p.v[1] = {c1, p1};
    p.v[2] = {c2, p2};
    // Set after the vertex copies for the same reason as in MakeG4.
    p.v[0].c.code = uint8_t(0x30 | (semi ? 2 : 0));
    return p;
}

// The number of points picks the code: 0x40 for two, 0x48 for three, 0x4C for four. The list must
// hold two to four points, because shorter lists select code 0 and longer ones have no entry in
// the table.
LineF MakeLineF(std::initializer_list<PrimXY> pts, uint8_t r, uint8_t g, uint8_t b, uint8_t extra = 0)
{
    LineF l{};
    static constexpr uint8_t kCodes[5] = {0, 0, 0x40, 0x48, 0x4C};
    l.c = {r, g, b, uint8_t(kCodes[pts.size()] | extra)};
    int i = 0;
    for (PrimXY p : pts) {
        l.p[i++] = p;
    }
    return l;
}

LineG MakeLineG(std::initializer_list<std::pair<PrimXY, PrimRGB>> pts, bool semi = false)
{
    LineG l{};
    static constexpr uint8_t kCodes[5] = {0, 0, 0x50, 0x58, 0x5C};
    int i = 0;
    for (const auto& [p, c] : pts) {
        l.v[i].p = p;
        l.v[i].c = c;
        ++i;
    }
    // The loop has just overwritten the first colour, code byte included, so the code goes in
    // last. Three points with semi set give 0x58 | 2 = 0x5A.
    l.v[0].c.code = uint8_t(kCodes[pts.size()] | (semi ? 2 : 0));
    return l;
}

// Every test runs once for each layout. Expected pixels are therefore built with Native5 or read
// back from memory, never written as literal 16-bit colours.
class RasterTest : public testing::TestWithParam<TestLayout>
{
protected:
    void SetUp() override
    {
        // The layout has to be chosen before the textures are loaded, because colours are stored
        // in the layout's own pixel format.
        Psx_SetUp(GetParam());
        LoadTextures();
    }
    void TearDown() override { Psx_TearDown(); }
    // Adds the layout name, so each layout is compared with a golden image of its own.
    std::string Golden(const std::string& name) const { return name + "_" + LayoutName(GetParam()); }
    // Background black carries the mask bit, which tells it apart from a stored 0. A test can thus
    // see whether a zero texel was drawn or skipped.
    uint16_t Black() const { return Native5(0, 0, 0, true); }
    // A texel of the 15-bit page as stored.
    uint16_t Tex15(int u, int v) const { return VramAt(kPage15X + u, kPage15Y + v); }
    // Returns the table entry as stored, ready to compare with a drawn pixel in the current
    // layout.
    uint16_t Clut16(int i) const { return VramAt(i, 480); }
    uint16_t Clut256(int i) const { return VramAt(i, 481); }
};

INSTANTIATE_TEST_SUITE_P(Layouts, RasterTest, testing::Values(TestLayout::L555, TestLayout::L565), LayoutParamName);

TEST_P(RasterTest, QuadOutlineIsZeroOneThreeTwoAndRightBottomEdgesAreExclusive)
{
    TestOT ot;
    ot.Add(0, MakeF4({0, 0}, {10, 0}, {0, 10}, {10, 10}, 255, 0, 0));
    ot.Draw();
    // Scanning two pixels past the quad checks that column 10 and row 10 stay black. Red 255 is
    // expected as 255 >> 3 = 31.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            ASSERT_EQ(VramAt(x, y), (x < 10 && y < 10) ? Native5(31, 0, 0) : Black()) << x << "," << y;
        }
    }
}

TEST_P(RasterTest, TrianglesSharingAnEdgeLeaveNoGapAndNoDoublePixels)
{
    // Additive blending shows a pixel drawn twice; a gap shows black.
    TestOT ot;
    FillImage({0, 0, 64, 64}, 0, 0, 0);
    ot.Add(1, MakeF3({3, 2}, {50, 9}, {11, 47}, 64, 64, 64, true));
    ot.Add(1, MakeF3({50, 9}, {57, 55}, {11, 47}, 64, 64, 64, true));
    // Within one slot the primitive added last is drawn first, so this page word sets blend mode 1
    // before either triangle is drawn. Added earlier, it would come too late for them.
    ot.Add(1, MakeTPagePrim(MakeTPage(0, 1, 0, 0)));
    ot.Draw();
    int inside = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint16_t p = VramAt(x, y);
            // Colour 64 is 8 in five bits, so one addition over black gives 8 and a second would
            // give 16. Only untouched black and exactly 8 are therefore accepted.
            ASSERT_TRUE(p == Native5(0, 0, 0, true) || p == Native5(8, 8, 8)) << x << "," << y;
            inside += p == Native5(8, 8, 8);
        }
    }
    // The two triangles cover about 2060 pixels together. This floor stops the test from passing
    // when little or nothing was drawn.
    EXPECT_GT(inside, 1500);
}

TEST_P(RasterTest, ClippingPlacesNewVerticesOnTheEdgeWithInterpolatedFields)
{
    // Positions are in sixteenths of a pixel, so the left edge lies at 160.
    ClipSetRect(16 * 10, 0, 16 * 100, 16 * 100, 500, 10000000);
    PolyState s{};
    s.count = 3;
    s.v[0] = PolyVertex{0, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0};
    s.v[1] = PolyVertex{16 * 40, 0, 0, 0, 0.0f, 200, 0, 8192 * 100, 0, 0};
    s.v[2] = PolyVertex{0, 16 * 40, 0, 0, 0.0f, 0, 100, 0, 0, 0};
    PolyState* out = ClipPolygon(&s);
    ASSERT_GE(out->count, 3);
    bool onEdge = false;
    for (int i = 0; i < out->count; ++i) {
        EXPECT_GE(out->v[i].x, 16 * 10);
        if (out->v[i].x == 16 * 10 && out->v[i].y == 0) {
            onEdge = true;
            // The edge from x 0 to x 640 meets 160 a quarter of the way along, so u is 200 / 4 =
            // 50 and red is 100 / 4 = 25, held in units of 1/8192.
            EXPECT_EQ(out->v[i].u, 50);
            EXPECT_EQ(out->v[i].r, 8192 * 25);
        }
    }
    EXPECT_TRUE(onEdge);
    // Wholly right of the area: nothing is left.
    ClipSetRect(0, 0, 16 * 5, 16 * 100, 500, 10000000);
    s.count = 3;
    // Vertex 1 was placed at x 640, so with these two at 320 the whole triangle lies beyond the
    // new right edge at 80. A count below 3 means there is no polygon left to draw.
    s.v[0].x = s.v[2].x = 16 * 20;
    PolyState* none = ClipPolygon(&s);
    EXPECT_LT(none->count, 3);
}

TEST_P(RasterTest, ClipBuffersHoldSelfIntersectingPolygons)
{
    // A zig-zag of 16 vertices crossing every edge many times: the clipper stops emitting at its buffer's end.
    ClipSetRect(16 * 10, 16 * 10, 16 * 20, 16 * 20, 500, 10000000);
    PolyState s{};
    s.count = kPolyMaxVertices;
    for (int i = 0; i < kPolyMaxVertices; ++i) {
        // Bit 0 of i throws x from one side of the area to the other at each step, and bit 1 does
        // the same for y every second step. Adding i keeps the vertices distinct: the first x
        // values are 0, 481, 2, 483.
        s.v[i].x = 16 * ((i & 1) ? 30 : 0) + i;
        s.v[i].y = 16 * ((i & 2) ? 30 : 0) + i;
    }
    PolyState* out = ClipPolygon(&s);
    EXPECT_LE(out->count, kPolyMaxVertices);
    // And drawn through the walk, a bow-tie quad crossing the whole area stays inside it.
    TestOT ot;
    // With the outline taken as 0, 1, 3, 2, the sides 0-1 and 3-2 are the ones that cross. Both
    // pixels checked below lie outside the draw area.
    ot.Add(0, MakeF4({-500, -500}, {700, 800}, {800, -300}, {-400, 900}, 255, 255, 255));
    ot.Draw();
    EXPECT_EQ(VramAt(700, 100), Black());
    EXPECT_EQ(VramAt(100, 300), Black());
}

TEST_P(RasterTest, TallGouraudEdgesStepPastTheReciprocalTable)
{
    // An edge over the whole memory height is 8192 sixteenths tall, beyond the table's 4096 entries.
    DrawEnv env;
    // The draw area has to span all 512 lines; a smaller one would clip the left edge and it would
    // no longer be 8192 sixteenths tall.
    PutDrawEnv(SetDefDrawEnv(&env, 0, 0, 1024, 512));
    TestOT ot;
    ot.Add(0, MakeG3({0, 0}, {40, 0}, {0, 512}, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}));
    ot.Draw();
    // The step comes from 65536 / (height + 1), truncated, as for short edges.
    const int64_t step = (int64_t(255 * 8192) * 16 * (65536 / 8193)) >> 16;
    for (int row : {1, 256, 500, 511}) {
        SCOPED_TRACE(row);
        int r, g, b, m;
        Comps(VramAt(0, row), r, g, b, m);
        EXPECT_EQ(r, int((step * row) >> 16) & 31);
    }
}

TEST_P(RasterTest, FlatTexturedColoursNear128AreDrawnRaw)
{
    // Raw drawing keeps each texel's mask bit; modulation drops it.
    struct Case
    {
        const char* name;
        bool quad;
        uint8_t r;
        bool raw;
    };
    // The raw range depends on the shape: a triangle is raw at 128 and 135 but not at 127, while a
    // quad is raw at 127 but not at 135. The cases sit on both sides of each boundary.
    const Case cases[] = {{"tri 128", false, 128, true},
                          {"tri 135", false, 135, true},
                          {"quad 135", true, 135, false},
                          {"quad 127", true, 127, true},
                          {"tri 127", false, 127, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's pixels, so that a case which draws nothing cannot pass on
        // what the one before it left.
        FillImage({0, 0, 40, 40}, 0, 0, 0);
        TestOT ot;
        if (c.quad) {
            ot.Add(0, MakeFT4(0, 0, 16, 16, 0, 0, 16, 16, Page15(), 0, c.r, 128, 128));
        } else {
            ot.Add(0, MakeFT3({0, 0}, {32, 0}, {0, 32}, 0, 0, 32, 0, 0, 32, Page15(), 0, c.r, 128, 128));
        }
        ot.Draw();
        // Row 1 of the page carries the mask bit; texel (0, 1) is not transparent.
        const uint16_t t = Tex15(0, 1);
        ASSERT_NE(t, 0);
        // Only the mask bit can differ here. Factors 128 and 135 both become 16 after >> 3 and
        // leave a colour unchanged, and at 127 the factor 15 applies to red alone, which is 0 in
        // texel (0, 1).
        EXPECT_EQ(VramAt(0, 1), c.raw ? t : uint16_t(t & ~PSXEMU_MaskBit()));
    }
}

TEST_P(RasterTest, TexturedSpansFetchEveryColumnAndHonourTransparency)
{
    // Five pixels from u 0 to 4 fetch columns 0..4 (row 0 of the page: texel 3 is transparent).
    TestOT ot;
    // Raw drawing lets the pixels be compared directly with the stored texels, with no modulation
    // in between.
    ot.Add(0, MakeFT4(0, 0, 5, 1, 0, 0, 4, 0, Page15(), 0, 128, 128, 128, kPrimRaw));
    ot.Draw();
    for (int x = 0; x < 5; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(VramAt(x, 0), x == 3 ? Black() : Tex15(x, 0));
    }
    // On a page with bit 15 a zero texel is drawn, black.
    ot.Clear();
    ot.Add(0, MakeFT4(0, 4, 5, 1, 0, 0, 4, 0, Page15(0, true), 0, 128, 128, 128, kPrimRaw));
    ot.Draw();
    // The expected value is a plain 0, not Black(): the drawn texel has no mask bit, whereas a
    // skipped one would leave the masked background.
    EXPECT_EQ(VramAt(3, 4), 0);
    EXPECT_EQ(VramAt(2, 4), Tex15(2, 0));
}

TEST_P(RasterTest, ModulationHalvesAtSixtyFourAndKeepsAtOneTwentyEight)
{
    TestOT ot;
    // Each factor is the colour >> 3 and the product is shifted right by 4. Colour 64 gives 8, so
    // a component of 7 becomes 7 * 8 >> 4 = 3, the same as 7 / 2.
    ot.Add(0, MakeFT4(0, 0, 8, 8, 0, 0, 8, 8, Page15(), 0, 64, 64, 64));
    ot.Add(0, MakeFT4(0, 10, 8, 8, 0, 0, 8, 8, Page15(), 0, 135, 128, 128));
    ot.Draw();
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const uint16_t t = Tex15(x, y);
            // A zero texel is transparent in both quads and leaves the background, so neither
            // formula applies to it.
            if (t == 0) {
                continue;
            }
            int r, g, b, m, hr, hg, hb, hm;
            Comps(t, r, g, b, m);
            Comps(VramAt(x, y), hr, hg, hb, hm);
            ASSERT_EQ(hr, r / 2);
            ASSERT_EQ(hg, g / 2);
            ASSERT_EQ(hb, b / 2);
            ASSERT_EQ(hm, 0);
            // (135, 128, 128) is outside the raw range of quads: modulated by 16, the values stay.
            ASSERT_EQ(VramAt(x, 10 + y), uint16_t(t & ~PSXEMU_MaskBit()));
        }
    }
}

TEST_P(RasterTest, RawSemiEightBitSpanBlendsOnlyEntriesWithTheMaskBit)
{
    // Grey 160 becomes 20 in five bits, the background value used in the averages below.
    FillImage({0, 0, 64, 4}, 160, 160, 160);
    TestOT ot;
    // Texture row 0 holds its own column numbers, so pixel x uses table entry x. Entries 0 and 17
    // are transparent, the other odd ones blend and the other even ones are copied.
    ot.Add(0, MakeFT4(0, 0, 32, 1, 0, 0, 31, 0, PageIdx(1, 0), kClut256, 128, 128, 128, kPrimRaw | kPrimSemi));
    ot.Draw();
    const uint16_t bg = Native5(20, 20, 20, true);
    for (int x = 0; x < 32; ++x) {
        const uint16_t e = Clut256(x);
        if (e == 0) {
            ASSERT_EQ(VramAt(x, 0), bg) << x;
            continue;
        }
        int r, g, b, m;
        Comps(e, r, g, b, m);
        // Blend mode 0 averages with the background. Entry 1 is (1, 0, 30) with the mask bit, so
        // the pixel becomes (10, 10, 25), and the blended result no longer has that bit.
        const uint16_t expect = m ? Native5((r + 20) / 2, (g + 20) / 2, (b + 20) / 2) : e;
        ASSERT_EQ(VramAt(x, 0), expect) << x;
    }
}

TEST_P(RasterTest, CrossingEdgesSwapPerRowAndEqualEdgesDrawNothing)
{
    // A bow-tie: its edges cross mid-way; rows above and below are both drawn.
    TestOT ot;
    // In outline order 0, 1, 3, 2 the two slanted sides cross at (10, 10). Rows 2 and 17 lie in
    // opposite halves, so the left and right edges must have changed places between them.
    ot.Add(0, MakeF4({0, 0}, {20, 0}, {20, 20}, {0, 20}, 0, 255, 0));
    ot.Draw();
    EXPECT_EQ(VramAt(10, 2), Native5(0, 31, 0));
    EXPECT_EQ(VramAt(10, 17), Native5(0, 31, 0));
    // A needle whose edges meet within one pixel draws nothing.
    ot.Clear();
    FillImage({0, 0, 64, 64}, 0, 0, 0);
    // All three vertices share x 30, so the left and right edges coincide in every row and the
    // spans have no width.
    ot.Add(0, MakeF3({30, 0}, {30, 40}, {30, 20}, 255, 255, 255));
    ot.Draw();
    for (int y = 0; y < 41; ++y) {
        ASSERT_EQ(VramAt(30, y), Black());
    }
}

TEST_P(RasterTest, SpritesRawModulatedAndByColourMode)
{
    TestOT ot;
    SetTPage(Page15());
    ot.Add(1, MakeSprite(0, 0, 8, 8, 0, 0, 0, 128, 128, 128));
    // Blue 127 is one below the raw value, which is enough to send the whole sprite through
    // modulation.
    ot.Add(1, MakeSprite(10, 0, 8, 8, 0, 0, 0, 128, 128, 127));
    ot.Add(1, MakeTPagePrim(Page15()));
    ot.Draw();
    const uint16_t t = Tex15(1, 1);
    EXPECT_EQ(VramAt(1, 1), t);
    int r, g, b, m;
    Comps(t, r, g, b, m);
    // Red and green use factor 16 and stay as they are, while blue uses 127 >> 3 = 15. Texel (1,
    // 1) has blue 2, so 15 * 2 >> 4 = 1. The mask bit is lost as well.
    EXPECT_EQ(VramAt(11, 1), Native5(r, g, (15 * b) >> 4));
    EXPECT_EQ(VramAt(3, 0), Black()); // zero texel: transparent

    // A 16x16 4-bit sprite at u = 6 shows texels from column 4 on.
    ot.Clear();
    ot.Add(1, MakeSprite(0, 20, 16, 16, 6, 0, kClut16, 128, 128, 128));
    ot.Add(1, MakeTPagePrim(PageIdx(0)));
    ot.Draw();
    // The low nibble of a byte is the left texel. This byte is 2, so the first pixel shows entry
    // 2; starting exactly at u = 6 would have read the next byte and shown entry 3.
    const uint8_t byte2 = uint8_t(VramAt(kPageIdxX + 1, kPageIdxY)); // byte 2: texels 4 and 5
    const uint16_t e4 = Clut16(byte2 & 15);
    EXPECT_EQ(VramAt(0, 20), e4 ? e4 : Black());
}

TEST_P(RasterTest, FifteenBitSpritesSkipZerosUnlessThePageIsOpaque)
{
    // Odd width over a row whose texels alternate with zeros.
    std::vector<ConsolePixel> row(9);
    for (int i = 0; i < 9; ++i) {
        row[size_t(i)] = (i & 1) ? 0 : ConsoleRgb(31, i, 3);
    }
    // Replaces the start of row 40 in the page that SetUp loaded; that page is loaded afresh for
    // the next test.
    LoadImage16({kPage15X, kPage15Y + 40, 9, 1}, row.data());
    FillImage({0, 0, 32, 8}, 80, 80, 80);
    TestOT ot;
    ot.Add(1, MakeSprite(0, 0, 9, 1, 0, 40, 0, 128, 128, 128));
    ot.Add(1, MakeSprite(0, 2, 9, 1, 0, 40, 0, 128, 128, 128));
    ot.Add(1, MakeTPagePrim(Page15()));
    // Lower slots are drawn first, so slot 2 switches to the opaque page after the sprites of slot
    // 1 are done. The same row of texels is thus drawn under both rules.
    ot.Add(2, MakeSprite(0, 4, 9, 1, 0, 40, 0, 128, 128, 128));
    ot.Add(2, MakeTPagePrim(Page15(0, true)));
    ot.Draw();
    for (int x = 0; x < 9; ++x) {
        SCOPED_TRACE(x);
        const uint16_t t = Tex15(x, 40);
        EXPECT_EQ(VramAt(x, 0), (x & 1) ? Native5(10, 10, 10, true) : t);
        EXPECT_EQ(VramAt(x, 4), t); // whole rows, zeros included
    }
}

TEST_P(RasterTest, ClippedSpriteMovesItsTextureOrigin)
{
    DrawEnv env;
    SetDefDrawEnv(&env, 10, 10, 100, 100);
    // With the offset cleared, sprite positions are video memory positions and can be compared
    // directly with the clip corner at (10, 10).
    env.offsetX = env.offsetY = 0;
    PutDrawEnv(&env);
    TestOT ot;
    ot.Add(1, MakeSprite(4, 7, 20, 20, 0, 0, 0, 128, 128, 128));
    ot.Add(1, MakeTPagePrim(Page15(0, true)));
    ot.Draw();
    // The sprite starts at (4, 7), so the clip removes 6 columns and 3 rows and the first visible
    // pixel must show texel (6, 3). Clipping the position without moving the texture would show
    // texel (0, 0).
    EXPECT_EQ(VramAt(10, 10), Tex15(6, 3));
    EXPECT_EQ(VramAt(9, 10), Black());
}

TEST_P(RasterTest, LinesDrawBothEndsAndKeepColoursAtTheirEnds)
{
    TestOT ot;
    // Both ends are the same point, which must still give exactly one pixel.
    ot.Add(0, MakeLineF({{5, 5}, {5, 5}}, 255, 0, 0));
    ot.Add(0, MakeLineF({{10, 0}, {13, 1}}, 0, 255, 0, kPrimSemi)); // semi bit: still opaque
    ot.Draw();
    EXPECT_EQ(VramAt(5, 5), Native5(31, 0, 0));
    EXPECT_EQ(VramAt(4, 5), Black());
    EXPECT_EQ(VramAt(6, 5), Black());
    // Over three steps the line rises by one, so the exact heights are 0, 1/3, 2/3 and 1, which
    // round to 0, 0, 1, 1. The other row of each column has to stay black.
    const int expectX[4] = {10, 11, 12, 13}, expectY[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(VramAt(expectX[i], expectY[i]), Native5(0, 31, 0));
        EXPECT_EQ(VramAt(expectX[i], 1 - expectY[i]), Black());
    }
    // Drawn from bottom to top, the lower end keeps the colour of its own vertex.
    ot.Clear();
    ot.Add(0, MakeLineG({{{20, 30}, {255, 0, 0, 0}}, {{21, 10}, {0, 0, 255, 0}}}));
    ot.Draw();
    EXPECT_EQ(VramAt(20, 30), Native5(31, 0, 0));
    int r, g, b, m;
    Comps(VramAt(21, 10), r, g, b, m);
    // The far end may miss its vertex colour by a rounding error, so red and blue get a tolerance
    // of two steps out of 31.
    EXPECT_LE(r, 2);
    EXPECT_GE(b, 29);
}

TEST_P(RasterTest, FifteenBitCompressedQuadCopiesFromBelowThroughMasks)
{
    // The picture kept 272 lines below the same place; masks pick columns; a quad starting left of the area
    // shifts its masks.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 40; ++x) {
            VramSet(x, 272 + y, Native5(x & 31, y, 9));
        }
    }
    TestOT ot(2);
    // The masks come from the table's arena because the primitive refers to them by arena address,
    // and they must stay there until Draw has run.
    auto* masks = static_cast<uint32_t*>(ot.Alloc(8 * 4));
    for (int i = 0; i < 8; ++i) {
        masks[i] = 0xF0F0F0F5u >> i;
    }
    auto quad = MakeFT4(-2, 0, 12, 8, 0, 0, 12, 8, MakeTPage(2, 0, 0, 256), 0);
    const ArenaAddr data = Arena_AddrOf(masks);
    // The address is split over the extra fields of vertices 2 and 3, low half first.
    quad.p[2].extra = uint16_t(data & 0xFFFF);
    quad.p[3].extra = uint16_t(data >> 16);
    ot.Add(0, quad);
    auto none = quad;
    none.p[1].extra = MakeTPage(3, 0, 0, 256);
    none.p[0].x = 30;
    none.p[2].x = 30;
    ot.Add(1, none);
    ot.Draw();
    for (int i = 0; i < 8; ++i) {
        // Mask bit 0 belongs to the quad's own left edge at x -2, so two bits are dropped to line
        // up with column 0. In row 0, 0xF0F0F0F5 >> 2 ends in 0x3D, so columns 0 and 2 to 5 are
        // copied while 1 and 6 to 9 stay black.
        const uint32_t m = masks[i] >> 2;
        for (int j = 0; j < 10; ++j) {
            const uint16_t expect = (m >> j & 1) ? Native5(j & 31, i, 9) : Black();
            ASSERT_EQ(VramAt(j, i), expect) << j << "," << i;
        }
    }
    // Colour mode 3 draws nothing.
    EXPECT_EQ(VramAt(31, 1), Black());
}

TEST_P(RasterTest, MaskedCopyStaysInsideItsMaskWordAndTheMemory)
{
    // Full masks: every column a mask word holds is copied from 272 lines below; what lies past the word's 32
    // columns, a shift that would empty it, or a source row past line 511 stays as it was.
    for (int y = 272; y < kVramHeight; ++y) {
        for (int x = 0; x < 48; ++x) {
            VramSet(x, y, Native5(x & 31, y & 31, 7));
        }
    }
    // One mask word covers 32 columns from the quad's left edge. Starting at -31 it reaches column
    // 0 and no further; at -32 its last column is -1. In the last case source rows run from 236 +
    // 272 = 508 to 515, so four exist, and the 512-line draw area makes sure the end of memory,
    // not the clip, removes the rest.
    struct Case
    {
        const char* name;
        int x, y, w, h, drawH;
        int columns, rows; // drawn from the clip's left edge and the quad's top (or the clip's top)
    } cases[] = {
        {"inside", 4, 10, 12, 3, 240, 12, 3},
        {"starting 31 left of the clip keeps one column", -31, 10, 40, 3, 240, 1, 3},
        {"starting 32 left of the clip draws nothing", -32, 10, 40, 3, 240, 0, 0},
        {"starting 40 left of the clip draws nothing", -40, 10, 48, 3, 240, 0, 0},
        {"40 wide draws the word's 32 columns", 0, 10, 40, 3, 240, 32, 3},
        {"source rows past line 511 are skipped", 0, 236, 8, 8, 512, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int y = 0; y < 272; ++y) {
            for (int x = 0; x < 48; ++x) {
                VramSet(x, y, Black());
            }
        }
        DrawEnv draw;
        SetDefDrawEnv(&draw, 0, 0, 640, c.drawH);
        PutDrawEnv(&draw);
        TestOT ot(1);
        auto* masks = static_cast<uint32_t*>(ot.Alloc(uint32_t(c.h) * 4));
        for (int i = 0; i < c.h; ++i) {
            masks[i] = 0xFFFFFFFFu;
        }
        auto quad = MakeFT4(c.x, c.y, c.w, c.h, 0, 0, c.w, c.h, MakeTPage(2, 0, 0, 256), 0);
        const ArenaAddr data = Arena_AddrOf(masks);
        quad.p[2].extra = uint16_t(data & 0xFFFF);
        quad.p[3].extra = uint16_t(data >> 16);
        ot.Add(0, quad);
        ot.Draw();
        const int left = std::max(c.x, 0);
        for (int r = c.y; r < c.y + c.h; ++r) {
            // The scan goes on to column 47, past both the 32 columns of a mask word and the 40 of
            // the widest visible quad, so a copy running too far is seen.
            for (int x = 0; x < 48; ++x) {
                const bool drawn = x >= left && x < left + c.columns && r < c.y + c.rows;
                // The quad's own x0 moves with the clip, so the source column is the destination's.
                const uint16_t want = drawn ? Native5(x & 31, (r + 272) & 31, 7) : Black();
                ASSERT_EQ(VramAt(x, r), want) << x << "," << r;
            }
        }
    }
}

TEST_P(RasterTest, TexelFetchesWrapInsideTheMemory)
{
    // A 15-bit page at (960, 256) read past its right edge and a page below the memory: reads stay inside it.
    TestOT ot;
    ot.Add(0, MakeFT4(0, 0, 64, 16, 200, 240, 55, 15, TPageWord(MakeTPage(2, 0, 960, 256) | 0x8000), 0, 128, 128, 128,
                      kPrimRaw));
    ot.Add(0, MakeFT4(0, 20, 32, 8, 0, 0, 31, 7, TPageWord(0x800 | 0x10 | 15 | 2 << 7), 0, 128, 128, 128, kPrimRaw));
    SetTPage(MakeTPage(1, 0, 960, 256));
    ot.Add(1, MakeSprite(0, 40, 200, 40, 250, 250, ClutWord(63 | 1023 << 6), 128, 128, 128));
    ot.Add(1, MakeTPagePrim(MakeTPage(1, 0, 960, 256)));
    ot.Draw();
    // Column 960 + 200 + 63 wraps to the start of the next row.
    EXPECT_EQ(VramAt(63, 0), VramAt((960 + 255 + 8) - 1024, 256 + 240 + 1));
}

// ---- Golden images of each primitive kind ----

TEST_P(RasterTest, GoldenFlatAndGouraudPolygons)
{
    TestOT ot(4);
    ot.Add(0, MakeF3({2, 2}, {60, 10}, {20, 60}, 200, 40, 90));
    ot.Add(0, MakeF4({34, 30}, {62, 34}, {30, 62}, {58, 58}, 30, 200, 120));
    ot.Add(1, MakeG3({64, 0}, {127, 20}, {70, 63}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}));
    ot.Add(1, MakeG4({100, 30}, {127, 30}, {96, 63}, {127, 63}, {255, 255, 0, 0}, {0, 255, 255, 0}, {255, 0, 255, 0},
                     {40, 40, 40, 0}));
    // The blended shapes have later slots than the opaque ones, so there is something beneath them
    // to mix with. Slots 2 and 3 each bring a page word, giving mode 0 to the first and mode 1 to
    // the second.
    ot.Add(2, MakeF3({10, 20}, {120, 25}, {40, 50}, 90, 90, 200, true));
    ot.Add(2, MakeTPagePrim(MakeTPage(0, 0, 0, 0)));
    ot.Add(3, MakeG3({80, 40}, {127, 50}, {60, 63}, {255, 128, 0, 0}, {0, 64, 255, 0}, {128, 255, 128, 0}, true));
    ot.Add(3, MakeTPagePrim(MakeTPage(0, 1, 0, 0)));
    ot.Draw();
    ExpectGolden(Golden("poly_flat_gouraud"), 0, 0, 128, 64);
}

TEST_P(RasterTest, GoldenTexturedPolygonsInEachColourMode)
{
    TestOT ot(4);
    // Row 0: 15-bit raw, lit, semi; row 1: 8-bit; row 2: 4-bit; with gouraud-textured and triangles.
    const TPageWord pages[3] = {Page15(1), PageIdx(1, 0), PageIdx(0, 2)};
    const ClutWord cluts[3] = {0, kClut256, kClut16};
    for (int m = 0; m < 3; ++m) {
        // Rows are 22 lines apart and the lowest vertex in a row is at y + 21, so the three rows
        // end within the 66 lines compared.
        const int y = m * 22;
        ot.Add(0, MakeFT4(0, y, 20, 20, 0, 0, 40, 30, pages[m], cluts[m], 128, 128, 128, kPrimRaw));
        ot.Add(0, MakeFT4(22, y, 20, 20, 5, 5, 20, 20, pages[m], cluts[m], 200, 90, 60));
        ot.Add(0, MakeFT3({44, int16_t(y)}, {70, int16_t(y + 4)}, {50, int16_t(y + 20)}, 0, 0, 30, 4, 8, 30, pages[m],
                          cluts[m], 100, 160, 220));
        ot.Add(1, MakeFT4(60, y + 2, 30, 18, 0, 10, 25, 18, pages[m], cluts[m], 128, 128, 128, kPrimRaw | kPrimSemi));
        ot.Add(1, MakeFT4(92, y, 30, 20, 0, 0, 30, 20, pages[m], cluts[m], 90, 200, 140, kPrimSemi));
        PolyGT4 gt{};
        InitPolyGouraudTex4(&gt);
        const int xs[4] = {100, 127, 96, 124}, ys[4] = {y + 4, y + 6, y + 20, y + 21};
        for (int i = 0; i < 4; ++i) {
            gt.v[i].c = {uint8_t(60 + 40 * i), 128, uint8_t(200 - 30 * i), 0};
            gt.v[i].p = {int16_t(xs[i]), int16_t(ys[i]), uint8_t(i & 1 ? 30 : 0), uint8_t(i & 2 ? 20 : 0), 0};
        }
        // The loop wrote 0 into the code and extra fields of each vertex, so the code, colour
        // table and page are filled in afterwards.
        gt.v[0].c.code = 0x3C;
        gt.v[0].p.extra = cluts[m];
        gt.v[1].p.extra = pages[m];
        ot.Add(2, gt);
    }
    ot.Draw();
    ExpectGolden(Golden("poly_textured"), 0, 0, 128, 66);
}

TEST_P(RasterTest, GoldenSpritesAndTiles)
{
    TestOT ot(8);
    // A coloured background makes blended and transparent pixels show up in the image, which plain
    // black would partly hide.
    FillImage({0, 0, 128, 64}, 40, 80, 120);
    // Layer 1: 15-bit sprites (raw, modulated, semi); layer 2: 8-bit; layer 3: 4-bit; layer 4: tiles.
    ot.Add(1, MakeSprite(0, 0, 20, 20, 3, 5, 0, 128, 128, 128));
    ot.Add(1, MakeSprite(22, 0, 20, 20, 3, 5, 0, 250, 100, 30));
    ot.Add(1, MakeSprite(44, 0, 20, 20, 3, 5, 0, 128, 128, 128, true));
    ot.Add(1, MakeSprite(66, 0, 20, 20, 3, 5, 0, 70, 200, 128, true));
    ot.Add(1, MakeTPagePrim(Page15(0)));
    ot.Add(2, MakeSprite(0, 22, 20, 20, 7, 1, kClut256, 128, 128, 128));
    ot.Add(2, MakeSprite(22, 22, 20, 20, 7, 1, kClut256, 128, 128, 128, true));
    ot.Add(2, MakeSprite(44, 22, 20, 20, 7, 1, kClut256, 200, 60, 90, true));
    ot.Add(2, MakeTPagePrim(PageIdx(1, 1)));
    ot.Add(3, MakeSprite(0, 44, 20, 20, 5, 2, kClut16, 128, 128, 128));
    ot.Add(3, MakeSprite(22, 44, 20, 20, 5, 2, kClut16, 128, 128, 128, true));
    ot.Add(3, MakeSprite(44, 44, 20, 20, 5, 2, kClut16, 90, 250, 60));
    ot.Add(3, MakeTPagePrim(PageIdx(0, 3)));
    // These kinds have their size fixed by the code and carry no width or height. Slot 4 has no
    // page word, so both read the 4-bit page that slot 3 left selected.
    SpriteP s8{}, s16{};
    InitSprite8(&s8);
    InitSprite16(&s16);
    s8.c = {128, 128, 128, 0x75};
    s8.x = 90;
    s8.y = 0;
    s8.clut = kClut16;
    s16.c = {128, 128, 128, 0x7D};
    s16.x = 100;
    s16.y = 10;
    s16.u = 8;
    s16.clut = kClut16;
    ot.Add(4, s8);
    ot.Add(4, s16);
    TileP t1{}, t8{}, t16{};
    InitTile1(&t1);
    InitTile8(&t8);
    InitTile16(&t16);
    t1.c = {255, 255, 255, 0x68};
    t1.x = 120;
    t1.y = 40;
    t8.c = {255, 0, 0, 0x72};
    t8.x = 70;
    t8.y = 30;
    t16.c = {0, 255, 0, 0x78};
    t16.x = 90;
    t16.y = 40;
    ot.Add(5, t1);
    ot.Add(5, t8);
    ot.Add(5, t16);
    // Slot 5 sets no page either, so this tile blends with mode 3 from slot 3. Being added last,
    // it is drawn before the other three tiles.
    ot.Add(5, MakeTile(66, 50, 60, 10, 250, 10, 100, true));
    ot.Draw();
    ExpectGolden(Golden("sprites_tiles"), 0, 0, 128, 64);
}

TEST_P(RasterTest, GoldenLines)
{
    TestOT ot(2);
    ot.Add(0, MakeLineF({{0, 0}, {63, 20}}, 255, 255, 0));
    ot.Add(0, MakeLineF({{5, 60}, {30, 25}, {60, 62}}, 0, 255, 255));
    // Points left of the memory and beyond the 64 by 64 image make the golden image cover clipped
    // segments as well.
    ot.Add(0, MakeLineF({{-10, 30}, {20, 40}, {10, 70}, {70, 5}}, 255, 0, 255));
    ot.Add(0, MakeLineG({{{2, 10}, {255, 0, 0, 0}}, {{40, 63}, {0, 0, 255, 0}}}));
    ot.Add(0, MakeLineG({{{60, 2}, {0, 255, 0, 0}}, {{20, 8}, {255, 255, 255, 0}}, {{50, 50}, {255, 0, 0, 0}}}));
    ot.Add(1, MakeLineG({{{0, 50}, {128, 128, 255, 0}},
                         {{63, 45}, {255, 128, 0, 0}},
                         {{10, 5}, {0, 255, 128, 0}},
                         {{30, 63}, {255, 255, 255, 0}}},
                        true));
    ot.Add(1, MakeTPagePrim(MakeTPage(0, 0, 0, 0)));
    ot.Draw();
    ExpectGolden(Golden("lines"), 0, 0, 64, 64);
}

TEST_P(RasterTest, GoldenDrawAreaAndPagePrimitives)
{
    // A draw area narrows later polygons and sprites; page primitives switch the pages sprites read.
    TestOT ot(4);
    FillImage({0, 0, 96, 48}, 20, 20, 60);
    // The draw area primitive is written into raw arena bytes and linked by hand. In slot 0 it
    // takes effect before all the polygons and sprites in the later slots.
    auto* area = static_cast<uint8_t*>(ot.Alloc(16));
    SetDrawAreaPrim(area, {8, 6, 70, 34});
    AddPrimToList(&ot.Table()[0], area);
    ot.Add(1, MakeF4({-20, -20}, {120, 0}, {0, 70}, {100, 60}, 160, 40, 40, true));
    ot.Add(1, MakeTPagePrim(MakeTPage(0, 2, 0, 0)));
    ot.Add(2, MakeSprite(0, 0, 40, 40, 0, 0, kClut16, 128, 128, 128));
    ot.Add(2, MakeTPagePrim(PageIdx(0)));
    ot.Add(3, MakeSprite(50, 10, 40, 40, 10, 10, 0, 128, 128, 128));
    ot.Add(3, MakeTPagePrim(Page15(0, true)));
    ot.Draw();
    // The compared region is larger than the draw area on every side, so any pixel drawn outside
    // the area changes the image.
    ExpectGolden(Golden("area_tpage"), 0, 0, 96, 48);
}

} // namespace
