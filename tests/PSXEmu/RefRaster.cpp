// Reference rasteriser: every rule of the polygon set-up, clipping, edge walk, spans, sprites, fills and lines
// spelled out per pixel with plain arithmetic.
#include "RefRaster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Texel, byte and palette indices are taken modulo this size, so a read past the last row of video
// memory carries on from the first.
constexpr uint32_t kPixels = 1024u * 512u;

// Colour channels run 0 to 31. The fourth value is the single flag bit of a pixel, which Pack has
// no argument for, so a blended or modulated pixel is written with that bit clear.
struct Comp
{
    int r, g, b, m;
};

int16_t S16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint16_t U16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The 565 layout is treated as five bits per channel as well: red from bit 11, green from bit 6,
// and bit 5, the lowest green bit, carries the flag that otherwise sits in bit 15.
int ShiftR(const RefRaster& s)
{
    return s.is565 ? 11 : 10;
}
int ShiftG(const RefRaster& s)
{
    return s.is565 ? 6 : 5;
}
int ShiftM(const RefRaster& s)
{
    return s.is565 ? 5 : 15;
}

Comp Unpack(const RefRaster& s, uint16_t p)
{
    return {(p >> ShiftR(s)) & 31, (p >> ShiftG(s)) & 31, p & 31, (p >> ShiftM(s)) & 1};
}
// Channels are not masked here, so callers must pass 0 to 31 or one channel spills into the next.
uint16_t Pack(const RefRaster& s, int r, int g, int b)
{
    return uint16_t((r << ShiftR(s)) | (g << ShiftG(s)) | b);
}

// f is the new channel, b the one already in memory. With f = 20 and b = 15 the modes 0 to 3 give
// 17, 31 (35 clamped), 0 (-5 clamped) and 20.
int BlendOne(int mode, int f, int b)
{
    switch (mode) {
    case 0:
        return (b + f) / 2;
    case 1:
        return std::min(b + f, 31);
    case 2:
        return std::max(b - f, 0);
    default:
        return std::min(b + f / 4, 31);
    }
}
uint16_t BlendPix(const RefRaster& s, int mode, Comp f, uint16_t bg)
{
    const Comp b = Unpack(s, bg);
    return Pack(s, BlendOne(mode, f.r, b.r), BlendOne(mode, f.g, b.g), BlendOne(mode, f.b, b.b));
}
// 16 is the neutral colour: a texel of 20 stays 20 under it, becomes 10 under 8, and under 31
// reaches 38 and is clamped to 31.
int ModOne(int colour5, int texel5)
{
    return std::min((colour5 * texel5) / 16, 31);
}
uint16_t ModPix(const RefRaster& s, int r5, int g5, int b5, uint16_t t)
{
    const Comp c = Unpack(s, t);
    return Pack(s, ModOne(r5, c.r), ModOne(g5, c.g), ModOne(b5, c.b));
}

// No bounds check and no wrap: the caller must have clipped already, because x = 1024 would land
// on the next row.
uint16_t& At(RefRaster& s, int x, int y)
{
    return s.vram[size_t(y) * 1024 + size_t(x)];
}

// Even indices give the low byte of a pixel and odd ones the high byte, by shifting, so the result
// does not depend on the byte order of the host.
uint8_t ByteAt(const RefRaster& s, uint32_t byteIndex)
{
    byteIndex %= kPixels * 2;
    return uint8_t(s.vram[byteIndex / 2] >> (8 * (byteIndex % 2)));
}

// Texel of page column u, page row `row` (rows not wrapped at 256 here; callers wrap polygon rows).
uint16_t Texel(const RefRaster& s, int cm, uint32_t clutIndex, int32_t u, int32_t row)
{
    const uint32_t origin = uint32_t(s.originY) * 1024 + uint32_t(s.originX);
    if (cm == 2) {
        return s.vram[(origin + uint32_t(row) * 1024 + uint32_t(u)) % kPixels];
    }
    // In the palette modes the row is addressed in bytes, 2048 to a row, since one 16-bit pixel
    // holds two 8-bit or four 4-bit texels.
    const uint32_t rowByte = origin * 2 + uint32_t(row) * 2048;
    if (cm == 0) {
        const uint8_t byte = ByteAt(s, rowByte + uint32_t(u >> 1));
        // The even texel is the low half of the byte: u = 5 reads byte 2 and takes its high
        // nibble.
        const int nibble = (u % 2 != 0) ? byte >> 4 : byte & 15;
        return s.vram[(clutIndex + uint32_t(nibble)) % kPixels];
    }
    return s.vram[(clutIndex + ByteAt(s, rowByte + uint32_t(u))) % kPixels];
}

