// Run-sprite fixtures shared by the benchmarks: 6- and 4-bit run frames with transparent margins and a few holes,
// the 64-entry colour table they use and the raw textured quad that draws one through the ordering-table walk.
#pragma once

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/render/FrameCodec.h"
#include "tools/datakit/FrameEncoder.h"

#include <cstdint>
#include <cstring>
#include <vector>

// A width x height run frame in `bits`-bit codes (6 or 4), copied into the arena; 0 when it does not fit.
inline ArenaAddr BenchRuns_Frame(int bits, int width, int height)
{
    const int bpp = bits == 6 ? 8 : 4;
    const uint32_t rowBytes = FrameCodec_RowBytes(width, bpp);
    std::vector<uint8_t> frame(size_t(rowBytes) * size_t(height), 0);
    for (int y = 4; y < height - 4; ++y) {
        for (int x = 6; x < width - 6; ++x) {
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
        FrameEncoder_Runs6(width, height, frame, out);
    } else {
        FrameEncoder_NibbleRuns(width, height, frame, out);
    }
    const ArenaAddr a = Arena_Alloc(uint32_t(out.size()) + 16);
    if (a) {
        std::memcpy(Arena_Ptr(a), out.data(), out.size());
    }
    return a;
}

// The colour table at video-memory (x, y): every other colour semi-transparent, no zero but entry 0.
inline void BenchRuns_Colours(int x, int y)
{
    for (int i = 0; i < 64; ++i) {
        _psxemu_videomem.memory[y * 1024 + x + i] = uint16_t(i == 0 ? 0 : (i * 0x0841) | (i & 1 ? 0x20 : 0));
    }
}

// Sets up `quad` to draw the run frame `data` (width x height texels) raw at (x, y), scaled by num / den.
inline void BenchRuns_Quad(PolyFT4* quad, ArenaAddr data, int bits, bool semi, int x, int y, int width, int height,
                           int num, int den, int clutX, int clutY)
{
    InitPolyTex4(quad);
    quad->c = PrimRGB{128, 128, 128, uint8_t(0x2C | kPrimRaw | (semi ? kPrimSemi : 0))};
    const int W = (width - 1) * num / den, H = (height - 1) * num / den;
    const int xs[4] = {x, x + W, x, x + W}, ys[4] = {y, y, y + H, y + H};
    const int us[4] = {0, width - 1, 0, width - 1}, vs[4] = {0, 0, height - 1, height - 1};
    for (int k = 0; k < 4; ++k) {
        quad->p[k] = PrimXYUV{int16_t(xs[k]), int16_t(ys[k]), uint8_t(us[k]), uint8_t(vs[k]), 0};
    }
    quad->p[0].extra = MakeClut(clutX, clutY);
    quad->p[1].extra = MakeTPage(bits == 6 ? 1 : 0, 0, 640, 256);
    quad->p[2].extra = uint16_t(data & 0xFFFF);
    quad->p[3].extra = uint16_t(data >> 16);
}
