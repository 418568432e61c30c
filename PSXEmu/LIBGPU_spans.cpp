// Rasteriser inner loops: span fillers, the sprite blitter and the rectangle fills, one instance per pixel layout,
// blend mode and texel kind, chosen once per call through constant function tables.
#include "PSXEmu/LIBGPU_raster.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#define KIV_SSSE3 __attribute__((target("ssse3")))
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define KIV_RASTER_AVX2 1
#include <immintrin.h>
#else
#define KIV_RASTER_AVX2 0
#endif

bool gRasterVectorBlend = true;

#if KIV_RASTER_AVX2
bool gRasterWideStores = Cpu_HasAvx2();
#else
bool gRasterWideStores = false;
#endif

namespace {

// n pixels of one value, eight per 128-bit store where the target has them.
inline void FillPixels(uint16_t* p, int32_t n, uint16_t value)
{
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi16(int16_t(value));
    for (; n >= 32; n -= 32, p += 32) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 24), v);
    }
    for (; n >= 8; n -= 8, p += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
#endif
    for (; n > 0; --n) {
        *p++ = value;
    }
}

#if KIV_RASTER_AVX2
// The same in 32-byte stores: a long fill is bound by the number of stores, and these write a row in half as
// many. Short spans keep the 16-byte stores (the wider ones measured slower there). From 64 pixels on: one
// unaligned store at each end, aligned ones between (so none splits a cache line); the overlaps write the same
// value again.
__attribute__((target("avx2"), always_inline)) inline void FillPixelsWide(uint16_t* p, int32_t n, uint16_t value)
{
    if (n < 64) {
        FillPixels(p, n, value);
        return;
    }
    const __m256i v = _mm256_set1_epi16(int16_t(value));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    auto* q = reinterpret_cast<__m256i*>((reinterpret_cast<uintptr_t>(p) + 32) & ~uintptr_t(31));
    auto* const last = reinterpret_cast<__m256i*>(p + n - 16);
    for (; q + 4 <= last; q += 4) {
        _mm256_store_si256(q, v);
        _mm256_store_si256(q + 1, v);
        _mm256_store_si256(q + 2, v);
        _mm256_store_si256(q + 3, v);
    }
    for (; q < last; ++q) {
        _mm256_store_si256(q, v);
    }
    _mm256_storeu_si256(last, v);
}
#endif

template <class L> struct Pix
{
    static constexpr uint16_t kMaskBit = uint16_t(1u << L::kMask);
    static int R(uint32_t p) { return int(p >> L::kRed) & 31; }
    static int G(uint32_t p) { return int(p >> L::kGreen) & 31; }
    static int B(uint32_t p) { return int(p >> L::kBlue) & 31; }
    static uint16_t Pack(int r, int g, int b) { return uint16_t(r << L::kRed | g << L::kGreen | b << L::kBlue); }
};

template <class L, int Mode> inline uint16_t BlendF(int fr, int fg, int fb, uint16_t bg)
{
    const BlendModeTables& t = BlendTable[Mode];
    using P = Pix<L>;
    return uint16_t(t.c[0][fr][P::R(bg)] | t.c[1][fg][P::G(bg)] | t.c[2][fb][P::B(bg)]);
}

template <class L, int Mode> inline uint16_t Blend(uint16_t f, uint16_t bg)
{
    using P = Pix<L>;
    return BlendF<L, Mode>(P::R(f), P::G(f), P::B(f), bg);
}

template <class L> inline uint16_t Modulate(uint16_t t, const uint16_t* mr, const uint16_t* mg, const uint16_t* mb)
{
    using P = Pix<L>;
    return uint16_t(mr[P::R(t)] | mg[P::G(t)] | mb[P::B(t)]);
}

// Texel fetch by colour mode from a row and column of the page; every address wraps inside the memory.
template <int CM>
inline uint16_t Fetch(const uint16_t* vram, uint32_t texelIndex, uint32_t clutIndex, int32_t u, int32_t row)
{
    if constexpr (CM == 2) {
        return vram[(texelIndex + uint32_t(row) * kVramWidth + uint32_t(u)) & kVramPixelMask];
    } else {
        const auto* bytes = reinterpret_cast<const uint8_t*>(vram);
        const uint32_t rowByte = texelIndex * 2 + uint32_t(row) * kVramPitch;
        if constexpr (CM == 0) {
            const uint8_t byte = bytes[(rowByte + uint32_t(u >> 1)) & kVramByteMask];
            const uint32_t nibble = (u & 1) ? uint32_t(byte >> 4) : uint32_t(byte & 15);
            return vram[(clutIndex + nibble) & kVramPixelMask];
        } else {
            const uint8_t byte = bytes[(rowByte + uint32_t(u)) & kVramByteMask];
            return vram[(clutIndex + byte) & kVramPixelMask];
        }
    }
}

// Which edge fields a span family reads, so the row loop steps only those.
enum class Fields { X, Colour, Texel };

template <Fields F> inline void StepEdge(EdgeState& e, const EdgeStep& s)
{
    e.x += s.x;
    if constexpr (F == Fields::Colour) {
        e.r += s.r;
        e.g += s.g;
        e.b += s.b;
    } else if constexpr (F == Fields::Texel) {
        e.u += s.u;
        e.v += s.v;
    }
}

// The row loop every span routine shares: the edge with the smaller x is left for the row; pixels xs..xe-1 are
// drawn; body(row, xs, xe, n, left, right) with n the unclamped width. Always inlined, so that a body with
// another instruction set than the default is inlined into its caller of the same set.
template <Fields F, class Body> __attribute__((always_inline)) inline void ForEachRow(uint16_t* row, int rows, Body&& body)
{
    // Local copies: the pixel stores may alias anything, the edges then stay in registers.
    RasterState& rs = gRaster;
    EdgeState a = rs.left, b = rs.right;
    const EdgeStep sa = rs.leftStep, sb = rs.rightStep;
    for (int i = 0; i < rows; ++i, row += kVramWidth) {
        const bool swap = b.x < a.x;
        const int32_t xs = (swap ? b.x : a.x) >> 16, xe = (swap ? a.x : b.x) >> 16;
        const int32_t n = xe - xs;
        // Rounding in the gouraud edge steps can leave an edge a fraction outside the clip.
        const int32_t cs = std::max(xs, 0), ce = std::min(xe, int32_t(kVramWidth));
        if (n > 0 && ce > cs) {
            if constexpr (F == Fields::X) {
                body(row, cs, ce);
            } else {
                body(row, cs, ce, n, swap ? b : a, swap ? a : b);
            }
        }
        StepEdge<F>(a, sa);
        StepEdge<F>(b, sb);
    }
    rs.left = a;
    rs.right = b;
}

// Rows between two upright edges (no step in x) share one span: the row loop's clamps are worked out once and
// fill(first, rows, n) writes n pixels from first on in each of the rows. False where an edge slants.
template <class Fill> __attribute__((always_inline)) inline bool UprightRows(uint16_t* row, int rows, Fill&& fill)
{
    const RasterState& rs = gRaster;
    if (rs.leftStep.x != 0 || rs.rightStep.x != 0) {
        return false;
    }
    const int32_t xs = std::min(rs.left.x, rs.right.x) >> 16, xe = std::max(rs.left.x, rs.right.x) >> 16;
    const int32_t cs = std::max(xs, 0), ce = std::min(xe, int32_t(kVramWidth));
    if (rows > 0 && xe > xs && ce > cs) {
        fill(row + cs, rows, ce - cs);
    }
    return true;
}

#if defined(__SSE2__)
// K 16-byte stores a row, at 0, 8, ... and the last ending at pixel n (over the one before it where n is no multiple
// of eight, writing the same value again).
template <int K> void FillRowsOf(uint16_t* p, int rows, int32_t n, __m128i v)
{
    const int32_t last = n - 8;
    for (int i = 0; i < rows; ++i, p += kVramWidth) {
        for (int k = 0; k + 1 < K; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8 * k), v);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + last), v);
    }
}
#endif

// rows rows of n pixels (n < 64) from p on, a video-memory row apart; the stores of a row are chosen once.
inline void FillRows(uint16_t* p, int rows, int32_t n, uint16_t value)
{
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi16(int16_t(value));
    switch ((n + 7) / 8) {
    case 1:
        break;
    case 2:
        return FillRowsOf<2>(p, rows, n, v);
    case 3:
        return FillRowsOf<3>(p, rows, n, v);
    case 4:
        return FillRowsOf<4>(p, rows, n, v);
    case 5:
        return FillRowsOf<5>(p, rows, n, v);
    case 6:
        return FillRowsOf<6>(p, rows, n, v);
    case 7:
        return FillRowsOf<7>(p, rows, n, v);
    default:
        return FillRowsOf<8>(p, rows, n, v);
    }
    if (n == 8) {
        return FillRowsOf<1>(p, rows, n, v);
    }
#endif
    for (int i = 0; i < rows; ++i, p += kVramWidth) {
        for (int32_t x = 0; x < n; ++x) {
            p[x] = value;
        }
    }
}

#if KIV_RASTER_AVX2
__attribute__((target("avx2"))) void FillRowsWide(uint16_t* p, int rows, int32_t n, uint16_t value)
{
    for (int i = 0; i < rows; ++i, p += kVramWidth) {
        FillPixelsWide(p, n, value);
    }
}
#endif