// ---- Fills ----

void FillRect(RefRaster& s, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* prim)
{
    // Both corners are inclusive here, hence the -1 terms. An empty or negative size gives x1 < x0
    // or y1 < y0 and draws nothing.
    const int32_t x0 = std::max(x, s.clipX), y0 = std::max(y, s.clipY);
    const int32_t x1 = std::min(x + w - 1, s.clipX + s.clipW - 1), y1 = std::min(y + h - 1, s.clipY + s.clipH - 1);
    if (x1 < x0 || y1 < y0) {
        return;
    }
    const Comp f{prim[8] / 8, prim[9] / 8, prim[10] / 8, 0};
    const bool semi = prim[11] & 2;
    // Measured after clipping: a visible 128 x 128 area is exactly 16384 and counts as large.
    // Dropping the two low bits of the background affects blue only, so a blue of 7 is blended as
    // 4.
    const bool large = int64_t(x1 - x0 + 1) * (y1 - y0 + 1) >= 16384;
    // Semi-transparent black leaves the background alone in every mode, even in mode 0, where the
    // blend formula would halve it.
    if (semi && f.r == 0 && f.g == 0 && f.b == 0) {
        return;
    }
    for (int32_t yy = y0; yy <= y1; ++yy) {
        for (int32_t xx = x0; xx <= x1; ++xx) {
            uint16_t& d = At(s, xx, yy);
            if (!semi) {
                d = Pack(s, f.r, f.g, f.b);
            } else if (s.blendMode == 2 && f.r == 31 && f.g == 31 && f.b == 31) {
                // Subtracting 31 from a five-bit channel leaves 0 whatever was there, so this
                // agrees with the general blend.
                d = 0;
            } else {
                // The large fill looks pixels up without their two lowest bits.
                d = BlendPix(s, s.blendMode, f, large ? uint16_t(d & ~3) : d);
            }
        }
    }
}

// ---- Sprites ----

