// Console drawing library, second half: primitive helpers, ordering tables, the walk and the rectangle fills it
// runs itself.
#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_compsprite.h"

#include "PSXEmu/LIBGPU_raster.h"
#include "PSXEmu/PSXEMU_seams.h"

#include <algorithm>
#include <cstring>

// Lays out primitive packets in arena memory, links them into ordering tables and draws the
// resulting list. A packet starts with the arena address of its successor and carries its code in
// byte 11; a table entry is just such an address. InitOrderTable or InitOrderTableRev has to run
// first, because DrawOrderTable draws nothing for a head outside the registered ranges and uses
// the range to tell entries from packets. The walk hands packets one by one to DrawPrim, which
// changes drawing state or passes them to the fills, the sprite routine or the rasteriser.
OrderTableRange OrderTableRanges[32];
// Slot handed out last. It is advanced before use, so the first new table goes to slot 1 and slot
// 0 comes round after slot 31.
int32_t gOrderTableRing = 0;
uint32_t GpuPrimCount = 0;
CompSpriteFn gCompSpriteRenderer6 = &CompSpriteCLUT64_Draw;
CompSpriteFn gCompSpriteRenderer4 = &CompSpriteCLUT16_Draw;

namespace {

void InitPrim(void* prim, uint8_t length, uint8_t code)
{
    auto* p = static_cast<uint8_t*>(prim);
    // The length counts 32-bit words after the first eight bytes: 4 for a flat triangle is one
    // word of colour and code plus three corners, 24 bytes in all.
    p[4] = length;
    p[5] = 0;
    p[11] = code;
}

// Bytes a primitive of this code occupies, so the walk never reads past the arena.
uint32_t PrimBytes(uint8_t code)
{
    switch (code) {
    case PRIM_FILL:
        return 20;
    case PRIM_SET_TPAGE:
    case PRIM_SET_DRAW_AREA:
    case PRIM_SET_DRAW_OFFSET:
        return 16;
    case PRIM_MOVE_IMAGE:
        return 28;
    case PRIM_BLEND_IMAGE:
        return 32;
    default:
        break;
    }
    // Test order matters: sprites and tiles have both bits, so they must be caught before the line
    // and polygon tests. 24 bytes reach the width and height at bytes 20 to 23 of a 0x64 sprite.
    if ((code & 0x60) == 0x60) {
        return 24;
    }
    if (code & 0x40) {
        return 40;
    }
    if (code & 0x20) {
        static constexpr uint32_t kPoly[8] = {24, 36, 28, 44, 32, 44, 40, 56}; // by bits 2-4
        return kPoly[(code >> 2) & 7];
    }
    return 12;
}

} // namespace

void InitPolyFlat3(void* prim)
{
    InitPrim(prim, 4, 0x20);
}
void InitPolyFlat4(void* prim)
{
    InitPrim(prim, 5, 0x28);
}
void InitPolyTex3(void* prim)
{
    InitPrim(prim, 7, 0x24);
}
void InitPolyTex4(void* prim)
{
    InitPrim(prim, 9, 0x2C);
}
void InitPolyGouraud3(void* prim)
{
    InitPrim(prim, 6, 0x30);
}
void InitPolyGouraud4(void* prim)
{
    InitPrim(prim, 8, 0x38);
}
void InitPolyGouraudTex3(void* prim)
{
    InitPrim(prim, 9, 0x34);
}
void InitPolyGouraudTex4(void* prim)
{
    InitPrim(prim, 12, 0x3C);
}
void InitSprite(void* prim)
{
    InitPrim(prim, 4, 0x64);
}
void InitSprite8(void* prim)
{
    InitPrim(prim, 3, 0x74);
}
void InitSprite16(void* prim)
{
    InitPrim(prim, 3, 0x7C);
}
void InitTile(void* prim)
{
    InitPrim(prim, 3, 0x60);
}
void InitTile1(void* prim)
{
    InitPrim(prim, 2, 0x68);
}
void InitTile8(void* prim)
{
    InitPrim(prim, 2, 0x70);
}
void InitTile16(void* prim)
{
    InitPrim(prim, 2, 0x78);
}

void SetTPagePrim(void* prim, int, int, TPageWord tpage)
{
    auto* p = static_cast<uint8_t*>(prim);
    p[5] = 0;
    p[11] = PRIM_SET_TPAGE;
    std::memcpy(p + 12, &tpage, 2);
}

void SetDrawAreaPrim(void* prim, const VramRect& rect)
{
    auto* p = static_cast<uint8_t*>(prim);
    p[5] = 0;
    p[11] = PRIM_SET_DRAW_AREA;
    std::memcpy(p + 12, &rect.x, 2);
    std::memcpy(p + 14, &rect.y, 2);
    // Width and height take bytes 4 to 7, over the byte just cleared and where other packets keep
    // their length; DrawPrim reads them back from there.
    std::memcpy(p + 4, &rect.w, 2);
    std::memcpy(p + 6, &rect.h, 2);
}

