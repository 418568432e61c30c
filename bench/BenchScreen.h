// The benchmarks' presentation set-up: a headless host, the window and a 640x480 16-bit front buffer in copy
// mode 2, over a video memory filled with a fixed pseudo-random pattern. Made once per process.
#pragma once

#include "POS/SYS.h"
#include "POS/VGA.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU.h"
#include "platform/host/headless.h"

#include <cstdint>

inline bool BenchScreen_SetUp()
{
    static bool ready = false;
    if (ready) {
        return true;
    }
    static HeadlessHost host;
    Host_Set(&host);
    host.SetQuantum(0);
    // The ordering-table walk reads the clock once a primitive; a benchmark loop shows no frame but is no hang.
    host.SetHangLimit(~uint64_t(0));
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