void Sprite(RefRaster& s, int32_t x, int32_t y, int u, int v, int red, int green, int blue, int32_t w, int32_t h,
            uint16_t clut, bool semi)
{
    const int32_t cx0 = s.clipX, cy0 = s.clipY, cx1 = s.clipX + s.clipW, cy1 = s.clipY + s.clipH;
    // Unlike in FillRect, the right and bottom limits are exclusive here.
    const int32_t x0 = std::max(x, cx0), y0 = std::max(y, cy0);
    const int32_t x1 = std::min(x + w, cx1), y1 = std::min(y + h, cy1);
    if (x1 <= x0 || y1 <= y0 || !(x < cx1 && y < cy1 && cx0 < x + w && cy0 < y + h)) {
        return;
    }
    // Pixels cut off at the left or top advance the texture start by the same amount, so the
    // visible part keeps its texels.
    int32_t u0 = u + (x0 - x), v0 = v + (y0 - y);
    const int cm = std::min(s.colourMode, 2);
    // The start column is rounded down to a whole 16-bit word, four texels in 4-bit mode and two
    // in 8-bit mode. With u = 8 and three columns clipped, u0 goes from 11 back to 8, so the first
    // visible column shows texel 8.
    if (cm == 0) {
        u0 -= u0 % 4;
    } else if (cm == 1) {
        u0 -= u0 % 2;
    }
    // 128 / 8 is the neutral 16, so modulation would not change the colour, but it would clear the
    // flag bit that the semi-transparent case below tests. Draw also passes 128 three times to ask
    // for raw texels.
    const bool raw = red == 128 && green == 128 && blue == 128;
    // The low six bits count steps of 16 pixels and the rest count rows: 66 is row 1, column 32,
    // so index 1056.
    const uint32_t clutIndex = uint32_t(clut >> 6) * 1024 + uint32_t(clut & 63) * 16;
    const uint16_t maskBit = uint16_t(1u << ShiftM(s));
    const bool copyRows = cm == 2 && raw && !semi && (s.lastWord & 0x8000);
    for (int32_t i = 0; i < y1 - y0; ++i) {
        // This path also copies zero texels, which the per-pixel path below skips as transparent.
        // Buffering matters when source and destination share a row: otherwise later reads could
        // pick up pixels just written.
        if (copyRows) {
            // Whole rows: the row is read before it is written, as a block copy does.
            std::vector<uint16_t> row(size_t(x1 - x0));
            for (int32_t j = 0; j < x1 - x0; ++j) {
                row[size_t(j)] = Texel(s, cm, clutIndex, u0 + j, v0 + i);
            }
            for (int32_t j = 0; j < x1 - x0; ++j) {
                At(s, x0 + j, y0 + i) = row[size_t(j)];
            }
            continue;
        }
        for (int32_t j = 0; j < x1 - x0; ++j) {
            const uint16_t t = Texel(s, cm, clutIndex, u0 + j, v0 + i);
            if (t == 0) {
                continue;
            }
            uint16_t& d = At(s, x0 + j, y0 + i);
            const uint16_t m = raw ? t : ModPix(s, red / 8, green / 8, blue / 8, t);
            if (!semi) {
                d = m;
            } else if (raw && cm == 1 && !(t & maskBit)) {
                // Only raw 8-bit sprites look at the flag bit: a texel without it is stored as it
                // is. Other semi-transparent sprites blend every non-zero texel.
                d = t;
            } else {
                d = BlendPix(s, s.blendMode, Unpack(s, m), d);
            }
        }
    }
}

// ---- Polygons ----

struct Vtx
{
    // Positions are in sixteenths of a pixel, u and v in whole texels. Colours are bytes times
    // 8192, so the upper 16 bits hold the five-bit channel: 255 * 8192 >> 16 is 31.
    int32_t x, y, z, u, v, r, g, b;
};

// x and the colours have 16 fraction bits, u and v have 10. The second row of fields holds the
// change per pixel row.
struct Edge
{
    int32_t x, u, v, r, g, b;
    int32_t sx, su, sv, sr, sg, sb;
};

enum class Kind { Flat, Gouraud, Tex };

Edge SetupEdge(Kind kind, const Vtx& a, const Vtx& b)
{
    Edge e{};
    const int32_t dy = b.y - a.y;
    // Distance in sixteenths from the vertex down to the first whole row at or below it: a.y = 37
    // gives 48 - 37 = 11. The start values are moved along the edge by this much, so that row
    // samples the edge where it really crosses.
    const int32_t f = ((a.y + 15) / 16) * 16 - a.y; // a.y is never negative here
    const int64_t dx16 = int64_t(b.x - a.x) * 65536;
    if (kind == Kind::Gouraud) {
        if (dy != 0) {
            // The reciprocal uses dy + 1, so steps fall slightly short: 10 pixels across over 10
            // rows has dy = 160 and rec = 407, giving a step of 65120 instead of 65536. An upward
            // edge gets rec = 0, which also avoids dividing by zero at dy = -1.
            const int64_t rec = (dy + 1) > 0 ? 65536 / (dy + 1) : 0;
            e.sx = int32_t((dx16 * rec) >> 16);
            e.sr = int32_t((int64_t(b.r - a.r) * 16 * rec) >> 16);
            e.sg = int32_t((int64_t(b.g - a.g) * 16 * rec) >> 16);
            e.sb = int32_t((int64_t(b.b - a.b) * 16 * rec) >> 16);
        } else {
            e.sx = int32_t(dx16);
            e.sr = b.r - a.r;
            e.sg = b.g - a.g;
            e.sb = b.b - a.b;
        }
        e.r = int32_t(a.r + int64_t(e.sr) * f / 16);
        e.g = int32_t(a.g + int64_t(e.sg) * f / 16);
        e.b = int32_t(a.b + int64_t(e.sb) * f / 16);
    } else if (kind == Kind::Tex) {
        const int32_t du = (b.u - a.u) * 1024;
        int32_t dv = (b.v - a.v) * 1024;
        // The v range is stretched by one texel in its own direction: 0 to 15 over 16 rows becomes
        // 16384 / 256 * 16 = 1024, exactly one texel per row.
        dv += dv > 0 ? 1024 : (dv < 0 ? -1024 : 0);
        if (dy != 0) {
            e.sx = int32_t(dx16 / dy);
            // Divide first, then multiply: the truncation is part of the result, and reordering
            // would change which texels are picked.
            e.su = (du / dy) * 16;
            e.sv = (dv / dy) * 16;
        } else {
            e.sx = int32_t(dx16);
            e.su = du;
            e.sv = dv;
        }
        e.u = int32_t(int64_t(a.u) * 1024 + int64_t(e.su) * f / 16);
        e.v = int32_t(int64_t(a.v) * 1024 + int64_t(e.sv) * f / 16);
    } else {
        e.sx = int32_t(dy != 0 ? dx16 / dy : dx16);
    }
    e.x = int32_t(int64_t(a.x) * 4096 + int64_t(e.sx) * f / 16);
    return e;
}

