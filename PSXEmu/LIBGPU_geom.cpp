// Fixed-point 3-D geometry and the 8-bit texture-page cache of the console drawing library.
#include "PSXEmu/LIBGPU_geom.h"

#include "PSXEmu/LIBGPU_raster.h"
#include "PSXEmu/PSXEMU.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

// Transforms vertices with fixed-point matrices, where 4096 stands for one, and converts 8-bit
// indexed texture pages into 16-bit pixels. The geometry half shares gGeom: the matrix, screen
// distance and offset are set first, then projection takes a vertex through rotation, translation,
// near test and perspective division. The texture half reads video memory under its lock:
// TexCacheGetPage fills a slot of gTexCache, TexCacheApply points GpuTexPage at it and
// TexCacheFree releases the slots. SetTPageCached overwrites a page's indices in video memory, so
// a slot for that page has to be filled beforehand.
GeomState gGeom;
int16_t gGeomCosTable[kGeomCosEntries];
// Null marks an empty slot; a filled one owns its array until TexCacheFree.
uint16_t* gTexCache[kTexCacheSlots];

namespace {

constexpr GeomMatrix kIdentity = {{{kGeomOne, 0, 0}, {0, kGeomOne, 0}, {0, 0, kGeomOne}}, {0, 0, 0}};

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536.
int16_t Clamp16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

void BuildTable()
{
    // The cosine and sine lookups come through here too, so the table is filled on first use even
    // without Geom_Init.
    if (gGeom.tableBuilt) {
        return;
    }
    for (int i = 0; i < kGeomCosEntries; ++i) {
        gGeomCosTable[i] = int16_t(std::cos(2.0 * std::numbers::pi * i / kGeomCosEntries) * kGeomOne);
    }
    gGeom.tableBuilt = true;
}

// m = r * m, r a rotation with (c, s) in the plane of axes a and b (r[a][a] = c, r[a][b] = -s, r[b][a] = s).
GeomMatrix* RotatePlane(int a, int b, int32_t angle, GeomMatrix* m)
{
    BuildTable();
    const int64_t c = Geom_Cos(angle), s = Geom_Sin(angle);
    for (int col = 0; col < 3; ++col) {
        // Both old values are read before either row is written, since each new row needs the two
        // of them. With c = 0 and s = 4096, row a becomes minus the old row b, and row b the old
        // row a.
        const int64_t ma = m->m[a][col], mb = m->m[b][col];
        m->m[a][col] = Clamp16((c * ma - s * mb) >> 12);
        m->m[b][col] = Clamp16((s * ma + c * mb) >> 12);
    }
    return m;
}

// The rotated and translated position of a vertex under the current matrix.
GeomVecL Transform(const GeomVecS& v)
{
    GeomVecL r = Geom_Apply(gGeom.current, v);
    r.x += gGeom.current.t[0];
    r.y += gGeom.current.t[1];
    r.z += gGeom.current.t[2];
    return r;
}

GeomScreenVertex ProjectOne(const GeomVecS& v)
{
    const GeomVecL r = Transform(v);
    GeomScreenVertex out = {0, 0, r.z >> 4, 0};
    // Points nearer than half the screen distance get the near code alone, with x and y left at 0
    // and no division done. With screen 1000, z = 500 still projects at h = 2, so x = 50 lands 100
    // pixels from the offset.
    if (r.z < gGeom.screen / 2) {
        out.outcode = kGeomNear;
        return out;
    }
    const double h = double(gGeom.screen) / double(r.z);
    out.x = int32_t(double(gGeom.offsetX) + h * r.x);
    out.y = int32_t(double(gGeom.offsetY) + h * r.y);
    // The clip rectangle is kept in 1/16 pixels.
    out.outcode = ClipOutcode(out.x * 16, out.y * 16);
    return out;
}

} // namespace

// ---- Geometry ----

void Geom_Init()
{
    BuildTable();
    // Screen distance, offset and matrix stack keep whatever they held.
    gGeom.current = kIdentity;
}

