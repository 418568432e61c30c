// A small raster for the sample pictures: filled shapes, gradients, seeded value noise and title letters.
#include "tools/mksample/SamplePictureCanvas.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// std::floor without the library call, for the noise lattice.
double Floor(double v)
{
    if (!(std::abs(v) < 4503599627370496.0)) {
        return std::floor(v);
    }
    const double t = double(int64_t(v));
    return t > v ? t - 1.0 : t;
}

double Smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// The letters titles use, on a 5 x 7 grid; each letter is a few polygons.
struct LetterShape
{
    int count;
    SamplePoint points[12];
};
struct Letter
{
    char ch;
    int shapeCount;
    LetterShape shapes[3];
};
constexpr Letter kLetters[] = {
    {'K',
     3,
     {{4, {{0, 0}, {2, 0}, {2, 7}, {0, 7}}},
      {4, {{1.6, 3.4}, {3.3, 0}, {5.2, 0}, {2.6, 4.6}}},
      {4, {{2.4, 2.8}, {5.2, 7}, {3.3, 7}, {1.6, 4.2}}}}},
    {'I',
     1,
     {{12,
       {{0, 0},
        {5, 0},
        {5, 1.2},
        {3.5, 1.2},
        {3.5, 5.8},
        {5, 5.8},
        {5, 7},
        {0, 7},
        {0, 5.8},
        {1.5, 5.8},
        {1.5, 1.2},
        {0, 1.2}}}}},
    {'V', 1, {{7, {{0, 0}, {2, 0}, {2.5, 4.4}, {3, 0}, {5, 0}, {3.4, 7}, {1.6, 7}}}}},
};

const Letter* FindLetter(char ch)
{
    for (const Letter& l : kLetters) {
        if (l.ch == ch) {
            return &l;
        }
    }
    return nullptr;
}

} // namespace

uint32_t SampleNoise_Hash(uint32_t seed, int x, int y)
{
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

namespace {

// The four corner values of a lattice cell, kept for the cells of the last rows drawn: neighbouring pixels and the
// next rows fall in the same cells, of a few seeds at a time.
struct NoiseCell
{
    uint32_t seed;
    int ix, iy;
    bool valid;
    double corner[4];
};

const double* NoiseCorners(uint32_t seed, int ix, int iy)
{
    constexpr size_t kCells = 2048;
    thread_local NoiseCell cells[kCells];
    const uint32_t slot = (seed * 0x9E3779B1u ^ uint32_t(ix) ^ uint32_t(iy) * 0x85EBCA77u) >> 21;
    NoiseCell& cell = cells[slot & (kCells - 1)];
    if (!cell.valid || cell.ix != ix || cell.iy != iy || cell.seed != seed) {
        auto at = [&](int dx, int dy) { return double(SampleNoise_Hash(seed, ix + dx, iy + dy) >> 8) / 16777215.0; };
        cell = {seed, ix, iy, true, {at(0, 0), at(1, 0), at(0, 1), at(1, 1)}};
    }
    return cell.corner;
}

inline double Lerp(const double* c, double tx, double ty)
{
    const double top = c[0] + (c[1] - c[0]) * tx;
    const double bottom = c[2] + (c[3] - c[2]) * tx;
    return top + (bottom - top) * ty;
}

inline double Value(uint32_t seed, double x, double y)
{
    const double fx = Floor(x), fy = Floor(y);
    return Lerp(NoiseCorners(seed, int(fx), int(fy)), Smooth(x - fx), Smooth(y - fy));
}

// The cell an octave of the fractal used last, and the row it was on: the next pixel along a row is in it most
// of the time.
struct LastCell
{
    uint32_t seed = 0;
    int ix = 0, iy = 0;
    bool valid = false;
    double y = 0, fy = 0, ty = 0;
    bool rowValid = false;
    double corner[4] = {};
};

[[gnu::noinline]] void Refill(LastCell& last, uint32_t seed, int ix, int iy)
{
    const double* c = NoiseCorners(seed, ix, iy);
    last.seed = seed;
    last.ix = ix;
    last.iy = iy;
    last.valid = true;
    for (int k = 0; k < 4; ++k) {
        last.corner[k] = c[k];
    }
}

inline double OctaveValue(LastCell& last, uint32_t seed, double x, double y)
{
    if (!last.rowValid || !(y == last.y)) {
        last.y = y;
        last.fy = Floor(y);
        last.ty = Smooth(y - last.fy);
        last.rowValid = true;
    }
    const double fx = Floor(x);
    const int ix = int(fx), iy = int(last.fy);
    if (!last.valid || last.ix != ix || last.iy != iy || last.seed != seed) [[unlikely]] {
        Refill(last, seed, ix, iy);
    }
    return Lerp(last.corner, Smooth(x - fx), last.ty);
}

// The fractal of a known octave count: the same sums in the same order, the weights constants rather than a chain
// of products, so the octaves overlap.
template <int kOctaves> double FixedFractal(LastCell* last, uint32_t seed, double x, double y)
{
    double sum = 0, total = 0;
    double weight = 1;
    for (int i = 0; i < kOctaves; ++i) {
        sum += OctaveValue(last[i], seed + uint32_t(i) * 101u, x, y) * weight;
        total += weight;
        x *= 2;
        y *= 2;
        weight *= 0.5;
    }
    return sum / total;
}

} // namespace

double SampleNoise_Value(uint32_t seed, double x, double y)
{
    return Value(seed, x, y);
}

double SampleNoise_Fractal(uint32_t seed, double x, double y, int octaves)
{
    constexpr int kRemembered = 8;
    // A row of remembered cells for each of a few groups of seeds: a painter that mixes fields of several seeds
    // pixel by pixel keeps each field's cells.
    thread_local LastCell cells[8][kRemembered];
    LastCell* last = cells[(seed * 0x9E3779B1u) >> 29];
    switch (octaves) {
    case 2:
        return FixedFractal<2>(last, seed, x, y);
    case 3:
        return FixedFractal<3>(last, seed, x, y);
    default:
        break;
    }
    double sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        const uint32_t octaveSeed = seed + uint32_t(i) * 101u;
        sum += (i < kRemembered ? OctaveValue(last[i], octaveSeed, x, y) : Value(octaveSeed, x, y)) * weight;
        total += weight;
        x *= 2;
        y *= 2;
        weight *= 0.5;
    }
    return total > 0 ? sum / total : 0;
}

