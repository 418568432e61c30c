// Rasteriser front half: clip rectangle, polygon set-up and clipping, the edge walker with its edge set-ups,
// lines, and the mask copy of 15-bit compressed-sprite quads.
#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBGPU_raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// Unpacks polygon and line packets, clips them and turns them into span calls or pixels.
// PolyPrepare fills the shared gPolyState with corners in sixteenths of a pixel; PolyRender adds
// the offset, clips when a corner is outside, picks a span routine and calls PolyWalkEdges, which
// cuts the polygon into bands between corners and has the span routine fill them from the edges in
// gRaster. Upright flat quads can skip this through PolyFlatRect, and lines are clipped in whole
// pixels and plotted directly. The states are shared, so a prepared polygon must be rendered
// before the next is prepared.
ClipRect gClipRect = {0, 0, 1023 * 16, 511 * 16, 500, 10000000};
RasterState gRaster;
uint16_t* GpuDrawTarget = nullptr;

namespace {

PolyState gPolyState;
PolyState gClipState;

} // namespace

void ClipSetRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t nearLimit, int32_t farLimit)
{
    gClipRect = {left, top, right, bottom, nearLimit, farLimit};
}

// Takes sixteenths of a pixel, and the limits themselves count as inside: with the right edge at
// 1023 * 16 = 16368, x = 16368 gives 0 and 16369 gives kOutRight.
uint8_t ClipOutcode(int32_t x, int32_t y)
{
    uint8_t code = 0;
    if (x < gClipRect.left) {
        code |= kOutLeft;
    } else if (x > gClipRect.right) {
        code |= kOutRight;
    }
    if (y < gClipRect.top) {
        code |= kOutAbove;
    } else if (y > gClipRect.bottom) {
        code |= kOutBelow;
    }
    return code;
}

// Moves one end along the line to a crossed edge, one axis per call, so an end outside in both may
// need another pass. For (-10, 0) to (10, 20) and a left edge of 0, y becomes 0 + 20 * 10 / 20 =
// 10.
void ClipLineEnd(int32_t& x, int32_t& y, int32_t dx, int32_t dy, uint8_t outcode)
{
    if (outcode & (kOutLeft | kOutRight)) {
        const int32_t edge = (outcode & kOutLeft) ? gClipRect.left / 16 : gClipRect.right / 16;
        if (dx != 0) {
            // The 64-bit product avoids overflow, and y has to be worked out while x is still the
            // old one.
            y += int32_t(int64_t(dy) * (edge - x) / dx);
        }
        x = edge;
    } else if (outcode & (kOutAbove | kOutBelow)) {
        const int32_t edge = (outcode & kOutAbove) ? gClipRect.top / 16 : gClipRect.bottom / 16;
        if (dy != 0) {
            x += int32_t(int64_t(dx) * (edge - y) / dy);
        }
        y = edge;
    }
}

int ClipLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    // Cohen-Sutherland in whole pixels; the clip edges are whole pixels as well.
    for (int pass = 0; pass < 8; ++pass) {
        const uint8_t c0 = ClipOutcode(x0 * 16, y0 * 16), c1 = ClipOutcode(x1 * 16, y1 * 16);
        if ((c0 | c1) == 0) {
            return 1;
        }
        if (c0 & c1) {
            return 0;
        }
        const int32_t dx = x1 - x0, dy = y1 - y0;
        if (c0) {
            ClipLineEnd(x0, y0, dx, dy, c0);
        } else {
            ClipLineEnd(x1, y1, dx, dy, c1);
        }
    }
    return (ClipOutcode(x0 * 16, y0 * 16) | ClipOutcode(x1 * 16, y1 * 16)) == 0;
}

