// The fast rasteriser against the plain reference on seeded random primitives of every kind, clipped, with
// pages and colour tables that wrap: the whole video memory must come out identical.
#include "PsxTestSupport.h"
#include "RefRaster.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Gen
{
    std::mt19937 rng;
    explicit Gen(uint32_t seed) : rng(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(int percent) { return Int(0, 99) < percent; }

    uint8_t Colour()
    {
        switch (Int(0, 5)) {
        case 0:
            return uint8_t(Int(0, 7));
        case 1:
            return uint8_t(Int(126, 136));
        default:
            return uint8_t(Int(0, 255));
        }
    }
    TPageWord Page()
    {
        const int y = Chance(8) ? 512 : (Chance(70) ? 256 : 0);
        TPageWord w = MakeTPage(Int(0, 3), Int(0, 3), Int(0, 15) * 64, y);
        if (Chance(30)) {
            w |= 0x8000;
        }
        return w;
    }
    ClutWord Clut() { return ClutWord(Int(0, 63) | (Chance(90) ? Int(256, 511) : Int(0, 1023)) << 6); }
    void Put16(uint8_t* p, int offset, int value)
    {
        const int16_t v = int16_t(value);
        std::memcpy(p + offset, &v, 2);
    }
};

// One random primitive into p (zeroed, 64 bytes). Returns a short name for failure messages. Upright: textured
// quads are rectangles with v equal along their rows, u and v either way round, as the game draws its sprites;
// unscaled ones also take as many texels across as pixels, starting on odd and even texels.
std::string MakeRandomPrim(Gen& g, uint8_t* p, bool upright = false, bool unscaled = false)
{
    const int cx = g.Int(-60, 700), cy = g.Int(-50, 290), spread = g.Int(1, g.Chance(10) ? 300 : 90);
    auto X = [&] { return cx + g.Int(-spread, spread); };
    auto Y = [&] { return cy + g.Int(-spread, spread); };
    p[8] = g.Colour();
    p[9] = g.Colour();
    p[10] = g.Colour();
    if (g.Chance(25)) {
        p[9] = p[10] = p[8];
    }
    const int kind = g.Int(0, 25);
    const bool semi = g.Chance(40);
    if (kind <= 7) { // polygons 0x20..0x3C
        const uint8_t code = uint8_t(0x20 | kind << 2 | (semi ? 2 : 0) | (g.Chance(30) ? 1 : 0));
        p[11] = code;
        const bool textured = code & 4, quad = code & 8, gouraud = code & 16;
        const int stride = textured ? (gouraud ? 12 : 8) : (gouraud ? 8 : 4);
        for (int i = 0; i < (quad ? 4 : 3); ++i) {
            uint8_t* v = p + 12 + stride * i;
            g.Put16(v, 0, X());
            g.Put16(v, 2, Y());
            if (textured) {
                v[4] = uint8_t(g.Int(0, 255));
                v[5] = uint8_t(g.Int(0, 255));
                v[6] = v[7] = 0;
            }
            if (gouraud) {
                v[-4] = g.Colour();
                v[-3] = g.Colour();
                v[-2] = g.Colour();
            }
        }
        if (textured && quad && upright) {
            const int x0 = X(), y0 = Y(), x1 = X(), y1 = Y();
            const int u0 = g.Int(0, 255);
            int u1 = g.Chance(30) ? u0 + g.Int(-3, 3) : g.Int(0, 255);
            if (unscaled) {
                u1 = u0 + (g.Chance(70) ? 1 : -1) * (x1 - x0) + g.Int(-1, 1);
            }
            const int v0 = g.Int(0, 255), v1 = g.Int(0, 255);
            for (int i = 0; i < 4; ++i) {
                uint8_t* v = p + 12 + stride * i;
                g.Put16(v, 0, i & 1 ? x1 : x0);
                g.Put16(v, 2, i & 2 ? y1 : y0);
                v[4] = uint8_t(std::clamp(i & 1 ? u1 : u0, 0, 255));
                v[5] = uint8_t(i & 2 ? v1 : v0);
            }
        }
        if (textured) {
            const ClutWord clut = g.Clut();
            const TPageWord page = g.Page();
            std::memcpy(p + 12 + 6, &clut, 2);
            std::memcpy(p + 12 + stride + 6, &page, 2);
        }
        return "poly " + std::to_string(code);
    }
    if (kind <= 13) { // lines
        static constexpr uint8_t kLines[6] = {0x40, 0x48, 0x4C, 0x50, 0x58, 0x5C};
        const uint8_t code = uint8_t(kLines[kind - 8] | (semi ? 2 : 0));
        p[11] = code;
        for (int i = 0; i < 4; ++i) {
            if (code & 0x10) {
                uint8_t* v = p + 8 + 8 * i;
                if (i > 0) {
                    v[0] = g.Colour();
                    v[1] = g.Colour();
                    v[2] = g.Colour();
                }
                g.Put16(v, 4, X());
                g.Put16(v, 6, Y());
            } else {
                g.Put16(p, 12 + 4 * i, X());
                g.Put16(p, 14 + 4 * i, Y());
            }
        }
        return "line " + std::to_string(code);
    }
    if (kind <= 17) { // tiles of the four sizes
        static constexpr uint8_t kTiles[4] = {0x60, 0x68, 0x70, 0x78};
        p[11] = uint8_t(kTiles[kind - 14] | (semi ? 2 : 0));
        g.Put16(p, 12, X());
        g.Put16(p, 14, Y());
        const bool large = g.Chance(15);
        g.Put16(p, 16, large ? g.Int(120, 400) : g.Int(-3, 60));
        g.Put16(p, 18, large ? g.Int(120, 250) : g.Int(-3, 60));
        return "tile " + std::to_string(p[11]);
    }
    if (kind <= 20) { // sprites of the three sizes
        static constexpr uint8_t kSprites[3] = {0x64, 0x74, 0x7C};
        p[11] = uint8_t(kSprites[kind - 18] | (semi ? 2 : 0) | (g.Chance(30) ? 1 : 0));
        if (g.Chance(30)) {
            p[8] = p[9] = p[10] = 128;
        }
        g.Put16(p, 12, X());
        g.Put16(p, 14, Y());
        p[16] = uint8_t(g.Int(0, 255));
        p[17] = uint8_t(g.Int(0, 255));
        const ClutWord clut = g.Clut();
        std::memcpy(p + 18, &clut, 2);
        g.Put16(p, 20, g.Int(-2, 90));
        g.Put16(p, 22, g.Int(-2, 90));
        return "sprite " + std::to_string(p[11]);
    }
    if (kind <= 23 || (kind == 25 && g.Chance(70))) {
        SetTPagePrim(p, 0, 0, g.Page());
        return "tpage";
    }
    if (kind == 24) {
        p[11] = PRIM_FILL;
        g.Put16(p, 12, X());
        g.Put16(p, 14, Y());
        g.Put16(p, 16, g.Int(0, 80));
        g.Put16(p, 18, g.Int(0, 80));
        return "fill";
    }
    const VramRect area{int16_t(g.Int(-20, 600)), int16_t(g.Int(-20, 250)), int16_t(g.Int(0, 500)),
                        int16_t(g.Int(0, 300))};
    SetDrawAreaPrim(p, area);
    return "area";
}

class RasterRandomTest : public testing::TestWithParam<TestLayout>
{
protected:
    void SetUp() override { Psx_SetUp(GetParam()); }
    void TearDown() override { Psx_TearDown(); }
};

INSTANTIATE_TEST_SUITE_P(Layouts, RasterRandomTest, testing::Values(TestLayout::L555, TestLayout::L565),
                         LayoutParamName);

void DrawRandomBatchesAgainstTheReference(TestLayout layout, uint32_t seed, bool upright, bool unscaled = false)
{
    constexpr int kBatches = 300, kPerBatch = 10;
    FillTexturePattern(layout == TestLayout::L555 ? 11 : 12);
    // A background with every component so blends show in the frame area too.
    for (uint32_t i = 0; i < 256u * kVramWidth; ++i) {
        Vram()[i] = uint16_t(i * 2654435761u >> 16);
    }
    RefRaster ref;
    ref.vram.assign(Vram(), Vram() + kVramPixels);
    ref.is565 = layout == TestLayout::L565;
    ref.SetDrawArea(0, 0, 640, 240);
    Gen g(seed);
    std::vector<uint16_t> before;
    uint64_t changedPixels = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        if (g.Chance(50)) {
            DrawEnv env;
            if (g.Chance(50)) {
                SetDefDrawEnv(&env, 0, 0, 640, 240);
            } else {
                SetDefDrawEnv(&env, g.Int(-30, 500), g.Int(-30, 300), g.Int(0, 700), g.Int(0, 300));
            }
            env.offsetX = int16_t(g.Int(-40, 40));
            env.offsetY = int16_t(g.Int(-40, 40));
            PutDrawEnv(&env);
            ref.SetDrawArea(env.clipX, env.clipY, env.clipW, env.clipH);
            ref.offsetX = env.offsetX;
            ref.offsetY = env.offsetY;
        }
        TestOT ot(1);
        std::vector<uint8_t*> prims;
        std::vector<std::string> names;
        for (int k = 0; k < kPerBatch; ++k) {
            auto* p = static_cast<uint8_t*>(ot.Alloc(64));
            names.push_back(MakeRandomPrim(g, p, upright, unscaled));
            prims.push_back(p);
        }
        // Later additions to a layer are drawn first.
        for (int k = kPerBatch - 1; k >= 0; --k) {
            AddPrimToList(&ot.Table()[0], prims[size_t(k)]);
        }
        before.assign(Vram(), Vram() + kVramPixels);
        ot.Draw();
        for (uint32_t i = 0; i < kVramPixels; ++i) {
            changedPixels += before[i] != Vram()[i];
        }
        ref.lastWord = 0xFFFF; // every walk starts without an applied page
        for (uint8_t* p : prims) {
            ref.Draw(p);
        }
        if (std::memcmp(Vram(), ref.vram.data(), kVramPixels * 2) != 0) {
            uint32_t i = 0;
            while (Vram()[i] == ref.vram[i]) {
                ++i;
            }
            std::string list;
            for (const std::string& n : names) {
                list += n + "; ";
            }
            FAIL() << "batch " << batch << " differs first at (" << i % kVramWidth << ", " << i / kVramWidth
                   << "): fast " << std::hex << Vram()[i] << " reference " << ref.vram[i] << std::dec << " after "
                   << list;
        }
    }
    // The comparison means something only when the primitives drew.
    EXPECT_GT(changedPixels, 100000u);
}