double SampleNoise_FractalReference(uint32_t seed, double x, double y, int octaves)
{
    double sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        const uint32_t s = seed + uint32_t(i) * 101u;
        const double fx = std::floor(x), fy = std::floor(y);
        const int ix = int(fx), iy = int(fy);
        auto at = [&](int dx, int dy) { return double(SampleNoise_Hash(s, ix + dx, iy + dy) >> 8) / 16777215.0; };
        const double corner[4] = {at(0, 0), at(1, 0), at(0, 1), at(1, 1)};
        sum += Lerp(corner, Smooth(x - fx), Smooth(y - fy)) * weight;
        total += weight;
        x *= 2;
        y *= 2;
        weight *= 0.5;
    }
    return total > 0 ? sum / total : 0;
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// An octave's lattice cells along a row: the top corner, its step to the next column, the bottom corner and its
// step, as Lerp forms them.
struct alignas(32) RowCell
{
    double top, topStep, bottom, bottomStep;
};

// The octaves' cells of a row of points whose lattice columns of octave o run from first[o]; false where a point lies
// too far out for the lattice's integers or the row spans too many cells.
bool RowCells(uint32_t seed, const double* xs, int count, double y, int octaves, std::vector<RowCell>& cells,
              int (&first)[4], size_t (&offset)[4], double (&ty)[4])
{
    // Two points at a time; a NaN fails the bound (and its place in the least and greatest does not matter then).
    __m128d low = _mm_set1_pd(xs[0]), high = low, inside = _mm_castsi128_pd(_mm_set1_epi32(-1));
    const __m128d bound = _mm_set1_pd(65536.0), negativeBound = _mm_set1_pd(-65536.0);
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128d v = _mm_loadu_pd(xs + i);
        low = _mm_min_pd(low, v);
        high = _mm_max_pd(high, v);
        inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmplt_pd(v, bound), _mm_cmpgt_pd(v, negativeBound)));
    }
    for (; i < count; ++i) {
        const __m128d v = _mm_set1_pd(xs[i]);
        low = _mm_min_pd(low, v);
        high = _mm_max_pd(high, v);
        inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmplt_pd(v, bound), _mm_cmpgt_pd(v, negativeBound)));
    }
    const double lo = std::min(_mm_cvtsd_f64(low), _mm_cvtsd_f64(_mm_unpackhi_pd(low, low)));
    const double hi = std::max(_mm_cvtsd_f64(high), _mm_cvtsd_f64(_mm_unpackhi_pd(high, high)));
    if (_mm_movemask_pd(inside) != 3 || !(std::abs(y) < 65536.0)) {
        return false;
    }
    cells.clear();
    double scale = 1;
    for (int o = 0; o < octaves; ++o, scale *= 2) {
        const double fy = Floor(y * scale);
        ty[o] = Smooth(y * scale - fy);
        const int iy = int(fy), ix0 = int(Floor(lo * scale)), ix1 = int(Floor(hi * scale));
        if (ix1 - ix0 > 4096) {
            return false;
        }
        first[o] = ix0;
        offset[o] = cells.size();
        const uint32_t s = seed + uint32_t(o) * 101u;
        auto at = [&](int ix, int row) { return double(SampleNoise_Hash(s, ix, row) >> 8) / 16777215.0; };
        double top = at(ix0, iy), bottom = at(ix0, iy + 1);
        for (int ix = ix0; ix <= ix1; ++ix) {
            const double nextTop = at(ix + 1, iy), nextBottom = at(ix + 1, iy + 1);
            cells.push_back({top, nextTop - top, bottom, nextBottom - bottom});
            top = nextTop;
            bottom = nextBottom;
        }
    }
    return true;
}