int32_t Geom_Cos(int32_t angle)
{
    BuildTable();
    // The table has two entries per angle unit, and the mask wraps negative angles and angles past
    // a full turn; it needs a power-of-two table size.
    return gGeomCosTable[uint32_t(angle) * 2 & (kGeomCosEntries - 1)];
}

int32_t Geom_Sin(int32_t angle)
{
    BuildTable();
    // Sine is the cosine a quarter turn earlier, 2048 entries or 1024 angle units: angle 1024
    // reads entry 0, which is one.
    return gGeomCosTable[(uint32_t(angle) * 2 - 2048) & (kGeomCosEntries - 1)];
}

int32_t Geom_Atan(int32_t ratio)
{
    // The ratio is in 4096ths and the result in 4096ths of a turn: ratio 4096 gives 512, an eighth
    // of a turn.
    return int32_t(std::atan(double(ratio) / kGeomOne) * kGeomOne / (2.0 * std::numbers::pi));
}

int32_t Geom_Atan2(int32_t y, int32_t x)
{
    if (x == 0 && y == 0) {
        return 0;
    }
    // Covers the full circle with signed results: (y 1, x 0) gives 1024, (-1, 0) gives -1024 and
    // (0, -1) gives 2048.
    return int32_t(std::atan2(double(y), double(x)) * kGeomOne / (2.0 * std::numbers::pi));
}

int32_t Geom_Sqrt12(int32_t a)
{
    // Both argument and result are in 4096ths: 16384 (4.0) gives 8192 (2.0). Negative input gives
    // 0.
    return a <= 0 ? 0 : int32_t(std::sqrt(double(a) / kGeomOne) * kGeomOne);
}

int32_t Geom_ISqrt(uint32_t a)
{
    // The floating-point root is only a first guess; the loops below settle it to the exact floor,
    // so 15 gives 3. The 64-bit type matters because (r + 1) squared reaches 2^32 when r is 65535.
    uint64_t r = uint64_t(std::sqrt(double(a)));
    while (r * r > a) {
        --r;
    }
    while ((r + 1) * (r + 1) <= a) {
        ++r;
    }
    return int32_t(r);
}

void Geom_SetScreen(int32_t distance)
{
    gGeom.screen = distance;
}
int32_t Geom_GetScreen()
{
    return gGeom.screen;
}
int32_t Geom_NearLimit()
{
    return gGeom.screen / 2;
}

void Geom_SetOffset(int32_t x, int32_t y)
{
    gGeom.offsetX = x;
    gGeom.offsetY = y;
}

void Geom_SetMatrix(const GeomMatrix& m)
{
    gGeom.current = m;
}
const GeomMatrix& Geom_GetMatrix()
{
    return gGeom.current;
}

int Geom_PushMatrix()
{
    // A full stack returns -1 and stores nothing, so a caller that ignores this must not pop for
    // that push.
    if (gGeom.depth >= kGeomStackDepth) {
        return -1;
    }
    gGeom.stack[gGeom.depth++] = gGeom.current;
    return 0;
}

int Geom_PopMatrix()
{
    if (gGeom.depth <= 0) {
        return -1;
    }
    gGeom.current = gGeom.stack[--gGeom.depth];
    return 0;
}

GeomMatrix* Geom_RotateX(int32_t angle, GeomMatrix* m)
{
    return RotatePlane(1, 2, angle, m);
}
GeomMatrix* Geom_RotateY(int32_t angle, GeomMatrix* m)
{
    // The axes are passed as (2, 0), not (0, 2), which sets the sign of the sine terms and so the
    // direction of rotation.
    return RotatePlane(2, 0, angle, m);
}
GeomMatrix* Geom_RotateZ(int32_t angle, GeomMatrix* m)
{
    return RotatePlane(0, 1, angle, m);
}