namespace {

// One Sutherland-Hodgman pass against a single edge; axis 0 tests x, axis 1 tests y.
void ClipPass(const PolyState& in, PolyState& out, int axis, int32_t edge, bool keepGreater)
{
    // The header goes along; the vertex list is rebuilt.
    std::memcpy(&out, &in, offsetof(PolyState, v));
    out.count = 0;
    const int n = in.count;
    if (n == 0) {
        return;
    }
    auto coord = [axis](const PolyVertex& p) { return axis == 0 ? p.x : p.y; };
    auto inside = [&](const PolyVertex& p) { return keepGreater ? coord(p) >= edge : coord(p) <= edge; };
    auto emit = [&out](const PolyVertex& p) {
        if (out.count < kPolyMaxVertices) {
            out.v[out.count++] = p;
        }
    };
    const PolyVertex* prev = &in.v[n - 1];
    for (int i = 0; i < n; ++i) {
        const PolyVertex& cur = in.v[i];
        if (inside(*prev) != inside(cur)) {
            int32_t d = coord(cur) - coord(*prev);
            if (d == 0) {
                d = 1;
            }
            // t runs back from the current vertex, between -1 and 0: with the edge at 0, a
            // previous x of -32 and a current x of 96, t = -96 / 128 = -0.75, and u going from 0
            // to 40 becomes 40 - 30 = 10.
            const double t = double(edge - coord(cur)) / double(d);
            auto lerp = [t](int32_t c, int32_t p) { return int32_t(double(c) + t * double(c - p)); };
            PolyVertex nv = cur;
            // The clipped coordinate is set to the edge itself, so rounding cannot leave the new
            // vertex outside it.
            if (axis == 0) {
                nv.x = edge;
                nv.y = lerp(cur.y, prev->y);
            } else {
                nv.y = edge;
                nv.x = lerp(cur.x, prev->x);
            }
            nv.z = lerp(cur.z, prev->z);
            nv.u = lerp(cur.u, prev->u);
            nv.v = lerp(cur.v, prev->v);
            nv.r = lerp(cur.r, prev->r);
            nv.g = lerp(cur.g, prev->g);
            nv.b = lerp(cur.b, prev->b);
            nv.invW = float(double(cur.invW) + t * double(cur.invW - prev->invW));
            emit(nv);
        }
        if (inside(cur)) {
            emit(cur);
        }
        prev = &cur;
    }
}

} // namespace

// Left, top, right and bottom in turn. Four passes are an even number, so the result lands back in
// the caller's buffer, whose former vertices are overwritten. A polygon wholly beyond one edge
// comes back with a count of 0, which PolyWalkEdges turns away.
PolyState* ClipPolygon(PolyState* state)
{
    PolyState* a = state;
    PolyState* b = (state == &gClipState) ? &gPolyState : &gClipState;
    ClipPass(*a, *b, 0, gClipRect.left, true);
    ClipPass(*b, *a, 1, gClipRect.top, true);
    ClipPass(*a, *b, 0, gClipRect.right, false);
    ClipPass(*b, *a, 1, gClipRect.bottom, false);
    return a;
}