// Four points of the fractal. No fused multiply-adds: the products and sums round as the scalar ones do.
__attribute__((target("avx2"))) void FractalRowWide(const double* xs, int count, int octaves, const RowCell* cells,
                                                     const int (&first)[4], const size_t (&offset)[4],
                                                     const double (&ty)[4], double total, double* out)
{
    const __m256d two = _mm256_set1_pd(2.0), three = _mm256_set1_pd(3.0), sum0 = _mm256_setzero_pd();
    const __m256d divisor = _mm256_set1_pd(total);
    for (int i = 0; i + 4 <= count; i += 4) {
        __m256d x = _mm256_loadu_pd(xs + i);
        __m256d sum = sum0;
        double weight = 1;
        for (int o = 0; o < octaves; ++o) {
            const __m256d fx = _mm256_floor_pd(x);
            const __m256d tx = _mm256_sub_pd(x, fx);
            const __m256d sx = _mm256_mul_pd(_mm256_mul_pd(tx, tx), _mm256_sub_pd(three, _mm256_mul_pd(two, tx)));
            const __m128i cell = _mm_sub_epi32(_mm256_cvttpd_epi32(fx), _mm_set1_epi32(first[o]));
            const RowCell* row = cells + offset[o];
            __m256d top, bottom, topStep, bottomStep;
            const int one = _mm_cvtsi128_si32(cell);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(cell, _mm_set1_epi32(one))) == 0xFFFF) {
                // All four in one cell, as most are: its values spread to the lanes.
                const RowCell& c = row[one];
                top = _mm256_set1_pd(c.top);
                topStep = _mm256_set1_pd(c.topStep);
                bottom = _mm256_set1_pd(c.bottom);
                bottomStep = _mm256_set1_pd(c.bottomStep);
            } else {
                alignas(16) int32_t index[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(index), cell);
                const __m256d r0 = _mm256_load_pd(&row[index[0]].top), r1 = _mm256_load_pd(&row[index[1]].top);
                const __m256d r2 = _mm256_load_pd(&row[index[2]].top), r3 = _mm256_load_pd(&row[index[3]].top);
                const __m256d lo01 = _mm256_unpacklo_pd(r0, r1), hi01 = _mm256_unpackhi_pd(r0, r1);
                const __m256d lo23 = _mm256_unpacklo_pd(r2, r3), hi23 = _mm256_unpackhi_pd(r2, r3);
                top = _mm256_permute2f128_pd(lo01, lo23, 0x20);
                bottom = _mm256_permute2f128_pd(lo01, lo23, 0x31);
                topStep = _mm256_permute2f128_pd(hi01, hi23, 0x20);
                bottomStep = _mm256_permute2f128_pd(hi01, hi23, 0x31);
            }
            const __m256d upper = _mm256_add_pd(top, _mm256_mul_pd(topStep, sx));
            const __m256d lower = _mm256_add_pd(bottom, _mm256_mul_pd(bottomStep, sx));
            const __m256d v =
                _mm256_add_pd(upper, _mm256_mul_pd(_mm256_sub_pd(lower, upper), _mm256_set1_pd(ty[o])));
            sum = _mm256_add_pd(sum, _mm256_mul_pd(v, _mm256_set1_pd(weight)));
            x = _mm256_mul_pd(x, two);
            weight *= 0.5;
        }
        _mm256_storeu_pd(out + i, _mm256_div_pd(sum, divisor));
    }
}
#endif

} // namespace

