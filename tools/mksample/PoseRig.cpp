// The pose rig: joint places from angles, tapered shaded limbs, three layers (back limbs, body, front limbs)
// each outlined before it goes over the one behind, so limbs stay readable against the body at game scale.
#include "tools/mksample/PoseRig.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Sine of whole degrees in 1024ths; a table, so every build draws the same pixels.
int Sin1024(int degrees)
{
    static const int16_t kTable[91] = {
        0,   18,  36,   54,   71,   89,   107,  125,  143,  160,  178,  195,  213,  230,  248, 265, 282, 299, 316,
        333, 350, 367,  384,  400,  416,  433,  449,  465,  481,  496,  512,  527,  543,  558, 573, 587, 602, 616,
        630, 644, 658,  672,  685,  698,  711,  724,  737,  749,  761,  773,  784,  796,  807, 818, 828, 839, 849,
        859, 868, 878,  887,  896,  904,  912,  920,  928,  935,  943,  949,  956,  962,  968, 974, 979, 984, 989,
        994, 998, 1002, 1005, 1008, 1011, 1014, 1016, 1018, 1020, 1022, 1023, 1023, 1024, 1024};
    degrees %= 360;
    if (degrees < 0) {
        degrees += 360;
    }
    int sign = 1;
    if (degrees >= 180) {
        degrees -= 180;
        sign = -1;
    }
    if (degrees > 90) {
        degrees = 180 - degrees;
    }
    return sign * kTable[degrees];
}

// Points in sixteenths of a pixel.
struct P
{
    int x, y;
};
constexpr int kSub = 16;

// The point length pixels from p in the direction of an angle from straight down (positive towards +x).
P Along(P p, int angle, int length)
{
    return {p.x + length * kSub * Sin1024(angle) / 1024, p.y + length * kSub * Sin1024(90 - angle) / 1024};
}

int Round(int v)
{
    return v >= 0 ? (v + kSub / 2) / kSub : -((-v + kSub / 2) / kSub);
}

// Where square figure space lands on the canvas: x stretched by stretch / 16 about column ax (the owner's
// position), y as it is.
struct Raster
{
    SampleCanvas& c;
    int ax;
    int stretch;
};