// Returns the shared state ready for PolyRender, or null when the quad was a compressed sprite and
// has been dealt with here.
PolyState* PolyPrepare(const uint8_t* prim, int32_t ox, int32_t oy)
{
    PolyState& s = gPolyState;
    const uint8_t code = prim[11];
    const bool textured = code & 0x04, quad = code & 0x08, gouraud = code & 0x10;
    s.r = prim[8];
    s.g = prim[9];
    s.b = prim[10];
    s.code = code;
    s.clipNeeded = 1;
    s.perspective = 0;
    s.count = quad ? 4 : 3;
    s.tpage = 0;
    s.clut = 0;
    // Quad corners are stored in rows, 0 1 and then 2 3; swapping the last two gives a ring, which
    // the clipper and the edge walker need.
    static constexpr int kQuadOrder[4] = {0, 1, 3, 2};
    // Byte offset of vertex i's x and the stride between vertices, by kind.
    const int stride = textured ? (gouraud ? 12 : 8) : (gouraud ? 8 : 4);
    constexpr int first = 12;
    for (int k = 0; k < s.count; ++k) {
        const int i = quad ? kQuadOrder[k] : k;
        const uint8_t* vp = prim + first + stride * i;
        PolyVertex& v = s.v[k];
        v = PolyVertex{};
        v.x = int32_t(LoadS16(vp)) * 16;
        v.y = int32_t(LoadS16(vp + 2)) * 16;
        if (textured) {
            v.u = vp[4];
            v.v = vp[5];
        }
        if (gouraud) {
            // Shaded packets keep a corner's colour in the four bytes before its position; for
            // corner 0 that is the packet colour at byte 8.
            const uint8_t* cp = vp - 4;
            const int32_t scale = textured ? 1 : 8192;
            v.r = cp[0] * scale;
            v.g = cp[1] * scale;
            v.b = cp[2] * scale;
        }
    }
    if (!gouraud) {
        s.v[0].r = s.r * 8192;
        s.v[0].g = s.g * 8192;
        s.v[0].b = s.b * 8192;
    }
    if (textured) {
        s.clut = LoadLE16(prim + first + 6);
        s.tpage = LoadLE16(prim + first + stride + 6);
    }
    // A colour around 128 counts as neutral, and the raw span routine is chosen instead. The
    // window differs: 127 to 134 for quads, 128 to 135 for triangles. The packet itself stays
    // unchanged.
    if (textured && !gouraud && !(code & kPrimRaw)) {
        const int lo = quad ? 127 : 128, hi = quad ? 134 : 135;
        auto near128 = [lo, hi](int c) { return c >= lo && c <= hi; };
        if (near128(s.r) && near128(s.g) && near128(s.b)) {
            s.code |= kPrimRaw;
        }
    }
    if (textured && quad && !gouraud) {
        // The spare halfwords of corners 2 and 3 carry the low and high half of an arena address:
        // 0x5678 and 0x0001 give 0x00015678. Zero marks an ordinary quad.
        const ArenaAddr data = uint32_t(LoadLE16(prim + 34)) | (uint32_t(LoadLE16(prim + 42)) << 16);
        if (data != 0) {
            for (int k = 0; k < 4; ++k) {
                s.v[k].x += ox * 16;
                s.v[k].y += oy * 16;
            }
            SetTPage(s.tpage);
            const int32_t width = LoadS16(prim + 36) - LoadS16(prim + 12);
            const int32_t height = LoadS16(prim + 38) - LoadS16(prim + 14);
            // Bits 7 and 8 of the page word hold the colour mode and pick the routine; mode 3
            // draws nothing.
            switch ((s.tpage >> 7) & 3) {
            case 0:
                if (gCompSpriteRenderer4) {
                    gCompSpriteRenderer4(&s, width, height, data);
                }
                break;
            case 1:
                if (gCompSpriteRenderer6) {
                    gCompSpriteRenderer6(&s, width, height, data);
                }
                break;
            case 2:
                CompSpriteMask(&s, width, height, data, LoadS16(prim + 12), LoadS16(prim + 14));
                break;
            default:
                break;
            }
            return nullptr;
        }
    }
    return &s;
}

void PolyRender(PolyState* state, int32_t ox, int32_t oy)
{
    const ClipRect saved = gClipRect;
    // The walk leaves out the right column and bottom row of a polygon, while the clip limits
    // include theirs, so the clip grows by one pixel for this polygon and is put back at the end.
    gClipRect.right += 16;
    gClipRect.bottom += 16;
    for (int k = 0; k < state->count; ++k) {
        state->v[k].x += ox * 16;
        state->v[k].y += oy * 16;
    }
    // A polygon wholly inside comes out of the clipper unchanged: skip the four passes.
    bool inside = true;
    for (int k = 0; k < state->count; ++k) {
        inside = inside && ClipOutcode(state->v[k].x, state->v[k].y) == 0;
    }
    PolyState* clipped = inside ? state : ClipPolygon(state);
    const uint8_t code = clipped->code;
    const bool semi = code & kPrimSemi;
    if (code & 0x04) {
        // Restores the whole page state it found, so a walk that had none applied still has none after.
        const GpuTexPageState found = GpuTexPage;
        SetTPage(clipped->tpage);
        SpanFn span;
        if (code & kPrimRaw) {
            span = semi ? SpanRoutines.SpanTexRawSemi : SpanRoutines.SpanTexRaw;
        } else {
            span = semi ? SpanRoutines.SpanTexLitSemi : SpanRoutines.SpanTexLit;
        }
        PolyWalkEdges(clipped, EdgeSetupTex, span);
        GpuTexPage = found;
    } else if (code & 0x10) {
        PolyWalkEdges(clipped, EdgeSetupGouraud, semi ? SpanRoutines.SpanGouraudSemi : SpanRoutines.SpanGouraud);
    } else {
        PolyWalkEdges(clipped, EdgeSetupFlat, semi ? SpanRoutines.SpanFlatSemi : SpanRoutines.SpanFlat);
    }
    gClipRect = saved;
}