void StepEdge(Edge& e)
{
    e.x += e.sx;
    e.u += e.su;
    e.v += e.sv;
    e.r += e.sr;
    e.g += e.sg;
    e.b += e.sb;
}

// One pass of Sutherland-Hodgman clipping against a single axis-aligned line. Points on the line
// count as inside, and the output stops at 16 vertices. A crossing next to a vertex on the line
// can yield the same point twice, which the edge walk passes over as an edge without rows.
std::vector<Vtx> ClipAgainst(const std::vector<Vtx>& in, bool xAxis, int32_t edge, bool keepGreater)
{
    std::vector<Vtx> out;
    if (in.empty()) {
        return out;
    }
    auto coord = [xAxis](const Vtx& p) { return xAxis ? p.x : p.y; };
    auto inside = [&](const Vtx& p) { return keepGreater ? coord(p) >= edge : coord(p) <= edge; };
    auto push = [&out](const Vtx& p) {
        if (out.size() < 16) {
            out.push_back(p);
        }
    };
    Vtx prev = in.back();
    for (const Vtx& cur : in) {
        if (inside(prev) != inside(cur)) {
            const int32_t d = coord(cur) - coord(prev) == 0 ? 1 : coord(cur) - coord(prev);
            // t is measured back from cur and is zero or negative: prev 0, cur 160 and edge 64
            // give -0.6, and 160 - 0.6 * 160 = 64. The clipped coordinate is then set to the edge
            // itself, so truncation cannot leave it beside the line.
            const double t = double(edge - coord(cur)) / d;
            auto mix = [t](int32_t c, int32_t p) { return int32_t(c + t * (c - p)); };
            Vtx n{mix(cur.x, prev.x), mix(cur.y, prev.y), mix(cur.z, prev.z), mix(cur.u, prev.u),
                  mix(cur.v, prev.v), mix(cur.r, prev.r), mix(cur.g, prev.g), mix(cur.b, prev.b)};
            (xAxis ? n.x : n.y) = edge;
            push(n);
        }
        if (inside(cur)) {
            push(cur);
        }
        prev = cur;
    }
    return out;
}