GeomMatrix* Geom_RotMatrix(const GeomVecS& angles, GeomMatrix* m)
{
    *m = kIdentity;
    // Each call multiplies from the left, so the result is X * Y * Z and a vertex is turned about
    // z first. Another order gives another matrix.
    Geom_RotateZ(angles.z, m);
    Geom_RotateY(angles.y, m);
    Geom_RotateX(angles.x, m);
    return m;
}

GeomMatrix* Geom_MulMatrix(const GeomMatrix& a, const GeomMatrix& b, GeomMatrix* out)
{
    // Built in a local so that out may be the same matrix as a or b.
    GeomMatrix r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += int64_t(a.m[i][k]) * b.m[k][j];
            }
            // The shift comes after the three products are summed, so the fraction is dropped once
            // per element.
            r.m[i][j] = Clamp16(sum >> 12);
        }
        // The product takes a's translation unchanged; b's is ignored.
        r.t[i] = a.t[i];
    }
    *out = r;
    return out;
}

GeomVecL Geom_ApplyL(const GeomMatrix& m, const GeomVecL& v)
{
    int32_t r[3];
    for (int i = 0; i < 3; ++i) {
        // Rotation only; Transform adds the translation. The products need 64 bits, and the shift
        // rounds towards minus infinity, so -1 / 4096 gives -1.
        r[i] = int32_t((int64_t(m.m[i][0]) * v.x + int64_t(m.m[i][1]) * v.y + int64_t(m.m[i][2]) * v.z) >> 12);
    }
    return {r[0], r[1], r[2]};
}

GeomVecL Geom_Apply(const GeomMatrix& m, const GeomVecS& v)
{
    return Geom_ApplyL(m, {v.x, v.y, v.z});
}

GeomVecS Geom_ApplyS(const GeomMatrix& m, const GeomVecS& v)
{
    const GeomVecL r = Geom_Apply(m, v);
    // Results outside 16 bits saturate here, whereas Geom_Apply returns them in full.
    return {Clamp16(r.x), Clamp16(r.y), Clamp16(r.z)};
}

void Geom_AddScaled(GeomVecL* v, int n, int32_t a, const GeomVecL& w)
{
    for (int i = 0; i < n; ++i) {
        v[i].x += int32_t((int64_t(a) * w.x) >> 12);
        v[i].y += int32_t((int64_t(a) * w.y) >> 12);
        v[i].z += int32_t((int64_t(a) * w.z) >> 12);
    }
}

void Geom_Project(const GeomVecS* in, int n, GeomScreenVertex* out)
{
    for (int i = 0; i < n; ++i) {
        out[i] = ProjectOne(in[i]);
    }
}

void Geom_ProjectIndexed(const GeomVecS* vertices, int vertexCount, const uint16_t* indices, int n,
                         GeomScreenVertex* out)
{
    // Corners already met keep the result of their first projection.
    for (int i = 0; i < n; ++i) {
        // A linear search back through the earlier indices, so the cost grows with the square of
        // n. For indices 5, 7, 5 the third corner copies out[0].
        const uint16_t index = indices[i];
        int shared = -1;
        for (int j = 0; j < i && shared < 0; ++j) {
            if (indices[j] == index) {
                shared = j;
            }
        }
        if (shared >= 0) {
            out[i] = out[shared];
        } else if (index < vertexCount) {
            out[i] = ProjectOne(vertices[index]);
        } else {
            // An index past the vertex array is never read; its corner is marked as too near
            // instead.
            out[i] = {0, 0, 0, kGeomNear};
        }
    }
}

// ---- Texture-page cache ----

