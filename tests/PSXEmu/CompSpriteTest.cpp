// Compressed-sprite renderers: run quads through the walk against the reference rasteriser drawing the decoded
// frame, the clip, mirror, scale and colour-table rules on hand-made streams, and every member instance.
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "PsxTestSupport.h"
#include "RefRaster.h"
#include "tools/datakit/FrameEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace comp_sprite_test {

namespace {

constexpr int kTexX = 640, kTexY = 256; // texture page of the decoded frame (reference only)
constexpr int kClutX = 0, kClutY = 480;

// A frame of w x h texels with a transparent margin and a band of colour codes 1..maxCode.
std::vector<uint8_t> MakeFrame(int w, int h, int bits, uint32_t seed)
{
    std::mt19937 rng(seed);
    const int maxCode = (1 << bits) - 1;
    const uint32_t rowBytes = FrameCodec_RowBytes(w, bits == 6 ? 8 : 4);
    std::vector<uint8_t> frame(rowBytes * uint32_t(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool margin = x < 2 || y < 1 || x >= w - 2 || (x + y) % 11 == 0;
            const int code = margin ? 0 : 1 + int(rng() % uint32_t(maxCode));
            if (bits == 6) {
                frame[size_t(y) * rowBytes + size_t(x)] = uint8_t(code);
            } else {
                frame[size_t(y) * rowBytes + size_t(x / 2)] |= uint8_t(code << ((x & 1) * 4));
            }
        }
    }
    return frame;
}

// A w x h frame of runs of 1 to 80 codes (past a sixteen-code step and a 63-code group) between gaps of 1 to 9
// transparent texels, the first run starting within 9 texels of the left edge; runs reach the right edge.
std::vector<uint8_t> MakeRunFrame(int w, int h, int bits, std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    std::vector<uint8_t> frame(FrameCodec_RowBytes(w, bits == 6 ? 8 : 4) * size_t(h), 0);
    const size_t rowBytes = frame.size() / size_t(h);
    for (int y = 0; y < h; ++y) {
        for (int x = pick(0, 9); x < w;) {
            for (int n = pick(1, 80); n > 0 && x < w; --n, ++x) {
                const int code = pick(1, (1 << bits) - 1);
                if (bits == 6) {
                    frame[size_t(y) * rowBytes + size_t(x)] = uint8_t(code);
                } else {
                    frame[size_t(y) * rowBytes + size_t(x / 2)] |= uint8_t(code << ((x & 1) * 4));
                }
            }
            x += pick(1, 9);
        }
    }
    return frame;
}

std::vector<uint8_t> Encode(int w, int h, int bits, const std::vector<uint8_t>& frame)
{
    std::vector<uint8_t> out;
    const bool ok = bits == 6 ? FrameEncoder_Runs6(w, h, frame, out) : FrameEncoder_NibbleRuns(w, h, frame, out);
    EXPECT_TRUE(ok);
    return out;
}

// Copies bytes into the arena; the address of the copy.
ArenaAddr InArena(const std::vector<uint8_t>& bytes)
{
    const ArenaAddr a = Arena_Alloc(uint32_t(bytes.size()) + 16);
    std::memcpy(Arena_Ptr(a), bytes.data(), bytes.size());
    return a;
}

// Colour table with C[0] = 0, no other zero, every third entry semi-transparent (mask bit).
void FillClut(int entries, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (int i = 0; i < entries; ++i) {
        const uint16_t c = i == 0 ? 0 : Native5(1 + int(rng() % 31), int(rng() % 32), int(rng() % 32), i % 3 == 0);
        VramSet(kClutX + i, kClutY, c);
    }
}

struct Quad
{
    int x0 = 20, y0 = 30;
    int W = 0, H = 0;       // destination span (fourth vertex minus first)
    int texW = 0, texH = 0; // texel span
    bool flipX = false, flipY = false;
    uint8_t r = 128, g = 128, b = 128;
    bool raw = true, semi = false;
    int blend = 0;
};

PolyFT4 MakeQuad(const Quad& q, int bits, ArenaAddr runs)
{
    PolyFT4 p{};
    InitPolyTex4(&p);
    p.c = PrimRGB{q.r, q.g, q.b, uint8_t(0x2C | (q.raw ? kPrimRaw : 0) | (q.semi ? kPrimSemi : 0))};
    int uL = 0, uR = q.texW, vT = 0, vB = q.texH;
    if (q.flipX) {
        std::swap(uL, uR);
    }
    if (q.flipY) {
        std::swap(vT, vB);
    }
    const int xs[4] = {q.x0, q.x0 + q.W, q.x0, q.x0 + q.W};
    const int ys[4] = {q.y0, q.y0, q.y0 + q.H, q.y0 + q.H};
    const int us[4] = {uL, uR, uL, uR};
    const int vs[4] = {vT, vT, vB, vB};
    for (int k = 0; k < 4; ++k) {
        p.p[k].x = int16_t(xs[k]);
        p.p[k].y = int16_t(ys[k]);
        p.p[k].u = uint8_t(us[k]);
        p.p[k].v = uint8_t(vs[k]);
    }
    p.p[0].extra = MakeClut(kClutX, kClutY);
    p.p[1].extra = MakeTPage(bits == 6 ? 1 : 0, q.blend, kTexX, kTexY);
    p.p[2].extra = uint16_t(runs & 0xFFFF);
    p.p[3].extra = uint16_t(runs >> 16);
    return p;
}

// Puts the decoded frame where the reference quad samples it.
void UploadTexture(int w, int h, int bits, const std::vector<uint8_t>& frame)
{
    const int rowBytes = int(FrameCodec_RowBytes(w, bits == 6 ? 8 : 4));
    for (int y = 0; y < h; ++y) {
        for (int u = 0; u < rowBytes / 2; ++u) {
            const size_t i = size_t(y) * size_t(rowBytes) + size_t(u) * 2;
            VramSet(kTexX + u, kTexY + y, uint16_t(frame[i] | frame[i + 1] << 8));
        }
    }
}

class CompSpriteRefTest : public testing::TestWithParam<TestLayout>
{
protected:
    void SetUp() override
    {
        Psx_SetUp(GetParam());
        CompSprite_Install();
    }
    void TearDown() override { Psx_TearDown(); }
};

// Mirrored and scaled quads follow the run renderer's own stepping rules, which the reference's texture
// interpolation does not share, so they are checked by the rules below and by golden images.
struct RefCase
{
    const char* name;
    int bits;
    int w, h;
    Quad q;
    bool reference = true;
};

Quad Q(int w, int h, int scaleNum, int scaleDen)
{
    Quad q;
    q.texW = w - 1;
    q.texH = h - 1;
    q.W = q.texW * scaleNum / scaleDen;
    q.H = q.texH * scaleNum / scaleDen;
    return q;
}

std::vector<RefCase> RefCases()
{
    std::vector<RefCase> cases;
    for (int bits : {6, 4}) {
        auto add = [&](const char* name, Quad q, bool reference = true) {
            cases.push_back({name, bits, 37, 21, q, reference});
        };
        add("unscaled", Q(37, 21, 1, 1));
        Quad flipX = Q(37, 21, 1, 1);
        flipX.flipX = true;
        add("mirrored", flipX, false);
        Quad flipY = Q(37, 21, 1, 1);
        flipY.flipY = true;
        add("upside down", flipY, false);
        Quad tinted = Q(37, 21, 1, 1);
        tinted.raw = false;
        tinted.r = 64;
        tinted.g = 200;
        tinted.b = 255;
        add("tinted", tinted);
        Quad semi = Q(37, 21, 1, 1);
        semi.semi = true;
        semi.blend = 0;
        add("semi mode 0", semi, bits == 6);
        semi.blend = 2;
        add("semi mode 2", semi, bits == 6);
        Quad clipped = Q(37, 21, 1, 1);
        clipped.x0 = -5;
        clipped.y0 = -3;
        add("clipped at the top left", clipped);
        add("scaled twice", Q(37, 21, 2, 1), false);
    }
    return cases;
}

TEST_P(CompSpriteRefTest, RunQuadsMatchTheReferenceDrawingTheDecodedFrame)
{
    for (const RefCase& k : RefCases()) {
        SCOPED_TRACE(testing::Message() << k.bits << "-bit " << k.name);
        FillClut(1 << k.bits, 7);
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 120; ++x) {
                VramSet(x, y, Native5((x * 3) & 31, (y * 5) & 31, (x + y) & 31, (x & 1) != 0));
            }
        }
        const std::vector<uint8_t> frame = MakeFrame(k.w, k.h, k.bits, 3);
        UploadTexture(k.w, k.h, k.bits, frame);
        const ArenaAddr runs = InArena(Encode(k.w, k.h, k.bits, frame));