#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels of a bar's row at a time, x from `from` to `to` (columns holds three more after to); returns the
// first x left. The scalar
// form's integer steps in doubles, where every value is a whole number well inside 2^53 (the caller checks the
// bar's extent): the truncating divisions by powers of two exact, the others by the same product with the inverse
// and the same mending step.
struct BarLanes
{
    double vx, vy, len2, inverseLen2, r0, r1;
    int first, shades, darken;
};
__attribute__((target("avx2"), always_inline)) inline __m256d Trunc(__m256d v)
{
    return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

__attribute__((target("avx2"))) int BarRowWide(uint8_t* row, const double* columns, int x0, int from, int to,
                                               double py, const BarLanes& k, int* lo, int* hi)
{
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), full = _mm256_set1_pd(1024.0);
    const __m256d vx = _mm256_set1_pd(k.vx), vy = _mm256_set1_pd(k.vy), len2 = _mm256_set1_pd(k.len2);
    const __m256d inverseLen2 = _mm256_set1_pd(k.inverseLen2), last = _mm256_set1_pd(1024.0 * k.len2);
    const __m256d r0 = _mm256_set1_pd(k.r0), r1 = _mm256_set1_pd(k.r1), pyv = _mm256_set1_pd(py);
    const __m256d pyvy = _mm256_set1_pd(py * k.vy), inverse1024 = _mm256_set1_pd(1.0 / 1024.0);
    const __m256d shades = _mm256_set1_pd(k.shades), half = _mm256_set1_pd(kSub / 2);
    const bool along = k.len2 > 0;
    int x = from;
    for (; x <= to; x += 4) {
        // The last group's lanes past the run are left out; their columns are padding.
        const int valid = to - x >= 3 ? 15 : (1 << (to - x + 1)) - 1;
        const __m256d px = _mm256_loadu_pd(columns + (x - x0));
        __m256d t = zero;
        if (along) {
            // PoseRig_Part1024((px * vx + py * vy) * 1024, len2, 1 / len2).
            const __m256d n = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(px, vx), pyvy), full);
            __m256d q = Trunc(_mm256_mul_pd(n, inverseLen2));
            const __m256d over = _mm256_cmp_pd(_mm256_mul_pd(q, len2), n, _CMP_GT_OQ);
            const __m256d under = _mm256_cmp_pd(_mm256_mul_pd(_mm256_add_pd(q, one), len2), n, _CMP_LE_OQ);
            q = _mm256_sub_pd(q, _mm256_and_pd(over, one));
            q = _mm256_add_pd(q, _mm256_andnot_pd(over, _mm256_and_pd(under, one)));
            q = _mm256_blendv_pd(q, full, _mm256_cmp_pd(n, last, _CMP_GE_OQ));
            t = _mm256_blendv_pd(q, zero, _mm256_cmp_pd(n, zero, _CMP_LE_OQ));
        }
        const __m256d dx = _mm256_sub_pd(px, Trunc(_mm256_mul_pd(_mm256_mul_pd(vx, t), inverse1024)));
        const __m256d dy = _mm256_sub_pd(pyv, Trunc(_mm256_mul_pd(_mm256_mul_pd(vy, t), inverse1024)));
        const __m256d spread = _mm256_add_pd(_mm256_mul_pd(r0, _mm256_sub_pd(full, t)), _mm256_mul_pd(r1, t));
        const __m256d rad = _mm256_add_pd(Trunc(_mm256_mul_pd(_mm256_mul_pd(spread, _mm256_set1_pd(kSub)), inverse1024)), half);
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        const __m256d rad2 = _mm256_mul_pd(rad, rad);
        const int inside = _mm256_movemask_pd(_mm256_cmp_pd(d2, rad2, _CMP_LE_OQ)) & valid;
        if (inside == 0) {
            continue;
        }
        // PoseRig_Quotient(lit * 1024, rad, 1 / rad), the radius above 0.
        const __m256d lit = Trunc(_mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_sub_pd(zero, dx), dy), _mm256_set1_pd(724)), inverse1024));
        const __m256d n = _mm256_mul_pd(lit, full);
        const __m256d negative = _mm256_cmp_pd(n, zero, _CMP_LT_OQ);
        const __m256d a = _mm256_blendv_pd(n, _mm256_sub_pd(zero, n), negative);
        __m256d q = Trunc(_mm256_mul_pd(a, _mm256_div_pd(one, rad)));
        const __m256d over = _mm256_cmp_pd(_mm256_mul_pd(q, rad), a, _CMP_GT_OQ);
        const __m256d under = _mm256_cmp_pd(_mm256_mul_pd(_mm256_add_pd(q, one), rad), a, _CMP_LE_OQ);
        q = _mm256_sub_pd(q, _mm256_and_pd(over, one));
        q = _mm256_add_pd(q, _mm256_andnot_pd(over, _mm256_and_pd(under, one)));
        const __m256d facing = _mm256_blendv_pd(q, _mm256_sub_pd(zero, q), negative);
        __m256d shade = Trunc(_mm256_mul_pd(_mm256_mul_pd(_mm256_add_pd(facing, full), shades), _mm256_set1_pd(1.0 / 2048.0)));
        const __m256d rim = _mm256_cmp_pd(_mm256_mul_pd(d2, _mm256_set1_pd(100)), _mm256_mul_pd(rad2, _mm256_set1_pd(70)), _CMP_GT_OQ);
        shade = _mm256_sub_pd(shade, _mm256_and_pd(rim, one));
        alignas(16) int32_t shade4[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(shade4), _mm256_cvttpd_epi32(shade));
        for (int lane = 0; lane < 4; ++lane) {
            if (!((inside >> lane) & 1)) {
                continue;
            }
            const uint8_t index = uint8_t(k.first + std::clamp(shade4[lane] - k.darken, 0, k.shades - 1));
            row[x + lane] = index;
            if (index != 0) {
                *lo = std::min(*lo, x + lane);
                *hi = std::max(*hi, x + lane);
            }
        }
    }
    return x;
}
#endif