// rows rows of n pixels from p: short rows by the fixed-store fill, long ones a row at a time.
__attribute__((always_inline)) inline void FillBlock(uint16_t* p, int rows, int32_t n, uint16_t value)
{
    if (n < 64) {
        FillRows(p, rows, n, value);
        return;
    }
#if KIV_RASTER_AVX2
    if (gRasterWideStores) {
        FillRowsWide(p, rows, n, value);
        return;
    }
#endif
    for (int i = 0; i < rows; ++i, p += kVramWidth) {
        FillPixels(p, n, value);
    }
}

#if KIV_RASTER_AVX2
__attribute__((target("avx2"))) void SpanFlatWide(uint16_t* row, int rows, uint16_t pixel)
{
    if (UprightRows(row, rows, [pixel](uint16_t* p, int count, int32_t n) { FillBlock(p, count, n, pixel); })) {
        return;
    }
    ForEachRow<Fields::X>(row, rows, [pixel](uint16_t* p, int32_t xs, int32_t xe) __attribute__((target("avx2"))) {
        FillPixelsWide(p + xs, xe - xs, pixel);
    });
}
#endif

template <class L> void SpanFlatT(uint16_t* row, int rows)
{
    const uint16_t pixel = gRaster.flat;
#if KIV_RASTER_AVX2
    if (gRasterWideStores) {
        SpanFlatWide(row, rows, pixel);
        return;
    }
#endif
    if (UprightRows(row, rows, [pixel](uint16_t* p, int count, int32_t n) { FillBlock(p, count, n, pixel); })) {
        return;
    }
    ForEachRow<Fields::X>(row, rows,
                          [pixel](uint16_t* p, int32_t xs, int32_t xe) { FillPixels(p + xs, xe - xs, pixel); });
}

template <class L, int Mode> void SpanFlatSemiT(uint16_t* row, int rows)
{
    using P = Pix<L>;
    const BlendModeTables& t = BlendTable[Mode];
    const uint16_t* tr = t.c[0][gRaster.flatR];
    const uint16_t* tg = t.c[1][gRaster.flatG];
    const uint16_t* tb = t.c[2][gRaster.flatB];
    ForEachRow<Fields::X>(row, rows, [=](uint16_t* p, int32_t xs, int32_t xe) {
        for (int32_t x = xs; x < xe; ++x) {
            const uint16_t bg = p[x];
            p[x] = uint16_t(tr[P::R(bg)] | tg[P::G(bg)] | tb[P::B(bg)]);
        }
    });
}

template <class L, bool Semi, int Mode> void SpanGouraudT(uint16_t* row, int rows)
{
    using P = Pix<L>;
    ForEachRow<Fields::Colour>(
        row, rows, [](uint16_t* p, int32_t xs, int32_t xe, int32_t n, const EdgeState& l, const EdgeState& r) {
            const int32_t recip = PSXEMU_Reciprocal(n + 1);
            const int32_t sr = MulShift16(r.r - l.r, recip), sg = MulShift16(r.g - l.g, recip),
                          sb = MulShift16(r.b - l.b, recip);
            int32_t cr = l.r, cg = l.g, cb = l.b;
            for (int32_t x = xs; x < xe; ++x) {
                const int fr = (cr >> 16) & 31, fg = (cg >> 16) & 31, fb = (cb >> 16) & 31;
                if constexpr (Semi) {
                    p[x] = BlendF<L, Mode>(fr, fg, fb, p[x]);
                } else {
                    p[x] = P::Pack(fr, fg, fb);
                }
                cr += sr;
                cg += sg;
                cb += sb;
            }
        });
}

// Whether the blend table of a mode holds the rule it is built with at the layout's positions; a fill can then
// blend eight pixels at a time with vector arithmetic that gives the table's pixels. Compared once a table
// generation.
template <class L> bool StandardBlendTable(int mode)
{
    static uint32_t seen[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
    static bool holds[4];
    static const std::array<BlendModeTables, 4> standard = [] {
        std::array<BlendModeTables, 4> e{};
        for (int f = 0; f < 32; ++f) {
            for (int b = 0; b < 32; ++b) {
                const int v[4] = {(b + f) >> 1, std::min(b + f, 31), std::max(b - f, 0), std::min(b + (f >> 2), 31)};
                for (size_t m = 0; m < 4; ++m) {
                    e[m].c[0][f][b] = uint16_t(v[m] << L::kRed);
                    e[m].c[1][f][b] = uint16_t(v[m] << L::kGreen);
                    e[m].c[2][f][b] = uint16_t(v[m] << L::kBlue);
                }
            }
        }
        return e;
    }();
    if (seen[mode] != BlendTableGeneration) {
        holds[mode] = std::memcmp(&BlendTable[mode], &standard[size_t(mode)], sizeof(BlendModeTables)) == 0;
        seen[mode] = BlendTableGeneration;
    }
    return holds[mode];
}

#if defined(__SSE2__)
template <int Mode, int S> inline __m128i BlendComponent(__m128i fc, __m128i b)
{
    const __m128i k31 = _mm_set1_epi16(31);
    const __m128i bc = _mm_and_si128(_mm_srli_epi16(b, S), k31);
    __m128i v;
    if constexpr (Mode == 0) {
        v = _mm_srli_epi16(_mm_add_epi16(fc, bc), 1);
    } else if constexpr (Mode == 1) {
        v = _mm_min_epi16(_mm_add_epi16(fc, bc), k31);
    } else if constexpr (Mode == 2) {
        v = _mm_subs_epu16(bc, fc);
    } else {
        v = _mm_min_epi16(_mm_add_epi16(bc, fc), k31); // fc holds f / 4 here
    }
    return _mm_slli_epi16(v, S);
}

// Eight pixels f blended over b by the standard rule of the mode, as the tables give them (no mask bit).
template <class L, int Mode> inline __m128i BlendPixels8(__m128i f, __m128i b)
{
    const __m128i k31 = _mm_set1_epi16(31);
    const int q = Mode == 3 ? 2 : 0;
    const __m128i fr = _mm_srli_epi16(_mm_and_si128(_mm_srli_epi16(f, L::kRed), k31), q);
    const __m128i fg = _mm_srli_epi16(_mm_and_si128(_mm_srli_epi16(f, L::kGreen), k31), q);
    const __m128i fb = _mm_srli_epi16(_mm_and_si128(_mm_srli_epi16(f, L::kBlue), k31), q);
    return _mm_or_si128(_mm_or_si128(BlendComponent<Mode, L::kRed>(fr, b), BlendComponent<Mode, L::kGreen>(fg, b)),
                        BlendComponent<Mode, L::kBlue>(fb, b));
}
#endif

// Texel of column u from a page row that lies wholly inside the memory, as Fetch gives it there.
template <int CM> inline uint16_t FetchInRow(const void* row, const uint16_t* clut, int32_t u)
{
    if constexpr (CM == 2) {
        return static_cast<const uint16_t*>(row)[u];
    } else if constexpr (CM == 0) {
        const uint8_t byte = static_cast<const uint8_t*>(row)[u >> 1];
        return clut[(u & 1) ? (byte >> 4) : (byte & 15)];
    } else {
        return clut[static_cast<const uint8_t*>(row)[u]];
    }
}

// A 4-bit colour table as a call draws with it: the colour put (modulated when lit) and the raw entry, and the same
// as byte tables for the 16-lane lookups: low and high bytes of the colour, 0xFF where the entry is transparent
// (zero) and where it blends.
struct Clut4Table
{
    alignas(16) uint8_t lo[16], hi[16], zero[16], blend[16];
    uint16_t colour[16], raw[16];
};

// 8-bit colour table modulated by the polygon colour, made once for a large lit call.
struct Clut8Table
{
    uint16_t colour[256];
};

#if defined(__SSE2__)
const bool kHasSsse3 = Cpu_HasSsse3();

// Eight pixels of colour f drawn over those at d: z marks transparent texels (the pixel stays), s blended ones.
template <class L, bool Semi, int Mode> inline __m128i PutPixels8(__m128i f, __m128i d, __m128i z, __m128i s)
{
    __m128i out = f;
    if constexpr (Semi) {
        const __m128i blended = BlendPixels8<L, Mode>(f, d);
        out = _mm_or_si128(_mm_and_si128(s, blended), _mm_andnot_si128(s, f));
    }
    return _mm_or_si128(_mm_and_si128(z, d), _mm_andnot_si128(z, out));
}

// A row of a 4-bit page whose pixels take consecutive texels, c, c+1, ... (c even) or c, c-1, ... (c odd, Reverse),
// 16 or 8 pixels at a time through byte lookups of the call's table. Returns the pixels drawn (a multiple of 8);
// the texels must not lie under the pixels, and Semi needs the standard blend rule.
template <class L, bool Semi, int Mode, bool Reverse>
KIV_SSSE3 int32_t Row4Consecutive(uint16_t* p, int32_t count, const uint8_t* texRow, int32_t c, const Clut4Table& tb)
{
    const __m128i k0F = _mm_set1_epi8(0x0F);
    const __m128i tLo = _mm_load_si128(reinterpret_cast<const __m128i*>(tb.lo));
    const __m128i tHi = _mm_load_si128(reinterpret_cast<const __m128i*>(tb.hi));
    const __m128i tZero = _mm_load_si128(reinterpret_cast<const __m128i*>(tb.zero));
    const __m128i tBlend = _mm_load_si128(reinterpret_cast<const __m128i*>(tb.blend));
    const __m128i rev16 = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m128i rev8 = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15);
    auto indices = [&](__m128i bytes) {
        const __m128i lo = _mm_and_si128(bytes, k0F), hi = _mm_and_si128(_mm_srli_epi16(bytes, 4), k0F);
        return _mm_unpacklo_epi8(lo, hi);
    };
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        uint64_t word;
        std::memcpy(&word, texRow + (Reverse ? (c - 15) >> 1 : c >> 1), 8);
        __m128i idx = indices(_mm_cvtsi64_si128(int64_t(word)));
        if constexpr (Reverse) {
            idx = _mm_shuffle_epi8(idx, rev16);
        }
        const __m128i cl = _mm_shuffle_epi8(tLo, idx), ch = _mm_shuffle_epi8(tHi, idx);
        const __m128i z = _mm_shuffle_epi8(tZero, idx);
        const __m128i s = Semi ? _mm_shuffle_epi8(tBlend, idx) : _mm_setzero_si128();
        auto* at = reinterpret_cast<__m128i*>(p + x);
        _mm_storeu_si128(at, PutPixels8<L, Semi, Mode>(_mm_unpacklo_epi8(cl, ch), _mm_loadu_si128(at),
                                                       _mm_unpacklo_epi8(z, z), _mm_unpacklo_epi8(s, s)));
        _mm_storeu_si128(at + 1, PutPixels8<L, Semi, Mode>(_mm_unpackhi_epi8(cl, ch), _mm_loadu_si128(at + 1),
                                                           _mm_unpackhi_epi8(z, z), _mm_unpackhi_epi8(s, s)));
        c += Reverse ? -16 : 16;
    }
    if (x + 8 <= count) {
        uint32_t word;
        std::memcpy(&word, texRow + (Reverse ? (c - 7) >> 1 : c >> 1), 4);
        __m128i idx = indices(_mm_cvtsi32_si128(int32_t(word)));
        if constexpr (Reverse) {
            idx = _mm_shuffle_epi8(idx, rev8);
        }
        const __m128i cl = _mm_shuffle_epi8(tLo, idx), ch = _mm_shuffle_epi8(tHi, idx);
        const __m128i z = _mm_shuffle_epi8(tZero, idx);
        const __m128i s = Semi ? _mm_shuffle_epi8(tBlend, idx) : _mm_setzero_si128();
        auto* at = reinterpret_cast<__m128i*>(p + x);
        _mm_storeu_si128(at, PutPixels8<L, Semi, Mode>(_mm_unpacklo_epi8(cl, ch), _mm_loadu_si128(at),
                                                       _mm_unpacklo_epi8(z, z), _mm_unpacklo_epi8(s, s)));
        x += 8;
    }
    return x;
}