        RefRaster ref;
        ref.vram.assign(Vram(), Vram() + kVramPixels);
        ref.is565 = GetParam() == TestLayout::L565;
        ref.SetDrawArea(0, 0, 640, 240);
        const PolyFT4 plain = MakeQuad(k.q, k.bits, 0);
        ref.Draw(reinterpret_cast<const uint8_t*>(&plain));

        TestOT ot;
        ot.Add(0, MakeQuad(k.q, k.bits, runs));
        ot.Draw();
        if (!k.reference) {
            Arena_Free(runs);
            continue;
        }
        // Tinted opaque colours carry the mask bit here; the reference keeps the texel's own.
        const uint16_t keep = k.q.raw ? 0xFFFF : uint16_t(~PSXEMU_MaskBit());
        int mismatches = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 120; ++x) {
                if ((VramAt(x, y) & keep) != (ref.vram[size_t(y) * kVramWidth + x] & keep) && mismatches++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "first at " << firstX << ", " << firstY << " fast " << std::hex
                                 << (firstX >= 0 ? VramAt(firstX, firstY) : 0) << " ref "
                                 << (firstX >= 0 ? ref.vram[size_t(firstY) * kVramWidth + size_t(firstX)] : 0)
                                 << " clut " << VramAt(kClutX + 1, kClutY) << " " << VramAt(kClutX + 3, kClutY);
        Arena_Free(runs);
    }
}

// The vector blends (standard tables, unscaled and scaled) give the pixels of the per-pixel table path, over
// seeded random frames, colour tables with zero and mask-only entries, scales, mirrors, clips and every mode.
TEST_P(CompSpriteRefTest, VectorBlendsEqualTheTablePath)
{
    std::mt19937 rng(55);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    int changed = 0;
    for (int round = 0; round < 160; ++round) {
        const int bits = round % 2 ? 4 : 6;
        const int w = pick(3, 70), h = pick(2, 40);
        Quad q;
        q.texW = w - 1;
        q.texH = h - 1;
        q.W = std::max(1, q.texW * pick(1, 7) / pick(1, 4));
        q.H = std::max(1, q.texH * pick(1, 7) / pick(1, 4));
        q.x0 = pick(-40, 600);
        q.y0 = pick(-30, 200);
        q.flipX = pick(0, 1) != 0;
        q.flipY = pick(0, 3) == 0;
        q.raw = pick(0, 1) != 0;
        q.r = uint8_t(pick(0, 255));
        q.g = uint8_t(pick(0, 255));
        q.b = uint8_t(pick(0, 255));
        q.semi = true;
        q.blend = pick(0, 3);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << bits << "-bit " << w << "x" << h << " to "
                                        << q.W << "x" << q.H << " at " << q.x0 << "," << q.y0 << " mode " << q.blend);
        const int entries = 1 << bits;
        FillClut(entries, uint32_t(round));
        if (round % 3 == 0) {
            VramSet(kClutX + pick(1, entries - 1), kClutY, 0);                          // drawn as nothing
            VramSet(kClutX + pick(1, entries - 1), kClutY, uint16_t(PSXEMU_MaskBit())); // the mask bit alone
        }
        const std::vector<uint8_t> frame = MakeFrame(w, h, bits, uint32_t(round) + 100);
        const ArenaAddr runs = InArena(Encode(w, h, bits, frame));
        std::vector<uint16_t> before(kVramPixels);
        for (size_t i = 0; i < 480 * size_t(kVramWidth); ++i) {
            before[i] = uint16_t(rng());
        }
        std::vector<uint16_t> drawn[2];
        for (int vector = 0; vector < 2; ++vector) {
            std::copy(before.begin(), before.begin() + 480 * kVramWidth, Vram());
            gCompSpriteVectorBlend = vector != 0;
            TestOT ot;
            ot.Add(0, MakeQuad(q, bits, runs));
            ot.Draw();
            drawn[vector].assign(Vram(), Vram() + 480 * kVramWidth);
        }
        gCompSpriteVectorBlend = true;
        Arena_Free(runs);
        const auto diff = std::mismatch(drawn[0].begin(), drawn[0].end(), drawn[1].begin());
        ASSERT_TRUE(diff.first == drawn[0].end()) << "first at pixel " << (diff.first - drawn[0].begin());
        changed += drawn[0] != std::vector<uint16_t>(before.begin(), before.begin() + 480 * kVramWidth) ? 1 : 0;
    }
    EXPECT_GT(changed, 120); // the cases drew, most of them
}