// Turns the rectangle shortcut of DrawPrim on; when false, flat quads go through PolyPrepare and
// PolyRender.
bool gRasterRectPath = true;

// Returns true when the quad is dealt with, even if nothing of it is visible, and false only when
// it is not an upright rectangle and needs the general path.
bool PolyFlatRect(const uint8_t* prim, int32_t ox, int32_t oy)
{
    // Corners 0 and 3 are opposite in either winding of an upright rectangle; 1 and 2 share one coordinate each
    // with them.
    const int32_t x0 = LoadS16(prim + 12), y0 = LoadS16(prim + 14), x1 = LoadS16(prim + 16), y1 = LoadS16(prim + 18);
    const int32_t x2 = LoadS16(prim + 20), y2 = LoadS16(prim + 22), x3 = LoadS16(prim + 24), y3 = LoadS16(prim + 26);
    const bool across = y0 == y1 && x1 == x3 && y3 == y2 && x2 == x0;
    const bool down = x0 == x1 && y1 == y3 && x3 == x2 && y2 == y0;
    if (!across && !down) {
        return false;
    }
    const SpanFn span = (prim[11] & kPrimSemi) ? SpanRoutines.SpanFlatSemi : SpanRoutines.SpanFlat;
    if (!span || !GpuDrawTarget) {
        return true;
    }
    // What the clipper and the edge walk make of it: the rectangle cut to the clip (right and bottom one pixel
    // further, as the walk's edges are exclusive), columns from the floor of each edge, rows from the ceiling.
    const int32_t l = (std::min(x0, x3) + ox) * 16, r = (std::max(x0, x3) + ox) * 16;
    const int32_t t = (std::min(y0, y3) + oy) * 16, b = (std::max(y0, y3) + oy) * 16;
    const int32_t cl = std::max(l, gClipRect.left), cr = std::min(r, gClipRect.right + 16);
    const int32_t ct = std::max(t, gClipRect.top), cb = std::min(b, gClipRect.bottom + 16);
    if (cr <= cl || cb <= ct) {
        return true;
    }
    auto ceilRow = [](int32_t y) { return (y + 15) / 16; };
    const int32_t r0 = std::max(ceilRow(ct), 0), r1 = std::min(ceilRow(cb), int32_t(kVramHeight));
    if (r1 <= r0) {
        return true;
    }
    const int r5 = prim[8] >> 3, g5 = prim[9] >> 3, b5 = prim[10] >> 3;
    if (!(prim[11] & kPrimSemi)) {
        // Sixteenths times 4096 give 16.16 pixels: x = 10 is 160 and becomes 655360 = 10 << 16.
        // Opaque rectangles are queued and wait for FlatRunsFlush.
        FlatRunAdd(GpuDrawTarget + size_t(r0) * kVramWidth, r0, r1 - r0, int32_t(int64_t(cl) * 4096),
                   int32_t(int64_t(cr) * 4096), PSXEMU_Pack5(r5, g5, b5));
        return true;
    }
    // Blending reads what is already drawn, so queued runs must reach the target first.
    FlatRunsFlush();
    RasterState& rs = gRaster;
    rs.target = GpuDrawTarget;
    rs.flat = PSXEMU_Pack5(r5, g5, b5);
    rs.flatR = uint8_t(r5);
    rs.flatG = uint8_t(g5);
    rs.flatB = uint8_t(b5);
    rs.left = EdgeState{};
    rs.right = EdgeState{};
    rs.left.x = int32_t(int64_t(cl) * 4096);
    rs.right.x = int32_t(int64_t(cr) * 4096);
    rs.leftStep = EdgeStep{};
    rs.rightStep = EdgeStep{};
    span(rs.target + size_t(r0) * kVramWidth, r1 - r0);
    return true;
}