void Polygon(RefRaster& s, const uint8_t* prim)
{
    uint8_t code = prim[11];
    const bool textured = code & 4, quad = code & 8, gouraud = code & 16;
    const int n = quad ? 4 : 3;
    // Four bytes of position per vertex, plus four for texture coordinates and four for a colour
    // when present.
    const int stride = textured ? (gouraud ? 12 : 8) : (gouraud ? 8 : 4);
    std::vector<Vtx> v;
    // Quads store their corners in zigzag order. Swapping the last two makes the list run round
    // the outline, as the clipper and the edge walk need.
    const int order[4] = {0, 1, 3, 2};
    for (int k = 0; k < n; ++k) {
        const uint8_t* p = prim + 12 + stride * (quad ? order[k] : k);
        Vtx t{};
        t.x = (S16(p) + s.offsetX) * 16;
        t.y = (S16(p + 2) + s.offsetY) * 16;
        if (textured) {
            t.u = p[4];
            t.v = p[5];
        }
        if (gouraud && !textured) {
            // A vertex colour lies in the four bytes before its position, so the first one is at
            // prim + 8.
            t.r = p[-4] * 8192;
            t.g = p[-3] * 8192;
            t.b = p[-2] * 8192;
        }
        v.push_back(t);
    }
    const int r8 = prim[8], g8 = prim[9], b8 = prim[10];
    // A colour close to neutral is taken as raw, with a window of 127 to 134 for quads and 128 to
    // 135 for triangles. Without this a quad colour of 127 would modulate by 15 and darken the
    // texture.
    if (textured && !gouraud && !(code & 1)) {
        const int lo = quad ? 127 : 128;
        if (r8 >= lo && r8 <= lo + 7 && g8 >= lo && g8 <= lo + 7 && b8 >= lo && b8 <= lo + 7) {
            code |= 1;
        }
    }
    // The walk clips against the draw area widened by one pixel right and below.
    const int32_t left = s.clipX * 16, top = s.clipY * 16;
    const int32_t right = (s.clipX + s.clipW) * 16, bottom = (s.clipY + s.clipH) * 16;
    // Each pass truncates the interpolated values, so the order of the four can show in the
    // result. Clipping at the top also keeps y from being negative, which SetupEdge relies on.
    v = ClipAgainst(v, true, left, true);
    v = ClipAgainst(v, false, top, true);
    v = ClipAgainst(v, true, right, false);
    v = ClipAgainst(v, false, bottom, false);
    if (v.size() < 3) {
        return;
    }
    const uint16_t savedWord = s.lastWord;
    const int32_t savedX = s.originX, savedY = s.originY, savedCm = s.colourMode, savedBlend = s.blendMode;
    const bool semi = code & 2;
    const bool raw = code & 1;
    Kind kind = Kind::Flat;
    uint32_t clutIndex = 0;
    if (textured) {
        kind = Kind::Tex;
        // The page word sits beside the second vertex's texture coordinates and the palette word
        // beside the first's. The page must be set before colourMode, lastWord and blendMode are
        // used below.
        s.SetTPage(U16(prim + 12 + stride + 6));
        const uint16_t clut = U16(prim + 12 + 6);
        clutIndex = uint32_t(clut >> 6) * 1024 + uint32_t(clut & 63) * 16;
    } else if (gouraud) {
        kind = Kind::Gouraud;
    }
    const int cm = std::min(s.colourMode, 2);
    const bool opaque15 = cm == 2 && (s.lastWord & 0x8000);
    const uint16_t maskBit = uint16_t(1u << ShiftM(s));

    const int count = int(v.size());
    int topIndex = 0;
    for (int i = 1; i < count; ++i) {
        if (v[size_t(i)].y < v[size_t(topIndex)].y) {
            topIndex = i;
        }
    }
    // Rounds up to the first whole row at or below y: 37 and 48 both give 3. A row equal to an
    // edge's end belongs to the next edge, so shared vertices are not drawn twice.
    auto rowOf = [](int32_t y) { return (y + 15) / 16; };
    int32_t r = rowOf(v[size_t(topIndex)].y);
    int li = topIndex, ri = topIndex;
    // Ends set one row above the start make both loops below fetch their first edge.
    int32_t lEnd = r - 1, rEnd = r - 1;
    // One count serves both sides: each polygon edge is handed to either the left or the right
    // walk, and the loop ends when all are used.
    int remaining = count;
    Edge L{}, R{};
    while (remaining > 0) {
        while (lEnd <= r && remaining > 0) {
            // The left side goes backwards through the vertex list and the right side forwards.
            // Edges that cover no further row are passed over in the same loop.
            const int prev = (li + count - 1) % count;
            L = SetupEdge(kind, v[size_t(li)], v[size_t(prev)]);
            li = prev;
            lEnd = rowOf(v[size_t(li)].y);
            --remaining;
        }
        while (rEnd <= r && remaining > 0) {
            const int next = (ri + 1) % count;
            R = SetupEdge(kind, v[size_t(ri)], v[size_t(next)]);
            ri = next;
            rEnd = rowOf(v[size_t(ri)].y);
            --remaining;
        }
        const int32_t m = std::min(lEnd, rEnd);
        for (int32_t row = r; row < m; ++row) {
            // Either winding is accepted: the side with the smaller x starts the span, decided
            // anew on each row.
            const Edge& a = (R.x < L.x) ? R : L;
            const Edge& b = (R.x < L.x) ? L : R;
            // The span excludes xe, so polygons sharing an edge do not both draw that column, and
            // a span of zero width draws nothing.
            const int32_t xs = a.x >> 16, xe = b.x >> 16, w = xe - xs;
            const int32_t cs = std::max(xs, 0), ce = std::min(xe, 1024);
            for (int32_t x = cs; w > 0 && x < ce; ++x) {
                const int64_t k = x - cs;
                uint16_t& d = At(s, x, row);
                if (kind == Kind::Flat) {
                    const Comp f{r8 / 8, g8 / 8, b8 / 8, 0};
                    d = semi ? BlendPix(s, s.blendMode, f, d) : Pack(s, f.r, f.g, f.b);
                } else if (kind == Kind::Gouraud) {
                    // As in SetupEdge the divisor is one too large, so the far colour is not quite
                    // reached: 0 to 31 over 31 pixels ends at 29.
                    const int64_t rec = 65536 / (w + 1);
                    auto comp = [&](int32_t lc, int32_t rc) {
                        const int32_t step = int32_t((int64_t(rc - lc) * rec) >> 16);
                        return (int32_t(lc + k * step) >> 16) & 31;
                    };
                    const Comp f{comp(a.r, b.r), comp(a.g, b.g), comp(a.b, b.b), 0};
                    d = semi ? BlendPix(s, s.blendMode, f, d) : Pack(s, f.r, f.g, f.b);
                } else {
                    // Dividing by w - 1 puts the right-hand texel on the last pixel: u from 0 to
                    // 15 over 16 pixels steps by exactly 1024. The minimum of 1 covers a one-pixel
                    // span.
                    const int32_t div = std::max(w - 1, 1);
                    const int32_t u = int32_t(a.u + k * ((b.u - a.u) / div));
                    const int32_t vv = int32_t(a.v + k * ((b.v - a.v) / div));
                    const uint16_t t = Texel(s, cm, clutIndex, u >> 10, (vv >> 10) & 255);
                    // Zero is transparent except on an opaque polygon with a 15-bit page whose
                    // word has bit 15 set, where it is drawn as black.
                    if (t == 0 && !(opaque15 && !semi)) {
                        continue;
                    }
                    // Textured polygons use the first colour throughout, even when each vertex has
                    // its own.
                    const uint16_t lit = raw ? t : ModPix(s, r8 / 8, g8 / 8, b8 / 8, t);
                    if (!semi) {
                        d = lit;
                    } else if (!raw || cm == 1) {
                        // The flag is tested on the original texel, because ModPix has already
                        // cleared it in lit.
                        d = (t & maskBit) ? BlendPix(s, s.blendMode, Unpack(s, lit), d) : lit;
                    } else {
                        d = BlendPix(s, s.blendMode, Unpack(s, t), d);
                    }
                }
            }
            StepEdge(L);
            StepEdge(R);
        }
        r = m;
    }
    // A textured polygon leaves the page as it found it.
    s.lastWord = savedWord;
    s.originX = savedX;
    s.originY = savedY;
    s.colourMode = savedCm;
    s.blendMode = savedBlend;
}

