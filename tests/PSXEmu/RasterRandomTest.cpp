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

} // namespace