// A bar tapering from radius r0 at a to r1 at b with round ends, lit from the upper left: entries first to
// first + shades - 1; darken moves every shade down (the far side of the body).
void Capsule(Raster& r, P a, P b, int r0, int r1, uint8_t first, int shades, int darken, bool wide)
{
    const int rMax = std::max(r0, r1) + 1;
    const auto column = [&](int subX) { return r.ax + subX * r.stretch / (16 * kSub); };
    const int x0 = column(std::min(a.x, b.x) - rMax * kSub) - 2, x1 = column(std::max(a.x, b.x) + rMax * kSub) + 2;
    const int y0 = std::min(a.y, b.y) / kSub - rMax - 1, y1 = std::max(a.y, b.y) / kSub + rMax + 1;
    const int64_t vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
    const double inverseLen2 = len2 > 0 ? 1.0 / double(len2) : 0.0;
    if (x1 < x0) {
        return;
    }
    // Each column's offset once; pixels farther from the bar's line than its widest radius and the rounding of the
    // nearest point (under two sub-pixels) cannot be inside, and skip the division.
    thread_local std::vector<int64_t> columns;
    columns.resize(size_t(x1 - x0 + 1));
    for (int x = x0; x <= x1; ++x) {
        columns[size_t(x - x0)] = (int64_t(x - r.ax) * kSub + kSub / 2) * 16 / r.stretch - a.x;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    // Four pixels at a time where every value the steps take stays a whole number far inside a double's 53 bits.
    const int64_t farX = std::max(std::abs(columns.front()), std::abs(columns.back()));
    const int64_t farY = std::max(std::abs(int64_t(y0) * kSub + kSub / 2 - a.y), std::abs(int64_t(y1) * kSub + kSub / 2 - a.y));
    const int64_t farV = std::max(std::abs(vx), std::abs(vy));
    wide = wide && r0 >= 0 && r1 >= 0 && shades > 0 && farX < (int64_t(1) << 19) && farY < (int64_t(1) << 19) &&
           farV < (int64_t(1) << 19) && std::max(r0, r1) < (1 << 16);
    thread_local std::vector<double> columnsWide;
    if (wide) {
        columnsWide.assign(columns.begin(), columns.end());
        columnsWide.resize(columns.size() + 3, 0.0);
    }
    const BarLanes lanes{double(vx), double(vy), double(len2), inverseLen2, double(r0), double(r1), first, shades, darken};
#else
    wide = false;
#endif
    // The inverse of the last radius the shading divided by: along a bar of one radius it does not change.
    int64_t lastRad = 0;
    double inverseRad = 0;
    const __int128 reach = int64_t(std::max(std::abs(r0), std::abs(r1))) * kSub + kSub / 2 + 2;
    const __int128 farCross = reach * reach * len2;
    // Rows and columns off the canvas are left out as Put would leave them; the box of coloured pixels grows once a
    // row.
    for (int y = std::max(y0, 0); y <= std::min(y1, r.c.Height() - 1); ++y) {
        const int64_t py = int64_t(y) * kSub + kSub / 2 - a.y;
        // The columns' offsets rise with x, so the cross product moves one way along the row and the pixels near
        // enough to the line are one run: its ends are found by halving instead of testing every pixel.
        int from = x0, to = x1;
        if (len2 > 0) {
            const auto side = [&](int x) {
                const __int128 cross = __int128(columns[size_t(x - x0)]) * vy - __int128(py) * vx;
                const __int128 rising = vy < 0 ? -cross : cross;
                return cross * cross > farCross ? (rising < 0 ? -1 : 1) : 0;
            };
            int lo = x0, hi = x1 + 1; // first x not before the run
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (side(mid) < 0) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            from = lo;
            hi = x1 + 1; // first x past the run
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (side(mid) <= 0) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            to = lo - 1;
        }
        // Every pixel of the run is near enough to the line (side 0), so the run needs no test of its own.
        uint8_t* row = r.c.Row(y);
        int lo = r.c.Width(), hi = -1;
        int x = std::max(from, 0);
#if defined(__x86_64__) && defined(__GNUC__)
        if (wide) {
            x = BarRowWide(row, columnsWide.data(), x0, x, std::min(to, r.c.Width() - 1), double(py), lanes, &lo, &hi);
        }
#endif
        for (; x <= std::min(to, r.c.Width() - 1); ++x) {
            const int64_t px = columns[size_t(x - x0)];
            const int64_t t = len2 > 0 ? PoseRig_Part1024((px * vx + py * vy) * 1024, len2, inverseLen2) : 0;
            const int64_t dx = px - vx * t / 1024, dy = py - vy * t / 1024;
            const int64_t rad = (int64_t(r0) * (1024 - t) + int64_t(r1) * t) * kSub / 1024 + kSub / 2;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 > rad * rad) {
                continue;
            }
            // Facing the light (-1, -1) brightens; the rim darkens a step.
            const int64_t lit = (-dx - dy) * 724 / 1024;
            if (rad != lastRad) {
                lastRad = rad;
                inverseRad = rad > 0 ? 1.0 / double(rad) : 0.0;
            }
            const int64_t facing = rad > 0 ? PoseRig_Quotient(lit * 1024, rad, inverseRad) : lit * 1024 / rad;
            int shade = int((facing + 1024) * shades / 2048);
            if (d2 * 100 > rad * rad * 70) {
                --shade;
            }
            shade = std::clamp(shade - darken, 0, shades - 1);
            const uint8_t index = uint8_t(first + shade);
            row[x] = index;
            if (index != 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
        if (lo <= hi) {
            r.c.Touched(lo, hi, y);
        }
    }
}

void Capsule(Raster& r, P a, P b, int r0, int r1, uint8_t first, int shades, int darken)
{
    static const bool wide = Cpu_HasAvx2();
    Capsule(r, a, b, r0, r1, first, shades, darken, wide);
}

} // namespace

void PoseRig_Bar(SampleCanvas& c, int originX, int stretch, int ax, int ay, int bx, int by, int r0, int r1,
                 uint8_t first, int shades, int darken, bool wide)
{
    Raster r{c, originX, stretch};
    Capsule(r, P{ax, ay}, P{bx, by}, r0, r1, first, shades, darken, wide && Cpu_HasAvx2());
}

namespace {

void Disc(Raster& r, P at, int radius, uint8_t first, int shades, int darken)
{
    Capsule(r, at, at, radius, radius, first, shades, darken);
}

void Curve(SampleCanvas& c, int cx, int y, int halfWidth, int depth, uint8_t index)
{
    // A parabola through the two corners with its middle depth pixels lower (negative: higher).
    halfWidth = std::max(halfWidth, 1);
    int px = -halfWidth, py = y;
    for (int dx = -halfWidth + 1; dx <= halfWidth; ++dx) {
        const int ny = y + depth - depth * dx * dx / (halfWidth * halfWidth);
        c.Line(cx + px, py, cx + dx, ny, 0, index);
        px = dx;
        py = ny;
    }
}

// sx: horizontal sizes in sixteenths (the canvas's pixels may be narrower than tall).
int Wide(int v, int sx)
{
    return v * sx / 16;
}

void Eye(SampleCanvas& c, int x, int y, int size, int look, RigEyes eyes, const RigFaceColours& k, int sx)
{
    const int rx = std::max(1, Wide(size * 3 / 4, sx)), ry = std::max(1, size);
    look = Wide(look, sx);
    switch (eyes) {
    case RigEyes::Shut:
        c.Line(x - rx, y, x + rx, y, 0, k.ink);
        break;
    case RigEyes::Half:
        c.Ellipse(x, y + ry / 2, rx, std::max(1, ry / 2), k.white);
        c.Line(x - rx, y, x + rx, y, 0, k.ink);
        c.Put(x + look, y + ry / 2, k.pupil);
        break;
    case RigEyes::Open:
    case RigEyes::Wide: {
        const int grow = eyes == RigEyes::Wide ? 1 : 0;
        c.Ellipse(x, y, rx + grow, ry + grow, k.white);
        const int pr = std::max(0, size / 2);
        if (pr == 0) {
            c.Put(x + look, y, k.pupil);
        } else {
            c.Ellipse(x + look, y + 1, std::max(1, Wide(pr, sx)), pr, k.pupil);
        }
        break;
    }
    }
}

void Brow(SampleCanvas& c, int x, int y, int half, RigBrow brow, int inner, const RigFaceColours& k, int sx)
{
    // inner: the side towards the nose (+1 right, -1 left).
    int yi = y, yo = y;
    switch (brow) {
    case RigBrow::Calm:
        break;
    case RigBrow::Raised:
        yi = yo = y - 1 - half / 3;
        break;
    case RigBrow::Cross:
        yi = y + 1 + half / 3;
        yo = y - 1;
        break;
    case RigBrow::Sad:
        yi = y - 1 - half / 3;
        yo = y + 1;
        break;
    }
    const int w = Wide(half, sx);
    c.Line(x + inner * w, yi, x - inner * w, yo, half >= 4 ? 1 : 0, k.brow);
}

void Mouth(SampleCanvas& c, int x, int y, int tall, RigMouth mouth, const RigFaceColours& k, int sx)
{
    const int open = std::max(1, tall * 2 / 3), half = std::max(1, Wide(tall, sx));
    switch (mouth) {
    case RigMouth::Closed:
        c.Line(x - half / 2, y, x + half / 2, y, 0, k.ink);
        break;
    case RigMouth::Smile:
        Curve(c, x, y, half, std::max(1, tall / 3), k.ink);
        break;
    case RigMouth::Small:
        c.Ellipse(x, y, std::max(1, half / 2), std::max(1, open / 2), k.mouth);
        break;
    case RigMouth::Wide:
        c.Ellipse(x, y + 1, half, open + 1, k.mouth);
        c.Ellipse(x, y + 1 + open / 2, std::max(1, half / 2), std::max(1, open / 3), k.tongue);
        break;
    case RigMouth::Round:
        c.Ellipse(x, y, std::max(1, half / 2), open, k.mouth);
        break;
    case RigMouth::Grin:
        c.Ellipse(x, y, half, open, k.mouth);
        c.Rect(x - half * 3 / 4, y - open, x + half * 3 / 4, y - open + std::max(1, open / 2), k.white);
        break;
    case RigMouth::Frown:
        Curve(c, x, y + std::max(1, tall / 3), half, -std::max(1, tall / 3), k.ink);
        break;
    case RigMouth::Flat:
        c.Line(x - half, y, x + half, y, 0, k.ink);
        break;
    case RigMouth::Teeth:
        c.Rect(x - half, y - 1, x + half, y + 1, k.white);
        c.Line(x - half, y, x + half, y, 0, k.ink);
        break;
    }
}

} // namespace

void RigFace_Draw(SampleCanvas& c, int cx, int cy, int radius, const RigFace& face, bool profile,
                  const RigFaceColours& k, int xScale16)
{
    const int sx = std::max(xScale16, 1);
    const int eyeSize = std::max(1, radius / 5);
    if (profile) {
        const int ex = cx + Wide(radius * 4 / 10, sx), ey = cy - radius / 6;
        Eye(c, ex, ey, eyeSize + (radius >= 8 ? 1 : 0), face.look >= 0 ? std::min<int>(face.look + 1, 2) : -1,
            face.eyes, k, sx);
        Brow(c, ex, ey - eyeSize - 3, std::max(2, radius / 4), face.brow, 1, k, sx);
        Mouth(c, cx + Wide(radius / 2, sx), cy + radius / 2, std::max(2, radius / 4), face.mouth, k, sx);
        return;
    }
    const int gap = Wide(radius * 4 / 10, sx), ey = cy - radius / 8;
    for (int side = -1; side <= 1; side += 2) {
        Eye(c, cx + side * gap, ey, eyeSize + 1, face.look, face.eyes, k, sx);
        Brow(c, cx + side * gap, ey - eyeSize * 2 - 2, eyeSize + 2, face.brow, -side, k, sx);
    }
    Mouth(c, cx + Wide(face.look, sx), cy + radius / 2, std::max(2, radius * 3 / 10), face.mouth, k, sx);
}

PoseRig::PoseRig(RigBody body) : body_(std::move(body)) {}

RigPose PoseRig::Blend(const RigPose& a, const RigPose& b, int num, int den)
{
    if (den <= 0) {
        return a;
    }
    const auto mix = [&](int16_t p, int16_t q) { return int16_t(p + (int64_t(q) - p) * num / den); };
    const auto limb = [&](const RigLimb& p, const RigLimb& q) {
        return RigLimb{mix(p.upper, q.upper), mix(p.lower, q.lower)};
    };
    RigPose out;
    out.x = mix(a.x, b.x);
    out.y = mix(a.y, b.y);
    out.lean = mix(a.lean, b.lean);
    out.head = mix(a.head, b.head);
    out.armBack = limb(a.armBack, b.armBack);
    out.armFront = limb(a.armFront, b.armFront);
    out.legBack = limb(a.legBack, b.legBack);
    out.legFront = limb(a.legFront, b.legFront);
    out.spin = mix(a.spin, b.spin);
    out.extra[0] = mix(a.extra[0], b.extra[0]);
    out.extra[1] = mix(a.extra[1], b.extra[1]);
    out.face = num * 2 < den ? a.face : b.face;
    out.flip = num * 2 < den ? a.flip : b.flip;
    return out;
}

RigPose PoseRig::SpunAbout(RigPose pose, int spin, int dx, int dy)
{
    // Turning forward is clockwise on the screen: the offset turns with the figure, the hips move back.
    const int c = Sin1024(90 - spin), s = Sin1024(spin);
    const int tx = (dx * c - dy * s) / 1024, ty = (dx * s + dy * c) / 1024;
    pose.spin = int16_t(spin);
    pose.x = int16_t(pose.x + dx - tx);
    pose.y = int16_t(pose.y + dy - ty);
    return pose;
}

RigPose PoseRig::PoseAt(const RigMotion& m, int frame)
{
    if (m.keys.empty()) {
        return RigPose{};
    }
    const auto eased = [](const RigKey& a, const RigKey& b, int at, int span) {
        // Smoothstep: t * t * (3 - 2t) in whole numbers.
        const int64_t n = at, d = span;
        return Blend(a.pose, b.pose, int(n * n * (3 * d - 2 * n)), int(d * d * d));
    };
    const RigKey& first = m.keys.front();
    const RigKey& last = m.keys.back();
    // A loop's frames before its first key lie on the way from the last key round to it.
    if (m.loop && frame < first.frame) {
        frame += m.frames;
    }
    for (size_t i = 0; i + 1 < m.keys.size(); ++i) {
        const RigKey &a = m.keys[i], &b = m.keys[i + 1];
        if (frame < b.frame) {
            return frame <= a.frame ? a.pose : eased(a, b, frame - a.frame, b.frame - a.frame);
        }
    }
    if (!m.loop || frame <= last.frame) {
        return last.pose;
    }
    const int span = m.frames - last.frame + first.frame;
    return eased(last, first, frame - last.frame, std::max(span, 1));
}

namespace {

struct Limb
{
    P root, mid, end;
    int upperDown, lowerDown; // absolute angles from straight down
};

// Joint places of a pose, from the owner's position shifted by origin.
struct Skeleton
{
    P hip, belt, chest, shoulder, neckTop, head;
    int torsoDown, headDown; // the torso and head point up: 180 from these
    Limb arms[2], legs[2];   // back, front
};

Skeleton Build(const RigBody& b, const RigPose& pose, P origin)
{
    Skeleton s;
    s.hip = {origin.x + pose.x * kSub, origin.y + (pose.y - b.thigh - b.shin - 2) * kSub};
    s.torsoDown = -pose.lean - pose.spin;
    s.headDown = s.torsoDown - pose.head;
    s.belt = Along(s.hip, s.torsoDown + 180, 3);
    s.chest = Along(s.hip, s.torsoDown + 180, b.torso - b.chestRadius / 2);
    s.shoulder = Along(s.hip, s.torsoDown + 180, b.torso - 2);
    s.neckTop = Along(s.hip, s.torsoDown + 180, b.torso + b.neck);
    s.head = Along(s.neckTop, s.headDown + 180, b.headRadius);
    const auto limb = [&](const RigLimb& l, P root, int a, int bLen) {
        Limb out;
        out.root = root;
        out.upperDown = l.upper - pose.spin;
        out.lowerDown = l.upper + l.lower - pose.spin;
        out.mid = Along(root, out.upperDown, a);
        out.end = Along(out.mid, out.lowerDown, bLen);
        return out;
    };
    s.arms[0] = limb(pose.armBack, s.shoulder, b.upperArm, b.forearm);
    s.arms[1] = limb(pose.armFront, s.shoulder, b.upperArm, b.forearm);
    s.legs[0] = limb(pose.legBack, s.hip, b.thigh, b.shin);
    s.legs[1] = limb(pose.legFront, s.hip, b.thigh, b.shin);
    return s;
}

} // namespace

PoseRig::Joints PoseRig::Place(const RigPose& pose) const
{
    const Skeleton s = Build(body_, pose, {0, 0});
    const auto foot = [&](const Limb& l) { return Along(l.end, l.lowerDown + 90, body_.footLength / 2); };
    const P bf = foot(s.legs[0]), ff = foot(s.legs[1]);
    return {Round(s.hip.x),
            Round(s.hip.y),
            Round(s.shoulder.x),
            Round(s.shoulder.y),
            Round(s.head.x),
            Round(s.head.y),
            Round(s.arms[0].end.x),
            Round(s.arms[0].end.y),
            Round(s.arms[1].end.x),
            Round(s.arms[1].end.y),
            Round(bf.x),
            Round(bf.y),
            Round(ff.x),
            Round(ff.y)};
}

namespace {

// Every field a frame depends on, as bytes. A field added to the body, its extra parts or the pose must be added
// here too (the sizes below stop the build until it is).
static_assert(sizeof(void*) != 8 || (sizeof(RigPose) == 36 && sizeof(RigBody) == 104 && sizeof(RigExtraPart) == 12),
              "a field was added: put it into FrameKey");

template <typename T> void Put(std::string& key, T v)
{
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    key.append(bytes, sizeof v);
}

std::string FrameKey(const RigBody& b, const RigPose& p)
{
    std::string key;
    key.reserve(128);
    for (int v : {b.thigh, b.shin, b.footLength, b.legRadius, b.upperArm, b.forearm, b.armRadius, b.handRadius, b.torso,
                  b.hipRadius, b.chestRadius, b.neck, b.headRadius, b.shades, b.xStretch16}) {
        Put(key, v);
    }
    for (uint8_t v : {b.skin, b.hair, b.shirt, b.trousers, b.shoes, uint8_t(b.hairTuft), b.face.ink, b.face.white,
                      b.face.pupil, b.face.mouth, b.face.tongue, b.face.brow, b.ink}) {
        Put(key, v);
    }
    Put(key, uint32_t(b.extras.size()));
    for (const RigExtraPart& e : b.extras) {
        Put(key, uint8_t(e.at));
        Put(key, uint8_t(e.shape));
        Put(key, e.angle);
        Put(key, e.slot);
        Put(key, e.length);
        Put(key, e.radius);
        Put(key, e.ramp);
        Put(key, uint8_t(e.behind));
    }
    for (int16_t v :
         {p.x, p.y, p.lean, p.head, p.armBack.upper, p.armBack.lower, p.armFront.upper, p.armFront.lower,
          p.legBack.upper, p.legBack.lower, p.legFront.upper, p.legFront.lower, p.spin, p.extra[0], p.extra[1]}) {
        Put(key, v);
    }
    Put(key, uint8_t(p.face.mouth));
    Put(key, uint8_t(p.face.eyes));
    Put(key, uint8_t(p.face.brow));
    Put(key, p.face.look);
    Put(key, uint8_t(p.flip));
    return key;
}

} // namespace

ArtFrame PoseRig::Draw(const RigPose& pose) const
{
    static std::mutex lock;
    static std::unordered_map<std::string, ArtFrame> drawn;
    std::string key = FrameKey(body_, pose);
    {
        std::lock_guard<std::mutex> hold(lock);
        if (const auto it = drawn.find(key); it != drawn.end()) {
            return it->second;
        }
    }
    ArtFrame frame = DrawAfresh(pose);
    std::lock_guard<std::mutex> hold(lock);
    drawn.emplace(std::move(key), frame);
    return frame;
}

ArtFrame PoseRig::DrawAfresh(const RigPose& pose) const
{
    const RigBody& b = body_;
    // Scratch canvases with the owner's position at (kAX, kAY), cropped at the end.
    constexpr int kW = 400, kH = 240, kAX = 200, kAY = 130;
    const Skeleton sk = Build(b, pose, {0, kAY * kSub});
    const P &hip = sk.hip, &belt = sk.belt, &chest = sk.chest, &neckTop = sk.neckTop, &head = sk.head;
    const int torsoDown = sk.torsoDown, headDown = sk.headDown;
    const Limb* arms = sk.arms;
    const Limb* legs = sk.legs;

    const auto extraPlace = [&](const RigExtraPart& e, P* root, int* down) {
        switch (e.at) {
        case RigAttach::Head:
            *root = head;
            *down = headDown;
            break;
        case RigAttach::Chest:
            *root = chest;
            *down = torsoDown;
            break;
        case RigAttach::Hips:
            *root = hip;
            *down = torsoDown;
            break;
        case RigAttach::BackHand:
            *root = arms[0].end;
            *down = arms[0].lowerDown;
            break;
        case RigAttach::FrontHand:
            *root = arms[1].end;
            *down = arms[1].lowerDown;
            break;
        }
        *down += e.angle + (e.slot >= 0 && e.slot < 2 ? pose.extra[e.slot] : 0);
    };
    const auto drawExtra = [&](Raster& c, const RigExtraPart& e, int darken) {
        P root{};
        int down = 0;
        extraPlace(e, &root, &down);
        switch (e.shape) {
        case RigShape::Stick:
            Capsule(c, root, Along(root, down, e.length), e.radius, std::max(1, e.radius - 1), e.ramp, b.shades,
                    darken);
            break;
        case RigShape::Blob:
            Disc(c, Along(root, down, e.length), e.radius, e.ramp, b.shades, darken);
            break;
        case RigShape::Cap: {
            // Brim across the head's top, crown above it.
            const P top = Along(head, headDown + 180, b.headRadius - 2);
            Capsule(c, Along(top, headDown + 90, b.headRadius + 2), Along(top, headDown - 90, b.headRadius), 1, 1,
                    e.ramp, b.shades, darken);
            Capsule(c, Along(top, headDown + 180, 2), Along(top, headDown + 180, 2 + e.length), e.radius,
                    std::max(1, e.radius - 2), e.ramp, b.shades, darken);
            break;
        }
        }
    };
    const auto drawArm = [&](Raster& c, const Limb& l, int darken) {
        Capsule(c, l.root, l.mid, b.armRadius + 1, b.armRadius, b.shirt, b.shades, darken);
        Capsule(c, l.mid, l.end, b.armRadius, b.armRadius, b.skin, b.shades, darken);
        Disc(c, l.end, b.handRadius, b.skin, b.shades, darken);
    };
    const auto drawLeg = [&](Raster& c, const Limb& l, int darken) {
        Capsule(c, l.root, l.mid, b.legRadius + 1, b.legRadius, b.trousers, b.shades, darken);
        Capsule(c, l.mid, l.end, b.legRadius, b.legRadius - 1, b.trousers, b.shades, darken);
        Capsule(c, l.end, Along(l.end, l.lowerDown + 90, b.footLength), 2, 2, b.shoes, b.shades, darken);
    };

    // The whole-figure canvases are kept from one drawing to the next and cleared where they were drawn on.
    thread_local SampleCanvas out(kW, kH), layerCanvas(kW, kH);
    out.Clear();
    const auto layer = [&](auto&& draw) {
        layerCanvas.Clear();
        Raster r{layerCanvas, kAX, std::max(b.xStretch16, 1)};
        draw(r);
        layerCanvas.Outline(b.ink);
        out.Stamp(layerCanvas, 0, 0);
    };
    layer([&](Raster& c) {
        for (const RigExtraPart& e : b.extras) {
            if (e.behind) {
                drawExtra(c, e, 1);
            }
        }
        drawArm(c, arms[0], 2);
        drawLeg(c, legs[0], 2);
    });
    layer([&](Raster& c) {
        Capsule(c, belt, chest, b.hipRadius, b.chestRadius, b.shirt, b.shades, 0);
        Capsule(c, hip, belt, b.hipRadius, b.hipRadius, b.trousers, b.shades, 0);
        Capsule(c, Along(hip, torsoDown + 180, b.torso - 1), neckTop, 2, 2, b.skin, b.shades, 1);
        if (b.hairTuft) {
            Disc(c, Along(Along(head, headDown + 180, b.headRadius / 2), headDown - 90, b.headRadius / 3),
                 b.headRadius * 3 / 4, b.hair, b.shades, 0);
        }
        Disc(c, head, b.headRadius, b.skin, b.shades, 0);
        // Nose, then the hair's fringe over the brow.
        Disc(c, Along(Along(head, headDown + 90, b.headRadius), headDown, 1), std::max(1, b.headRadius / 5), b.skin,
             b.shades, 0);
        if (b.hairTuft) {
            const P crown = Along(head, headDown + 180, b.headRadius - 1);
            Capsule(c, Along(crown, headDown - 90, b.headRadius * 2 / 3), Along(crown, headDown + 90, b.headRadius / 2),
                    b.headRadius / 3, std::max(1, b.headRadius / 5), b.hair, b.shades, 0);
            Capsule(c, crown, Along(Along(crown, headDown + 180, b.headRadius / 2), headDown - 90, 2), 2, 1, b.hair,
                    b.shades, 0);
        }
        RigFace_Draw(c.c, kAX + Round(head.x * c.stretch / 16), Round(head.y), b.headRadius, pose.face, true, b.face,
                     c.stretch);
        for (const RigExtraPart& e : b.extras) {
            if (!e.behind && e.at != RigAttach::FrontHand) {
                drawExtra(c, e, 0);
            }
        }
    });
    layer([&](Raster& c) {
        drawLeg(c, legs[1], 0);
        drawArm(c, arms[1], 0);
        for (const RigExtraPart& e : b.extras) {
            if (!e.behind && e.at == RigAttach::FrontHand) {
                drawExtra(c, e, 0);
            }
        }
    });

    int left, top, right, bottom;
    if (!out.Bounds(&left, &top, &right, &bottom)) {
        return {SampleCanvas(1, 1), {0, 0}};
    }
    SampleCanvas cropped(right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const int to = pose.flip ? right - x : x - left;
            cropped.Put(to, y - top, out.At(x, y));
        }
    }
    // Mirrored about the owner's position.
    const int originX = pose.flip ? kAX - right : left - kAX;
    return {std::move(cropped), {int16_t(originX), int16_t(top - kAY)}};
}

ArtSet PoseRig::Render(const RigMotion& m) const
{
    ArtSet set{m.offset, m.delay, m.loop, {}};
    for (int f = 0; f < m.frames; ++f) {
        ArtFrame frame = Draw(PoseAt(m, f));
        for (const RigEvent& e : m.events) {
            if (e.frame == f) {
                frame.events.push_back(e.words);
            }
        }
        set.frames.push_back(std::move(frame));
    }
    return set;
}