// Whole rows of consecutive 4-bit texels, count a multiple of 8, each row's texels on the page row of v (stepped
// by dv a row) from texBase; the caller has checked that every page row lies inside the memory and apart from
// the rows drawn. Returns v after the rows.
template <class L, bool Semi, int Mode, bool Reverse>
KIV_SSSE3 int32_t Rows4Consecutive(uint16_t* p, int rows, int32_t count, const uint8_t* texBase, int32_t v,
                                   int32_t dv, int32_t c, const Clut4Table& tb)
{
    for (int i = 0; i < rows; ++i, p += kVramWidth, v += dv) {
        Row4Consecutive<L, Semi, Mode, Reverse>(p, count, texBase + uint32_t((v >> 10) & 255) * kVramPitch, c, tb);
    }
    return v;
}

// Groups of eight pixels of a 4-bit row whose texels each lie in a window of 16: the window's 8 bytes at
// base[g], the pixel's place in it by ctrl[g] (scaled sprites, whose columns are the same on every row).
template <class L, bool Semi, int Mode>
KIV_SSSE3 void Row4Mapped(uint16_t* p, int32_t groups, const uint8_t* texRow, const int32_t* base,
                          const uint8_t (*ctrl)[16], const Clut4Table& tb)
{
    const __m128i k0F = _mm_set1_epi8(0x0F);
    const __m128i tLo = _mm_load_si128(reinterpret_cast<const __m128i*>(tb.lo));
    const __m128i tHi = _mm_load_si128(reinterpret_cast<const __m128i*>(tb.hi));
    const __m128i tZero = _mm_load_si128(reinterpret_cast<const __m128i*>(tb.zero));
    const __m128i tBlend = _mm_load_si128(reinterpret_cast<const __m128i*>(tb.blend));
    for (int32_t g = 0; g < groups; ++g) {
        uint64_t word;
        std::memcpy(&word, texRow + base[g], 8);
        const __m128i bytes = _mm_cvtsi64_si128(int64_t(word));
        const __m128i lo = _mm_and_si128(bytes, k0F), hi = _mm_and_si128(_mm_srli_epi16(bytes, 4), k0F);
        const __m128i idx = _mm_shuffle_epi8(_mm_unpacklo_epi8(lo, hi),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(ctrl[g])));
        const __m128i cl = _mm_shuffle_epi8(tLo, idx), ch = _mm_shuffle_epi8(tHi, idx);
        const __m128i z = _mm_shuffle_epi8(tZero, idx);
        const __m128i s = Semi ? _mm_shuffle_epi8(tBlend, idx) : _mm_setzero_si128();
        auto* at = reinterpret_cast<__m128i*>(p + 8 * g);
        _mm_storeu_si128(at, PutPixels8<L, Semi, Mode>(_mm_unpacklo_epi8(cl, ch), _mm_loadu_si128(at),
                                                       _mm_unpacklo_epi8(z, z), _mm_unpacklo_epi8(s, s)));
    }
}

// A blended row of an 8-bit page whose pixels take consecutive texels, c, c+1, ... or c, c-1, ... (Reverse),
// eight at a time: the texels' bytes in one load, their raw entries and colours (modulated from the call's table
// when lit) gathered into lanes. Returns the pixels drawn (a multiple of 8); the texels must not lie under the
// pixels, and the blend must follow the standard rule.
template <class L, bool Lit, int Mode, bool Reverse>
int32_t Row8Consecutive(uint16_t* p, int32_t count, const uint8_t* texRow, int32_t c, const uint16_t* clut,
                        const uint16_t* colours)
{
    using P = Pix<L>;
    const __m128i bit = _mm_set1_epi16(int16_t(P::kMaskBit));
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        uint64_t word;
        std::memcpy(&word, texRow + (Reverse ? c - 7 : c), 8);
        uint8_t k[8];
        for (int j = 0; j < 8; ++j) {
            k[j] = uint8_t(word >> (8 * (Reverse ? 7 - j : j)));
        }
        const __m128i t = _mm_setr_epi16(int16_t(clut[k[0]]), int16_t(clut[k[1]]), int16_t(clut[k[2]]),
                                         int16_t(clut[k[3]]), int16_t(clut[k[4]]), int16_t(clut[k[5]]),
                                         int16_t(clut[k[6]]), int16_t(clut[k[7]]));
        const __m128i f =
            Lit ? _mm_setr_epi16(int16_t(colours[k[0]]), int16_t(colours[k[1]]), int16_t(colours[k[2]]),
                                 int16_t(colours[k[3]]), int16_t(colours[k[4]]), int16_t(colours[k[5]]),
                                 int16_t(colours[k[6]]), int16_t(colours[k[7]]))
                : t;
        auto* at = reinterpret_cast<__m128i*>(p + x);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i z = _mm_cmpeq_epi16(t, _mm_setzero_si128());
        const __m128i semi = _mm_cmpeq_epi16(_mm_and_si128(t, bit), bit);
        _mm_storeu_si128(at, PutPixels8<L, true, Mode>(f, d, z, semi));
        c += Reverse ? -8 : 8;
    }
    return x;
}
#endif

// Whether pixels 0..count-1 of a row starting at u take the consecutive texels (u >> 10) + k (dir 1) or - k
// (dir -1). Texel minus dir * k is monotonic in k for any step, so its two ends decide.
inline bool ConsecutiveTexels(int32_t u, int32_t du, int32_t count, int dir)
{
    if (count <= 0 || (dir > 0 ? du <= 0 : du >= 0)) {
        return false;
    }
    const int64_t last = (int64_t(u) + int64_t(count - 1) * du) >> 10;
    return last - (int64_t(u) >> 10) == int64_t(dir) * (count - 1);
}

#if defined(__SSE2__)
// A call of upright rows, planned once: the rows' ends on screen, u's step along them, and whether the texels are
// consecutive from pixel `pre` on (the pixels before it go one at a time). `wholeBytes`: 4-bit groups must start on
// a whole byte of texels.
struct UprightRowPlan
{
    bool swap;
    int32_t n, cs, ce, count, stepU, u0, dir, pre;
    int64_t uEnd;
    bool ranged, planned;
};

