// Shared body of the run-renderer fuzz targets: a quad described by the first 12 bytes, the rest a run frame
// placed at the very end of the arena, so that any read past the data leaves the allocation.
#pragma once

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/LIBGPU_raster.h"
#include "PSXEmu/PSXEMU.h"
#include "PSXEmu/PSXEMU_seams.h"

#include <cstring>

inline int CompSpriteFuzz_Run(int codeBits, const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        Arena_Init(1u << 20);
        PSXEMU_Init(0);
        PSXEMU_SetDispType(DISPTYPE_RGB565);
        PSXEMU_VideoAlloc();
        ready = true;
    }
    if (size < 12 || size > 4096) {
        return 0;
    }
    const bool semi = data[0] & 1, raw = data[0] & 2, is565 = data[0] & 4;
    PSXEMU_SetDispType(is565 ? DISPTYPE_RGB565 : DISPTYPE_RGB555);
    gPsxSeamFastFills = (data[0] >> 3) & 1;
    PolyState s{};
    s.r = data[1];
    s.g = data[2];
    s.b = data[3];
    s.code = uint8_t(0x2C | (raw ? kPrimRaw : 0) | (semi ? kPrimSemi : 0));
    s.clut = uint16_t(data[4] | data[5] << 8);
    s.v[0].x = (int8_t(data[6]) * 8) * 16;
    s.v[0].y = (int8_t(data[7]) * 4) * 16;
    s.v[0].u = data[8] & 0x80 ? data[8] & 0x7F : 0;
    s.v[2].u = data[8] & 0x80 ? 0 : data[8];
    s.v[0].v = data[9] & 0x80 ? data[9] & 0x7F : 0;
    s.v[2].v = data[9] & 0x80 ? 0 : data[9];
    const int32_t W = data[10], H = data[11];
    GpuTexPage.blendMode = data[0] >> 4 & 3;
    ClipSetRect(0, 0, 639 * 16, 239 * 16, 0, 0);
    const size_t n = size - 12;
    const ArenaAddr at = Arena_Size() - uint32_t(n);
    if (n > 0) {
        std::memcpy(Arena_Ptr(at), data + 12, n);
    }
    GpuDrawTarget = _psxemu_videomem.memory;
    if (n >= 4) {
        CompSprite_Member(codeBits, is565 ? CompSpriteLayout::Red565 : CompSpriteLayout::Red555, semi)(&s, W, H, at);
    }
    CompSprite_RunsLength(codeBits, data + 12, n);
    GpuDrawTarget = nullptr;
    return 0;
}