// Scaled rows decoding eight codes from each word give the pixels of the code-at-a-time reads, over seeded random
// frames and scales (up and down, mirrors, clips, opaque and blended, colour tables with zero entries), with the
// streams at the arena's end as well, where the last groups take the checked reads.
TEST_P(CompSpriteRefTest, ScaledWordDecodeEqualsTheCodeAtATimeReads)
{
    std::mt19937 rng(91);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    int changed = 0;
    for (int round = 0; round < 160; ++round) {
        const int bits = round % 2 ? 4 : 6;
        const int w = pick(3, 90), h = pick(2, 40);
        Quad q;
        q.texW = w - 1;
        q.texH = h - 1;
        q.W = std::max(1, q.texW * pick(1, 7) / pick(1, 4));
        q.H = std::max(1, q.texH * pick(1, 7) / pick(1, 4));
        if (q.W == q.texW && q.H == q.texH) {
            ++q.W;
        }
        q.x0 = pick(-40, 600);
        q.y0 = pick(-30, 200);
        q.flipX = pick(0, 1) != 0;
        q.flipY = pick(0, 3) == 0;
        q.raw = pick(0, 1) != 0;
        q.r = uint8_t(pick(0, 255));
        q.g = uint8_t(pick(0, 255));
        q.b = uint8_t(pick(0, 255));
        q.semi = pick(0, 2) == 0;
        q.blend = pick(0, 3);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << bits << "-bit " << w << "x" << h << " to "
                                        << q.W << "x" << q.H << " at " << q.x0 << "," << q.y0);
        const int entries = 1 << bits;
        FillClut(entries, uint32_t(round) + 7);
        if (round % 3 == 0) {
            VramSet(kClutX + pick(1, entries - 1), kClutY, 0);
        }
        const std::vector<uint8_t> frame = MakeFrame(w, h, bits, uint32_t(round) + 300);
        const std::vector<uint8_t> stream = Encode(w, h, bits, frame);
        // Every fourth stream ends at the arena's last byte.
        ArenaAddr runs = 0, block = 0;
        if (round % 4 == 3) {
            runs = ArenaAddr(Arena_Size() - stream.size());
            std::memcpy(Arena_Ptr(runs), stream.data(), stream.size());
        } else {
            block = runs = InArena(stream);
        }
        std::vector<uint16_t> before(480 * size_t(kVramWidth));
        for (uint16_t& v : before) {
            v = uint16_t(rng());
        }
        std::vector<uint16_t> drawn[2];
        for (int words = 0; words < 2; ++words) {
            std::copy(before.begin(), before.end(), Vram());
            gCompSpriteWordDecode = words != 0;
            TestOT ot;
            ot.Add(0, MakeQuad(q, bits, runs));
            ot.Draw();
            drawn[words].assign(Vram(), Vram() + before.size());
        }
        gCompSpriteWordDecode = true;
        if (block) {
            Arena_Free(block);
        }
        const auto diff = std::mismatch(drawn[0].begin(), drawn[0].end(), drawn[1].begin());
        ASSERT_TRUE(diff.first == drawn[0].end()) << "first at pixel " << (diff.first - drawn[0].begin());
        changed += drawn[0] != before ? 1 : 0;
    }
    EXPECT_GT(changed, 120);
}

// Column tables built in one walk over the quad's columns give the pixels of tables stepped texel by texel, over
// seeded random frames (some with runs to both edges), up and down scales (to a single column, and wider than the
// frame), mirrors, clips on either side, opaque and blended quads.
TEST_P(CompSpriteRefTest, ColumnTablesBuiltByColumnEqualTheSteppedOnes)
{
    std::mt19937 rng(313);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    int changed = 0;
    for (int round = 0; round < 160; ++round) {
        const int bits = round % 2 ? 4 : 6;
        const int w = pick(2, 90), h = pick(2, 30);
        Quad q;
        q.texW = w - 1;
        q.texH = h - 1;
        q.W = round % 7 == 0 ? pick(1, 3) : std::max(1, q.texW * pick(1, 9) / pick(1, 5));
        q.H = std::max(1, q.texH * pick(1, 7) / pick(1, 4));
        if (q.W == q.texW && q.H == q.texH) {
            ++q.W;
        }
        switch (round % 3) { // clipped on the left, on the right, anywhere
        case 0:
            q.x0 = pick(-q.W, 0);
            break;
        case 1:
            q.x0 = pick(640 - q.W, 640);
            break;
        default:
            q.x0 = pick(-q.W, 640);
            break;
        }
        q.y0 = pick(-30, 200);
        q.flipX = pick(0, 1) != 0;
        q.flipY = pick(0, 3) == 0;
        q.raw = pick(0, 1) != 0;
        q.semi = pick(0, 2) == 0;
        q.blend = pick(0, 3);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << bits << "-bit " << w << "x" << h << " to "
                                        << q.W << "x" << q.H << " at " << q.x0 << "," << q.y0);
        FillClut(1 << bits, uint32_t(round) + 11);
        // Frames with transparent margins, and frames whose runs reach both edges.
        const std::vector<uint8_t> frame =
            (round / 2) % 2 ? MakeFrame(w, h, bits, uint32_t(round) + 500) : MakeRunFrame(w, h, bits, rng);
        const ArenaAddr runs = InArena(Encode(w, h, bits, frame));
        std::vector<uint16_t> before(480 * size_t(kVramWidth));
        for (uint16_t& v : before) {
            v = uint16_t(rng());
        }
        std::vector<uint16_t> drawn[2];
        // The walk first: an entry it failed to set must not find the stepped tables' value left behind.
        for (int byColumn = 1; byColumn >= 0; --byColumn) {
            std::copy(before.begin(), before.end(), Vram());
            gCompSpriteTablesByColumn = byColumn != 0;
            TestOT ot;
            ot.Add(0, MakeQuad(q, bits, runs));
            ot.Draw();
            drawn[byColumn].assign(Vram(), Vram() + before.size());
        }
        gCompSpriteTablesByColumn = true;
        Arena_Free(runs);
        const auto diff = std::mismatch(drawn[0].begin(), drawn[0].end(), drawn[1].begin());
        ASSERT_TRUE(diff.first == drawn[0].end()) << "first at pixel " << (diff.first - drawn[0].begin());
        changed += drawn[0] != before ? 1 : 0;
    }
    EXPECT_GT(changed, 120);
}

TEST_P(CompSpriteRefTest, GoldenImages)
{
    struct Golden
    {
        const char* name;
        int bits;
        Quad q;
    };
    Quad mirrored = Q(24, 16, 1, 1);
    mirrored.flipX = true;
    Quad tintedSemi = Q(24, 16, 3, 2);
    tintedSemi.raw = false;
    tintedSemi.r = 96;
    tintedSemi.b = 200;
    tintedSemi.semi = true;
    tintedSemi.blend = 1;
    const Golden goldens[] = {
        {"comp6_unscaled", 6, Q(24, 16, 1, 1)},      {"comp6_mirrored", 6, mirrored},
        {"comp6_scaled_tinted_semi", 6, tintedSemi}, {"comp4_unscaled", 4, Q(24, 16, 1, 1)},
        {"comp4_scaled_tinted_semi", 4, tintedSemi},
    };
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.name);
        FillClut(1 << g.bits, 9);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                VramSet(x, y, Native5(x & 31, y & 31, 16, (y & 1) != 0));
            }
        }
        const ArenaAddr runs = InArena(Encode(24, 16, g.bits, MakeFrame(24, 16, g.bits, 5)));
        Quad q = g.q;
        q.x0 = 4;
        q.y0 = 4;
        TestOT ot;
        ot.Add(0, MakeQuad(q, g.bits, runs));
        ot.Draw();
        ExpectGolden(std::string(g.name) + "_" + LayoutName(GetParam()), 0, 0, 48, 36);
        Arena_Free(runs);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompSpriteRefTest, testing::Values(TestLayout::L555, TestLayout::L565),
                         LayoutParamName);

