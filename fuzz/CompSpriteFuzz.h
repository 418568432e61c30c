// Shared body of the run-renderer fuzz targets: a quad described by the first 13 bytes, the rest a run frame
// placed at the very end of the arena, so that any read past the data leaves the allocation.
// Byte 0: bit 0 semi-transparent, bit 1 raw texture, bits 2-3 the pixel layout (565 and 555 red-high, 565 and
// 555 blue-high), bit 4 the fast-fill option, bits 5-6 the blend mode, bit 7 drawn the game's way (a textured
// quad carrying the run address, through the ordering-table walk and the dispatcher) instead of by the member.
// Bytes 1-3 the tint, 4-5 the colour table word, 6-7 the corner, 8-9 the texel span, 10-11 the quad's size;
// byte 12 bit 0 turns the shell's semi-transparency off.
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
    static uint32_t* table = nullptr;
    static PolyFT4* quad = nullptr;
    if (!ready) {
        Arena_Init(1u << 20);
        PSXEMU_Init(0);
        PSXEMU_SetDispType(DISPTYPE_RGB565);
        PSXEMU_VideoAlloc();
        CompSprite_Install();
        table = Arena_As<uint32_t>(Arena_Alloc(4 * 4));
        quad = Arena_As<PolyFT4>(Arena_Alloc(sizeof(PolyFT4)));
        ready = true;
    }
    constexpr size_t kHead = 13;
    if (size < kHead || size > 65536 || !table || !quad) {
        return 0;
    }
    const bool semi = data[0] & 1, raw = data[0] & 2, walk = data[0] & 0x80;
    const auto layout = CompSpriteLayout((data[0] >> 2) & 3);
    const bool is565 = layout == CompSpriteLayout::Red565 || layout == CompSpriteLayout::Blue565;
    PSXEMU_SetDispType(is565 ? DISPTYPE_RGB565 : DISPTYPE_RGB555);
    gPsxSeamFastFills = (data[0] >> 4) & 1;
    const int blendMode = (data[0] >> 5) & 3;
    gSemiTransEnabled = data[12] & 1 ? 0 : 1;
    const int32_t x0 = int8_t(data[6]) * 8, y0 = int8_t(data[7]) * 4;
    const int u0 = data[8] & 0x80 ? data[8] & 0x7F : 0, u1 = data[8] & 0x80 ? 0 : data[8];
    const int v0 = data[9] & 0x80 ? data[9] & 0x7F : 0, v1 = data[9] & 0x80 ? 0 : data[9];
    const int32_t W = data[10], H = data[11];
    const size_t n = size - kHead;
    const ArenaAddr at = Arena_Size() - uint32_t(n);
    if (n > 0) {
        std::memcpy(Arena_Ptr(at), data + kHead, n);
    }
    GpuDrawTarget = _psxemu_videomem.memory;
    if (n >= 4 && !walk) {
        PolyState s{};
        s.r = data[1];
        s.g = data[2];
        s.b = data[3];
        s.code = uint8_t(0x2C | (raw ? kPrimRaw : 0) | (semi ? kPrimSemi : 0));
        s.clut = uint16_t(data[4] | data[5] << 8);
        s.v[0].x = x0 * 16;
        s.v[0].y = y0 * 16;
        s.v[0].u = u0;
        s.v[2].u = u1;
        s.v[0].v = v0;
        s.v[2].v = v1;
        GpuTexPage.blendMode = blendMode;
        ClipSetRect(0, 0, 639 * 16, 239 * 16, 0, 0);
        CompSprite_Member(codeBits, layout, semi)(&s, W, H, at);
    } else if (n >= 4) {
        // The dispatcher picks the member from the component positions: blue-high ones are set for the walk.
        static const int32_t kShifts[4][4] = {{11, 6, 0, 5}, {10, 5, 0, 15}, {0, 6, 11, 5}, {0, 5, 10, 15}};
        int32_t saved[4];
        std::memcpy(saved, PSXEMU_ComponentShifts, sizeof saved);
        std::memcpy(PSXEMU_ComponentShifts, kShifts[int(layout)], sizeof saved);
        DrawEnv env;
        PutDrawEnv(SetDefDrawEnv(&env, 0, 0, 640, 240));
        InitPolyTex4(quad);
        quad->c = PrimRGB{data[1], data[2], data[3], uint8_t(0x2C | (raw ? kPrimRaw : 0) | (semi ? kPrimSemi : 0))};
        const int xs[4] = {x0, x0 + W, x0, x0 + W}, ys[4] = {y0, y0, y0 + H, y0 + H};
        const int us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
        for (int k = 0; k < 4; ++k) {
            quad->p[k].x = int16_t(xs[k]);
            quad->p[k].y = int16_t(ys[k]);
            quad->p[k].u = uint8_t(us[k]);
            quad->p[k].v = uint8_t(vs[k]);
        }
        quad->p[0].extra = uint16_t(data[4] | data[5] << 8);
        quad->p[1].extra = MakeTPage(codeBits == 6 ? 1 : 0, blendMode, 640, 0);
        quad->p[2].extra = uint16_t(at & 0xFFFF);
        quad->p[3].extra = uint16_t(at >> 16);
        InitOrderTable(table, 4);
        AddPrimToList(table + 1, quad);
        DrawOrderTable(table);
        std::memcpy(PSXEMU_ComponentShifts, saved, sizeof saved);
    }
    CompSprite_RunsLength(codeBits, data + kHead, n);
    GpuDrawTarget = nullptr;
    gSemiTransEnabled = 1;
    return 0;
}