inline UprightRowPlan PlanUprightRows(const EdgeState& a, const EdgeState& b, bool wholeBytes)
{
    UprightRowPlan r{};
    r.swap = b.x < a.x;
    const EdgeState& l0 = r.swap ? b : a;
    const EdgeState& r0 = r.swap ? a : b;
    const int32_t xs = l0.x >> 16, xe = r0.x >> 16;
    r.n = xe - xs;
    r.cs = std::max(xs, 0);
    r.ce = std::min(xe, int32_t(kVramWidth));
    r.count = r.ce - r.cs;
    r.stepU = r.n > 0 ? (r0.u - l0.u) / std::max(r.n - 1, 1) : 0;
    r.u0 = l0.u;
    r.dir = r.stepU > 0 ? 1 : -1;
    r.uEnd = int64_t(r.u0) + int64_t(r.count - 1) * r.stepU;
    r.ranged = r.n > 0 && r.count >= 8 && std::min<int64_t>(r.u0, r.uEnd) >= 0 &&
               std::max<int64_t>(r.u0, r.uEnd) <= INT32_MAX;
    if (r.ranged) {
        if (!ConsecutiveTexels(r.u0, r.stepU, r.count, r.dir) &&
            ConsecutiveTexels(r.u0 + r.stepU, r.stepU, r.count - 1, r.dir)) {
            r.pre = 1;
        }
        r.planned = ConsecutiveTexels(r.u0 + r.pre * r.stepU, r.stepU, r.count - r.pre, r.dir);
        if (wholeBytes && r.planned && (((r.u0 + r.pre * r.stepU) >> 10) & 1) != (r.dir > 0 ? 0 : 1)) {
            ++r.pre;
        }
        r.planned = r.planned && r.count - r.pre >= 8;
    }
    return r;
}

// The rows of a planned upright call: each finds its page row (pageFirst plus v's row), `run` takes the consecutive
// texels from pixel `pre` on and returns how many it drew, `put` the pixels around them; a row whose page row leaves
// the memory or overlaps the pixels it draws goes through `body`. The edges step as the rows go.
template <class Put, class Run, class Body>
inline void DrawUprightRows(uint16_t* row, int rows, const uint8_t* vram8, uint32_t pageFirst, uint64_t lastUnit,
                            const UprightRowPlan& r, EdgeState& a, EdgeState& b, const EdgeStep& sa,
                            const EdgeStep& sb, Put put, Run run, Body body)
{
    uint16_t* p = row;
    for (int i = 0; i < rows; ++i, p += kVramWidth) {
        const uint32_t first = pageFirst + uint32_t((a.v >> 10) & 255) * kVramPitch;
        const uint8_t* bytes = vram8 + first;
        const uintptr_t spanLo = reinterpret_cast<uintptr_t>(p + r.cs), spanHi = reinterpret_cast<uintptr_t>(p + r.ce);
        const uintptr_t rowLo = reinterpret_cast<uintptr_t>(bytes), rowHi = rowLo + uintptr_t(lastUnit + 1);
        if (first + lastUnit < uint64_t(kVramPixels) * 2 && (rowHi <= spanLo || spanHi <= rowLo)) {
            int32_t x = r.cs, u = r.u0;
            for (; x < r.cs + r.pre; ++x, u += r.stepU) {
                put(p, bytes, x, u);
            }
            const int32_t done = run(p + x, r.ce - x, bytes);
            x += done;
            u += done * r.stepU;
            for (; x < r.ce; ++x, u += r.stepU) {
                put(p, bytes, x, u);
            }
        } else {
            body(p, r.cs, r.ce, r.n, r.swap ? b : a, r.swap ? a : b);
        }
        StepEdge<Fields::Texel>(a, sa);
        StepEdge<Fields::Texel>(b, sb);
    }
}
#endif

// Textured spans: CM colour mode, Lit modulated by the polygon colour, Semi blended, Opaque15 a 15-bit page whose
// zero texels are drawn. A row whose texels lie on one page row inside the memory (v constant along it, as on
// every upright quad) reads them without the per-texel wrap; its steps are divided once for equal rows.
template <class L, int CM, bool Lit, bool Semi, int Mode, bool Opaque15> void SpanTexT(uint16_t* row, int rows)
{
    using P = Pix<L>;
    const RasterState& rs = gRaster;
    const uint16_t* vram = rs.target;
    const uint32_t texelIndex = rs.texelIndex, clutIndex = rs.clutIndex;
    const uint16_t* mr = rs.modShifted[0];
    const uint16_t* mg = rs.modShifted[1];
    const uint16_t* mb = rs.modShifted[2];
    const uint16_t* clut = CM == 2 || clutIndex + (CM == 0 ? 16u : 256u) > kVramPixels ? nullptr : vram + clutIndex;
    // t the texel, f the colour it puts (t modulated when lit).
    auto put = [=](uint16_t& d, uint16_t t, uint16_t f) {
        if (!Opaque15 && t == 0) {
            return;
        }
        if constexpr (!Semi) {
            d = f;
        } else if constexpr (Lit || CM == 1) {
            d = (t & P::kMaskBit) ? Blend<L, Mode>(f, d) : f;
        } else {
            d = Blend<L, Mode>(f, d);
        }
    };
    auto colour = [=](uint16_t t) { return Lit ? Modulate<L>(t, mr, mg, mb) : t; };
    // The colour table as the call draws with it, made on first use; only where no row of the call lies over the
    // table, so that it cannot change while the call draws.
    const bool clutKept = [&] {
        if (!clut) {
            return false;
        }
        const uintptr_t lo = reinterpret_cast<uintptr_t>(clut), hi = lo + (CM == 0 ? 32 : 512);
        const uintptr_t rowsLo = reinterpret_cast<uintptr_t>(row),
                        rowsHi = rowsLo + uintptr_t(rows) * kVramWidth * 2;
        return hi <= rowsLo || rowsHi <= lo;
    }();
    Clut4Table table4;
    Clut8Table table8;
    bool tableMade = false;
    auto MakeTable = [&] {
        if (tableMade) {
            return;
        }
        tableMade = true;
        if constexpr (CM == 0) {
            for (int i = 0; i < 16; ++i) {
                const uint16_t t = clut[i], f = colour(t);
                const bool blends = Lit ? (t & P::kMaskBit) != 0 : true;
                table4.raw[i] = t;
                table4.colour[i] = f;
                table4.lo[i] = uint8_t(f);
                table4.hi[i] = uint8_t(f >> 8);
                table4.zero[i] = t == 0 ? 0xFF : 0;
                table4.blend[i] = blends ? 0xFF : 0;
            }
        } else if constexpr (CM == 1) {
            for (int i = 0; i < 256; ++i) {
                table8.colour[i] = colour(clut[i]);
            }
        }
    };
    // Lit 8-bit calls take the modulated table when they draw enough pixels to repay it.
    const bool useTable8 = CM == 1 && Lit && clutKept && int64_t(rows) * ((rs.right.x - rs.left.x) >> 16) >= 512;
    int32_t lastDiv = 0, lastU = 0, lastV = 0, du = 0, dv = 0;
    // Whether the mode's blend table holds the standard rule, looked at once a call and only when a row needs it.
    int standard = -1;
    auto VectorBlend = [&standard] {
        if (standard < 0) {
            standard = gRasterVectorBlend && StandardBlendTable<L>(Mode) ? 1 : 0;
        }
        return standard == 1;
    };
    auto rowBody = [&](uint16_t* p, int32_t xs, int32_t xe, int32_t n, const EdgeState& l, const EdgeState& r) {
        const int32_t div = std::max(n - 1, 1);
        const int32_t spanU = r.u - l.u, spanV = r.v - l.v;
        if (div != lastDiv || spanU != lastU || spanV != lastV) {
            lastDiv = div;
            lastU = spanU;
            lastV = spanV;
            du = spanU / div;
            dv = spanV / div;
        }
        int32_t u = l.u, v = l.v;
        if (dv == 0 && (CM == 2 || clut)) {
            const int64_t uLast = int64_t(u) + int64_t(xe - xs - 1) * du;
            const int64_t lo = std::min<int64_t>(u, uLast), hi = std::max<int64_t>(u, uLast);
            const uint32_t pageRow = uint32_t((v >> 10) & 255);
            const uint32_t first =
                CM == 2 ? texelIndex + pageRow * kVramWidth : texelIndex * 2 + pageRow * kVramPitch;
            const uint64_t limit = CM == 2 ? kVramPixels : uint64_t(kVramPixels) * 2;
            const uint64_t lastUnit = uint64_t(hi >> 10) >> (CM == 0 ? 1 : 0);
            if (lo >= 0 && hi <= INT32_MAX && first + lastUnit < limit) {
                const void* texRow = CM == 2
                                         ? static_cast<const void*>(vram + first)
                                         : static_cast<const void*>(reinterpret_cast<const uint8_t*>(vram) + first);
                int32_t x = xs;
                // The texels are read before their pixels are written by the vector paths, so neither the page
                // row nor the colour table may lie under the span.
                const uintptr_t spanLo = reinterpret_cast<uintptr_t>(p + xs),
                                spanHi = reinterpret_cast<uintptr_t>(p + xe);
                const uintptr_t rowLo = reinterpret_cast<uintptr_t>(texRow),
                                rowHi = rowLo + uintptr_t(lastUnit + 1) * (CM == 2 ? 2 : 1);
                const uintptr_t clutLo = reinterpret_cast<uintptr_t>(clut), clutHi = clutLo + (CM == 0 ? 32 : 512);
                [[maybe_unused]] const bool apart =
                    (rowHi <= spanLo || spanHi <= rowLo) && (CM == 2 || clutHi <= spanLo || spanHi <= clutLo);
                const auto* bytes = static_cast<const uint8_t*>(texRow);
                // Colour-table index of the 4-bit texel at u.
                auto Nibble = [bytes](int32_t uu) {
                    const int32_t c = uu >> 10;
                    return (c & 1) ? uint32_t(bytes[c >> 1] >> 4) : uint32_t(bytes[c >> 1] & 15);
                };
                if constexpr (CM == 0) {
                    if (clutKept) {
                        MakeTable();
                        auto put4 = [&](int32_t at, int32_t uu) {
                            const uint32_t i = Nibble(uu);
                            put(p[at], table4.raw[i], table4.colour[i]);
                        };
#if defined(__SSE2__)
                        // Rows of consecutive texels (unscaled sprites) go 16 pixels at a time.
                        if (kHasSsse3 && apart && xe - x >= 8 && (!Semi || VectorBlend())) {
                            const int dir = du > 0 ? 1 : -1;
                            if (!ConsecutiveTexels(u, du, xe - x, dir) &&
                                ConsecutiveTexels(u + du, du, xe - x - 1, dir)) {
                                put4(x++, u);
                                u += du;
                            }
                            if (ConsecutiveTexels(u, du, xe - x, dir)) {
                                // The groups start on a whole byte of texels.
                                if (((u >> 10) & 1) != (dir > 0 ? 0 : 1)) {
                                    put4(x++, u);
                                    u += du;
                                }
                                const int32_t done =
                                    dir > 0 ? Row4Consecutive<L, Semi, Mode, false>(p + x, xe - x, bytes, u >> 10,
                                                                                     table4)
                                            : Row4Consecutive<L, Semi, Mode, true>(p + x, xe - x, bytes, u >> 10,
                                                                                    table4);
                                x += done;
                                u += done * du;
                            }
                        }
#endif
                        if (!Semi || xe - x < 8 || !apart || !VectorBlend()) {
                            for (; x < xe; ++x, u += du) {
                                put4(x, u);
                            }
                            return;
                        }
                    }
                }
#if defined(__SSE2__)
                // Blended rows go eight texels at a time (opaque ones gain nothing over the plain loop).
                if (Semi && xe - xs >= 8 && apart && VectorBlend()) {
                    if (useTable8) {
                        MakeTable();
                    }
                    for (; x + 8 <= xe; x += 8) {
                        alignas(16) uint16_t tv[8], fv[8];
                        for (int j = 0; j < 8; ++j, u += du) {
                            if (CM == 0 && clutKept) {
                                const uint32_t i = Nibble(u);
                                tv[j] = table4.raw[i];
                                fv[j] = table4.colour[i];
                            } else if (CM == 1 && useTable8) {
                                const uint8_t i = bytes[u >> 10];
                                tv[j] = clut[i];
                                fv[j] = table8.colour[i];
                            } else {
                                const uint16_t t = FetchInRow<CM>(texRow, clut, u >> 10);
                                tv[j] = t;
                                fv[j] = colour(t);
                            }
                        }
                        const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(tv));
                        const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(fv));
                        auto* at = reinterpret_cast<__m128i*>(p + x);
                        const __m128i b = _mm_loadu_si128(at);
                        __m128i out = f;
                        if constexpr (Semi) {
                            const __m128i blended = BlendPixels8<L, Mode>(f, b);
                            if constexpr (Lit || CM == 1) {
                                const __m128i bit = _mm_set1_epi16(int16_t(P::kMaskBit));
                                const __m128i semi = _mm_cmpeq_epi16(_mm_and_si128(t, bit), bit);
                                out = _mm_or_si128(_mm_and_si128(semi, blended), _mm_andnot_si128(semi, f));
                            } else {
                                out = blended;
                            }
                        }
                        if constexpr (!Opaque15) {
                            const __m128i zero = _mm_cmpeq_epi16(t, _mm_setzero_si128());
                            out = _mm_or_si128(_mm_and_si128(zero, b), _mm_andnot_si128(zero, out));
                        }
                        _mm_storeu_si128(at, out);
                    }
                }
#endif
                if (CM == 0 && clutKept) {
                    for (; x < xe; ++x, u += du) {
                        const uint32_t i = Nibble(u);
                        put(p[x], table4.raw[i], table4.colour[i]);
                    }
                    return;
                }
                if (CM == 1 && useTable8) {
                    MakeTable();
                    for (; x < xe; ++x, u += du) {
                        const uint8_t i = bytes[u >> 10];
                        put(p[x], clut[i], table8.colour[i]);
                    }
                    return;
                }
                for (; x < xe; ++x, u += du) {
                    const uint16_t t = FetchInRow<CM>(texRow, clut, u >> 10);
                    put(p[x], t, colour(t));
                }
                return;
            }
        }
        for (int32_t x = xs; x < xe; ++x, u += du, v += dv) {
            const uint16_t t = Fetch<CM>(vram, texelIndex, clutIndex, u >> 10, (v >> 10) & 255);
            put(p[x], t, colour(t));
        }
    };
