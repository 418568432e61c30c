// Sprite copies: the source animation's current quad drawn again at another place, size and colour.
#include "engine/render/SpriteCopy.h"

#include "PSXEmu/Arena.h"
#include "engine/render/DisplayBuffers.h"

namespace {

// value × scale (16.16), truncated toward zero.
int32_t Scaled(int32_t value, int32_t scale)
{
    // The product is taken in 64 bits so a large value cannot overflow before the division. Half
    // scale (0x8000) turns -3 into -1, where a right shift would give -2.
    return int32_t(int64_t(value) * scale / 65536);
}

} // namespace

SpriteCopy::~SpriteCopy()
{
    Arena_Free(prims);
    prims = 0;
}

PolyFT4* SpriteCopy::Prim(int set) const
{
    auto* p = Arena_As<PolyFT4>(prims);
    return p ? p + (set & 1) : nullptr;
}

void SpriteCopy::Render(int32_t x, int32_t y, uint32_t* orderingTable, int16_t, int16_t)
{
    if (!(flags & SpriteCopyFlag::Drawn) || !source) {
        return;
    }
    const PolyFT4* from = source->Prim(gDisplayBuffers.currentBuffer);
    if (!from) {
        return;
    }
    // The primitives are made on the first drawn render. A failed allocation leaves prims at 0, so
    // the next call tries again.
    if (!prims) {
        prims = Arena_Alloc(2 * sizeof(PolyFT4), 16);
        if (!prims) {
            return;
        }
        InitPolyTex4(Prim(0));
        InitPolyTex4(Prim(1));
    }
    PolyFT4* p = Prim(gDisplayBuffers.currentBuffer);
    // Texture page, colour table, texture coordinates and code bits as the source last built them.
    p->c = from->c;
    // Copies whole vertices, positions and extra words included, so it must run before the steps
    // below that put the copy's own values in.
    for (int k = 0; k < 4; ++k) {
        p->p[k] = from->p[k];
    }

    int16_t w = 0, h = 0, dx = 0, dy = 0;
    source->GetImageSize(&w, &h);
    source->GetFrameOffset(&dx, &dy);
    int32_t W = w, H = h, DX = dx, DY = dy;
    if (scale != 0x10000) {
        W = Scaled(W, scale);
        H = Scaled(H, scale);
        DX = Scaled(DX, scale);
        DY = Scaled(DY, scale);
    }
    // Only x is converted, multiplying first to keep precision: 184 becomes 320.
    const int32_t px = x * 40 / 23;
    // A flipped source mirrors the offset around the anchor. With px 100, DX 4 and W 20 the quad
    // spans 104 to 123, or 76 to 95 when flipped.
    const int32_t x0 = (source->flags & AnimFlag::FlipX) ? px - DX - W : px + DX;
    const int32_t y0 = (source->flags & AnimFlag::FlipY) ? y - DY - H : y + DY;
    const int32_t x1 = x0 + W - 1, y1 = y0 + H - 1;
    const int32_t xs[4] = {x0, x1, x0, x1};
    const int32_t ys[4] = {y0, y0, y1, y1};
    for (int k = 0; k < 4; ++k) {
        p->p[k].x = int16_t(xs[k]);
        p->p[k].y = int16_t(ys[k]);
    }
    if (!(flags & SpriteCopyFlag::KeepSourceColour)) {
        // Only the three colour bytes change, so the code bits copied from the source stay.
        p->c.r = red;
        p->c.g = green;
        p->c.b = blue;
    }
    const ArenaAddr runs = source->CurrentRuns();
    // The 32-bit run address travels in two 16-bit halves, low half first: 0x00123456 is stored as
    // 0x3456 and 0x0012.
    p->p[2].extra = uint16_t(runs & 0xFFFF);
    p->p[3].extra = uint16_t(runs >> 16);
    if (orderingTable) {
        AddPrimToList(orderingTable + layer, p);
    }
}

void SpriteCopy::Clear()
{
    source = nullptr;
}

SpriteRect SpriteCopy::GetScreenRect() const
{
    return Prim_GetQuadRect(Prim(gDisplayBuffers.currentBuffer));
}
