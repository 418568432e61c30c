// Presentation speed against the memcpy floor: the dirty presentation of the whole frame in copy modes 0, 1 and 2
// into the 640x480 16-bit front buffer, and a dirty presentation of 72 tiles against the whole mode-2 one.
#include "POS/SYS.h"
#include "POS/VGA.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU.h"
#include "platform/host/headless.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

bool SetUpScreen()
{
    static bool ready = false;
    if (ready) {
        return true;
    }
    static HeadlessHost host;
    Host_Set(&host);
    host.SetQuantum(0);
    if (!PSXEMU_VramAllocated) {
        Arena_Init(8u << 20);
        PSXEMU_Init(0);
        PSXEMU_SetDispType(DISPTYPE_RGB565);
        PSXEMU_VideoAlloc();
    }
    uint32_t seed = 99;
    for (uint32_t i = 0; i < kVramPixels; ++i) {
        seed = seed * 1103515245u + 12345u;
        _psxemu_videomem.memory[i] = uint16_t(seed >> 16);
    }
    if (SYS_CreateWindow("KIV_WINCLASS", "bench", 32, 64, 640, 480) != 0) {
        return false;
    }
    SYS_SetOutputDevice(SYS_GetWindow());
    const DDrawMode mode{640, 480, DDrawFormat{16, 0xF800, 0x07E0, 0x001F}};
    DDraw_SetOfferedModes(&mode, 1);
    VGA_FullScreenSet(1);
    ready = VGA_DisplaySet(640, 480, 16, 2, nullptr) == 0;
    return ready;
}

void PresentWhole(benchmark::State& state, int mode)
{
    if (!SetUpScreen()) {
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
    if (!SetUpScreen()) {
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
