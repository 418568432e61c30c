// Presentation speed against the memcpy floor: the dirty presentation of the whole frame in copy modes 0, 1 and 2
// into the 640x480 16-bit front buffer, and a dirty presentation of 72 tiles against the whole mode-2 one.
#include "POS/VGA.h"
#include "PSXEmu/PSXEMU.h"
#include "bench/BenchScreen.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void PresentWhole(benchmark::State& state, int mode)
{
    if (!BenchScreen_SetUp()) {
        state.SkipWithError("no display");
        return;
    }
    VGA_SetCopyMode(mode);
    for (auto _ : state) {
        VGA_MarkDirty(0, 0, 640, 240);
        VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
        VGA_ClearDirty();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 2);
}

// P1: each frame line twice.
void BM_P1_PresentMode0(benchmark::State& state)
{
    PresentWhole(state, 0);
}
BENCHMARK(BM_P1_PresentMode0);

// P2: interpolated odd lines.
void BM_P2_PresentMode2(benchmark::State& state)
{
    PresentWhole(state, 2);
}
BENCHMARK(BM_P2_PresentMode2);

// P3: every other screen line.
void BM_P3_PresentMode1(benchmark::State& state)
{
    PresentWhole(state, 1);
}
BENCHMARK(BM_P3_PresentMode1);

// P4: 72 redrawn 32x16 camera tiles (a 9 x 8 block where a creature moves), mode 2.
void BM_P4_PresentDirty72Tiles(benchmark::State& state)
{
    if (!BenchScreen_SetUp()) {
        state.SkipWithError("no display");
        return;
    }
    VGA_SetCopyMode(2);
    for (auto _ : state) {
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 9; ++col) {
                VGA_MarkDirty(160 + 32 * col, 48 + 16 * row, 32, 16);
            }
        }
        VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
        VGA_ClearDirty();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_P4_PresentDirty72Tiles);

} // namespace