#if defined(__SSE2__)
    // A call of upright rows (edges that step neither x nor u, v equal across) whose texels are consecutive: the
    // row's plan is made once and each row only finds its page row.
    if constexpr (CM == 0) {
        RasterState& state = gRaster;
        EdgeState a = state.left, b = state.right;
        const EdgeStep sa = state.leftStep, sb = state.rightStep;
        const bool upright = sa.x == 0 && sb.x == 0 && sa.u == 0 && sb.u == 0 && sa.v == sb.v && a.v == b.v;
        if (upright && clutKept && kHasSsse3 && (!Semi || VectorBlend())) {
            const UprightRowPlan plan = PlanUprightRows(a, b, true);
            const bool swap = plan.swap, ranged = plan.ranged, planned = plan.planned;
            const int32_t n = plan.n, cs = plan.cs, ce = plan.ce, count = plan.count, stepU = plan.stepU,
                          u0 = plan.u0, dir = plan.dir, pre = plan.pre;
            const int64_t uEnd = plan.uEnd;
            // Otherwise each group of eight may still read its texels from a window of 16 (scaled up, or down by
            // less than two), the same columns on every row.
            int32_t groups = 0, readEnd = 0;
            alignas(16) uint8_t ctrl[kVramWidth / 8][16];
            int32_t base[kVramWidth / 8];
            if (!planned && ranged && rows >= 2) {
                groups = count / 8;
                for (int32_t g = 0; g < groups && groups > 0; ++g) {
                    int32_t cols[8];
                    int32_t lo = INT32_MAX, hi = 0;
                    for (int j = 0; j < 8; ++j) {
                        cols[j] = int32_t((int64_t(u0) + int64_t(8 * g + j) * stepU) >> 10);
                        lo = std::min(lo, cols[j]);
                        hi = std::max(hi, cols[j]);
                    }
                    lo &= ~1;
                    if (hi - lo > 15) {
                        groups = 0;
                        break;
                    }
                    base[g] = lo >> 1;
                    readEnd = std::max(readEnd, base[g] + 8);
                    for (int j = 0; j < 16; ++j) {
                        ctrl[g][j] = j < 8 ? uint8_t(cols[j] - lo) : uint8_t(0x80);
                    }
                }
            }
            if (!planned && groups > 0) {
                const uint64_t lastUnit = uint64_t(std::max<int64_t>(u0, uEnd) >> 10) >> 1;
                const auto* vram8 = reinterpret_cast<const uint8_t*>(vram);
                MakeTable();
                uint16_t* p = row;
                for (int i = 0; i < rows; ++i, p += kVramWidth) {
                    const uint32_t first = texelIndex * 2 + uint32_t((a.v >> 10) & 255) * kVramPitch;
                    const uint8_t* bytes = vram8 + first;
                    const uintptr_t spanLo = reinterpret_cast<uintptr_t>(p + cs),
                                    spanHi = reinterpret_cast<uintptr_t>(p + ce);
                    const uintptr_t rowLo = reinterpret_cast<uintptr_t>(bytes), rowHi = rowLo + uintptr_t(lastUnit + 1);
                    const uint64_t limit = uint64_t(kVramPixels) * 2;
                    if (first + lastUnit < limit && first + uint64_t(readEnd) <= limit &&
                        (rowHi <= spanLo || spanHi <= rowLo)) {
                        Row4Mapped<L, Semi, Mode>(p + cs, groups, bytes, base, ctrl, table4);
                        int32_t u = int32_t(u0 + int64_t(8 * groups) * stepU);
                        for (int32_t x = cs + 8 * groups; x < ce; ++x, u += stepU) {
                            const int32_t c = u >> 10;
                            const uint32_t k = (c & 1) ? uint32_t(bytes[c >> 1] >> 4) : uint32_t(bytes[c >> 1] & 15);
                            put(p[x], table4.raw[k], table4.colour[k]);
                        }
                    } else {
                        rowBody(p, cs, ce, n, swap ? b : a, swap ? a : b);
                    }
                    StepEdge<Fields::Texel>(a, sa);
                    StepEdge<Fields::Texel>(b, sb);
                }
                state.left = a;
                state.right = b;
                return;
            }
            if (planned) {
                const uint64_t lastUnit = uint64_t(std::max<int64_t>(u0, uEnd) >> 10) >> 1;
                const int32_t c0 = (u0 + pre * stepU) >> 10;
                const auto* vram8 = reinterpret_cast<const uint8_t*>(vram);
                MakeTable();
                // Rows of whole groups whose page, all 256 rows of it, lies inside the memory and apart from the
                // rows drawn (other memory rows, or other columns of them) go in one piece.
                const uint32_t pageFirst = texelIndex * 2;
                const uintptr_t pageLo = reinterpret_cast<uintptr_t>(vram8 + pageFirst),
                                pageHi = pageLo + 255 * uintptr_t(kVramPitch) + uintptr_t(lastUnit + 1);
                const uintptr_t rowsLo = reinterpret_cast<uintptr_t>(row),
                                rowsHi = rowsLo + uintptr_t(rows) * kVramWidth * 2;
                const uint64_t columnLo = pageFirst % kVramPitch, columnHi = columnLo + lastUnit + 1;
                const bool columnsApart =
                    columnHi <= kVramPitch && (columnHi <= uint64_t(cs) * 2 || uint64_t(ce) * 2 <= columnLo);
                if (pre == 0 && (count & 7) == 0 &&
                    pageFirst + 255 * uint64_t(kVramPitch) + lastUnit < uint64_t(kVramPixels) * 2 &&
                    (pageHi <= rowsLo || rowsHi <= pageLo || columnsApart)) {
                    const int32_t v = dir > 0 ? Rows4Consecutive<L, Semi, Mode, false>(
                                                    row + cs, rows, count, vram8 + pageFirst, a.v, sa.v, c0, table4)
                                              : Rows4Consecutive<L, Semi, Mode, true>(
                                                    row + cs, rows, count, vram8 + pageFirst, a.v, sa.v, c0, table4);
                    a.v = v;
                    b.v = v;
                    state.left = a;
                    state.right = b;
                    return;
                }
                DrawUprightRows(
                    row, rows, vram8, pageFirst, lastUnit, plan, a, b, sa, sb,
                    [&](uint16_t* p, const uint8_t* bytes, int32_t at, int32_t uu) {
                        const int32_t c = uu >> 10;
                        const uint32_t k = (c & 1) ? uint32_t(bytes[c >> 1] >> 4) : uint32_t(bytes[c >> 1] & 15);
                        put(p[at], table4.raw[k], table4.colour[k]);
                    },
                    [&](uint16_t* at, int32_t width, const uint8_t* bytes) {
                        return dir > 0 ? Row4Consecutive<L, Semi, Mode, false>(at, width, bytes, c0, table4)
                                       : Row4Consecutive<L, Semi, Mode, true>(at, width, bytes, c0, table4);
                    },
                    rowBody);
                state.left = a;
                state.right = b;
                return;
            }
        }
    }