// Hand-made streams drawn by one member at a time.
class CompSpriteRules : public testing::TestWithParam<TestLayout>
{
protected:
    void SetUp() override
    {
        Psx_SetUp(GetParam());
        GpuDrawTarget = Vram();
        ClipSetRect(0, 0, 639 * 16, 239 * 16, 0, 0);
        std::fill(Vram(), Vram() + 1024 * 240, uint16_t(0x1234 & ~0x8020));
        for (int i = 0; i < 64; ++i) {
            VramSet(kClutX + i, kClutY, Native5(i & 31, 1 + (i >> 1) % 31, 31 - (i & 31), false));
        }
    }
    void TearDown() override
    {
        GpuDrawTarget = nullptr;
        Psx_TearDown();
    }

    // Packs fields of the given width, least significant bit first, after a 4-byte frame header.
    static std::vector<uint8_t> Stream(int bits, int w, int h, const std::vector<int>& fields)
    {
        std::vector<uint8_t> out = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
        uint64_t acc = 0;
        int n = 0;
        for (int f : fields) {
            acc |= uint64_t(f) << n;
            n += bits;
            while (n >= 8) {
                out.push_back(uint8_t(acc));
                acc >>= 8;
                n -= 8;
            }
        }
        if (n > 0) {
            out.push_back(uint8_t(acc));
        }
        out.resize(out.size() + 8, 0);
        return out;
    }

    void Draw(int bits, bool semi, const Quad& q, const std::vector<uint8_t>& stream, int clutX = kClutX,
              int clutY = kClutY)
    {
        const ArenaAddr runs = InArena(stream);
        PolyState s{};
        s.r = q.r;
        s.g = q.g;
        s.b = q.b;
        s.code = uint8_t(0x2C | (q.raw ? kPrimRaw : 0) | (semi ? kPrimSemi : 0));
        s.clut = MakeClut(clutX, clutY);
        s.v[0].x = q.x0 * 16;
        s.v[0].y = q.y0 * 16;
        s.v[0].u = q.flipX ? q.texW : 0;
        s.v[2].u = q.flipX ? 0 : q.texW;
        s.v[0].v = q.flipY ? q.texH : 0;
        s.v[2].v = q.flipY ? 0 : q.texH;
        GpuTexPage.blendMode = q.blend;
        const CompSpriteLayout layout =
            GetParam() == TestLayout::L555 ? CompSpriteLayout::Red555 : CompSpriteLayout::Red565;
        CompSprite_Member(bits, layout, semi)(&s, q.W, q.H, runs);
        Arena_Free(runs);
    }
    static uint16_t Clut(int i) { return VramAt(kClutX + i, kClutY); }
    static uint16_t Background() { return uint16_t(0x1234 & ~0x8020); }
};