void EdgeSetupFlat(EdgeState& edge, EdgeStep& step, const PolyVertex& a, const PolyVertex& b)
{
    const int32_t dy = b.y - a.y;
    // f is the way down from the corner to the next whole row, in sixteenths, and the start values
    // are moved along by f / 16 of a step. From (0, 20) to (160, 52), f = 32 - 20 = 12, the step
    // is 5 pixels a row, and x starts at 3.75 pixels.
    const int32_t f = ((a.y + 15) & ~15) - a.y;
    const int32_t dx16 = (b.x - a.x) * 65536;
    step = EdgeStep{};
    step.height = dy;
    step.x = dy != 0 ? dx16 / dy : dx16;
    edge = EdgeState{};
    edge.x = int32_t(int64_t(a.x) * 4096 + int64_t(step.x) * f / 16);
}

void EdgeSetupGouraud(EdgeState& edge, EdgeStep& step, const PolyVertex& a, const PolyVertex& b)
{
    const int32_t dy = b.y - a.y;
    const int32_t f = ((a.y + 15) & ~15) - a.y;
    const int32_t dx16 = (b.x - a.x) * 65536;
    step = EdgeStep{};
    step.height = dy;
    if (dy != 0) {
        const int32_t r = PSXEMU_Reciprocal(dy + 1);
        step.x = MulShift16(dx16, r);
        // Colour differences are not in sixteenths as dx is, so the factor 16 turns a change per
        // sixteenth into a change per row.
        step.r = MulShift16(b.r - a.r, 16 * r);
        step.g = MulShift16(b.g - a.g, 16 * r);
        step.b = MulShift16(b.b - a.b, 16 * r);
    } else {
        step.x = dx16;
        step.r = b.r - a.r;
        step.g = b.g - a.g;
        step.b = b.b - a.b;
    }
    edge = EdgeState{};
    edge.x = int32_t(int64_t(a.x) * 4096 + int64_t(step.x) * f / 16);
    edge.r = int32_t(a.r + int64_t(step.r) * f / 16);
    edge.g = int32_t(a.g + int64_t(step.g) * f / 16);
    edge.b = int32_t(a.b + int64_t(step.b) * f / 16);
}

void EdgeSetupTex(EdgeState& edge, EdgeStep& step, const PolyVertex& a, const PolyVertex& b)
{
    const int32_t dy = b.y - a.y;
    const int32_t f = ((a.y + 15) & ~15) - a.y;
    const int32_t dx16 = (b.x - a.x) * 65536;
    const int32_t du = (b.u - a.u) * 1024;
    int32_t dv = (b.v - a.v) * 1024;
    // v reaches one texel further in its own direction.
    if (dv > 0) {
        dv += 1024;
    } else if (dv < 0) {
        dv -= 1024;
    }
    step = EdgeStep{};
    step.height = dy;
    if (dy != 0) {
        step.x = dx16 / dy;
        // Texture coordinates have ten fraction bits. u from 0 to 64 over 16 rows (dy = 256) gives
        // 65536 / 256 * 16 = 4096, four texels a row.
        step.u = (du / dy) * 16;
        step.v = (dv / dy) * 16;
    } else {
        step.x = dx16;
        step.u = du;
        step.v = dv;
    }
    edge = EdgeState{};
    edge.x = int32_t(int64_t(a.x) * 4096 + int64_t(step.x) * f / 16);
    edge.u = int32_t(int64_t(a.u) * 1024 + int64_t(step.u) * f / 16);
    edge.v = int32_t(int64_t(a.v) * 1024 + int64_t(step.v) * f / 16);
}