// ---- Lines ----

int Outcode(const RefRaster& s, int32_t x, int32_t y)
{
    // Bits 1 and 2 mean left and right, 4 and 8 above and below. The last column and row of the
    // area count as inside.
    int c = 0;
    if (x < s.clipX) {
        c |= 1;
    } else if (x > s.clipX + s.clipW - 1) {
        c |= 2;
    }
    if (y < s.clipY) {
        c |= 4;
    } else if (y > s.clipY + s.clipH - 1) {
        c |= 8;
    }
    return c;
}

bool Clip(const RefRaster& s, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    // Cohen-Sutherland clipping: each pass moves one outside endpoint onto one border. From (-10,
    // 0) to (30, 20) with the left border at 0, y grows by 20 * 10 / 40 and the start becomes (0,
    // 5).
    for (int pass = 0; pass < 8; ++pass) {
        const int c0 = Outcode(s, x0, y0), c1 = Outcode(s, x1, y1);
        if ((c0 | c1) == 0) {
            return true;
        }
        if (c0 & c1) {
            return false;
        }
        const int c = c0 ? c0 : c1;
        int32_t& x = c0 ? x0 : x1;
        int32_t& y = c0 ? y0 : y1;
        const int32_t dx = x1 - x0, dy = y1 - y0;
        if (c & 3) {
            const int32_t e = (c & 1) ? s.clipX : s.clipX + s.clipW - 1;
            if (dx != 0) {
                y += int32_t(int64_t(dy) * (e - x) / dx);
            }
            x = e;
        } else {
            const int32_t e = (c & 4) ? s.clipY : s.clipY + s.clipH - 1;
            if (dy != 0) {
                x += int32_t(int64_t(dx) * (e - y) / dy);
            }
            y = e;
        }
    }
    // The passes may run out with an end still outside. With an empty area every point is outside,
    // so this returns false and Segment writes nothing.
    return (Outcode(s, x0, y0) | Outcode(s, x1, y1)) == 0;
}