#endif
#if defined(__SSE2__)
    // The same for blended 8-bit calls of consecutive texels: one plan a call, each row finds its page row.
    if constexpr (CM == 1 && Semi) {
        RasterState& state = gRaster;
        EdgeState a = state.left, b = state.right;
        const EdgeStep sa = state.leftStep, sb = state.rightStep;
        const bool upright = sa.x == 0 && sb.x == 0 && sa.u == 0 && sb.u == 0 && sa.v == sb.v && a.v == b.v;
        if (upright && clutKept && (!Lit || useTable8) && VectorBlend()) {
            const UprightRowPlan plan = PlanUprightRows(a, b, false);
            if (plan.planned) {
                const uint64_t lastUnit = uint64_t(std::max<int64_t>(plan.u0, plan.uEnd) >> 10);
                const int32_t c0 = (plan.u0 + plan.pre * plan.stepU) >> 10;
                const auto* vram8 = reinterpret_cast<const uint8_t*>(vram);
                if (Lit) {
                    MakeTable();
                }
                DrawUprightRows(
                    row, rows, vram8, texelIndex * 2, lastUnit, plan, a, b, sa, sb,
                    [&](uint16_t* p, const uint8_t* bytes, int32_t at, int32_t uu) {
                        const uint8_t k = bytes[uu >> 10];
                        put(p[at], clut[k], Lit ? table8.colour[k] : clut[k]);
                    },
                    [&](uint16_t* at, int32_t width, const uint8_t* bytes) {
                        return plan.dir > 0
                                   ? Row8Consecutive<L, Lit, Mode, false>(at, width, bytes, c0, clut, table8.colour)
                                   : Row8Consecutive<L, Lit, Mode, true>(at, width, bytes, c0, clut, table8.colour);
                    },
                    rowBody);
                state.left = a;
                state.right = b;
                return;
            }
        }
    }
#endif
    ForEachRow<Fields::Texel>(row, rows, rowBody);
}

void SpanNopT(uint16_t*, int) {}

template <class L>
constexpr SpanFn kFlatSemi[4] = {SpanFlatSemiT<L, 0>, SpanFlatSemiT<L, 1>, SpanFlatSemiT<L, 2>, SpanFlatSemiT<L, 3>};
template <class L>
constexpr SpanFn kGouraudSemi[4] = {SpanGouraudT<L, true, 0>, SpanGouraudT<L, true, 1>, SpanGouraudT<L, true, 2>,
                                    SpanGouraudT<L, true, 3>};
// [colour mode][opaque 15-bit page]
template <class L, bool Lit>
constexpr SpanFn kTexOpaque[3][2] = {
    {SpanTexT<L, 0, Lit, false, 0, false>, SpanTexT<L, 0, Lit, false, 0, false>},
    {SpanTexT<L, 1, Lit, false, 0, false>, SpanTexT<L, 1, Lit, false, 0, false>},
    {SpanTexT<L, 2, Lit, false, 0, false>, SpanTexT<L, 2, Lit, false, 0, true>},
};
// [colour mode][blend mode]
template <class L, bool Lit>
constexpr SpanFn kTexSemi[3][4] = {
    {SpanTexT<L, 0, Lit, true, 0, false>, SpanTexT<L, 0, Lit, true, 1, false>, SpanTexT<L, 0, Lit, true, 2, false>,
     SpanTexT<L, 0, Lit, true, 3, false>},
    {SpanTexT<L, 1, Lit, true, 0, false>, SpanTexT<L, 1, Lit, true, 1, false>, SpanTexT<L, 1, Lit, true, 2, false>,
     SpanTexT<L, 1, Lit, true, 3, false>},
    {SpanTexT<L, 2, Lit, true, 0, false>, SpanTexT<L, 2, Lit, true, 1, false>, SpanTexT<L, 2, Lit, true, 2, false>,
     SpanTexT<L, 2, Lit, true, 3, false>},
};

int CurrentColourMode()
{
    return std::clamp(GpuTexPage.colourMode, 0, 2);
}
bool OpaquePage()
{
    return (GpuTexPage.lastWord & 0x8000) != 0;
}

template <class L> void SlotFlatSemi(uint16_t* row, int rows)
{
    kFlatSemi<L>[GpuTexPage.blendMode & 3](row, rows);
}
template <class L> void SlotGouraudSemi(uint16_t* row, int rows)
{
    kGouraudSemi<L>[GpuTexPage.blendMode & 3](row, rows);
}
template <class L, bool Lit> void SlotTex(uint16_t* row, int rows)
{
    const int cm = CurrentColourMode();
    kTexOpaque<L, Lit>[cm][cm == 2 && OpaquePage()](row, rows);
}
template <class L, bool Lit> void SlotTexSemi(uint16_t* row, int rows)
{
    kTexSemi<L, Lit>[CurrentColourMode()][GpuTexPage.blendMode & 3](row, rows);
}

// ---- Sprites ----

template <class L, int CM, bool Raw, bool Semi, int Mode>
void SpriteLoop(int32_t x, int32_t y, int32_t u0, int32_t v0, int32_t w, int32_t h, uint32_t clutIndex,
                const uint16_t* mr, const uint16_t* mg, const uint16_t* mb)
{
    using P = Pix<L>;
    uint16_t* vram = GpuDrawTarget;
    const uint32_t texelIndex = GpuTexPage.texelIndex;
    for (int32_t i = 0; i < h; ++i) {
        uint16_t* dst = vram + size_t(y + i) * kVramWidth + x;
        for (int32_t j = 0; j < w; ++j) {
            const uint16_t t = Fetch<CM>(vram, texelIndex, clutIndex, u0 + j, v0 + i);
            if (t == 0) {
                continue;
            }
            if constexpr (Raw && !Semi) {
                dst[j] = t;
            } else if constexpr (Raw) {
                dst[j] = (CM == 1 && !(t & P::kMaskBit)) ? t : Blend<L, Mode>(t, dst[j]);
            } else if constexpr (!Semi) {
                dst[j] = Modulate<L>(t, mr, mg, mb);
            } else {
                dst[j] = Blend<L, Mode>(Modulate<L>(t, mr, mg, mb), dst[j]);
            }
        }
    }
}