void SampleNoise_FractalRow(uint32_t seed, const double* xs, int count, double y, int octaves, double* out)
{
    int done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = Cpu_HasAvx2();
    if (wide && count >= 4 && octaves >= 1 && octaves <= 4) {
        thread_local std::vector<RowCell> cells;
        int first[4];
        size_t offset[4];
        double ty[4];
        if (RowCells(seed, xs, count, y, octaves, cells, first, offset, ty)) {
            double total = 0, weight = 1;
            for (int o = 0; o < octaves; ++o) {
                total += weight;
                weight *= 0.5;
            }
            FractalRowWide(xs, count, octaves, cells.data(), first, offset, ty, total, out);
            done = count & ~3;
        }
    }
#endif
    for (int i = done; i < count; ++i) {
        out[i] = SampleNoise_Fractal(seed, xs[i], y, octaves);
    }
}

SampleRgb SamplePictureCanvas::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
        return {};
    }
    const uint8_t* p = picture_.At(x, y);
    return {p[0], p[1], p[2]};
}

void SamplePictureCanvas::VerticalGradient(int y0, int y1, SampleRgb top, SampleRgb bottom)
{
    const int span = std::max(1, y1 - y0 - 1);
    for (int y = std::max(0, y0); y < std::min(Height(), y1); ++y) {
        const SampleRgb c = SampleRgb_Mix(top, bottom, double(y - y0) / span);
        if (Width() <= 0) {
            continue;
        }
        // Sixteen pixels of the colour made by doubling, then laid along the row, the last part cut to fit.
        uint8_t sixteen[48];
        sixteen[0] = uint8_t(c.r);
        sixteen[1] = uint8_t(c.g);
        sixteen[2] = uint8_t(c.b);
        std::memcpy(sixteen + 3, sixteen, 3);
        std::memcpy(sixteen + 6, sixteen, 6);
        std::memcpy(sixteen + 12, sixteen, 12);
        std::memcpy(sixteen + 24, sixteen, 24);
        uint8_t* p = picture_.At(0, y);
        const size_t row = size_t(Width()) * 3;
        size_t done = 0;
        for (; done + 48 <= row; done += 48) {
            std::memcpy(p + done, sixteen, 48);
        }
        std::memcpy(p + done, sixteen, row - done);
    }
}