namespace {

// The half-and-half mix of two pixels, through the blend table of mode 0; mask bit cleared.
uint16_t Average(uint16_t a, uint16_t b)
{
    uint16_t r = 0;
    for (int k = 0; k < 3; ++k) {
        const int shift = PSXEMU_ComponentShifts[k];
        // Table entries are ORed in unshifted, so they must already sit at their component's bit
        // position.
        r |= BlendTable[0].c[k][(a >> shift) & 31][(b >> shift) & 31];
    }
    return r;
}

int ColourMode(TPageWord tpage)
{
    return (tpage >> 7) & 3;
}

// Byte offset of the page origin in the video memory.
uint32_t PageOriginByte(TPageWord tpage)
{
    // Bits 0-3 step x by 64 pixels, bit 4 adds 256 rows and bit 11 adds 512. Word 0x12 starts at x
    // 128, y 256.
    const uint32_t x = (tpage & 15) * 64u;
    const uint32_t y = ((tpage & 16) ? 256u : 0u) + ((tpage & 0x800) ? 512u : 0u);
    return (y * kVramWidth + x) * 2;
}

// The 256 colour-table entries at clut; reads wrap inside the video memory like texel fetches.
void ReadClut(const uint16_t* vram, ClutWord clut, uint16_t* table)
{
    // The low six bits step x by 16 pixels and the rest is the row: 0x43 means row 1, x 48.
    const uint32_t start = uint32_t(clut >> 6) * kVramWidth + uint32_t(clut & 63) * 16;
    for (uint32_t i = 0; i < 256; ++i) {
        table[i] = vram[(start + i) & kVramPixelMask];
    }
}

} // namespace

void TexPageConvert8(const uint8_t* src, uint16_t* dst, const uint16_t* clut, int width, int rows, int srcStride,
                     int dstStride, bool averaging)
{
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = src + ptrdiff_t(y) * srcStride;
        uint16_t* d = dst + ptrdiff_t(y) * dstStride;
        if (averaging) {
            // Averaging halves the row, and an odd last texel is dropped: width 5 yields two
            // pixels.
            for (int x = 0; x + 1 < width; x += 2) {
                d[x / 2] = Average(clut[s[x]], clut[s[x + 1]]);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                d[x] = clut[s[x]];
            }
        }
    }
}

bool TexPageConvertBlend(const uint8_t* src, uint16_t* dst, uint8_t* guard, const uint16_t* clut, int width, int rows,
                         int srcStride, int dstStride, bool averaging)
{
    const uint16_t mask = PSXEMU_MaskBit();
    bool anyMask = false;
    const int step = averaging ? 2 : 1;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = src + ptrdiff_t(y) * srcStride;
        uint16_t* d = dst + ptrdiff_t(y) * dstStride;
        uint8_t* g = guard + ptrdiff_t(y) * dstStride;
        for (int x = 0; x + step <= width; x += step) {
            const int i = x / step;
            // The guard has one byte per destination pixel and shares dstStride. A pixel already
            // marked keeps its colour, so the first write wins across calls until the caller
            // clears the guard.
            if (g[i]) {
                continue;
            }
            uint16_t p;
            if (averaging) {
                const uint16_t a = clut[s[x]], b = clut[s[x + 1]];
                // Average drops the mask bit, so it is put back if either source texel had it.
                p = uint16_t(Average(a, b) | ((a | b) & mask));
            } else {
                p = clut[s[x]];
            }
            d[i] = p;
            g[i] = 1;
            anyMask = anyMask || (p & mask);
        }
    }
    // Reports only pixels written by this call; skipped ones do not count.
    return anyMask;
}