// 15-bit opaque page: whole rows, zeros and mask bits included.
void SpriteCopyRows(int32_t x, int32_t y, int32_t u0, int32_t v0, int32_t w, int32_t h)
{
    uint16_t* vram = GpuDrawTarget;
    const uint32_t texelIndex = GpuTexPage.texelIndex;
    for (int32_t i = 0; i < h; ++i) {
        uint16_t* dst = vram + size_t(y + i) * kVramWidth + x;
        const uint32_t start = texelIndex + uint32_t(v0 + i) * kVramWidth + uint32_t(u0);
        if (start < kVramPixels && start + uint32_t(w) <= kVramPixels) {
            std::memmove(dst, vram + start, size_t(w) * 2);
        } else {
            for (int32_t j = 0; j < w; ++j) {
                dst[j] = vram[(start + uint32_t(j)) & kVramPixelMask];
            }
        }
    }
}

using SpriteLoopFn = void (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, const uint16_t*,
                              const uint16_t*, const uint16_t*);

template <class L, int CM, bool Raw>
constexpr SpriteLoopFn kSpriteSemi[4] = {SpriteLoop<L, CM, Raw, true, 0>, SpriteLoop<L, CM, Raw, true, 1>,
                                         SpriteLoop<L, CM, Raw, true, 2>, SpriteLoop<L, CM, Raw, true, 3>};

template <class L, int CM> SpriteLoopFn PickSprite(bool raw, bool semi, int mode)
{
    if (!semi) {
        return raw ? SpriteLoop<L, CM, true, false, 0> : SpriteLoop<L, CM, false, false, 0>;
    }
    return raw ? kSpriteSemi<L, CM, true>[mode] : kSpriteSemi<L, CM, false>[mode];
}

template <class L>
void SpriteBlitT(int x, int y, int u, int v, int red, int green, int blue, int w, int h, uint16_t clut, int semi)
{
    if (!GpuDrawTarget) {
        return;
    }
    // Clip to the draw area; u and v follow the cut left and top edges.
    const int32_t cx = gGpuDrawEnv.clipX, cy = gGpuDrawEnv.clipY;
    const int32_t cr = cx + gGpuDrawEnv.clipW, cb = cy + gGpuDrawEnv.clipH;
    if (!(cx < x + w && cy < y + h && x < cr && y < cb)) {
        return;
    }
    int32_t x0 = x, y0 = y, u0 = u, v0 = v;
    if (x0 < cx) {
        u0 += cx - x0;
        x0 = cx;
    }
    if (y0 < cy) {
        v0 += cy - y0;
        y0 = cy;
    }
    const int32_t cw = std::min(cr, int32_t(x) + w) - x0, ch = std::min(cb, int32_t(y) + h) - y0;
    if (cw <= 0 || ch <= 0) {
        return;
    }
    const int cm = CurrentColourMode();
    const bool raw = red == 128 && green == 128 && blue == 128;
    const int mode = GpuTexPage.blendMode & 3;
    if (cm == 2 && raw && !semi && OpaquePage()) {
        SpriteCopyRows(x0, y0, u0, v0, cw, ch);
        return;
    }
    const uint32_t clutIndex = uint32_t(clut >> 6) * kVramWidth + uint32_t(clut & 63) * 16;
    const uint16_t* mr = ModulateTable.red[(red >> 3) & 31];
    const uint16_t* mg = ModulateTable.green[(green >> 3) & 31];
    const uint16_t* mb = ModulateTable.blue[(blue >> 3) & 31];
    SpriteLoopFn loop;
    switch (cm) {
    case 0:
        u0 &= ~3;
        loop = PickSprite<L, 0>(raw, semi, mode);
        break;
    case 1:
        u0 &= ~1;
        loop = PickSprite<L, 1>(raw, semi, mode);
        break;
    default:
        loop = PickSprite<L, 2>(raw, semi, mode);
        break;
    }
    loop(x0, y0, u0, v0, cw, ch, clutIndex, mr, mg, mb);
}

template <class L> SpanRoutineTable MakeTable()
{
    SpanRoutineTable t{};
    t.SpanFlat = SpanFlatT<L>;
    t.SpanFlatSemi = SlotFlatSemi<L>;
    t.SpanGouraud = SpanGouraudT<L, false, 0>;
    t.SpanGouraudSemi = SlotGouraudSemi<L>;
    t.SpanTexRaw = SlotTex<L, false>;
    t.SpanTexRawSemi = SlotTexSemi<L, false>;
    t.SpanTexLit = SlotTex<L, true>;
    t.SpanTexLitSemi = SlotTexSemi<L, true>;
    // Nothing selects the perspective members; they draw as the plain textured ones.
    t.SpanTexPersp = SlotTex<L, false>;
    t.SpanTexPerspSemi = SlotTexSemi<L, false>;
    for (SpanFn& nop : t.SpanNop) {
        nop = SpanNopT;
    }
    t.SpriteBlit = SpriteBlitT<L>;
    return t;
}

// ---- Rectangle fills ----

template <class L, int Mode> void FillRectBlendT(uint16_t* p, int32_t w, int32_t h, int fr, int fg, int fb)
{
    using P = Pix<L>;
    const BlendModeTables& t = BlendTable[Mode];
    const uint16_t* tr = t.c[0][fr];
    const uint16_t* tg = t.c[1][fg];
    const uint16_t* tb = t.c[2][fb];
    auto one = [=](uint32_t bg) { return uint32_t(tr[P::R(bg)] | tg[P::G(bg)] | tb[P::B(bg)]); };
    for (int32_t i = 0; i < h; ++i, p += kVramWidth) {
        int32_t x = 0;
        // Two pixels per 32-bit word, the odd last one alone.
        for (; x + 2 <= w; x += 2) {
            uint32_t pair;
            std::memcpy(&pair, p + x, 4);
            pair = one(pair & 0xFFFF) | one(pair >> 16) << 16;
            std::memcpy(p + x, &pair, 4);
        }
        if (x < w) {
            p[x] = uint16_t(one(p[x]));
        }
    }
}

#if defined(__SSE2__)
// The table fill's pixels by the standard rule, eight at a time; the last few of a row through the tables.
template <class L, int Mode> void FillRectBlendArithT(uint16_t* p, int32_t w, int32_t h, int fr, int fg, int fb)
{
    const int q = Mode == 3 ? 2 : 0;
    const __m128i vr = _mm_set1_epi16(int16_t(fr >> q)), vg = _mm_set1_epi16(int16_t(fg >> q)),
                  vb = _mm_set1_epi16(int16_t(fb >> q));
    const int32_t whole = w & ~7;
    for (int32_t i = 0; i < h; ++i, p += kVramWidth) {
        for (int32_t x = 0; x < whole; x += 8) {
            auto* at = reinterpret_cast<__m128i*>(p + x);
            const __m128i b = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_or_si128(_mm_or_si128(BlendComponent<Mode, L::kRed>(vr, b),
                                                           BlendComponent<Mode, L::kGreen>(vg, b)),
                                              BlendComponent<Mode, L::kBlue>(vb, b)));
        }
    }
    if (whole < w) {
        FillRectBlendT<L, Mode>(p - ptrdiff_t(h) * kVramWidth + whole, w - whole, h, fr, fg, fb);
    }
}
#endif

struct LargeFillTable
{
    uint16_t pixels[16384];
    int32_t key = -1; // colour, mode and layout it was built for
};
LargeFillTable gLargeFill;

template <class L, int Mode> void FillRectBlendLargeT(uint16_t* p, int32_t w, int32_t h, int fr, int fg, int fb)
{
    const int32_t key = fr | fg << 5 | fb << 10 | Mode << 15 | (L::kRed == Layout565::kRed ? 1 << 17 : 0);
    if (gLargeFill.key != key) {
        for (uint32_t i = 0; i < 16384; ++i) {
            gLargeFill.pixels[i] = BlendF<L, Mode>(fr, fg, fb, uint16_t(i << 2));
        }
        gLargeFill.key = key;
    }
    const uint16_t* table = gLargeFill.pixels;
    for (int32_t i = 0; i < h; ++i, p += kVramWidth) {
        int32_t x = 0;
        for (; x + 2 <= w; x += 2) {
            uint32_t pair;
            std::memcpy(&pair, p + x, 4);
            pair = uint32_t(table[(pair & 0xFFFF) >> 2]) | uint32_t(table[pair >> 18]) << 16;
            std::memcpy(p + x, &pair, 4);
        }
        if (x < w) {
            p[x] = table[p[x] >> 2];
        }
    }
}