// Walks down from the topmost corner, one side through falling and the other through rising
// indices. The vertices must therefore form a convex ring, and the span routine has to match the
// setup function.
void PolyWalkEdges(PolyState* state, EdgeSetupFn setup, SpanFn span)
{
    const int n = state->count;
    if (n < 3 || !span || !GpuDrawTarget) {
        return;
    }
    RasterState& rs = gRaster;
    rs.vertices = state->v;
    rs.target = GpuDrawTarget;
    const bool textured = state->code & 0x04;
    const bool raw = state->code & kPrimRaw;
    if (textured) {
        // The low six bits count columns of 16 pixels, the rest are the row: 0x0042 gives column
        // 32 of row 1.
        const uint32_t cx = uint32_t(state->clut & 63) * 16, cy = uint32_t(state->clut >> 6);
        rs.clutIndex = cy * kVramWidth + cx;
        rs.texelIndex = GpuTexPage.texelIndex;
    }
    const int r5 = state->r >> 3, g5 = state->g >> 3, b5 = state->b >> 3;
    if (textured && raw) {
        rs.flat = PSXEMU_Pack5(16, 16, 16);
        rs.flatR = rs.flatG = rs.flatB = 16;
    } else {
        rs.flat = PSXEMU_Pack5(r5, g5, b5);
        rs.flatR = uint8_t(r5);
        rs.flatG = uint8_t(g5);
        rs.flatB = uint8_t(b5);
    }
    if (textured && !raw) {
        rs.modPlain[0] = ModulateTable.plain[r5];
        rs.modPlain[1] = ModulateTable.plain[g5];
        rs.modPlain[2] = ModulateTable.plain[b5];
        rs.modShifted[0] = ModulateTable.red[r5];
        rs.modShifted[1] = ModulateTable.green[g5];
        rs.modShifted[2] = ModulateTable.blue[b5];
    }
    const PolyVertex* v = state->v;
    int top = 0;
    for (int i = 1; i < n; ++i) {
        if (v[i].y < v[top].y) {
            top = i;
        }
    }
    auto ceilRow = [](int32_t y) { return (y + 15) / 16; };
    int32_t r = ceilRow(v[top].y);
    int left = top, right = top;
    // Ends above the first row make both inner loops load an edge at once.
    int32_t leftEnd = r - 1, rightEnd = r - 1;
    int remaining = n;
    while (remaining > 0) {
        // Edges that end at or above the current row cover none and are skipped. The count of
        // edges not yet used stops the loops on flat or tiny polygons. A triangle with three
        // different corner rows loads two edges, draws a band, loads the third and draws the last
        // band.
        while (leftEnd <= r && remaining > 0) {
            const int prev = left == 0 ? n - 1 : left - 1;
            setup(rs.left, rs.leftStep, v[left], v[prev]);
            left = prev;
            leftEnd = ceilRow(v[left].y);
            --remaining;
        }
        while (rightEnd <= r && remaining > 0) {
            const int next = right == n - 1 ? 0 : right + 1;
            setup(rs.right, rs.rightStep, v[right], v[next]);
            right = next;
            rightEnd = ceilRow(v[right].y);
            --remaining;
        }
        // The band ends at the nearer of the two corners. The longer edge is not set up again for
        // the next band, so its state in gRaster must carry on from where the span routine left
        // it.
        const int32_t m = std::min(leftEnd, rightEnd);
        if (m > r) {
            // Rows stay inside the memory whatever the clip: the clip is clamped to it.
            const int32_t r0 = std::max(r, 0), r1 = std::min(m, int32_t(kVramHeight));
            if (r1 > r0) {
                span(rs.target + size_t(r0) * kVramWidth, r1 - r0);
            }
        }
        r = m;
    }
}