void SetDrawOffsetPrim(void* prim, const int16_t xy[2])
{
    auto* p = static_cast<uint8_t*>(prim);
    p[5] = 0;
    p[11] = PRIM_SET_DRAW_OFFSET;
    std::memcpy(p + 12, xy, 4);
}

void SetMoveImagePrim(void* prim, const VramRect& rect, int32_t x, int32_t y)
{
    auto* p = static_cast<uint8_t*>(prim);
    p[5] = 0;
    p[11] = PRIM_MOVE_IMAGE;
    std::memcpy(p + 12, &x, 4);
    std::memcpy(p + 16, &y, 4);
    std::memcpy(p + 20, &rect, sizeof rect);
}

void SetPrimRawTexture(void* prim, int on)
{
    auto* p = static_cast<uint8_t*>(prim);
    p[5] = 0;
    p[11] = uint8_t(on ? (p[11] | kPrimRaw) : (p[11] & ~kPrimRaw));
}

void SetPrimSemiTrans(void* prim, int on)
{
    auto* p = static_cast<uint8_t*>(prim);
    p[5] = 0;
    p[11] = uint8_t(on ? (p[11] | kPrimSemi) : (p[11] & ~kPrimSemi));
}

void RegisterOrderTable(uint32_t* table, int n)
{
    const ArenaAddr addr = Arena_AddrOf(table);
    int slot = -1;
    for (int i = 0; i < 32; ++i) {
        // A table registered again keeps its slot and gets the new size. Otherwise the next ring
        // slot is taken over, which drops the table that held it.
        if (OrderTableRanges[i].table == addr && addr != 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        gOrderTableRing = (gOrderTableRing + 1) % 32;
        slot = gOrderTableRing;
    }
    OrderTableRanges[slot] = {addr, addr, addr + 4 * uint32_t(std::max(n, 0))};
}

uint32_t* InitOrderTable(uint32_t* table, int n)
{
    RegisterOrderTable(table, n);
    if (!table || n <= 0) {
        return table;
    }
    // With four entries the list runs 0, 1, 2, 3, end, so drawing starts at entry 0.
    for (int i = 0; i < n - 1; ++i) {
        table[i] = Arena_AddrOf(&table[i + 1]);
    }
    table[n - 1] = kPrimEnd;
    return &table[n - 1];
}

void InitOrderTableRev(uint32_t* table, int n)
{
    RegisterOrderTable(table, n);
    if (!table || n <= 0) {
        return;
    }
    table[0] = kPrimEnd;
    // Links run downwards: with four entries 3, 2, 1, 0, end, so the head to draw from is the last
    // entry.
    for (int i = 1; i < n; ++i) {
        table[i] = Arena_AddrOf(&table[i - 1]);
    }
}

int FindOrderTable(ArenaAddr address)
{
    for (int i = 0; i < 32; ++i) {
        const OrderTableRange& r = OrderTableRanges[i];
        if (r.table != 0 && r.first <= address && address <= r.end) {
            return i;
        }
    }
    return -1;
}

void AddPrimToList(uint32_t* entry, void* prim)
{
    auto* header = static_cast<PrimHeader*>(prim);
    // The old link must be saved before the entry is overwritten, or the rest of the list is lost.
    // Of two primitives added to one entry, the later is drawn first.
    header->next = *entry;
    *entry = Arena_AddrOf(prim);
}

namespace {

// One primitive of the walk; returns false when the walk must stop at once (the relock after a move failed).
bool DrawPrim(const uint8_t* p, int32_t ox, int32_t oy)
{
    const uint8_t code = p[11];
    // Upright flat quads are tried before the flush, so that successive opaque ones can pile up as
    // queued runs; other primitives need those runs written first to keep the drawing order.
    if ((code & 0xFC) == 0x28 && gRasterRectPath && PolyFlatRect(p, ox, oy)) {
        ++GpuPrimCount;
        return true;
    }
    FlatRunsFlush();
    switch (code) {
    case PRIM_FILL:
        FillPrimRect(LoadS16(p + 12), LoadS16(p + 14), LoadS16(p + 16), LoadS16(p + 18), p);
        return true;
    case PRIM_SET_TPAGE: {
        uint16_t word;
        std::memcpy(&word, p + 12, 2);
        SetTPage(word);
        return true;
    }
    case PRIM_SET_DRAW_AREA:
        Gpu_SetDrawArea(LoadS16(p + 12), LoadS16(p + 14), LoadS16(p + 4), LoadS16(p + 6));
        return true;
    case PRIM_SET_DRAW_OFFSET:
        gPsxSeamShakeX = 2 * int32_t(LoadS16(p + 12));
        gPsxSeamShakeY = LoadS16(p + 14);
        return true;
    case PRIM_MOVE_IMAGE: {
        VramRect rect;
        std::memcpy(&rect, p + 20, sizeof rect);
        // The move runs with the video memory unlocked. Locking again may give another address, so
        // the target is reloaded, and null ends the walk without a second unlock.
        PSXEMU_VramUnlock();
        MoveImage(rect, LoadS32(p + 12), LoadS32(p + 16));
        uint16_t* vram = PSXEMU_VramLock();
        GpuDrawTarget = vram;
        return vram != nullptr;
    }
    case PRIM_BLEND_IMAGE:
        BlendHalfResImage(LoadS32(p + 12), LoadS32(p + 16), LoadS32(p + 20), LoadS32(p + 24), LoadLE32(p + 28));
        return true;
    default:
        break;
    }
    ++GpuPrimCount;
    if ((code & 0x60) == 0x60) {
        const int32_t x = LoadS16(p + 12) + ox, y = LoadS16(p + 14) + oy;
        switch (code & 0xFC) {
        case 0x60:
            FillPrimRect(x, y, LoadS16(p + 16), LoadS16(p + 18), p);
            break;
        case 0x68:
            FillPrimRect(x, y, 1, 1, p);
            break;
        case 0x70:
            FillPrimRect(x, y, 8, 8, p);
            break;
        case 0x78:
            FillPrimRect(x, y, 16, 16, p);
            break;
        case 0x64:
        case 0x74:
        case 0x7C: {
            const bool raw = code & kPrimRaw;
            const int r = raw ? 128 : p[8], g = raw ? 128 : p[9], b = raw ? 128 : p[10];
            int w = 8, h = 8;
            if ((code & 0xFC) == 0x64) {
                w = LoadS16(p + 20);
                h = LoadS16(p + 22);
            } else if ((code & 0xFC) == 0x7C) {
                w = h = 16;
            }
            uint16_t clut;
            std::memcpy(&clut, p + 18, 2);
            SpanRoutines.SpriteBlit(x, y, p[16], p[17], r, g, b, w, h, clut, code & kPrimSemi);
            break;
        }
        default:
            break;
        }
    } else if (code & 0x40) {
        DrawLinePrim(p, ox, oy);
    } else if (code & 0x20) {
        // Null means PolyPrepare has already dealt with the quad as a compressed sprite.
        if (PolyState* state = PolyPrepare(p, ox, oy)) {
            PolyRender(state, ox, oy);
        }
    }
    return true;
}

} // namespace

void DrawOrderTable(const uint32_t* head)
{
    // Hook 0 is asked with 0 and can veto the walk; the closing call with 1 is then left out, but
    // it is still made when the lock fails.
    if (PSXEMU_Hooks[0] && PSXEMU_Hooks[0](0) != 0) {
        return;
    }
    uint16_t* vram = (PSXEMU_SuppressPresent || !SpanRoutines.SpriteBlit) ? nullptr : PSXEMU_VramLock();
    if (vram) {
        GpuDrawTarget = vram;
        const int32_t ox = gGpuDrawEnv.offsetX, oy = gGpuDrawEnv.offsetY;
        gPsxSeamShakeX = 0;
        gPsxSeamShakeY = 0;
        GpuTexPage.lastWord = 0xFFFF;
        bool keepLock = true;
        const ArenaAddr headAddr = Arena_AddrOf(head);
        const int table = headAddr ? FindOrderTable(headAddr) : -1;
        if (table >= 0) {
            const OrderTableRange range = OrderTableRanges[table];
            uint32_t p = headAddr;
            while (p != 0 && p != kPrimEnd) {
                PsxSeam_SndTick();
                // Addresses inside the table are bare four-byte links, the rest are packets. With
                // four entries at 0x1000, 0x100C is an entry and 0x1010 a packet.
                if (range.first <= p && p < range.end) {
                    if (!Arena_Contains(p, 4)) {
                        break;
                    }
                    p = *Arena_As<uint32_t>(p);
                    continue;
                }
                // Twelve bytes must be there before the code can be read, and the code then tells
                // how many more to check.
                if (!Arena_Contains(p, 12)) {
                    break;
                }
                const auto* prim = Arena_As<uint8_t>(p);
                if (!Arena_Contains(p, PrimBytes(prim[11]))) {
                    break;
                }
                const uint32_t next = LoadLE32(prim);
                if (!DrawPrim(prim, ox, oy)) {
                    keepLock = false;
                    break;
                }
                p = next;
            }
        }
        // Runs queued by the last primitives have no successor to flush them, and they need the
        // lock still held.
        FlatRunsFlush();
        if (keepLock) {
            PSXEMU_VramUnlock();
        }
    }
    if (PSXEMU_Hooks[0]) {
        PSXEMU_Hooks[0](1);
    }
}