TEST_P(CompSpriteRules, FieldsAreReadLowBitsFirstAndRowsEndAtTheSpan)
{
    // 6-bit: row 0 = skip 1, count 2 (codes 5, 6), skip 0, count 1 (code 7); row 1 = codes 1 to 4. 4-bit: the
    // byte 0x21 starts with skip 1, count 2.
    Quad q;
    q.texW = q.W = 3;
    q.texH = q.H = 2;
    Draw(6, false, q, Stream(6, 4, 2, {1, 2, 5, 6, 0, 1, 7, 0, 4, 1, 2, 3, 4}));
    EXPECT_EQ(VramAt(20, 30), Background());
    EXPECT_EQ(VramAt(21, 30), Clut(5));
    EXPECT_EQ(VramAt(22, 30), Clut(6));
    EXPECT_EQ(VramAt(23, 30), Background()); // texel column W lies outside the quad
    EXPECT_EQ(VramAt(21, 31), Clut(2));
    EXPECT_EQ(VramAt(22, 31), Clut(3));
    EXPECT_EQ(VramAt(23, 31), Background());

    const std::vector<uint8_t> nibbles = {4, 0, 1, 0, 0x21, 0x43, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    q.texH = q.H = 1;
    Draw(4, false, q, nibbles);
    EXPECT_EQ(VramAt(21, 30), Clut(3));
    EXPECT_EQ(VramAt(22, 30), Clut(4));
}

TEST_P(CompSpriteRules, WideTransparentRowEndsAfterItsSecondGroup)
{
    Quad q;
    q.texW = q.W = 99;
    q.texH = q.H = 2;
    // Row 0: skip 63 count 0, skip 37 count 0; row 1: skip 0 count 1 code 9, then skip 99 in two groups.
    Draw(6, false, q, Stream(6, 100, 2, {63, 0, 37, 0, 0, 1, 9, 63, 0, 36, 0}));
    for (int x = 20; x < 120; ++x) {
        ASSERT_EQ(VramAt(x, 30), Background()) << x;
    }
    EXPECT_EQ(VramAt(20, 31), Clut(9));
}

TEST_P(CompSpriteRules, LeftClipDropsCodesAndTopClipDropsRows)
{
    ClipSetRect(25 * 16, 0, 639 * 16, 239 * 16, 0, 0);
    Quad q;
    q.texW = q.W = 9;
    q.texH = q.H = 2;
    Draw(6, false, q, Stream(6, 10, 2, {2, 6, 1, 2, 3, 4, 5, 6, 2, 0, 0, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(VramAt(24, 30), Background());
    EXPECT_EQ(VramAt(25, 30), Clut(4));
    EXPECT_EQ(VramAt(26, 30), Clut(5));
    EXPECT_EQ(VramAt(27, 30), Clut(6));

    // The quad's top 3 rows lie above the clip: rows 0-2 are read and dropped, row 3 lands on the clip top.
    ClipSetRect(0, 33 * 16, 639 * 16, 239 * 16, 0, 0);
    q.texW = q.W = 1;
    q.texH = q.H = 5;
    Draw(4, false, q, Stream(4, 2, 5, {0, 2, 1, 1, 0, 2, 2, 2, 0, 2, 3, 3, 0, 2, 4, 4, 0, 2, 5, 5}));
    EXPECT_EQ(VramAt(20, 32), Background());
    EXPECT_EQ(VramAt(20, 33), Clut(4));
    EXPECT_EQ(VramAt(20, 34), Clut(5));

    // Clip top at the quad's last row: nothing.
    ClipSetRect(0, 40 * 16, 639 * 16, 239 * 16, 0, 0);
    std::vector<uint16_t> before(Vram(), Vram() + 1024 * 240);
    Draw(4, false, q, Stream(4, 2, 5, {0, 2, 1, 1}));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Vram()));
}

TEST_P(CompSpriteRules, MirroringNeverDrawsTexelZeroAndScalingRepeatsOrDropsTexels)
{
    Quad q;
    q.texW = q.W = 3;
    q.texH = q.H = 1;
    q.flipX = true;
    Draw(6, false, q, Stream(6, 4, 1, {0, 4, 1, 2, 3, 4}));
    EXPECT_EQ(VramAt(20, 30), Clut(4)); // texel column W at x0
    EXPECT_EQ(VramAt(21, 30), Clut(3));
    EXPECT_EQ(VramAt(22, 30), Clut(2)); // texel column 1 at x0 + W - 1
    EXPECT_EQ(VramAt(23, 30), Background());

    // Twice the span: 2 x 2 blocks.
    Quad big;
    big.texW = 4;
    big.texH = 2;
    big.W = 8;
    big.H = 4;
    Draw(6, false, big, Stream(6, 5, 2, {0, 5, 1, 2, 3, 4, 5, 0, 5, 6, 7, 8, 9, 10}));
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 4; ++y) {
            ASSERT_EQ(VramAt(20 + x, 30 + y), Clut(1 + x / 2 + 5 * (y / 2))) << x << "," << y;
        }
    }
    // Half the span: even texel columns.
    Quad half;
    half.texW = 8;
    half.W = 4;
    half.texH = 2;
    half.H = 1;
    std::fill(Vram(), Vram() + 1024 * 240, Background());
    Draw(6, false, half, Stream(6, 9, 2, {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(VramAt(20, 30), Clut(1));
    EXPECT_EQ(VramAt(21, 30), Clut(3));
    EXPECT_EQ(VramAt(22, 30), Clut(5));
    EXPECT_EQ(VramAt(23, 30), Clut(7));
    EXPECT_EQ(VramAt(24, 30), Background());

    // Upside down at twice the span: the quad's top row takes no texel row.
    std::fill(Vram(), Vram() + 1024 * 240, Background());
    Quad flipped;
    flipped.texW = 1;
    flipped.W = 1;
    flipped.texH = 10;
    flipped.H = 20;
    flipped.flipY = true;
    std::vector<int> fields;
    for (int r = 0; r < 11; ++r) {
        fields.insert(fields.end(), {0, 2, 1 + r, 1 + r});
    }
    Draw(6, false, flipped, Stream(6, 2, 11, fields));
    EXPECT_EQ(VramAt(20, 30), Background());
    EXPECT_EQ(VramAt(20, 49), Clut(1));
    EXPECT_EQ(VramAt(20, 48), Clut(2));
    EXPECT_EQ(VramAt(20, 47), Clut(2));
    EXPECT_EQ(VramAt(20, 31), Clut(10));
}

TEST_P(CompSpriteRules, ColourTableZeroTestAndTint)
{
    const uint16_t mask = PSXEMU_MaskBit();
    Quad q;
    q.texW = q.W = 2;
    q.texH = q.H = 1;
    // C[5] = 0: code 5 leaves the pixel alone. C[0] = 0 with no other zero: code 0 writes 0.
    VramSet(kClutX + 0, kClutY, 0);
    VramSet(kClutX + 5, kClutY, 0);
    Draw(6, false, q, Stream(6, 3, 1, {0, 3, 5, 1, 5}));
    EXPECT_EQ(VramAt(20, 30), Background());
    EXPECT_EQ(VramAt(21, 30), Clut(1));
    VramSet(kClutX + 5, kClutY, Native5(3, 3, 3));
    Draw(6, false, q, Stream(6, 3, 1, {0, 3, 0, 0, 0}));
    EXPECT_EQ(VramAt(20, 30), 0);

    // Tint 64, 128, 255: red halves (rounding down), green stays, blue times 31/16 clamped; mask bit set.
    VramSet(kClutX + 2, kClutY, Native5(9, 10, 12));
    q.raw = false;
    q.r = 64;
    q.g = 128;
    q.b = 255;
    Draw(6, false, q, Stream(6, 3, 1, {0, 1, 2, 2, 0}));
    EXPECT_EQ(VramAt(20, 30), uint16_t(Native5(4, 10, 23) | mask));

    // A table at the memory's last 16 pixels goes on at its first pixel.
    q.raw = true;
    VramSet(kVramWidth - 1, kVramHeight - 1, Native5(1, 2, 3));
    VramSet(4, 0, Native5(7, 8, 9));
    Draw(6, false, q, Stream(6, 3, 1, {0, 2, 15, 20, 0}), kVramWidth - 16, kVramHeight - 1);
    EXPECT_EQ(VramAt(20, 30), Native5(1, 2, 3));
    EXPECT_EQ(VramAt(21, 30), Native5(7, 8, 9));
}

TEST_P(CompSpriteRules, SemiTransparentEntriesAndTheAdditiveShortcut)
{
    const uint16_t mask = PSXEMU_MaskBit();
    Quad q;
    q.texW = q.W = 1;
    q.texH = q.H = 1;
    q.raw = false;
    q.r = q.g = q.b = 0; // every entry tints to black
    VramSet(kClutX + 1, kClutY, uint16_t(Native5(20, 20, 20) | mask));
    VramSet(20, 30, Native5(9, 9, 9));
    Draw(6, true, q, Stream(6, 2, 1, {0, 1, 1, 1, 0}));
    int r, g, b, m;
    Comps(VramAt(20, 30), r, g, b, m);
    EXPECT_EQ(r, 5); // (9 + 1) >> 1 through the near-black colour
    EXPECT_EQ(b, 5);
    q.blend = 1;
    VramSet(20, 30, uint16_t(Native5(9, 9, 9) | mask));
    Draw(6, true, q, Stream(6, 2, 1, {0, 1, 1, 1, 0}));
    EXPECT_EQ(VramAt(20, 30), Native5(9, 9, 9)); // components kept, mask cleared

    // Mode 1, fast option, scaled, every entry masked and none 0: components are OR-ed.
    for (int i = 1; i < 64; ++i) {
        VramSet(kClutX + i, kClutY, uint16_t(Native5(16, 4, 0) | mask));
    }
    gPsxSeamFastFills = 1;
    q.raw = true;
    q.texW = 1;
    q.W = 2;
    q.texH = 1;
    q.H = 2;
    VramSet(20, 30, Native5(1, 1, 1));
    Draw(6, true, q, Stream(6, 2, 2, {0, 2, 1, 1, 0, 2, 1, 1}));
    EXPECT_EQ(VramAt(20, 30), uint16_t(Native5(17, 5, 1) | mask));

    // No shortcut where a tinted entry lacks the mask bit (written as it is) or tints to the mask bit alone (blended).
    q.raw = false;
    q.r = q.g = q.b = 128;
    VramSet(kClutX + 1, kClutY, Native5(16, 4, 0));
    VramSet(20, 30, Native5(1, 1, 1));
    Draw(6, true, q, Stream(6, 2, 2, {0, 2, 1, 1, 0, 2, 1, 1}));
    EXPECT_EQ(VramAt(20, 30), Native5(16, 4, 0));
    VramSet(kClutX + 1, kClutY, uint16_t(Native5(16, 4, 0) | mask));
    q.r = q.g = q.b = 0;
    VramSet(20, 30, uint16_t(Native5(9, 9, 9) | mask));
    Draw(6, true, q, Stream(6, 2, 2, {0, 2, 1, 1, 0, 2, 1, 1}));
    EXPECT_EQ(VramAt(20, 30), Native5(9, 9, 9));
    gPsxSeamFastFills = 0;
}

TEST_P(CompSpriteRules, DispatchersChooseTheSemiTransparentMember)
{
    CompSprite_Install();
    const uint16_t mask = PSXEMU_MaskBit();
    for (int i = 0; i < 64; ++i) {
        VramSet(kClutX + i, kClutY, uint16_t(Native5(30, 30, 30) | mask));
    }
    struct Case
    {
        const char* name;
        int bits;
        int32_t enabled;
        bool blended;
    };
    const Case cases[] = {{"6-bit enabled", 6, 1, true},
                          {"6-bit disabled", 6, 0, false},
                          {"4-bit enabled", 4, 1, true},
                          {"4-bit disabled", 4, 0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        gSemiTransEnabled = k.enabled;
        VramSet(20, 30, Native5(2, 2, 2));
        const ArenaAddr runs = InArena(Stream(k.bits, 2, 1, {0, 2, 1, 1}));
        PolyState s{};
        s.code = 0x2C | kPrimRaw | kPrimSemi;
        s.clut = MakeClut(kClutX, kClutY);
        s.v[0].x = 20 * 16;
        s.v[0].y = 30 * 16;
        s.v[2].u = 1;
        s.v[2].v = 1;
        GpuTexPage.blendMode = 0;
        (k.bits == 6 ? gCompSpriteRenderer6 : gCompSpriteRenderer4)(&s, 1, 1, runs);
        EXPECT_EQ(VramAt(20, 30), k.blended ? Native5(16, 16, 16) : uint16_t(Native5(30, 30, 30) | mask));
        EXPECT_EQ(VramAt(21, 30), Background());
        Arena_Free(runs);
    }
    gSemiTransEnabled = 1;
}

TEST_P(CompSpriteRules, RowsEndAtTheStreamsOwnWidthWhateverTheQuadSpans)
{
    // A stream 4 texels wide, 2 rows, followed by fields no walk of it reaches; the quad spans 20 texels.
    for (int bits : {6, 4}) {
        for (int scale : {1, 2}) {
            SCOPED_TRACE(testing::Message() << bits << "-bit, scale " << scale);
            std::fill(Vram(), Vram() + 1024 * 240, Background());
            const std::vector<uint8_t> stream =
                Stream(bits, 4, 2, {0, 4, 1, 2, 3, 4, 0, 4, 5, 6, 7, 8, 0, 3, 9, 10, 11, 2, 2, 12, 13});
            Quad q;
            q.texW = 19;
            q.texH = 2;
            q.W = 19 * scale;
            q.H = 2 * scale;
            Draw(bits, false, q, stream);
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(VramAt(q.x0 + c * scale, q.y0), Clut(1 + c));
                EXPECT_EQ(VramAt(q.x0 + c * scale, q.y0 + scale), Clut(5 + c));
            }
            for (int x = q.x0 + 4 * scale; x < q.x0 + q.W; ++x) {
                EXPECT_EQ(VramAt(x, q.y0), Background()) << x;
                EXPECT_EQ(VramAt(x, q.y0 + scale), Background()) << x;
            }
        }
    }
}

TEST_P(CompSpriteRules, StreamsThatEndEarlyStopTheDrawing)
{
    // A stream of zero groups never advances; the reader runs out at the data's end and the call returns.
    Quad q;
    q.texW = q.W = 9;
    q.texH = q.H = 9;
    PolyState s{};
    s.code = 0x2C | kPrimRaw;
    s.v[0].x = 20 * 16;
    s.v[0].y = 30 * 16;
    s.v[2].u = 9;
    s.v[2].v = 9;
    // Place the block at the arena's very end by asking for the address there directly.
    const ArenaAddr last = Arena_Size() - 8;
    std::memset(Arena_Ptr(last), 0, 8);
    for (int bits : {6, 4}) {
        for (bool semi : {false, true}) {
            CompSprite_Member(bits, CompSpriteLayout::Red555, semi)(&s, 9, 9, last);
            CompSprite_Member(bits, CompSpriteLayout::Red555, semi)(&s, 18, 18, last);
        }
    }
    EXPECT_EQ(VramAt(20, 30), Background());

    const std::vector<uint8_t> good = Stream(6, 4, 1, {0, 4, 1, 2, 3, 4});
    EXPECT_GT(CompSprite_RunsLength(6, good.data(), good.size()), 0);
    EXPECT_EQ(CompSprite_RunsLength(6, good.data(), 6), -1); // cut inside the codes
    const std::vector<uint8_t> nib = Stream(4, 40, 1, {15, 0, 15, 0, 10, 0});
    EXPECT_EQ(CompSprite_RunsLength(4, nib.data(), 7), 7);
    EXPECT_EQ(CompSprite_RunsLength(4, nib.data(), 6), -1);
}

// The sixteen-code steps of opaque unscaled runs give the pixels of the code-at-a-time path, over seeded random
// frames whose runs reach past a step and past a group (up to 80 codes), quads narrower and wider than their
// streams, mirrors, clips, tinted and raw colour tables with zero entries, sprites at the memory's first and last
// pixels (where a step's window would leave it) and streams at the arena's end (the checked reads).
TEST_P(CompSpriteRules, WideOpaqueRunsEqualTheCodeAtATimePath)
{
    if (!gCompSpriteWideRuns) {
        GTEST_SKIP() << "no wide path on this processor";
    }
    std::mt19937 rng(77);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    ClipSetRect(0, 0, (kVramWidth - 1) * 16, (kVramHeight - 1) * 16, 0, 0);
    std::vector<uint16_t> before(kVramPixels);
    for (uint16_t& v : before) {
        v = uint16_t(rng());
    }
    int changed = 0;
    for (int round = 0; round < 400; ++round) {
        const int bits = round % 2 ? 4 : 6;
        const int w = pick(1, 130), h = pick(1, 12);
        const std::vector<uint8_t> stream = Encode(w, h, bits, MakeRunFrame(w, h, bits, rng));
        Quad q;
        q.texW = q.W = std::max(1, w - 1 + pick(-3, 2));
        q.texH = q.H = std::max(1, h - 1 + pick(-1, 1));
        q.flipX = pick(0, 1) != 0;
        q.flipY = pick(0, 3) == 0;
        q.raw = pick(0, 1) != 0;
        q.r = uint8_t(pick(0, 255));
        q.g = uint8_t(pick(0, 255));
        q.b = uint8_t(pick(0, 255));
        switch (round % 4) {
        case 0: // the memory's last pixels
            q.x0 = kVramWidth - q.W + pick(-17, 2);
            q.y0 = kVramHeight - q.H + pick(-2, 1);
            break;
        case 1: // its first ones
            q.x0 = pick(-20, 16);
            q.y0 = pick(-2, 1);
            break;
        default:
            q.x0 = pick(-40, kVramWidth - 20);
            q.y0 = pick(-10, kVramHeight - 5);
            break;
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << bits << "-bit " << w << "x" << h << " as "
                                        << q.W << "x" << q.H << " at " << q.x0 << "," << q.y0 << " mirrored "
                                        << q.flipX);
        uint16_t* clut = before.data() + kClutY * kVramWidth + kClutX;
        for (int i = 0; i < 64; ++i) {
            clut[i] = uint16_t(rng());
        }
        if (round % 3 == 0) {
            clut[pick(1, (1 << bits) - 1)] = 0; // drawn as nothing
        }
        // Every fifth stream ends at the arena's last byte.
        ArenaAddr runs = 0, block = 0;
        if (round % 5 == 4) {
            runs = ArenaAddr(Arena_Size() - stream.size());
            std::memcpy(Arena_Ptr(runs), stream.data(), stream.size());
        } else {
            block = runs = InArena(stream);
        }
        std::vector<uint16_t> drawn[2];
        for (int wide = 0; wide < 2; ++wide) {
            std::copy(before.begin(), before.end(), Vram());
            gCompSpriteWideRuns = wide != 0;
            PolyState s{};
            s.r = q.r;
            s.g = q.g;
            s.b = q.b;
            s.code = uint8_t(0x2C | (q.raw ? kPrimRaw : 0));
            s.clut = MakeClut(kClutX, kClutY);
            s.v[0].x = q.x0 * 16;
            s.v[0].y = q.y0 * 16;
            s.v[0].u = q.flipX ? q.texW : 0;
            s.v[2].u = q.flipX ? 0 : q.texW;
            s.v[0].v = q.flipY ? q.texH : 0;
            s.v[2].v = q.flipY ? 0 : q.texH;
            CompSprite_Member(bits, CompSpriteLayout::Red565, false)(&s, q.W, q.H, runs);
            drawn[wide].assign(Vram(), Vram() + kVramPixels);
        }
        gCompSpriteWideRuns = true;
        if (block) {
            Arena_Free(block);
        }
        const auto diff = std::mismatch(drawn[0].begin(), drawn[0].end(), drawn[1].begin());
        ASSERT_TRUE(diff.first == drawn[0].end()) << "first at " << (diff.first - drawn[0].begin()) % kVramWidth << ", "
                                                  << (diff.first - drawn[0].begin()) / kVramWidth;
        changed += drawn[0] != before ? 1 : 0;
    }
    EXPECT_GT(changed, 300);
}

// Scaled rows decoded sixteen texels at a time and picked by byte shuffles give the pixels of the group-at-a-time
// path, opaque and blended (each mode, and the OR shortcut), over a table of scales (up by small and large factors, to
// one column, down near one where the windows still hold, and down by half, where the wide path declines), with seeded
// random frames whose runs pass a step and a group, mirrors, clips at the screen's and the memory's edges, raw and
// tinted colour tables with zero entries, and streams at the arena's end (the checked reads, and streams cut short).
TEST_P(CompSpriteRules, WideScaledRowsEqualTheGroupAtATimePath)
{
    if (!gCompSpriteWideScaled) {
        GTEST_SKIP() << "no wide path on this processor";
    }
    struct Scale
    {
        int num, den; // of the width; the height takes its own
    };
    const Scale scales[] = {{3, 2},   {2, 1},   {5, 4},   {7, 3}, {4, 1}, {9, 8},
                            {17, 16}, {1, 100}, {15, 16}, {7, 8}, {1, 2}};
    const CompSpriteLayout layout =
        GetParam() == TestLayout::L555 ? CompSpriteLayout::Red555 : CompSpriteLayout::Red565;
    std::mt19937 rng(4242);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    std::vector<uint16_t> before(kVramPixels);
    for (uint16_t& v : before) {
        v = uint16_t(rng());
    }
    int changed = 0;
    for (int round = 0; round < 440; ++round) {
        const Scale sc = scales[round % std::size(scales)];
        const int bits = (round / std::size(scales)) % 2 ? 4 : 6;
        const int w = pick(2, 140), h = pick(2, 14);
        std::vector<uint8_t> stream = Encode(w, h, bits, MakeRunFrame(w, h, bits, rng));
        Quad q;
        q.texW = std::max(1, w - 1 + pick(-3, 2));
        q.texH = std::max(1, h - 1 + pick(-1, 1));
        q.W = std::max(1, q.texW * sc.num / sc.den + pick(0, 1));
        q.H = std::max(1, q.texH * pick(1, 5) / pick(1, 3));
        if (q.W == q.texW && q.H == q.texH) {
            ++q.H;
        }
        q.flipX = pick(0, 1) != 0;
        q.flipY = pick(0, 3) == 0;
        q.raw = pick(0, 1) != 0;
        q.r = uint8_t(pick(0, 255));
        q.g = uint8_t(pick(0, 255));
        q.b = uint8_t(pick(0, 255));
        // Opaque, blended by each mode, and blended by the OR shortcut (every entry masked, none 0).
        q.semi = round % 3 != 2;
        q.blend = pick(0, 3);
        const bool ored = q.semi && round % 4 == 1;
        const bool screen = round % 3 != 0; // clipped to the screen, else to the whole memory
        const int right = screen ? 640 : kVramWidth, bottom = screen ? 240 : kVramHeight;
        switch (round % 5) {
        case 0: // past the right and bottom edges
            q.x0 = right - q.W + pick(-20, 20);
            q.y0 = bottom - q.H + pick(-3, 3);
            break;
        case 1: // past the left and top ones
            q.x0 = pick(-q.W, 16);
            q.y0 = pick(-q.H, 2);
            break;
        default:
            q.x0 = pick(-40, right - 20);
            q.y0 = pick(-10, bottom - 5);
            break;
        }
        if (screen) {
            ClipSetRect(0, 0, 639 * 16, 239 * 16, 0, 0);
        } else {
            ClipSetRect(0, 0, (kVramWidth - 1) * 16, (kVramHeight - 1) * 16, 0, 0);
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << bits << "-bit " << w << "x" << h << " as "
                                        << q.texW << "x" << q.texH << " to " << q.W << "x" << q.H << " at " << q.x0
                                        << "," << q.y0 << " mirrored " << q.flipX << (screen ? " screen" : "")
                                        << (q.semi ? " mode " : "") << (q.semi ? q.blend : 0) << (ored ? " ored" : ""));
        uint16_t* clut = before.data() + kClutY * kVramWidth + kClutX;
        for (int i = 0; i < 64; ++i) {
            clut[i] = uint16_t(rng());
        }
        if (round % 3 == 0) {
            clut[pick(1, (1 << bits) - 1)] = 0; // drawn as nothing
        }
        if (round % 7 == 0) {
            clut[0] = 0; // code 0 inside a run drawn as 0 where no other entry is
        }
        if (ored) {
            q.raw = true;
            q.blend = 1;
            for (int i = 1; i < 64; ++i) {
                clut[i] = uint16_t(clut[i] | PSXEMU_MaskBit());
            }
        }
        // Every fifth stream ends at the arena's last byte, every other of those cut inside its codes.
        if (round % 10 == 9) {
            stream.resize(stream.size() - size_t(pick(1, int(stream.size()) / 2)));
        }
        ArenaAddr runs = 0, block = 0;
        if (round % 5 == 4) {
            runs = ArenaAddr(Arena_Size() - stream.size());
            std::memcpy(Arena_Ptr(runs), stream.data(), stream.size());
        } else {
            block = runs = InArena(stream);
        }
        std::vector<uint16_t> drawn[2];
        for (int wide = 0; wide < 2; ++wide) {
            std::copy(before.begin(), before.end(), Vram());
            gCompSpriteWideScaled = wide != 0;
            gPsxSeamFastFills = ored ? 1 : 0;
            GpuTexPage.blendMode = q.blend;
            PolyState s{};
            s.r = q.r;
            s.g = q.g;
            s.b = q.b;
            s.code = uint8_t(0x2C | (q.raw ? kPrimRaw : 0) | (q.semi ? kPrimSemi : 0));
            s.clut = MakeClut(kClutX, kClutY);
            s.v[0].x = q.x0 * 16;
            s.v[0].y = q.y0 * 16;
            s.v[0].u = uint8_t(q.flipX ? q.texW : 0);
            s.v[2].u = uint8_t(q.flipX ? 0 : q.texW);
            s.v[0].v = uint8_t(q.flipY ? q.texH : 0);
            s.v[2].v = uint8_t(q.flipY ? 0 : q.texH);
            CompSprite_Member(bits, layout, q.semi)(&s, q.W, q.H, runs);
            drawn[wide].assign(Vram(), Vram() + kVramPixels);
        }
        gCompSpriteWideScaled = true;
        gPsxSeamFastFills = 0;
        GpuTexPage.blendMode = 0;
        if (block) {
            Arena_Free(block);
        }
        const auto diff = std::mismatch(drawn[0].begin(), drawn[0].end(), drawn[1].begin());
        ASSERT_TRUE(diff.first == drawn[0].end()) << "first at " << (diff.first - drawn[0].begin()) % kVramWidth << ", "
                                                  << (diff.first - drawn[0].begin()) / kVramWidth;
        changed += drawn[0] != before ? 1 : 0;
    }
    EXPECT_GT(changed, 300);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompSpriteRules, testing::Values(TestLayout::L555, TestLayout::L565),
                         LayoutParamName);

// Every member instance: the red-high members against the layout they serve, the blue-high ones in a blue-high
// set-up built here, each drawing the same sprite with red and blue exchanged.
void BuildTables(int r, int g, int b, int m)
{
    PSXEMU_ComponentShifts[0] = r;
    PSXEMU_ComponentShifts[1] = g;
    PSXEMU_ComponentShifts[2] = b;
    PSXEMU_ComponentShifts[3] = m;
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            const int v = std::min((i * j) >> 4, 31);
            ModulateTable.red[i][j] = uint16_t(v << r);
            ModulateTable.green[i][j] = uint16_t(v << g);
            ModulateTable.blue[i][j] = uint16_t(v << b);
            const int values[4] = {(i + j) >> 1, std::min(i + j, 31), std::max(j - i, 0), std::min(j + i / 4, 31)};
            for (int mode = 0; mode < 4; ++mode) {
                BlendTable[mode].c[0][i][j] = uint16_t(values[mode] << r);
                BlendTable[mode].c[1][i][j] = uint16_t(values[mode] << g);
                BlendTable[mode].c[2][i][j] = uint16_t(values[mode] << b);
            }
        }
    }
    ++BlendTableGeneration;
}

TEST(CompSpriteMembers, EveryMemberDrawsTheSameSpriteInItsLayout)
{
    struct Layout
    {
        CompSpriteLayout layout;
        int r, g, b, m;
    };
    const Layout layouts[] = {{CompSpriteLayout::Red565, 11, 6, 0, 5},
                              {CompSpriteLayout::Red555, 10, 5, 0, 15},
                              {CompSpriteLayout::Blue565, 0, 6, 11, 5},
                              {CompSpriteLayout::Blue555, 0, 5, 10, 15}};
    ASSERT_TRUE(Arena_Init(8u << 20));
    std::vector<uint16_t> vram(kVramPixels, 0);
    GpuDrawTarget = vram.data();
    ClipSetRect(0, 0, 639 * 16, 239 * 16, 0, 0);
    const std::vector<uint8_t> frame = MakeFrame(12, 6, 6, 1);
    std::vector<uint8_t> stream;
    ASSERT_TRUE(FrameEncoder_Runs6(12, 6, frame, stream));
    const std::vector<uint8_t> frame4 = MakeFrame(12, 6, 4, 1);
    std::vector<uint8_t> stream4;
    ASSERT_TRUE(FrameEncoder_NibbleRuns(12, 6, frame4, stream4));
    const ArenaAddr runs6 = InArena(stream), runs4 = InArena(stream4);
    for (int bits : {6, 4}) {
        for (bool semi : {false, true}) {
            for (bool raw : {true, false}) {
                std::vector<std::vector<int>> results; // 5-bit red, green, blue, mask per pixel
                for (const Layout& l : layouts) {
                    SCOPED_TRACE(testing::Message()
                                 << bits << "-bit layout " << int(l.layout) << " semi " << semi << " raw " << raw);
                    BuildTables(l.r, l.g, l.b, l.m);
                    auto pack = [&](int r, int g, int b, bool m) {
                        return uint16_t(r << l.r | g << l.g | b << l.b | (m ? 1 << l.m : 0));
                    };
                    for (int i = 0; i < 64; ++i) {
                        vram[size_t(kClutY) * kVramWidth + size_t(i)] =
                            i == 0 ? 0 : pack(i & 31, (i * 7) & 31, 31 - (i & 31), i % 2 == 0);
                    }
                    for (int y = 0; y < 16; ++y) {
                        for (int x = 0; x < 16; ++x) {
                            vram[size_t(y) * kVramWidth + size_t(x)] = pack(x * 2, y * 2, 7, (x & 1) != 0);
                        }
                    }
                    PolyState s{};
                    s.r = 96;
                    s.g = 160;
                    s.b = 200;
                    s.code = uint8_t(0x2C | (raw ? kPrimRaw : 0) | (semi ? kPrimSemi : 0));
                    s.clut = MakeClut(0, kClutY);
                    s.v[0].x = 16;
                    s.v[0].y = 16;
                    s.v[2].u = 11;
                    s.v[2].v = 5;
                    GpuTexPage.blendMode = 0;
                    CompSprite_Member(bits, l.layout, semi)(&s, 11, 5, bits == 6 ? runs6 : runs4);
                    std::vector<int> comps;
                    for (int y = 0; y < 16; ++y) {
                        for (int x = 0; x < 16; ++x) {
                            const uint16_t p = vram[size_t(y) * kVramWidth + size_t(x)];
                            comps.insert(comps.end(), {p >> l.r & 31, p >> l.g & 31, p >> l.b & 31, p >> l.m & 1});
                        }
                    }
                    results.push_back(comps);
                }
                EXPECT_EQ(results[0], results[2]);
                EXPECT_EQ(results[1], results[3]);
                EXPECT_NE(results[0], std::vector<int>(results[0].size(), 0));
            }
        }
    }
    GpuDrawTarget = nullptr;
    Arena_Shutdown();
}

} // namespace

} // namespace comp_sprite_test
