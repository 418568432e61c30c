// Compressed-sprite renderer speed: 6- and 4-bit run frames drawn through the real ordering-table walk, opaque,
// blended and scaled, against a memcpy floor over the same frame-box bytes.
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/PSXEMU.h"
#include "bench/RunSprites.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kW = 64, kH = 80; // the reference scene's run sprites

// Runs its body once per process: the flag makes later calls return at once, so the benchmarks
// share one arena and one video memory.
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

struct SpriteFrame
{
    uint32_t* table;
    PolyFT4* quad;
};

SpriteFrame MakeFrame(int bits, bool semi, int scaleNum, int scaleDen)
{
    SetUpVram();
    // The two encoded frames are function statics, built on the first call and reused after it.
    // SetUpVram has to come first because building them needs the arena.
    static ArenaAddr runs[2] = {BenchRuns_Frame(6, kW, kH), BenchRuns_Frame(4, kW, kH)};
    const ArenaAddr data = runs[bits == 6 ? 0 : 1];
    SpriteFrame f;
    f.table = Arena_As<uint32_t>(Arena_Alloc(16));
    f.quad = Arena_As<PolyFT4>(Arena_Alloc(sizeof(PolyFT4)));
    // The colours go to (0, 480), below the 240-line drawing area, and the quad is given the same
    // place, so the two calls must change together.
    BenchRuns_Colours(0, 480);
    BenchRuns_Quad(f.quad, data, bits, semi, 100, 40, kW, kH, scaleNum, scaleDen, 0, 480);
    return f;
}

void Run(benchmark::State& state, int bits, bool semi, int num, int den)
{
    SpriteFrame f = MakeFrame(bits, semi, num, den);
    for (auto _ : state) {
        // The table is emptied every iteration, so each walk meets the quad exactly once.
        InitOrderTable(f.table, 1);
        AddPrimToList(f.table, f.quad);
        DrawOrderTable(f.table);
        benchmark::ClobberMemory();
    }
    // Integer division comes first: at 3/2 the box is 63 * 3 / 2 = 94 by 79 * 3 / 2 = 118, or
    // 11092 pixels, against 4977 at full size.
    const double pixels = double((kW - 1) * num / den) * double((kH - 1) * num / den);
    // The rate flag multiplies the pixels by the iterations and divides by the time; the inversion
    // turns that into seconds per pixel, which the console shows with an SI prefix.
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
            // Source rows 40 to 118 and target rows 300 to 378 never overlap, as memcpy requires.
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