TEST_P(RasterRandomTest, FastRasteriserMatchesTheReferenceOnRandomPrimitives)
{
    DrawRandomBatchesAgainstTheReference(GetParam(), GetParam() == TestLayout::L555 ? 2024 : 2025, false);
}

// Upright textured quads take the rows whose texels lie on one page row, near the memory's end too.
TEST_P(RasterRandomTest, UprightTexturedQuadsMatchTheReference)
{
    DrawRandomBatchesAgainstTheReference(GetParam(), GetParam() == TestLayout::L555 ? 55 : 56, true);
}

// Unscaled upright quads, mirrored or not, take rows of consecutive texels, which go sixteen at a time.
TEST_P(RasterRandomTest, UnscaledUprightTexturedQuadsMatchTheReference)
{
    DrawRandomBatchesAgainstTheReference(GetParam(), GetParam() == TestLayout::L555 ? 77 : 78, true, true);
}

// Flat fills of every width from 1 to past a row, at every start offset within 32 bytes: flat quads (upright and
// slanted, so rows change width), opaque tiles and fill primitives, drawn with the 32-byte stores and with the
// 16-byte ones, over the same background. Both must write the reference's pixels and nothing else.
TEST_P(RasterRandomTest, WideFlatFillsEqualTheNarrowStoresAndTheReference)
{
    if (!gRasterWideStores) {
        GTEST_SKIP() << "no 32-byte stores on this processor";
    }
    for (uint32_t i = 0; i < 256u * kVramWidth; ++i) {
        Vram()[i] = uint16_t(i * 2654435761u >> 16);
    }
    const std::vector<uint16_t> background(Vram(), Vram() + kVramPixels);
    DrawEnv env;
    PutDrawEnv(SetDefDrawEnv(&env, 0, 0, 640, 240));
    RefRaster ref;
    ref.vram = background;
    ref.is565 = GetParam() == TestLayout::L565;
    ref.SetDrawArea(0, 0, 640, 240);
    Gen g(GetParam() == TestLayout::L555 ? 77 : 78);
    std::vector<std::vector<uint8_t>> prims;
    for (int w = 1; w <= 700; w += (w < 80 ? 1 : 37)) {
        for (int k = 0; k < 3; ++k) {
            std::vector<uint8_t> p(64, 0);
            const int x = g.Int(-20, 40), y = g.Int(0, 230), h = g.Int(1, 9);
            p[8] = g.Colour();
            p[9] = g.Colour();
            p[10] = g.Colour();
            if (k == 0) {
                const int skew = g.Chance(50) ? 0 : g.Int(-40, 40);
                p[11] = 0x28;
                g.Put16(p.data(), 12, x);
                g.Put16(p.data(), 14, y);
                g.Put16(p.data(), 16, x + w);
                g.Put16(p.data(), 18, y);
                g.Put16(p.data(), 20, x + skew);
                g.Put16(p.data(), 22, y + h);
                g.Put16(p.data(), 24, x + w + skew);
                g.Put16(p.data(), 26, y + h);
            } else {
                p[11] = k == 1 ? 0x60 : PRIM_FILL;
                g.Put16(p.data(), 12, k == 1 ? x : std::max(x, 0));
                g.Put16(p.data(), 14, y);
                g.Put16(p.data(), 16, w);
                g.Put16(p.data(), 18, h);
            }
            prims.push_back(std::move(p));
        }
    }
    auto draw = [&](bool wide) {
        std::memcpy(Vram(), background.data(), kVramPixels * 2);
        gRasterWideStores = wide;
        for (std::vector<uint8_t>& p : prims) {
            TestOT ot(1);
            auto* q = static_cast<uint8_t*>(ot.Alloc(64));
            std::memcpy(q, p.data(), 64);
            AddPrimToList(&ot.Table()[0], q);
            ot.Draw();
        }
        gRasterWideStores = true;
        return std::vector<uint16_t>(Vram(), Vram() + kVramPixels);
    };
    const std::vector<uint16_t> wide = draw(true), narrow = draw(false);
    ref.lastWord = 0xFFFF;
    for (std::vector<uint8_t>& p : prims) {
        ref.Draw(p.data());
    }
    uint64_t changed = 0;
    for (uint32_t i = 0; i < kVramPixels; ++i) {
        changed += wide[i] != background[i];
    }
    EXPECT_GT(changed, 50000u);
    EXPECT_TRUE(wide == narrow);
    EXPECT_TRUE(wide == ref.vram);
}