void SamplePictureCanvas::FillRect(int x0, int y0, int x1, int y1, SampleRgb c, double alpha)
{
    for (int y = std::max(0, y0); y < std::min(Height(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(Width(), x1); ++x) {
            Plot(x, y, c, alpha);
        }
    }
}

void SamplePictureCanvas::FillRoundRect(int x0, int y0, int x1, int y1, int radius, SampleRgb c, double alpha)
{
    const double rx = radius, ry = radius / 2.0;
    for (int y = std::max(0, y0); y < std::min(Height(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(Width(), x1); ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double dx = std::max({x0 + rx - px, px - (x1 - rx), 0.0}) / rx;
            const double dy = std::max({y0 + ry - py, py - (y1 - ry), 0.0}) / ry;
            if (dx * dx + dy * dy <= 1.0) {
                Plot(x, y, c, alpha);
            }
        }
    }
}

void SamplePictureCanvas::FillEllipse(double cx, double cy, double rx, double ry, SampleRgb c, double alpha)
{
    if (rx <= 0 || ry <= 0) {
        return;
    }
    for (int y = std::max(0, int(cy - ry)); y <= std::min(Height() - 1, int(cy + ry)); ++y) {
        for (int x = std::max(0, int(cx - rx)); x <= std::min(Width() - 1, int(cx + rx)); ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) {
                Plot(x, y, c, alpha);
            }
        }
    }
}

namespace {

// The columns of a light, each as its offset from the centre over the radius.
const std::vector<double>& GlowColumns(int xFrom, int xTo, double cx, double rx)
{
    thread_local std::vector<double> columns;
    columns.resize(size_t(xTo - xFrom + 1));
    for (int x = xFrom; x <= xTo; ++x) {
        columns[size_t(x - xFrom)] = (x + 0.5 - cx) / rx;
    }
    return columns;
}

#ifdef __SSE2__
// SampleRound255 of two values that are not NaN, as 32-bit integers in the low lanes: below 0 gives 0 and from
// 255.25 on 255 as the plain form does, and in between the whole part is rounded up by the same fraction test.
inline __m128i Round255Pair(__m128d v)
{
    v = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.25));
    const __m128i whole = _mm_cvttpd_epi32(v);
    const __m128d part = _mm_sub_pd(v, _mm_cvtepi32_pd(whole));
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(part, _mm_set1_pd(0.5))), 0x08);
    return _mm_sub_epi32(whole, up);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The alphas of a light's row four pixels at a time, x from `from` while x + 3 <= to, into alphas (one a pixel
// from `from`); returns the first x left. A pixel the light leaves gets 0: the pixels it lights are exactly those
// of alpha above 0, and of those it covers whole exactly those of alpha 1 or more.
__attribute__((target("avx2"))) int GlowAlphasWide(const double* columns, int from, int to, double dy2,
                                                   double strength, double* alphas)
{
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    const __m256d power = _mm256_set1_pd(strength), down = _mm256_set1_pd(dy2);
    int x = from;
    for (; x + 3 <= to; x += 4) {
        const __m256d dx = _mm256_loadu_pd(columns + (x - from));
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), down);
        const __m256d inside = _mm256_cmp_pd(d2, one, _CMP_LT_OQ);
        if (_mm256_movemask_pd(inside) == 0) {
            _mm256_storeu_pd(alphas + (x - from), zero);
            continue;
        }
        const __m256d d = _mm256_sqrt_pd(d2);
        const __m256d rest = _mm256_sub_pd(one, d);
        const __m256d alpha = _mm256_mul_pd(_mm256_mul_pd(power, rest), rest);
        const __m256d lit = _mm256_and_pd(_mm256_and_pd(inside, _mm256_cmp_pd(d, one, _CMP_LT_OQ)),
                                          _mm256_cmp_pd(alpha, zero, _CMP_GT_OQ));
        _mm256_storeu_pd(alphas + (x - from), _mm256_and_pd(lit, alpha));
    }
    return x;
}

