// Compressed-sprite renderer speed: 6- and 4-bit run frames drawn through the real ordering-table walk, opaque,
// blended and scaled, against a memcpy floor over the same frame-box bytes.
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/PSXEMU.h"
#include "tools/datakit/FrameEncoder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kW = 64, kH = 80; // the reference scene's run sprites

void SetUpVram()
{
    static bool ready = false;
    if (ready) {
        return;
    }
    Arena_Init(8u << 20);
    PSXEMU_Init(0);
    PSXEMU_SetDispType(DISPTYPE_RGB565);
    PSXEMU_VideoAlloc();
    DrawEnv env;
    PutDrawEnv(SetDefDrawEnv(&env, 0, 0, 640, 240));
    CompSprite_Install();
    ready = true;
}

// A run frame with transparent margins and a few holes, in the arena.
ArenaAddr RunFrame(int bits)
{
    const int bpp = bits == 6 ? 8 : 4;
    const uint32_t rowBytes = FrameCodec_RowBytes(kW, bpp);
    std::vector<uint8_t> frame(rowBytes * kH, 0);
    for (int y = 4; y < kH - 4; ++y) {
        for (int x = 6; x < kW - 6; ++x) {
            const int code = (x * 5 + y * 3) % 29 == 0 ? 0 : 1 + (x + y * 7) % ((1 << bits) - 1);
            if (bpp == 8) {
                frame[size_t(y) * rowBytes + size_t(x)] = uint8_t(code);
            } else {
                frame[size_t(y) * rowBytes + size_t(x / 2)] |= uint8_t(code << ((x & 1) * 4));
            }
        }
    }
    std::vector<uint8_t> out;
    if (bits == 6) {
        FrameEncoder_Runs6(kW, kH, frame, out);
    } else {
        FrameEncoder_NibbleRuns(kW, kH, frame, out);
    }
    const ArenaAddr a = Arena_Alloc(uint32_t(out.size()) + 16);
    std::memcpy(Arena_Ptr(a), out.data(), out.size());
    return a;
}

struct SpriteFrame
{
    uint32_t* table;
    PolyFT4* quad;
};

SpriteFrame MakeFrame(int bits, bool semi, int scaleNum, int scaleDen)
{
    SetUpVram();
    static ArenaAddr runs[2] = {RunFrame(6), RunFrame(4)};
    const ArenaAddr data = runs[bits == 6 ? 0 : 1];
    SpriteFrame f;
    f.table = Arena_As<uint32_t>(Arena_Alloc(16));
    f.quad = Arena_As<PolyFT4>(Arena_Alloc(sizeof(PolyFT4)));
    InitPolyTex4(f.quad);
    f.quad->c = PrimRGB{128, 128, 128, uint8_t(0x2C | kPrimRaw | (semi ? kPrimSemi : 0))};
    const int W = (kW - 1) * scaleNum / scaleDen, H = (kH - 1) * scaleNum / scaleDen;
    const int xs[4] = {100, 100 + W, 100, 100 + W}, ys[4] = {40, 40, 40 + H, 40 + H};
    const int us[4] = {0, kW - 1, 0, kW - 1}, vs[4] = {0, 0, kH - 1, kH - 1};
    for (int k = 0; k < 4; ++k) {
        f.quad->p[k] = PrimXYUV{int16_t(xs[k]), int16_t(ys[k]), uint8_t(us[k]), uint8_t(vs[k]), 0};
    }
    for (int i = 0; i < 64; ++i) {
        // Every other colour semi-transparent; no zero but entry 0.
        _psxemu_videomem.memory[480 * 1024 + i] = uint16_t(i == 0 ? 0 : (i * 0x0841) | (i & 1 ? 0x20 : 0));
    }
    f.quad->p[0].extra = MakeClut(0, 480);
    f.quad->p[1].extra = MakeTPage(bits == 6 ? 1 : 0, 0, 640, 256);
    f.quad->p[2].extra = uint16_t(data & 0xFFFF);
    f.quad->p[3].extra = uint16_t(data >> 16);
    return f;
}

void Run(benchmark::State& state, int bits, bool semi, int num, int den)
{
    SpriteFrame f = MakeFrame(bits, semi, num, den);
    for (auto _ : state) {
        InitOrderTable(f.table, 1);
        AddPrimToList(f.table, f.quad);
        DrawOrderTable(f.table);
        benchmark::ClobberMemory();
    }
    const double pixels = double((kW - 1) * num / den) * double((kH - 1) * num / den);
    state.counters["ns_per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_R3_Runs6Opaque(benchmark::State& s)
{
    Run(s, 6, false, 1, 1);
}
void BM_R3_Runs6Blended(benchmark::State& s)
{
    Run(s, 6, true, 1, 1);
}
void BM_R3_Runs6Scaled(benchmark::State& s)
{
    Run(s, 6, false, 3, 2);
}
void BM_R3_Runs4Opaque(benchmark::State& s)
{
    Run(s, 4, false, 1, 1);
}
void BM_R3_Runs4Blended(benchmark::State& s)
{
    Run(s, 4, true, 1, 1);
}
void BM_R3_Runs4Scaled(benchmark::State& s)
{
    Run(s, 4, false, 3, 2);
}

// The floor: copying the frame box's pixels (63 x 79 rows of 2048-byte stride) once.
void BM_FloorMemcpySpriteBox(benchmark::State& state)
{
    SetUpVram();
    uint16_t* v = _psxemu_videomem.memory;
    for (auto _ : state) {
        for (int y = 0; y < kH - 1; ++y) {
            std::memcpy(v + size_t(300 + y) * 1024 + 700, v + size_t(40 + y) * 1024 + 100, size_t(kW - 1) * 2);
        }
        benchmark::ClobberMemory();
    }
    const double pixels = double(kW - 1) * double(kH - 1);
    state.counters["ns_per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_FloorMemcpySpriteBox);
BENCHMARK(BM_R3_Runs6Opaque);
BENCHMARK(BM_R3_Runs6Blended);
BENCHMARK(BM_R3_Runs6Scaled);
BENCHMARK(BM_R3_Runs4Opaque);
BENCHMARK(BM_R3_Runs4Blended);
BENCHMARK(BM_R3_Runs4Scaled);

} // namespace
