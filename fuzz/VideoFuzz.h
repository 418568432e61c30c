// Set-up shared by the fuzz targets that draw: the arena and the emulated video memory at 16 bits, and for those
// that draw primitives, the drawing area on the 640 x 240 screen at the top left.
#pragma once

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"

#include <cstdint>

inline void FuzzVideo_SetUp(uint32_t arenaBytes = 16u << 20)
{
    Arena_Init(arenaBytes);
    PSXEMU_Init(0);
    PSXEMU_SetDispType(DISPTYPE_RGB565);
    PSXEMU_VideoAlloc();
}

inline void FuzzVideo_SetUpDrawing()
{
    FuzzVideo_SetUp();
    DrawEnv draw;
    SetDefDrawEnv(&draw, 0, 0, 640, 240);
    PutDrawEnv(&draw);
}
