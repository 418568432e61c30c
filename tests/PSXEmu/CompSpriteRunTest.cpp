// Compressed-sprite renderers on their fast paths: frames read up to the end of the arena, blending against
// tables that do or do not hold the standard rule, and blended runs that end at the video memory's edges.
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PsxTestSupport.h"
#include "tools/datakit/FrameEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace comp_sprite_run_test {

namespace {

// Left end of the 64-entry colour table, which lives in video memory itself. Background() leaves
// these pixels alone, and tests must draw elsewhere or the table changes under them.
constexpr int kClutX = 0, kClutY = 480;

// Draws hand-built quads straight through the member renderers, without a primitive list. SetUp
// points the draw target at video memory, writes the colour table, then fills the rest with a
// pattern. Tests predict pixels from that table, the live blend tables and the pixels present
// before a draw.
class CompSpriteRunTest : public testing::TestWithParam<TestLayout>
{
protected:
    void SetUp() override
    {
        Psx_SetUp(GetParam());
        GpuDrawTarget = Vram();
        for (int i = 0; i < 64; ++i) {
            // Every other entry semi-transparent, none 0.
            VramSet(kClutX + i, kClutY, Native5(1 + i % 31, (i * 7) % 32, 31 - i % 32, i % 2 == 1));
        }
        Background();
    }
    void TearDown() override
    {
        GpuDrawTarget = nullptr;
        Psx_TearDown();
    }
    // The pattern depends on x and y alone, so calling this between draws gives each one the same
    // pixels to blend over. About a third of the pixels carry the mask bit.
    static void Background()
    {
        for (int y = 0; y < kVramHeight; ++y) {
            for (int x = 0; x < kVramWidth; ++x) {
                // Skips exactly the table's pixels, so the colours from SetUp survive a refill.
                if (y != kClutY || x >= 64) {
                    VramSet(x, y, Native5((x * 3) & 31, (y * 5) & 31, (x ^ y) & 31, (x + y) % 3 == 0));
                }
            }
        }
    }
    static CompSpriteLayout Layout()
    {
        return GetParam() == TestLayout::L555 ? CompSpriteLayout::Red555 : CompSpriteLayout::Red565;
    }
    // Draws a raw quad of w x h texels (spans w - 1, h - 1) at x0, y0, mirrored horizontally when asked.
    static void Draw(int bits, bool semi, ArenaAddr runs, int x0, int y0, int w, int h, bool mirrorX = false)
    {
        PolyState s{};
        s.code = uint8_t(0x2C | kPrimRaw | (semi ? kPrimSemi : 0));
        s.clut = MakeClut(kClutX, kClutY);
        // Vertex positions are in sixteenths of a pixel, while texel coordinates below are whole.
        s.v[0].x = x0 * 16;
        s.v[0].y = y0 * 16;
        s.v[0].u = mirrorX ? w - 1 : 0;
        s.v[2].u = mirrorX ? 0 : w - 1;
        s.v[2].v = h - 1;
        // The destination spans equal the texel spans, so the quad is unscaled. A span excludes
        // its far edge: to have columns 0 to n drawn, a caller passes w = n + 2, and a single row
        // needs h = 2.
        CompSprite_Member(bits, Layout(), semi)(&s, w - 1, h - 1, runs);
    }
    // The blend of f over b through the current tables.
    static uint16_t TableBlend(int mode, uint16_t f, uint16_t b)
    {
        const int* sh = PSXEMU_ComponentShifts;
        const BlendModeTables& t = BlendTable[mode];
        uint16_t out = 0;
        for (int c = 0; c < 3; ++c) {
            // Entries are indexed by foreground, then background, and are already shifted into
            // place, so OR-ing them builds the pixel. The mask bit is not looked up.
            out = uint16_t(out | t.c[c][(f >> sh[c]) & 31][(b >> sh[c]) & 31]);
        }
        return out;
    }
    static uint16_t Clut(int i) { return VramAt(kClutX + i, kClutY); }
};

// Packs fields least significant bit first after a frame header of w and h.
std::vector<uint8_t> Stream(int bits, int w, int h, const std::vector<int>& fields)
{
    std::vector<uint8_t> out = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
    uint64_t acc = 0;
    int n = 0;
    for (int f : fields) {
        // A field must fit in the given bits or it would spill into the next one. With 6 bits,
        // fields 1 and 37 give 1 | 37 << 6 = 0x941: byte 0x41 goes out and the value 9 stays as
        // the low four bits of the next byte.
        acc |= uint64_t(f) << n;
        n += bits;
        for (; n >= 8; n -= 8, acc >>= 8) {
            out.push_back(uint8_t(acc));
        }
    }
    // The last partial byte is padded with zero bits above its fields.
    if (n > 0) {
        out.push_back(uint8_t(acc));
    }
    return out;
}

// One row of n codes 1, 2, ... after a skip of 1, as one group.
std::vector<uint8_t> OneRun(int bits, int n)
{
    // The count takes a single field, so n may be at most 63 for 6-bit streams and 15 for 4-bit
    // ones.
    std::vector<int> fields = {1, n};
    for (int i = 0; i < n; ++i) {
        // Codes wrap before reaching 1 << bits and skip 0: a 4-bit run goes 1 to 15, then 1 again.
        fields.push_back(1 + i % ((1 << bits) - 1));
    }
    return Stream(bits, n + 1, 1, fields);
}

TEST_P(CompSpriteRunTest, AFrameAtTheArenaEndDrawsAsItDoesElsewhere)
{
    for (int bits : {6, 4}) {
        for (bool semi : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << "-bit semi " << semi);
            // Long runs and holes, so the last groups are read close to the end of the data.
            const int w = 70, h = 5;
            const uint32_t rowBytes = FrameCodec_RowBytes(w, bits == 6 ? 8 : 4);
            std::vector<uint8_t> frame(rowBytes * h, 0);
            for (int y = 0; y < h; ++y) {
                for (int x = 1; x < w; ++x) {
                    // Zero codes fall every 17 texels, shifted by one per row, which leaves runs
                    // of up to 16 codes between holes.
                    const int code = (x + y) % 17 == 0 ? 0 : 1 + (x * 3 + y) % ((1 << bits) - 1);
                    if (bits == 6) {
                        frame[size_t(y) * rowBytes + size_t(x)] = uint8_t(code);
                    } else {
                        // Even columns take the low nibble of a byte, odd ones the high nibble.
                        frame[size_t(y) * rowBytes + size_t(x / 2)] |= uint8_t(code << ((x & 1) * 4));
                    }
                }
            }
            std::vector<uint8_t> runs;
            ASSERT_TRUE(bits == 6 ? FrameEncoder_Runs6(w, h, frame, runs) : FrameEncoder_NibbleRuns(w, h, frame, runs));
            const ArenaAddr inside = Arena_Alloc(uint32_t(runs.size()) + 64);
            std::memcpy(Arena_Ptr(inside), runs.data(), runs.size());
            // This address is computed, not allocated, so nothing reserves the bytes and there is
            // no block to free. The stream's last byte is the arena's last, whereas the other copy
            // has 64 spare bytes behind it.
            const ArenaAddr atEnd = Arena_Size() - uint32_t(runs.size());
            std::memcpy(Arena_Ptr(atEnd), runs.data(), runs.size());

            const std::vector<uint16_t> background(Vram(), Vram() + kVramPixels);
            Draw(bits, semi, inside, 10, 10, w, h);
            const std::vector<uint16_t> drawn(Vram(), Vram() + kVramPixels);
            // Without this check, two draws that both did nothing would compare equal.
            EXPECT_FALSE(std::equal(drawn.begin(), drawn.end(), background.begin()));
            // Blended results depend on what lies underneath, so the second draw must start from
            // the same pixels.
            Background();
            Draw(bits, semi, atEnd, 10, 10, w, h);
            EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), Vram()));
            Arena_Free(inside);
            Background();
        }
    }
}