namespace {

uint16_t BlendPixel(uint16_t background, int fr, int fg, int fb)
{
    const BlendModeTables& t = BlendTable[GpuTexPage.blendMode & 3];
    const int r = PSXEMU_ComponentShifts[0], g = PSXEMU_ComponentShifts[1], b = PSXEMU_ComponentShifts[2];
    // The tables are indexed by the foreground level, then the background level, both 0 to 31. The
    // results are joined with OR, so the entries have to be shifted into place already.
    return uint16_t(t.c[0][fr][(background >> r) & 31] | t.c[1][fg][(background >> g) & 31] |
                    t.c[2][fb][(background >> b) & 31]);
}

// Walks the pixels of a clipped segment: the major axis one pixel at a time, the minor one in 16.16 from the
// pixel centre. Calls plot(x, y, index) for index 0..length.
template <class Plot> void WalkSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool& swapped, Plot plot)
{
    const int32_t adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    swapped = false;
    if (ady > adx) {
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            swapped = true;
        }
        const int32_t step = int32_t(int64_t(x1 - x0) * 65536 / (y1 - y0));
        int32_t x = x0 * 65536 + 0x7FFF;
        for (int32_t i = 0; i <= y1 - y0; ++i) {
            plot(x >> 16, y0 + i, i, ady);
            x += step;
        }
    } else {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            swapped = true;
        }
        // Equal x values here mean a single point, as the height is no greater than the width; the
        // step of 0 avoids dividing by zero.
        const int32_t step = x1 != x0 ? int32_t(int64_t(y1 - y0) * 65536 / (x1 - x0)) : 0;
        // Just under half a pixel is added before the fraction is dropped: (0, 0) to (4, 2) has a
        // step of 32768 and plots rows 0, 0, 1, 1, 2.
        int32_t y = y0 * 65536 + 0x7FFF;
        for (int32_t i = 0; i <= x1 - x0; ++i) {
            plot(x0 + i, y >> 16, i, adx);
            y += step;
        }
    }
}

} // namespace

void DrawLineFlat(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!GpuDrawTarget || !ClipLine(x0, y0, x1, y1)) {
        return;
    }
    const NativePixel pixel = PSXEMU_Pack5(red >> 3, green >> 3, blue >> 3);
    uint16_t* target = GpuDrawTarget;
    bool swapped;
    WalkSegment(x0, y0, x1, y1, swapped,
                [&](int32_t x, int32_t y, int32_t, int32_t) { target[size_t(y) * kVramWidth + x] = pixel; });
}

void DrawLineGouraud(const uint8_t* prim, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour0,
                     const uint8_t* colour1)
{
    if (!GpuDrawTarget || !ClipLine(x0, y0, x1, y1)) {
        return;
    }
    const bool semi = prim[11] & kPrimSemi;
    const int sr = PSXEMU_ComponentShifts[0], sg = PSXEMU_ComponentShifts[1], sb = PSXEMU_ComponentShifts[2];
    // Which end the stepping starts from is known once the ends are ordered; the colours follow their ends.
    const bool startsAtOne = (std::abs(y1 - y0) > std::abs(x1 - x0)) ? (y0 > y1) : (x0 > x1);
    // The test must match the end swap in WalkSegment, or the colours would run backwards.
    const uint8_t* cs = startsAtOne ? colour1 : colour0;
    const uint8_t* ce = startsAtOne ? colour0 : colour1;
    const int32_t length = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    int32_t c[3], step[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = int32_t(cs[k]) << 16;
        step[k] = length ? ((int32_t(ce[k]) - int32_t(cs[k])) * 65536) / length : 0;
    }
    uint16_t* target = GpuDrawTarget;
    bool swapped;
    WalkSegment(x0, y0, x1, y1, swapped, [&](int32_t x, int32_t y, int32_t, int32_t) {
        // 19 is 16 fraction bits plus the three low bits dropped to go from eight to five: 255
        // becomes 31.
        const int r = (c[0] >> 19) & 31, g = (c[1] >> 19) & 31, b = (c[2] >> 19) & 31;
        uint16_t& dst = target[size_t(y) * kVramWidth + x];
        dst = semi ? BlendPixel(dst, r, g, b) : uint16_t((r << sr) | (g << sg) | (b << sb));
        for (int k = 0; k < 3; ++k) {
            c[k] += step[k];
        }
    });
}