// Flat quads whose corners make an upright rectangle skip the clipper and the edge walk. Every winding, mirrored,
// degenerate and almost-upright shape (and triangles, which never take it), against draw areas that cut each side,
// with offsets, opaque and in each blend mode over a background with mask bits: the path on and off must write the
// same memory, and the reference's.
TEST_P(RasterRandomTest, UprightFlatQuadsDrawTheGeneralPathsPixels)
{
    struct Shape
    {
        const char* name;
        int n;           // corners in primitive order
        int xy[4][2];    // relative to the case's origin
        bool rectangle;  // takes the rectangle path
    };
    static constexpr Shape kShapes[] = {
        {"across", 4, {{0, 0}, {37, 0}, {0, 23}, {37, 23}}, true},
        {"down", 4, {{0, 0}, {0, 23}, {37, 0}, {37, 23}}, true},
        {"mirrored", 4, {{37, 0}, {0, 0}, {37, 23}, {0, 23}}, true},
        {"flipped", 4, {{0, 23}, {37, 23}, {0, 0}, {37, 0}}, true},
        {"both", 4, {{37, 23}, {0, 23}, {37, 0}, {0, 0}}, true},
        {"one wide", 4, {{0, 0}, {1, 0}, {0, 40}, {1, 40}}, true},
        {"one tall", 4, {{0, 0}, {90, 0}, {0, 1}, {90, 1}}, true},
        {"no width", 4, {{5, 0}, {5, 0}, {5, 30}, {5, 30}}, true},
        {"no height", 4, {{0, 9}, {30, 9}, {0, 9}, {30, 9}}, true},
        {"point", 4, {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, true},
        {"wide", 4, {{-20, 0}, {700, 0}, {-20, 70}, {700, 70}}, true},
        // Each one corner a pixel off an upright rectangle of either winding.
        {"across, 1 lower", 4, {{0, 0}, {37, 1}, {0, 23}, {37, 23}}, false},
        {"across, 2 lower", 4, {{0, 0}, {37, 0}, {0, 24}, {37, 23}}, false},
        {"across, 2 right", 4, {{0, 0}, {37, 0}, {1, 23}, {37, 23}}, false},
        {"across, 3 right", 4, {{0, 0}, {37, 0}, {0, 23}, {38, 23}}, false},
        {"down, 1 right", 4, {{0, 0}, {1, 23}, {37, 0}, {37, 23}}, false},
        {"down, 2 lower", 4, {{0, 0}, {0, 23}, {37, 5}, {37, 23}}, false},
        {"down, 2 right", 4, {{0, 0}, {0, 23}, {38, 0}, {37, 23}}, false},
        {"down, 3 lower", 4, {{0, 0}, {0, 23}, {37, 0}, {37, 24}}, false},
        {"bow tie", 4, {{0, 0}, {37, 0}, {37, 23}, {0, 23}}, false},
        {"slanted", 4, {{0, 0}, {37, 0}, {9, 23}, {46, 23}}, false},
        {"triangle", 3, {{0, 0}, {37, 0}, {0, 23}, {0, 0}}, false},
        {"upright triangle", 3, {{0, 0}, {0, 23}, {37, 23}, {0, 0}}, false},
    };
    struct Area
    {
        int x, y, w, h;
    };
    static constexpr Area kAreas[] = {{0, 0, 640, 240}, {100, 60, 300, 100}, {-30, -20, 200, 150},
                                      {500, 200, 300, 100}, {0, 0, 0, 0}};
    // Origins inside, and across the area's left, right, top and bottom sides and its corners.
    static constexpr int kOrigins[][2] = {{120, 80}, {90, 90}, {380, 90}, {150, 50}, {150, 150},
                                          {85, 45},  {390, 150}, {-40, -10}, {630, 230}, {1010, 500}};
    static constexpr int kOffsets[][2] = {{0, 0}, {-17, 9}, {25, -30}};
    for (uint32_t i = 0; i < 256u * kVramWidth; ++i) {
        Vram()[i] = uint16_t(i * 2654435761u >> 16);
    }
    const std::vector<uint16_t> background(Vram(), Vram() + kVramPixels);
    RefRaster ref;
    ref.vram = background;
    ref.is565 = GetParam() == TestLayout::L565;
    uint64_t drawn = 0;
    for (const Area& area : kAreas) {
        for (const auto& offset : kOffsets) {
            DrawEnv env;
            SetDefDrawEnv(&env, area.x, area.y, area.w, area.h);
            env.offsetX = int16_t(offset[0]);
            env.offsetY = int16_t(offset[1]);
            PutDrawEnv(&env);
            ref.SetDrawArea(env.clipX, env.clipY, env.clipW, env.clipH);
            ref.offsetX = env.offsetX;
            ref.offsetY = env.offsetY;
            for (const Shape& shape : kShapes) {
                const std::string where = std::string(shape.name) + " in area " + std::to_string(area.x) + "," +
                                          std::to_string(area.y) + " offset " + std::to_string(offset[0]) + "," +
                                          std::to_string(offset[1]);
                // The shape at every origin, opaque and in each blend mode, each from its own table.
                std::vector<std::vector<uint8_t>> prims;
                for (const auto& origin : kOrigins) {
                    for (int blend = -1; blend < 4; ++blend) {
                        std::vector<uint8_t> p(64, 0);
                        const int k = int(prims.size());
                        p[8] = uint8_t(40 + 13 * k);
                        p[9] = uint8_t(200 - 7 * k);
                        p[10] = uint8_t(90 + 29 * k);
                        p[11] = uint8_t((shape.n == 4 ? 0x28 : 0x20) | (blend >= 0 ? kPrimSemi : 0));
                        p[63] = uint8_t(blend + 1);
                        for (int c = 0; c < shape.n; ++c) {
                            const int16_t xy[2] = {int16_t(origin[0] + shape.xy[c][0]),
                                                   int16_t(origin[1] + shape.xy[c][1])};
                            std::memcpy(p.data() + 12 + 4 * c, xy, 4);
                        }
                        uint16_t* const target = GpuDrawTarget;
                        GpuDrawTarget = nullptr; // only asks whether the path takes the shape
                        EXPECT_EQ(shape.n == 4 && PolyFlatRect(p.data(), 0, 0), shape.rectangle) << where;
                        GpuDrawTarget = target;
                        prims.push_back(std::move(p));
                    }
                }
                auto draw = [&prims](bool rectPath) {
                    gRasterRectPath = rectPath;
                    for (const std::vector<uint8_t>& p : prims) {
                        TestOT ot(1);
                        auto* q = static_cast<uint8_t*>(ot.Alloc(64));
                        std::memcpy(q, p.data(), 64);
                        AddPrimToList(&ot.Table()[0], q);
                        if (p[63] != 0) {
                            auto* page = static_cast<uint8_t*>(ot.Alloc(16));
                            SetTPagePrim(page, 0, 0, MakeTPage(0, p[63] - 1, 0, 0));
                            AddPrimToList(&ot.Table()[0], page);
                        }
                        ot.Draw();
                    }
                    gRasterRectPath = true;
                };
                const std::vector<uint16_t> before(Vram(), Vram() + kVramPixels);
                draw(false);
                const std::vector<uint16_t> general(Vram(), Vram() + kVramPixels);
                std::memcpy(Vram(), before.data(), kVramPixels * 2);
                draw(true);
                ASSERT_TRUE(std::memcmp(Vram(), general.data(), kVramPixels * 2) == 0) << where;
                for (const std::vector<uint8_t>& p : prims) {
                    ref.lastWord = 0xFFFF;
                    if (p[63] != 0) {
                        uint8_t page[16] = {};
                        SetTPagePrim(page, 0, 0, MakeTPage(0, p[63] - 1, 0, 0));
                        ref.Draw(page);
                    }
                    ref.Draw(p.data());
                }
                ASSERT_TRUE(std::memcmp(Vram(), ref.vram.data(), kVramPixels * 2) == 0) << where;
                for (uint32_t i = 0; i < kVramPixels; ++i) {
                    drawn += before[i] != general[i];
                }
            }
        }
    }
    // The comparisons mean something only when the shapes drew.
    EXPECT_GT(drawn, 200000);
}

// Tables of upright flat quads, overlapping, of any width, cut by the area, between other primitives (slanted
// quads, triangles, tiles, blended quads, page and area changes) in one walk. With the rectangle path off, and on
// with either store width, the memory must be the same, and the reference's.
TEST_P(RasterRandomTest, TablesOfUprightFlatQuadsDrawTheGeneralPathsPixels)
{
    for (uint32_t i = 0; i < 256u * kVramWidth; ++i) {
        Vram()[i] = uint16_t(i * 2654435761u >> 16);
    }
    RefRaster ref;
    ref.vram.assign(Vram(), Vram() + kVramPixels);
    ref.is565 = GetParam() == TestLayout::L565;
    Gen g(GetParam() == TestLayout::L555 ? 91 : 92);
    uint64_t drawn = 0;
    for (int table = 0; table < 120; ++table) {
        DrawEnv env;
        if (g.Chance(50)) {
            SetDefDrawEnv(&env, 0, 0, 640, 240);
        } else {
            SetDefDrawEnv(&env, g.Int(-30, 400), g.Int(-30, 200), g.Int(0, 500), g.Int(0, 250));
        }
        env.offsetX = int16_t(g.Int(-40, 40));
        env.offsetY = int16_t(g.Int(-40, 40));
        PutDrawEnv(&env);
        ref.SetDrawArea(env.clipX, env.clipY, env.clipW, env.clipH);
        ref.offsetX = env.offsetX;
        ref.offsetY = env.offsetY;
        // Up to 70 primitives, mostly upright opaque quads.
        // A page first, so both walks blend from the same state.
        std::vector<std::vector<uint8_t>> prims(1, std::vector<uint8_t>(64, 0));
        SetTPagePrim(prims[0].data(), 0, 0, MakeTPage(0, g.Int(0, 3), 0, 0));
        const int count = g.Int(1, 70);
        for (int k = 0; k < count; ++k) {
            std::vector<uint8_t> p(64, 0);
            p[8] = g.Colour();
            p[9] = g.Colour();
            p[10] = g.Colour();
            const int kind = g.Int(0, 19);
            if (kind < 15) {
                const int x0 = g.Int(-50, 680), y0 = g.Int(-40, 270);
                const int x1 = x0 + g.Int(-80, g.Chance(10) ? 700 : 80), y1 = y0 + g.Int(-60, 120);
                const bool down = g.Chance(30);
                const int xy[4][2] = {
                    {x0, y0}, {down ? x0 : x1, down ? y1 : y0}, {down ? x1 : x0, down ? y0 : y1}, {x1, y1}};
                p[11] = uint8_t(0x28 | (kind == 14 ? kPrimSemi : 0));
                for (int c = 0; c < 4; ++c) {
                    g.Put16(p.data(), 12 + 4 * c, xy[c][0]);
                    g.Put16(p.data(), 14 + 4 * c, xy[c][1]);
                }
                if (kind == 13) { // one corner off: the general path
                    g.Put16(p.data(), 24 + 2 * g.Int(0, 1), (g.Chance(50) ? x1 : y1) + 1);
                }
            } else if (kind < 18) {
                // A slanted quad, triangle or tile over the others.
                p[11] = uint8_t(kind == 15 ? 0x28 : kind == 16 ? 0x20 : 0x60);
                const int x = g.Int(-20, 620), y = g.Int(-20, 230);
                for (int c = 0; c < 4; ++c) {
                    g.Put16(p.data(), 12 + 4 * c, x + g.Int(0, 60));
                    g.Put16(p.data(), 14 + 4 * c, y + g.Int(0, 60));
                }
            } else if (kind == 18) {
                SetTPagePrim(p.data(), 0, 0, MakeTPage(0, g.Int(0, 3), 0, 0));
            } else {
                SetDrawAreaPrim(p.data(), VramRect{int16_t(g.Int(-20, 400)), int16_t(g.Int(-20, 200)),
                                                   int16_t(g.Int(0, 500)), int16_t(g.Int(0, 250))});
            }
            prims.push_back(std::move(p));
        }
        auto draw = [&prims, &env](bool rectPath) {
            PutDrawEnv(&env); // the area primitives change it for what follows
            gRasterRectPath = rectPath;
            TestOT ot(1);
            // Later additions to a layer are drawn first.
            for (auto it = prims.rbegin(); it != prims.rend(); ++it) {
                auto* q = static_cast<uint8_t*>(ot.Alloc(64));
                std::memcpy(q, it->data(), 64);
                AddPrimToList(&ot.Table()[0], q);
            }
            ot.Draw();
            gRasterRectPath = true;
        };
        const std::vector<uint16_t> before(Vram(), Vram() + kVramPixels);
        draw(false);
        const std::vector<uint16_t> general(Vram(), Vram() + kVramPixels);
        std::memcpy(Vram(), before.data(), kVramPixels * 2);
        const bool wideStores = gRasterWideStores;
        gRasterWideStores = false;
        draw(true);
        gRasterWideStores = wideStores;
        ASSERT_TRUE(std::memcmp(Vram(), general.data(), kVramPixels * 2) == 0) << "table " << table << ", narrow";
        std::memcpy(Vram(), before.data(), kVramPixels * 2);
        draw(true);
        ASSERT_TRUE(std::memcmp(Vram(), general.data(), kVramPixels * 2) == 0) << "table " << table;
        ref.lastWord = 0xFFFF;
        for (const std::vector<uint8_t>& p : prims) {
            ref.Draw(p.data());
        }
        ASSERT_TRUE(std::memcmp(Vram(), ref.vram.data(), kVramPixels * 2) == 0) << "table " << table;
        for (uint32_t i = 0; i < kVramPixels; ++i) {
            drawn += before[i] != general[i];
        }
    }
    EXPECT_GT(drawn, 500000u);
}

} // namespace