void Segment(RefRaster& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* c0, const uint8_t* c1,
             bool gouraud, bool semi)
{
    // Colours are not adjusted for the clipping: a shaded line runs its full colour range over the
    // visible part.
    if (!Clip(s, x0, y0, x1, y1)) {
        return;
    }
    const bool yMajor = std::abs(y1 - y0) > std::abs(x1 - x0);
    // The walk needs the major coordinate to increase, and the colours must change places with
    // their points.
    if (yMajor ? y0 > y1 : x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        std::swap(c0, c1);
    }
    const int32_t len = yMajor ? y1 - y0 : x1 - x0;
    const int32_t minorStep = len ? int32_t(int64_t(yMajor ? x1 - x0 : y1 - y0) * 65536 / len) : 0;
    for (int32_t i = 0; i <= len; ++i) {
        // Rounds to the nearest pixel, with exact halves going down: from (0, 0) to (4, 1) the
        // second step gives 65535 >> 16 = 0 and the third 1.
        const int32_t minor = (((yMajor ? x0 : y0) * 65536 + 0x7FFF) + i * minorStep) >> 16;
        const int32_t x = yMajor ? minor : x0 + i, y = yMajor ? y0 + i : minor;
        uint16_t& d = At(s, x, y);
        if (!gouraud) {
            d = Pack(s, c0[0] / 8, c0[1] / 8, c0[2] / 8);
            continue;
        }
        Comp f{};
        int* out[3] = {&f.r, &f.g, &f.b};
        for (int k = 0; k < 3; ++k) {
            // The shift by 19 removes the 16 fraction bits and reduces the eight-bit channel to
            // five.
            const int32_t step = len ? (int32_t(c1[k]) - int32_t(c0[k])) * 65536 / len : 0;
            *out[k] = ((int32_t(c0[k]) * 65536 + i * step) >> 19) & 31;
        }
        d = semi ? BlendPix(s, s.blendMode, f, d) : Pack(s, f.r, f.g, f.b);
    }
}