using FillFn = void (*)(uint16_t*, int32_t, int32_t, int, int, int);
constexpr FillFn kFillBlend[2][4] = {
    {FillRectBlendT<Layout555, 0>, FillRectBlendT<Layout555, 1>, FillRectBlendT<Layout555, 2>,
     FillRectBlendT<Layout555, 3>},
    {FillRectBlendT<Layout565, 0>, FillRectBlendT<Layout565, 1>, FillRectBlendT<Layout565, 2>,
     FillRectBlendT<Layout565, 3>},
};
#if defined(__SSE2__)
constexpr FillFn kFillBlendArith[2][4] = {
    {FillRectBlendArithT<Layout555, 0>, FillRectBlendArithT<Layout555, 1>, FillRectBlendArithT<Layout555, 2>,
     FillRectBlendArithT<Layout555, 3>},
    {FillRectBlendArithT<Layout565, 0>, FillRectBlendArithT<Layout565, 1>, FillRectBlendArithT<Layout565, 2>,
     FillRectBlendArithT<Layout565, 3>},
};
#endif
constexpr FillFn kFillBlendLarge[2][4] = {
    {FillRectBlendLargeT<Layout555, 0>, FillRectBlendLargeT<Layout555, 1>, FillRectBlendLargeT<Layout555, 2>,
     FillRectBlendLargeT<Layout555, 3>},
    {FillRectBlendLargeT<Layout565, 0>, FillRectBlendLargeT<Layout565, 1>, FillRectBlendLargeT<Layout565, 2>,
     FillRectBlendLargeT<Layout565, 3>},
};

#if KIV_RASTER_AVX2
__attribute__((target("avx2"))) void FillOpaqueWide(uint16_t* p, int32_t w, int32_t h, uint16_t pixel)
{
    for (int32_t i = 0; i < h; ++i, p += kVramWidth) {
        FillPixelsWide(p, w, pixel);
    }
}
#endif

void FillOpaque(uint16_t* p, int32_t w, int32_t h, uint16_t pixel)
{
#if KIV_RASTER_AVX2
    if (gRasterWideStores) {
        FillOpaqueWide(p, w, h, pixel);
        return;
    }
#endif
    for (int32_t i = 0; i < h; ++i, p += kVramWidth) {
        FillPixels(p, w, pixel);
    }
}

} // namespace

SpanRoutineTable Raster_SpanTable(bool is565)
{
    return is565 ? MakeTable<Layout565>() : MakeTable<Layout555>();
}

void FillPrimRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* prim)
{
    uint16_t* vram = GpuDrawTarget;
    if (!vram) {
        return;
    }
    const int32_t cx0 = gGpuDrawEnv.clipX, cy0 = gGpuDrawEnv.clipY;
    const int32_t cx1 = cx0 + gGpuDrawEnv.clipW - 1, cy1 = cy0 + gGpuDrawEnv.clipH - 1;
    const int32_t x0 = std::max(x, cx0), y0 = std::max(y, cy0);
    const int32_t x1 = std::min(x + w - 1, cx1), y1 = std::min(y + h - 1, cy1);
    if (x1 < x0 || y1 < y0) {
        return;
    }
    const int32_t cw = x1 - x0 + 1, ch = y1 - y0 + 1;
    uint16_t* p = vram + size_t(y0) * kVramWidth + x0;
    const int fr = prim[8] >> 3, fg = prim[9] >> 3, fb = prim[10] >> 3;
    if (!(prim[11] & kPrimSemi)) {
        FillOpaque(p, cw, ch, PSXEMU_Pack5(fr, fg, fb));
        return;
    }
    if (fr == 0 && fg == 0 && fb == 0) {
        return;
    }
    const int mode = GpuTexPage.blendMode & 3;
    if (gPsxSeamFastFills && mode == 1) {
        for (int k = 0; k < 3; ++k) {
            gPsxSeamFlashRGB[k] |= prim[8 + k];
        }
        return;
    }
    if (gPsxSeamFastFills && mode == 3) {
        for (int k = 0; k < 3; ++k) {
            gPsxSeamFlashRGB[k] |= (prim[8 + k] >> 1) & 0x3F;
        }
        return;
    }
    if (mode == 2 && fr == 31 && fg == 31 && fb == 31) {
        FillOpaque(p, cw, ch, 0);
        return;
    }
    const int layout = PSXEMU_Is565() ? 1 : 0;
    if (int64_t(cw) * ch < 16384) {
#if defined(__SSE2__)
        // Wide enough for vector rows.
        if (cw >= 8 && (layout ? StandardBlendTable<Layout565>(mode) : StandardBlendTable<Layout555>(mode))) {
            kFillBlendArith[layout][mode](p, cw, ch, fr, fg, fb);
            return;
        }
#endif
        kFillBlend[layout][mode](p, cw, ch, fr, fg, fb);
    } else {
        kFillBlendLarge[layout][mode](p, cw, ch, fr, fg, fb);
    }
}

void BlendHalfResImage(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ArenaAddr image)
{
    uint16_t* vram = GpuDrawTarget;
    if (!vram || x1 <= x0) {
        return;
    }
    const int32_t left = gClipRect.left / 16, top = gClipRect.top / 16, right = gClipRect.right / 16,
                  bottom = gClipRect.bottom / 16;
    // Lowest bit of each colour field and the mask bit.
    const uint32_t drop = (1u << PSXEMU_ComponentShifts[0]) | (1u << PSXEMU_ComponentShifts[1]) |
                          (1u << PSXEMU_ComponentShifts[2]) | (1u << PSXEMU_ComponentShifts[3]);
    const uint32_t keep = ~drop & 0xFFFF;
    const int32_t rowPixels = (x1 - x0) / 4;
    // Columns stop at the area's right edge as well as the clip's, so no write reads past an image row.
    const int32_t endX = std::min(x1, right + 1);
    const int32_t endY = std::min(y1 - 1, bottom + 1);
    int32_t imageRow = 0;
    for (int32_t y = y0; y < endY; ++y) {
        if (y >= top && y < kVramHeight) {
            const ArenaAddr rowAddr = image + uint32_t(imageRow) * uint32_t(rowPixels) * 2;
            if (!Arena_Contains(rowAddr, uint32_t(rowPixels) * 2)) {
                return;
            }
            const auto* src = Arena_As<uint8_t>(rowAddr);
            uint16_t* dst = vram + size_t(y) * kVramWidth;
            for (int32_t k = 0;; ++k) {
                const int32_t col = x0 + 2 * k + (y & 1);
                if (col >= endX) {
                    break;
                }
                if (col < left || (k / 2) >= rowPixels) {
                    continue;
                }
                uint16_t s;
                std::memcpy(&s, src + size_t(k / 2) * 2, 2);
                if (s == 0) {
                    continue;
                }
                dst[col] = uint16_t(((dst[col] & keep) + s) >> 1);
            }
        }
        if ((y & 1) == 0) {
            ++imageRow;
        }
    }
}

namespace {

// A waiting opaque flat rectangle: the rows and edges the span routine would be called with.
struct FlatRun
{
    uint16_t* row; // first row of the run
    int32_t top, rows;
    int32_t leftX, rightX; // 16.16 pixels
    uint16_t pixel;
};

constexpr int kFlatRunsMax = 32;
// Rows a band: a narrow rectangle's rows fall in few cache sets, so the line it shares with its neighbour is
// still held when the neighbour writes that line's other part.
constexpr int32_t kFlatBand = 8;
FlatRun gFlatRuns[kFlatRunsMax];

} // namespace

int gFlatRunCount = 0;

void FlatRunAdd(uint16_t* row, int32_t top, int32_t rows, int32_t leftX, int32_t rightX, uint16_t pixel)
{
    if (gFlatRunCount == kFlatRunsMax) {
        FlatRunsDraw();
    }
    gFlatRuns[gFlatRunCount++] = {row, top, rows, leftX, rightX, pixel};
}

void FlatRunsDraw()
{
    const int count = gFlatRunCount;
    gFlatRunCount = 0;
    RasterState& rs = gRaster;
    if (count == 1) {
        // One run: the span routine as the walk would call it.
        const FlatRun& run = gFlatRuns[0];
        rs.flat = run.pixel;
        rs.left = EdgeState{};
        rs.right = EdgeState{};
        rs.left.x = run.leftX;
        rs.right.x = run.rightX;
        rs.leftStep = EdgeStep{};
        rs.rightStep = EdgeStep{};
        SpanRoutines.SpanFlat(run.row, run.rows);
        return;
    }
    // Band by band across the runs, in their order: every pixel gets the same writes in the same order as run after
    // run. Columns are clamped as the upright row loop clamps them.
    struct Span
    {
        uint16_t* first;
        int32_t top, rows, n;
        uint16_t pixel;
    };
    Span spans[kFlatRunsMax];
    int live = 0;
    int32_t top = kVramHeight, bottom = 0;
    for (int k = 0; k < count; ++k) {
        const FlatRun& run = gFlatRuns[k];
        const int32_t xs = std::min(run.leftX, run.rightX) >> 16, xe = std::max(run.leftX, run.rightX) >> 16;
        const int32_t cs = std::max(xs, 0), ce = std::min(xe, int32_t(kVramWidth));
        if (run.rows > 0 && xe > xs && ce > cs) {
            spans[live++] = {run.row + cs, run.top, run.rows, ce - cs, run.pixel};
            top = std::min(top, run.top);
            bottom = std::max(bottom, run.top + run.rows);
        }
    }
    for (int32_t y = top; y < bottom; y += kFlatBand) {
        for (int k = 0; k < live; ++k) {
            const Span& s = spans[k];
            const int32_t from = std::max(y, s.top), to = std::min(y + kFlatBand, s.top + s.rows);
            if (to <= from) {
                continue;
            }
            FillBlock(s.first + size_t(from - s.top) * kVramWidth, to - from, s.n, s.pixel);
        }
    }
}