void TexCacheGetPage(TPageWord tpage, ClutWord clut)
{
    const int slot = tpage & (kTexCacheSlots - 1);
    // A filled slot is kept even if clut differs or another page word shares the same low bits;
    // TexCacheFree must come first to rebuild it.
    if (ColourMode(tpage) != 1 || gTexCache[slot]) {
        return;
    }
    auto* page = new (std::nothrow) uint16_t[kTexCachePageSize * kTexCachePageSize];
    if (!page) {
        return;
    }
    // The lock is released at the end only if it was taken here, so a caller already holding it
    // keeps it.
    const bool wasLocked = PSXEMU_VramLocked();
    uint16_t* vram = PSXEMU_VramLock();
    if (!vram) {
        delete[] page;
        return;
    }
    uint16_t table[256];
    ReadClut(vram, clut, table);
    // Rows are gathered first, so a page at the right or bottom edge wraps inside the memory as fetches do.
    const auto* bytes = reinterpret_cast<const uint8_t*>(vram);
    const uint32_t origin = PageOriginByte(tpage);
    uint8_t row[kTexCachePageSize];
    for (int y = 0; y < kTexCachePageSize; ++y) {
        for (int x = 0; x < kTexCachePageSize; ++x) {
            row[x] = bytes[(origin + uint32_t(y) * kVramPitch + uint32_t(x)) & kVramByteMask];
        }
        // One gathered row is converted at a time, which is why both strides can be 0.
        TexPageConvert8(row, page + y * kTexCachePageSize, table, kTexCachePageSize, 1, 0, 0, false);
    }
    if (!wasLocked) {
        PSXEMU_VramUnlock();
    }
    gTexCache[slot] = page;
}

void TexCacheFree()
{
    // Does not touch GpuTexPage, so a page set there by TexCacheApply must be replaced before
    // texels are read again.
    for (uint16_t*& page : gTexCache) {
        delete[] page;
        page = nullptr;
    }
}

uint16_t* TexCacheLookup(TPageWord tpage)
{
    return gTexCache[tpage & (kTexCacheSlots - 1)];
}

bool TexCacheApply(TPageWord tpage)
{
    uint16_t* page = TexCacheLookup(tpage);
    if (!page) {
        return false;
    }
    // The cached page holds finished pixels starting at its own corner, hence the zero origin and
    // a colour mode other than the indexed 1. The row shift of 8 means 256 texels a row.
    GpuTexPage.texels = page;
    GpuTexPage.originX = 0;
    GpuTexPage.originY = 0;
    GpuTexPage.colourMode = 2;
    GpuTexPage.rowShift = 8;
    return true;
}

void SetTPageCached(TPageWord tpage, ClutWord clut, int width, int rows)
{
    const uint16_t previous = GpuTexPage.lastWord;
    GpuTexPage.lastWord = 0xFFFF;
    SetTPage(tpage);
    // Runs after SetTPage so that the cached page overrides its settings; an empty slot leaves
    // them as they are.
    TexCacheApply(tpage);
    if (ColourMode(tpage) == 1) {
        const bool wasLocked = PSXEMU_VramLocked();
        uint16_t* vram = PSXEMU_VramLock();
        if (vram) {
            uint16_t table[256];
            // The colours are copied out before any row is rewritten, so converting over the
            // colour table itself cannot change later pixels.
            ReadClut(vram, clut, table);
            const uint32_t origin = PageOriginByte(tpage) & kVramByteMask;
            const int originX = int(origin % kVramPitch), originY = int(origin / kVramPitch);
            // Only what lies inside the memory is converted; each pixel is made from its own two bytes.
            const int w = std::clamp(width, 0, kVramPitch - originX);
            const int h = std::clamp(rows, 0, kVramHeight - originY);
            auto* bytes = reinterpret_cast<uint8_t*>(vram) + origin;
            for (int y = 0; y < h; ++y) {
                uint8_t* rowBytes = bytes + ptrdiff_t(y) * kVramPitch;
                uint16_t* rowPixels = vram + (origin / 2) + ptrdiff_t(y) * kVramWidth;
                for (int x = 0; x + 1 < w; x += 2) {
                    // Both indices are read before the write, because pixel x / 2 occupies these
                    // same two bytes. The converted rows fill the left half of the area, and the
                    // right half keeps its old bytes.
                    const uint8_t a = rowBytes[x], b = rowBytes[x + 1];
                    rowPixels[x / 2] = Average(table[a], table[b]);
                }
            }
            if (!wasLocked) {
                PSXEMU_VramUnlock();
            }
        }
    }
    // Puts back the word saved on entry, replacing whatever was stored there meanwhile.
    GpuTexPage.lastWord = previous;
}