void Line(RefRaster& s, const uint8_t* prim)
{
    // The semi-transparency bit is masked out so that it does not affect the check of the code
    // below.
    const uint8_t kind = prim[11] & 0xFD;
    const bool gouraud = kind & 0x10;
    // Bits 2 and 3 together mean three segments, bit 3 alone two, neither one; bit 2 alone is
    // rejected.
    const int segments = (kind & 0x0C) == 0x0C ? 3 : ((kind & 0x08) ? 2 : 1);
    if ((kind & ~0x1C) != 0x40 || (kind & 0x0C) == 0x04) {
        return;
    }
    for (int i = 0; i < segments; ++i) {
        if (gouraud) {
            // Shaded points are colour and position pairs of eight bytes, and neighbouring
            // segments share a point. Flat lines have one colour followed by four-byte positions.
            const uint8_t* a = prim + 8 + 8 * i;
            const uint8_t* b = a + 8;
            Segment(s, S16(a + 4) + s.offsetX, S16(a + 6) + s.offsetY, S16(b + 4) + s.offsetX, S16(b + 6) + s.offsetY,
                    a, b, true, prim[11] & 2);
        } else {
            const uint8_t* a = prim + 12 + 4 * i;
            Segment(s, S16(a) + s.offsetX, S16(a + 2) + s.offsetY, S16(a + 4) + s.offsetX, S16(a + 6) + s.offsetY,
                    prim + 8, prim + 8, false, false);
        }
    }
}

} // namespace

void RefRaster::SetDrawArea(int32_t x, int32_t y, int32_t w, int32_t h)
{
    clipX = std::clamp(x, 0, 1024);
    clipY = std::clamp(y, 0, 512);
    // The right edge comes from the unclamped x: x = -10 and w = 100 leave 0 to 90, not 0 to 100.
    // A negative size ends as zero.
    clipW = std::clamp(x + w, clipX, 1024) - clipX;
    clipH = std::clamp(y + h, clipY, 512) - clipY;
}

void RefRaster::SetTPage(uint16_t word)
{
    if (word == lastWord) {
        return;
    }
    lastWord = word;
    // For example 0x9A gives column 10 * 64 = 640, row 256, 8-bit texels and blend mode 0. Colour
    // mode 3 is treated as 2.
    originX = (word & 15) * 64;
    originY = ((word >> 4) & 1) * 256 + ((word >> 11) & 1) * 512;
    colourMode = std::min((word >> 7) & 3, 2);
    blendMode = (word >> 5) & 3;
}

void RefRaster::Draw(const uint8_t* prim)
{
    const uint8_t code = prim[11];
    if (code == 0x80) {
        SetTPage(U16(prim + 12));
        return;
    }
    if (code == 0x81) {
        SetDrawArea(S16(prim + 12), S16(prim + 14), S16(prim + 4), S16(prim + 6));
        return;
    }
    // This fill ignores the drawing offset, unlike the rectangles below, but is still clipped to
    // the draw area.
    if (code == 0x02) {
        FillRect(*this, S16(prim + 12), S16(prim + 14), S16(prim + 16), S16(prim + 18), prim);
        return;
    }
    // Must come before the test of 0x40 alone, which these codes would also pass and so be taken
    // for lines.
    if ((code & 0x60) == 0x60) {
        const int32_t x = S16(prim + 12) + offsetX, y = S16(prim + 14) + offsetY;
        // Size 0 reads width and height from the primitive; 1, 2 and 3 stand for squares of 1, 8
        // and 16 pixels.
        const int size = (code >> 3) & 3;
        const int32_t fixed = size == 1 ? 1 : (size == 2 ? 8 : 16);
        if (code & 4) {
            if (size == 1) {
                return;
            }
            const bool raw = code & 1;
            const int32_t w = size == 0 ? S16(prim + 20) : fixed, h = size == 0 ? S16(prim + 22) : fixed;
            Sprite(*this, x, y, prim[16], prim[17], raw ? 128 : prim[8], raw ? 128 : prim[9], raw ? 128 : prim[10], w,
                   h, U16(prim + 18), code & 2);
        } else {
            const int32_t w = size == 0 ? S16(prim + 16) : fixed, h = size == 0 ? S16(prim + 18) : fixed;
            FillRect(*this, x, y, w, h, prim);
        }
        return;
    }
    if (code & 0x40) {
        Line(*this, prim);
    } else if (code & 0x20) {
        Polygon(*this, prim);
    }
}