// Four pixels of a light's row at a time from their alphas (GlowAlphasWide's), x from `from` up to end. The twelve
// bytes of four pixels are blended as twelve lanes, each with its pixel's alpha, by the products and rounding of
// Blend; lanes of pixels the light leaves keep their bytes.
__attribute__((target("avx2"))) void GlowBlendWide(uint8_t* row, const double* alphas, int from, int end,
                                                   SampleRgb c)
{
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    const __m256d top = _mm256_set1_pd(255.25);
    const __m256d colour[3] = {_mm256_setr_pd(c.r, c.g, c.b, c.r), _mm256_setr_pd(c.g, c.b, c.r, c.g),
                               _mm256_setr_pd(c.b, c.r, c.g, c.b)};
    const int fr = std::clamp(c.r, 0, 255), fg = std::clamp(c.g, 0, 255), fb = std::clamp(c.b, 0, 255);
    const __m128i full[3] = {_mm_setr_epi32(fr, fg, fb, fr), _mm_setr_epi32(fg, fb, fr, fg),
                             _mm_setr_epi32(fb, fr, fg, fb)};
    for (int x = from; x < end; x += 4) {
        const __m256d alpha = _mm256_loadu_pd(alphas + (x - from));
        const __m256d lit = _mm256_cmp_pd(alpha, zero, _CMP_GT_OQ);
        if (_mm256_movemask_pd(lit) == 0) {
            continue;
        }
        const __m256d whole = _mm256_cmp_pd(alpha, one, _CMP_GE_OQ);
        // Pixel k's alpha and flags spread over its three lanes: 0 0 0 1, 1 1 2 2, 2 3 3 3; the flags as 32-bit
        // lanes (the low halves of the 64-bit masks).
        const __m256d alphas3[3] = {_mm256_permute4x64_pd(alpha, 0x40), _mm256_permute4x64_pd(alpha, 0xA5),
                                    _mm256_permute4x64_pd(alpha, 0xFE)};
        const __m256i narrow = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
        const __m128i litLanes =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(lit), narrow));
        const __m128i wholeLanes =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(whole), narrow));
        const __m128i lits[3] = {_mm_shuffle_epi32(litLanes, 0x40), _mm_shuffle_epi32(litLanes, 0xA5),
                                 _mm_shuffle_epi32(litLanes, 0xFE)};
        const __m128i wholes[3] = {_mm_shuffle_epi32(wholeLanes, 0x40), _mm_shuffle_epi32(wholeLanes, 0xA5),
                                   _mm_shuffle_epi32(wholeLanes, 0xFE)};
        uint8_t* p = row + 3 * x;
        __m128i out[3];
        for (int g = 0; g < 3; ++g) {
            int32_t four;
            std::memcpy(&four, p + 4 * g, 4);
            const __m128i bytes = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(four));
            const __m256d here = _mm256_cvtepi32_pd(bytes);
            __m256d v = _mm256_add_pd(here, _mm256_mul_pd(_mm256_sub_pd(colour[g], here), alphas3[g]));
            v = _mm256_min_pd(_mm256_max_pd(v, zero), top);
            const __m256d trunc = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            const __m256d up = _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(v, trunc), half, _CMP_GE_OQ), one);
            const __m128i mixed = _mm256_cvttpd_epi32(_mm256_add_pd(trunc, up));
            out[g] = _mm_blendv_epi8(bytes, _mm_blendv_epi8(mixed, full[g], wholes[g]), lits[g]);
        }
        const __m128i packed = _mm_packus_epi16(_mm_packus_epi32(out[0], out[1]), _mm_packus_epi32(out[2], out[2]));
        alignas(16) uint8_t twelve[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(twelve), packed);
        std::memcpy(p, twelve, 12);
    }
}

// The alphas of a light over the rows it reaches, which depend only on its place, size and strength and the
// canvas's size: a light drawn again alike (a movie card's frames are the same lights over other backgrounds)
// takes them from here. A light is kept the second time it is seen, within a bound on the memory held; what is
// kept is never changed or dropped, so that it is read without the lock.
struct GlowKey
{
    double cx, cy, rx, ry, strength;
    int width, height;
    bool operator==(const GlowKey&) const = default;
};
struct GlowAlphas
{
    GlowKey key;
    std::vector<double> alphas; // the rows the light reaches one after another, (end - xFrom) pixels each
};
struct GlowMemo
{
    std::mutex lock;
    std::vector<GlowKey> seen;
    std::vector<std::unique_ptr<const GlowAlphas>> kept;
    size_t bytes = 0;
};
constexpr size_t kGlowSeenKeys = 64;
constexpr size_t kGlowKeptBytes = size_t(8) << 20;
#endif

} // namespace

void SamplePictureCanvas::GlowReference(double cx, double cy, double rx, double ry, SampleRgb c, double strength)
{
    if (rx <= 0 || ry <= 0) {
        return;
    }
    for (int y = std::max(0, int(cy - ry)); y <= std::min(Height() - 1, int(cy + ry)); ++y) {
        for (int x = std::max(0, int(cx - rx)); x <= std::min(Width() - 1, int(cx + rx)); ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double alpha = strength * (1.0 - d) * (1.0 - d);
            if (d < 1.0) {
                Plot(x, y, c, alpha);
            }
        }
    }
}