TEST_P(CompSpriteRunTest, BlendedRunsFollowTheBlendTableWhateverItHolds)
{
    struct Case
    {
        const char* name;
        int mode;
        bool standard;
    };
    const Case cases[] = {{"mode 0", 0, true}, {"mode 1", 1, true},          {"mode 2", 2, true},
                          {"mode 3", 3, true}, {"mode 0 altered", 0, false}, {"mode 3 altered", 3, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(PSXEMU_SetDispType(GetParam() == TestLayout::L555 ? DISPTYPE_RGB555 : DISPTYPE_RGB565), 0);
        if (!k.standard) {
            const int* sh = PSXEMU_ComponentShifts;
            for (int c = 0; c < 3; ++c) {
                for (int f = 0; f < 32; ++f) {
                    for (int b = 0; b < 32; ++b) {
                        // Differs from the usual arithmetic, and adding c makes each component's
                        // table distinct. For f = 20, b = 11, c = 2: 20 ^ 11 = 31, plus 2 is 33,
                        // and & 31 leaves 1.
                        BlendTable[k.mode].c[c][f][b] = uint16_t((((f ^ b) + c) & 31) << sh[c]);
                    }
                }
            }
            // Writing entries does not change this count, so it is raised by hand once the whole
            // table is in place.
            ++BlendTableGeneration;
        }
        GpuTexPage.blendMode = k.mode;
        for (int bits : {6, 4}) {
            SCOPED_TRACE(bits);
            // 15 is the longest run one 4-bit group can hold.
            const int n = bits == 6 ? 37 : 15;
            const std::vector<uint8_t> stream = OneRun(bits, n);
            const ArenaAddr runs = Arena_Alloc(uint32_t(stream.size()) + 64);
            std::memcpy(Arena_Ptr(runs), stream.data(), stream.size());
            // Each depth gets its own row, 46 or 44. Later cases draw over the same rows, which is
            // why the old pixels are read again before every draw.
            const int y = 40 + bits;
            std::vector<uint16_t> before(size_t(n) + 3);
            for (int x = 0; x < n + 3; ++x) {
                before[size_t(x)] = VramAt(100 + x, y);
            }
            Draw(bits, true, runs, 100, y, n + 2, 2);
            EXPECT_EQ(VramAt(100, y), before[0]);
            for (int i = 0; i < n; ++i) {
                const uint16_t f = Clut(1 + i % ((1 << bits) - 1));
                // Only entries with the mask bit are blended; the others are written unchanged.
                // Index 0 of the saved pixels is the skipped texel, hence i + 1.
                const uint16_t want = (f & PSXEMU_MaskBit()) ? TableBlend(k.mode, f, before[size_t(i) + 1]) : f;
                ASSERT_EQ(VramAt(101 + i, y), want) << i;
            }
            // The pixel just past the run must keep its value, which catches a store wider than
            // the run.
            EXPECT_EQ(VramAt(101 + n, y), before[size_t(n) + 1]);
            Arena_Free(runs);
        }
    }
}

TEST_P(CompSpriteRunTest, BlendedRunsEndingAtTheMemoryEdgesStayInside)
{
    // Opens the clip to the whole memory, so that clipping does not keep the runs away from its
    // edges.
    ClipSetRect(0, 0, (kVramWidth - 1) * 16, (kVramHeight - 1) * 16, 0, 0);
    GpuTexPage.blendMode = 0;
    for (int bits : {6, 4}) {
        for (int n : {3, 13}) {
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(testing::Message() << bits << "-bit, " << n << " texels, mirrored " << mirrored);
                Background();
                const std::vector<uint8_t> stream = OneRun(bits, n);
                const ArenaAddr runs = Arena_Alloc(uint32_t(stream.size()) + 64);
                std::memcpy(Arena_Ptr(runs), stream.data(), stream.size());
                // Unmirrored, texel column n lands on the last pixel; mirrored, on the first (the quad begins
                // a column left of the memory, where its never-drawn destination column 0 lies).
                const int x0 = mirrored ? -1 : kVramWidth - 1 - n, y0 = mirrored ? 0 : kVramHeight - 1;
                std::vector<uint16_t> before(Vram(), Vram() + kVramPixels);
                Draw(bits, true, runs, x0, y0, n + 2, 2, mirrored);
                for (int i = 1; i <= n; ++i) {
                    // For n = 3, the mirrored codes 1, 2, 3 land on x = 2, 1, 0; unmirrored, they
                    // fill the last three pixels of the bottom row in order.
                    const int x = mirrored ? x0 + n + 1 - i : x0 + i;
                    const uint16_t f = Clut(i);
                    const uint16_t b = before[size_t(y0) * kVramWidth + size_t(x)];
                    const uint16_t want = (f & PSXEMU_MaskBit()) ? TableBlend(0, f, b) : f;
                    ASSERT_EQ(VramAt(x, y0), want) << i;
                    // Turns the saved copy into the full expected image, so the comparison after
                    // the loop also finds stray writes anywhere else, such as in a neighbouring
                    // row.
                    before[size_t(y0) * kVramWidth + size_t(x)] = want;
                }
                EXPECT_TRUE(std::equal(before.begin(), before.end(), Vram()));
                Arena_Free(runs);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompSpriteRunTest, testing::Values(TestLayout::L555, TestLayout::L565),
                         LayoutParamName);

} // namespace

} // namespace comp_sprite_run_test