void DrawLinePrim(const uint8_t* prim, int32_t ox, int32_t oy)
{
    const uint8_t kind = prim[11] & 0xFD;
    int segments = 0;
    bool gouraud = false;
    switch (kind) {
    case 0x40:
        segments = 1;
        break;
    case 0x48:
        segments = 2;
        break;
    case 0x4C:
        segments = 3;
        break;
    case 0x50:
        segments = 1, gouraud = true;
        break;
    case 0x58:
        segments = 2, gouraud = true;
        break;
    case 0x5C:
        segments = 3, gouraud = true;
        break;
    default:
        return;
    }
    for (int i = 0; i < segments; ++i) {
        if (gouraud) {
            // Shaded points take eight bytes, colour then position, and neighbouring segments
            // share one: segment 1 runs from the point at byte 16 to the one at byte 24.
            const uint8_t* a = prim + 8 + 8 * i;
            const uint8_t* b = a + 8;
            DrawLineGouraud(prim, LoadS16(a + 4) + ox, LoadS16(a + 6) + oy, LoadS16(b + 4) + ox, LoadS16(b + 6) + oy, a,
                            b);
        } else {
            const uint8_t* a = prim + 12 + 4 * i;
            DrawLineFlat(LoadS16(a) + ox, LoadS16(a + 2) + oy, LoadS16(a + 4) + ox, LoadS16(a + 6) + oy, prim[8],
                         prim[9], prim[10]);
        }
    }
}

// Copies pixels within the video memory where a mask bit is set. The mask has one 32-bit word per
// row with bit 0 leftmost; the source is at x0 and 272 rows below y0, the target at corner 0.
void CompSpriteMask(PolyState* state, int32_t width, int32_t height, ArenaAddr masks, int32_t x0, int32_t y0)
{
    uint16_t* target = GpuDrawTarget;
    if (!target) {
        return;
    }
    int32_t X = state->v[0].x / 16, Y = state->v[0].y / 16;
    const int32_t left = gClipRect.left / 16, top = gClipRect.top / 16, right = gClipRect.right / 16,
                  bottom = gClipRect.bottom / 16;
    int32_t s = 0;
    // Columns cut on the left move the source and the mask along too: X = -3 with a left edge of 0
    // and width 16 leaves s = 3, width 13, and mask bit 3 as the first column.
    if (X < left) {
        s = left - X;
        width -= s;
        x0 += s;
        X = left;
    }
    // Mask words hold 32 columns.
    width = std::min(width, 32 - s);
    width = std::min(width, right - X + 1);
    int32_t skipRows = 0;
    if (Y < top) {
        skipRows = top - Y;
        height -= skipRows;
        y0 += skipRows;
        Y = top;
    }
    height = std::min(height, bottom - Y + 1);
    // A shift by 32 or more is undefined for the 32-bit mask word, so such a cut ends here.
    if (width < 0 || height < 0 || s >= 32) {
        return;
    }
    if (!Arena_Contains(masks, uint32_t(skipRows + height) * 4)) {
        return;
    }
    const auto* words = Arena_As<uint8_t>(masks) + size_t(skipRows) * 4;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t sy = y0 + 272 + i;
        // Source pixels outside the video memory are left out one by one, since the clip covers
        // the target position alone.
        if (sy < 0 || sy >= kVramHeight) {
            continue;
        }
        uint32_t m;
        std::memcpy(&m, words + size_t(i) * 4, 4);
        m >>= s;
        for (int32_t j = 0; j < width; ++j) {
            const int32_t sx = x0 + j;
            if ((m >> j & 1) && sx >= 0 && sx < kVramWidth) {
                target[size_t(Y + i) * kVramWidth + X + j] = target[size_t(sy) * kVramWidth + sx];
            }
        }
    }
}