void SamplePictureCanvas::Glow(double cx, double cy, double rx, double ry, SampleRgb c, double strength)
{
    if (rx <= 0 || ry <= 0) {
        return;
    }
    const int xFrom = std::max(0, int(cx - rx)), xTo = std::min(Width() - 1, int(cx + rx));
    if (xTo < xFrom) {
        return;
    }
    // The same per-pixel arithmetic as GlowReference, with each column's offset worked out once, the square root
    // taken only inside the unit circle (d2 >= 1 gives d >= 1) and, where the processor has it, two pixels at once.
    const std::vector<double>& columns = GlowColumns(xFrom, xTo, cx, rx);
#ifdef __SSE2__
    const __m128d one = _mm_set1_pd(1.0), power = _mm_set1_pd(strength);
    const __m128d colour[3] = {_mm_set1_pd(c.r), _mm_set1_pd(c.g), _mm_set1_pd(c.b)};
    const int full[3] = {std::clamp(c.r, 0, 255), std::clamp(c.g, 0, 255), std::clamp(c.b, 0, 255)};
#endif
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = Cpu_HasAvx2();
    // The wide rows' pixels run from xFrom to wideEnd, whole groups of four; their alphas are worked out a row at
    // a time, or taken from the memo for a light drawn alike before.
    const int wideEnd = xFrom + (xTo - xFrom + 1) / 4 * 4;
    const size_t wideCount = size_t(wideEnd - xFrom);
    static GlowMemo memo;
    const GlowKey key{cx, cy, rx, ry, strength, Width(), Height()};
    const double* kept = nullptr;
    std::unique_ptr<GlowAlphas> keep;
    thread_local std::vector<double> rowAlphas;
    if (wide && wideCount > 0) {
        std::lock_guard<std::mutex> hold(memo.lock);
        const auto at = std::find_if(memo.kept.begin(), memo.kept.end(), [&](const auto& a) { return a->key == key; });
        if (at != memo.kept.end()) {
            kept = (*at)->alphas.data();
        } else if (std::find(memo.seen.begin(), memo.seen.end(), key) != memo.seen.end()) {
            const size_t rows = size_t(std::min(Height() - 1, int(cy + ry)) - std::max(0, int(cy - ry)) + 1);
            keep = std::make_unique<GlowAlphas>(GlowAlphas{key, {}});
            keep->alphas.reserve(rows * wideCount);
        } else {
            if (memo.seen.size() == kGlowSeenKeys) {
                memo.seen.erase(memo.seen.begin());
            }
            memo.seen.push_back(key);
        }
        rowAlphas.resize(wideCount);
    }
#endif
    for (int y = std::max(0, int(cy - ry)); y <= std::min(Height() - 1, int(cy + ry)); ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        const double dy2 = dy * dy;
        if (!(dy2 < 1.0)) {
            continue;
        }
        uint8_t* row = picture_.At(0, y);
        int x = xFrom;
#if defined(__x86_64__) && defined(__GNUC__)
        if (wide && wideCount > 0) {
            const double* alphas = kept;
            if (kept) {
                kept += wideCount;
            } else {
                GlowAlphasWide(columns.data(), xFrom, xTo, dy2, strength, rowAlphas.data());
                alphas = rowAlphas.data();
                if (keep) {
                    keep->alphas.insert(keep->alphas.end(), rowAlphas.begin(), rowAlphas.end());
                }
            }
            GlowBlendWide(row, alphas, xFrom, wideEnd, c);
            x = wideEnd;
        }
#endif
#ifdef __SSE2__
        for (; x < xTo; x += 2) {
            const __m128d dx = _mm_loadu_pd(columns.data() + (x - xFrom));
            const __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_set1_pd(dy2));
            const __m128d inside = _mm_cmplt_pd(d2, one);
            if (_mm_movemask_pd(inside) == 0) {
                continue;
            }
            const __m128d d = _mm_sqrt_pd(d2);
            const __m128d rest = _mm_sub_pd(one, d);
            const __m128d alpha = _mm_mul_pd(_mm_mul_pd(power, rest), rest);
            const int lit = _mm_movemask_pd(
                _mm_and_pd(_mm_and_pd(inside, _mm_cmplt_pd(d, one)), _mm_cmpgt_pd(alpha, _mm_setzero_pd())));
            if (lit == 0) {
                continue;
            }
            const int whole = _mm_movemask_pd(_mm_cmpge_pd(alpha, one));
            uint8_t* p = row + 3 * x;
            int32_t mixed[3][4];
            for (int ch = 0; ch < 3; ++ch) {
                const __m128d here = _mm_set_pd(p[3 + ch], p[ch]);
                const __m128d v = _mm_add_pd(here, _mm_mul_pd(_mm_sub_pd(colour[ch], here), alpha));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed[ch]), Round255Pair(v));
            }
            for (int lane = 0; lane < 2; ++lane) {
                if (lit & (1 << lane)) {
                    const bool all = (whole >> lane) & 1;
                    for (int ch = 0; ch < 3; ++ch) {
                        p[3 * lane + ch] = uint8_t(all ? full[ch] : mixed[ch][lane]);
                    }
                }
            }
        }
#endif
        for (; x <= xTo; ++x) {
            const double dx = columns[size_t(x - xFrom)];
            const double d2 = dx * dx + dy2;
            if (!(d2 < 1.0)) {
                continue;
            }
            const double d = std::sqrt(d2);
            const double alpha = strength * (1.0 - d) * (1.0 - d);
            if (d < 1.0 && alpha > 0) {
                Blend(row + 3 * x, c, alpha);
            }
        }
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (keep) {
        std::lock_guard<std::mutex> hold(memo.lock);
        const size_t bytes = keep->alphas.size() * sizeof(double);
        const bool there =
            std::any_of(memo.kept.begin(), memo.kept.end(), [&](const auto& a) { return a->key == key; });
        if (!there && memo.bytes + bytes <= kGlowKeptBytes) {
            memo.bytes += bytes;
            memo.kept.push_back(std::move(keep));
        }
    }
#endif
}

void SamplePictureCanvas::FillPolygon(std::span<const SamplePoint> points, SampleRgb c, double alpha)
{
    if (points.size() < 3) {
        return;
    }
    std::vector<double> crossings;
    for (int y = 0; y < Height(); ++y) {
        const double py = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const SamplePoint& a = points[i];
            const SamplePoint& b = points[(i + 1) % points.size()];
            if ((a.y <= py) != (b.y <= py)) {
                crossings.push_back(a.x + (py - a.y) / (b.y - a.y) * (b.x - a.x));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixels whose centres lie between the two crossings.
            const int from = int(std::ceil(crossings[i] - 0.5));
            const int to = int(std::ceil(crossings[i + 1] - 0.5));
            for (int x = std::max(0, from); x < std::min(Width(), to); ++x) {
                Plot(x, y, c, alpha);
            }
        }
    }
}

int SamplePictureCanvas::TextWidth(std::string_view text, int unitWidth)
{
    return text.empty() ? 0 : int(text.size()) * 6 * unitWidth - unitWidth;
}

void SamplePictureCanvas::DrawTitleText(std::string_view text, int x, int y, int unitWidth, int unitHeight,
                                        SampleRgb face, SampleRgb light, SampleRgb dark)
{
    const double edgeX = std::max(1, unitWidth / 6), edgeY = std::max(1, unitHeight / 6);
    for (size_t i = 0; i < text.size(); ++i) {
        const Letter* letter = FindLetter(text[i]);
        if (!letter) {
            continue;
        }
        const double left = x + double(i) * 6 * unitWidth;
        // The dark copy down right and the light copy up left show at the edges as a bevel.
        const struct
        {
            double dx, dy;
            SampleRgb colour;
        } layers[] = {{edgeX, edgeY, dark}, {-edgeX, -edgeY, light}, {0, 0, face}};
        for (const auto& layer : layers) {
            for (int s = 0; s < letter->shapeCount; ++s) {
                const LetterShape& shape = letter->shapes[s];
                SamplePoint points[12];
                for (int k = 0; k < shape.count; ++k) {
                    points[k] = {left + layer.dx + shape.points[k].x * unitWidth,
                                 y + layer.dy + shape.points[k].y * unitHeight};
                }
                FillPolygon(std::span(points, size_t(shape.count)), layer.colour);
            }
        }
    }
}
