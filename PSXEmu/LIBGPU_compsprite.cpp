// Compressed-sprite quad renderers: one template for 6- and 4-bit codes, four pixel layouts, opaque and
// semi-transparent, drawing run streams straight into the video memory with clipping, mirroring and scaling.
#include "PSXEmu/LIBGPU_compsprite.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define KIV_COMP_AVX2 1
#include <immintrin.h>
#else
#define KIV_COMP_AVX2 0
#endif

int32_t gSemiTransEnabled = 1;
bool gCompSpriteVectorBlend = true;
bool gCompSpriteWordDecode = true;
bool gCompSpriteTablesByColumn = true;
#if KIV_COMP_AVX2
bool gCompSpriteWideRuns = Cpu_HasAvx2();
bool gCompSpriteWideScaled = Cpu_HasAvx2();
#else
bool gCompSpriteWideRuns = false;
bool gCompSpriteWideScaled = false;
#endif

namespace {

struct LayoutRed565
{
    static constexpr int r = 11, g = 6, b = 0, m = 5;
};
struct LayoutRed555
{
    static constexpr int r = 10, g = 5, b = 0, m = 15;
};
struct LayoutBlue565
{
    static constexpr int r = 0, g = 6, b = 11, m = 5;
};
struct LayoutBlue555
{
    static constexpr int r = 0, g = 5, b = 10, m = 15;
};

// Fields of Bits bits, least significant bit first, read as if zeros followed the data. The streams are laid out
// for a word-wise reader (4 bytes every 8 fields, for 6-bit fields 2 more after the third) that ends the drawing
// once a load starts at or past the end of the data; outAt_ is the field whose read makes that load, so this
// reader runs out where that one does. Fields below fast_ come from one unchecked 64-bit load each.
template <int Bits> class RunReader
{
public:
    static constexpr uint32_t kMax = (1u << Bits) - 1;
    // Fields of the largest group: skip, count and kMax codes.
    static constexpr uint64_t kGroupFields = 2 + kMax;

    RunReader(const uint8_t* p, size_t size) : p_(p), size_(size)
    {
        const uint64_t n = size;
        if constexpr (Bits == 4) {
            outAt_ = 8 * ((n + 3) / 4);
        } else {
            outAt_ = std::min(8 * ((n + 5) / 6), 8 * (n <= 4 ? 0 : (n - 4 + 5) / 6) + 3);
        }
        const uint64_t wordFields = n >= 8 ? (n - 8) * 8 / Bits + 1 : 0;
        fast_ = std::min(outAt_, wordFields);
    }

    uint64_t Pos() const { return pos_; }
    void Skip(uint64_t fields) { pos_ += fields; }
    bool Out() const { return pos_ > outAt_; }
    // Whether the next n fields can be taken with Word and cannot run the reader out.
    bool Fast(uint64_t n) const { return pos_ + n <= fast_; }
    // Fields from at on, the first in the lowest bits, 57 bits or more; at must lie below the fast bound.
    uint64_t Word(uint64_t at) const
    {
        const uint64_t bit = at * Bits;
        uint64_t v;
        std::memcpy(&v, p_ + (bit >> 3), 8);
        return v >> (bit & 7);
    }
    uint32_t At(uint64_t at) const
    {
        if (at < fast_) {
            return uint32_t(Word(at)) & kMax;
        }
        const uint64_t bit = at * Bits, byte = bit >> 3;
        uint32_t v = byte < size_ ? p_[byte] : 0;
        if (byte + 1 < size_) {
            v |= uint32_t(p_[byte + 1]) << 8;
        }
        return (v >> (bit & 7)) & kMax;
    }
    uint32_t Field() { return At(pos_++); }

private:
    const uint8_t* p_;
    uint64_t size_;
    uint64_t pos_ = 0;
    uint64_t outAt_ = 0;
    uint64_t fast_ = 0;
};

// Reads the rest of a row from texel position c without drawing.
template <int Bits> __attribute__((always_inline)) inline void SkipRow(RunReader<Bits>& in, int32_t c, int32_t texW)
{
    while (c <= texW && !in.Out()) {
        c += int32_t(in.Field());
        const uint32_t count = in.Field();
        c += int32_t(count);
        in.Skip(count);
    }
}

struct Call
{
    uint16_t* vram;
    NativePixel table[64];
    const BlendModeTables* blend;
    int32_t blendMode;
    bool arithBlend; // the blend table holds the standard rule: runs may be blended eight texels at a time
    bool zeroTest;
    bool additive;
    int32_t x0, y0, W, H;
    bool mirrorX, mirrorY;
    int32_t texW, texH;
    int32_t skipL, endX, skipT, endY; // visible destination columns and rows
    int32_t rowLimit;                 // texel rows the stream's header names
    int32_t lastTexel;                // a row ends past this texel: the span, at most the stream's own width
};

template <class L, bool Semi, bool ZeroTest, bool Additive>
inline void Put(uint16_t* dst, NativePixel p, const BlendModeTables& t)
{
    if (ZeroTest && p == 0) {
        return;
    }
    if constexpr (!Semi) {
        *dst = p;
    } else if constexpr (Additive) {
        *dst = uint16_t(*dst | p);
    } else {
        if (p & (1u << L::m)) {
            const uint16_t b = *dst;
            *dst = uint16_t(t.c[0][(p >> L::r) & 31][(b >> L::r) & 31] | t.c[1][(p >> L::g) & 31][(b >> L::g) & 31] |
                            t.c[2][(p >> L::b) & 31][(b >> L::b) & 31]);
        } else {
            *dst = p;
        }
    }
}

inline uint16_t* RowPtr(const Call& k, int32_t r)
{
    const int32_t y = k.mirrorY ? k.y0 + k.H - r : k.y0 + r;
    const int32_t x = k.mirrorX ? k.x0 + k.W : k.x0;
    return k.vram + ptrdiff_t(y) * kVramWidth + x;
}

// Whether the mode's blend table holds, at the layout's positions, the rule it is built with; runs can then be
// blended with vector arithmetic that gives the same pixels. Compared once a table generation.
template <class L> bool StandardBlend(int32_t mode)
{
    static uint32_t seen[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
    static bool holds[4];
    static const std::array<BlendModeTables, 4> standard = [] {
        std::array<BlendModeTables, 4> e{};
        for (int f = 0; f < 32; ++f) {
            for (int b = 0; b < 32; ++b) {
                const int v[4] = {(b + f) >> 1, std::min(b + f, 31), std::max(b - f, 0), std::min(b + (f >> 2), 31)};
                for (int m = 0; m < 4; ++m) {
                    e[size_t(m)].c[0][f][b] = uint16_t(v[m] << L::r);
                    e[size_t(m)].c[1][f][b] = uint16_t(v[m] << L::g);
                    e[size_t(m)].c[2][f][b] = uint16_t(v[m] << L::b);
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
template <int Mode, int S> inline __m128i BlendComponent(__m128i f, __m128i b)
{
    const __m128i k31 = _mm_set1_epi16(31);
    const __m128i fc = _mm_and_si128(_mm_srli_epi16(f, S), k31), bc = _mm_and_si128(_mm_srli_epi16(b, S), k31);
    __m128i v;
    if constexpr (Mode == 0) {
        v = _mm_srli_epi16(_mm_add_epi16(fc, bc), 1);
    } else if constexpr (Mode == 1) {
        v = _mm_min_epi16(_mm_add_epi16(fc, bc), k31);
    } else if constexpr (Mode == 2) {
        v = _mm_subs_epu16(bc, fc);
    } else {
        v = _mm_min_epi16(_mm_add_epi16(bc, _mm_srli_epi16(fc, 2)), k31);
    }
    return _mm_slli_epi16(v, S);
}

// Eight pixels f written over b: blended where f has the mask bit, f itself elsewhere, b kept where the zero test
// drops f.
template <class L, int Mode, bool ZeroTest> inline __m128i Blend8(__m128i f, __m128i b)
{
    const __m128i blended =
        _mm_or_si128(_mm_or_si128(BlendComponent<Mode, L::r>(f, b), BlendComponent<Mode, L::g>(f, b)),
                     BlendComponent<Mode, L::b>(f, b));
    const __m128i maskBit = _mm_set1_epi16(int16_t(1u << L::m));
    const __m128i semi = _mm_cmpeq_epi16(_mm_and_si128(f, maskBit), maskBit);
    __m128i out = _mm_or_si128(_mm_and_si128(semi, blended), _mm_andnot_si128(semi, f));
    if constexpr (ZeroTest) {
        const __m128i zero = _mm_cmpeq_epi16(f, _mm_setzero_si128());
        out = _mm_or_si128(_mm_and_si128(zero, b), _mm_andnot_si128(zero, out));
    }
    return out;
}

// Lane i of the eight texels from field at, lane 0 the leftmost pixel of the eight.
template <int Bits, bool Mirror>
inline __m128i Texels8(const NativePixel* table, const RunReader<Bits>& in, uint64_t at)
{
    constexpr uint32_t kMax = RunReader<Bits>::kMax;
    const uint64_t w = in.Word(at);
    uint64_t t[8];
    for (int j = 0; j < 8; ++j) {
        t[j] = table[(w >> (Bits * j)) & kMax];
    }
    if constexpr (Mirror) {
        return _mm_set_epi64x(int64_t(t[3] | t[2] << 16 | t[1] << 32 | t[0] << 48),
                              int64_t(t[7] | t[6] << 16 | t[5] << 32 | t[4] << 48));
    } else {
        return _mm_set_epi64x(int64_t(t[4] | t[5] << 16 | t[6] << 32 | t[7] << 48),
                              int64_t(t[0] | t[1] << 16 | t[2] << 32 | t[3] << 48));
    }
}

// Blends n codes from field at on, eight at a time. A last part of fewer than eight is blended over a whole
// eight-pixel window whose other pixels are written back as they were, when the window lies in the memory.
template <int Bits, class L, int Mode, bool ZeroTest, bool Mirror>
void BlendRun(const Call& k, const RunReader<Bits>& in, uint64_t at, uint16_t* dst, int32_t n)
{
    for (; n >= 8; n -= 8, at += 8) {
        auto* p = reinterpret_cast<__m128i*>(Mirror ? dst - 7 : dst);
        _mm_storeu_si128(p, Blend8<L, Mode, ZeroTest>(Texels8<Bits, Mirror>(k.table, in, at), _mm_loadu_si128(p)));
        dst += Mirror ? -8 : 8;
    }
    if (n == 0) {
        return;
    }
    const bool inside = Mirror ? dst - k.vram >= 7 : (k.vram + kVramPixels) - dst >= 8;
    if (inside) {
        auto* p = reinterpret_cast<__m128i*>(Mirror ? dst - 7 : dst);
        const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i used = Mirror ? _mm_cmpgt_epi16(lane, _mm_set1_epi16(int16_t(7 - n)))
                                    : _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(n)), lane);
        const __m128i b = _mm_loadu_si128(p);
        const __m128i out = Blend8<L, Mode, ZeroTest>(Texels8<Bits, Mirror>(k.table, in, at), b);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(used, out), _mm_andnot_si128(used, b)));
        return;
    }
    uint64_t w = in.Word(at);
    for (; n > 0; --n, w >>= Bits, dst += Mirror ? -1 : 1) {
        Put<L, true, ZeroTest, false>(dst, k.table[w & RunReader<Bits>::kMax], *k.blend);
    }
}

// n pixels of line (which holds eight more) blended over the same columns of rows rows from dst on, eight at a
// time, a last part of fewer in a window or, at the memory's end, through the tables.
template <class L, int Mode, bool ZeroTest>
void BlendLineRowsIn(const Call& k, const NativePixel* line, uint16_t* dst, int32_t n, int32_t rows, ptrdiff_t rowStep)
{
    const int32_t whole = n & ~7;
    const __m128i used = _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(n - whole)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    for (int32_t e = 0; e < rows; ++e, dst += rowStep) {
        for (int32_t c = 0; c < whole; c += 8) {
            auto* p = reinterpret_cast<__m128i*>(dst + c);
            const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + c));
            _mm_storeu_si128(p, Blend8<L, Mode, ZeroTest>(f, _mm_loadu_si128(p)));
        }
        if (whole == n) {
            continue;
        }
        // The last part over a whole eight-pixel window (the line holds eight more), its other pixels written back
        // as they were, where the window lies in the memory.
        if ((k.vram + kVramPixels) - (dst + whole) >= 8) {
            auto* p = reinterpret_cast<__m128i*>(dst + whole);
            const __m128i b = _mm_loadu_si128(p);
            const __m128i out =
                Blend8<L, Mode, ZeroTest>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + whole)), b);
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(used, out), _mm_andnot_si128(used, b)));
            continue;
        }
        for (int32_t c = whole; c < n; ++c) {
            Put<L, true, ZeroTest, false>(dst + c, line[c], *k.blend);
        }
    }
}

template <class L, bool ZeroTest>
void BlendLineRows(const Call& k, const NativePixel* line, uint16_t* dst, int32_t n, int32_t rows, ptrdiff_t rowStep)
{
    switch (k.blendMode) {
    case 0:
        return BlendLineRowsIn<L, 0, ZeroTest>(k, line, dst, n, rows, rowStep);
    case 1:
        return BlendLineRowsIn<L, 1, ZeroTest>(k, line, dst, n, rows, rowStep);
    case 2:
        return BlendLineRowsIn<L, 2, ZeroTest>(k, line, dst, n, rows, rowStep);
    default:
        return BlendLineRowsIn<L, 3, ZeroTest>(k, line, dst, n, rows, rowStep);
    }
}
#endif

// Draws n codes from field at on, one texel per column from dst on (leftwards when mirrored).
template <int Bits, class L, bool Semi, bool ZeroTest, bool Mirror, bool Fast>
inline void PutRun(const Call& k, const RunReader<Bits>& in, uint64_t at, uint16_t* dst, int32_t n)
{
    constexpr ptrdiff_t dir = Mirror ? -1 : 1;
    constexpr uint32_t kMax = RunReader<Bits>::kMax;
    const BlendModeTables& t = *k.blend;
    if constexpr (Fast) {
#if defined(__SSE2__)
        if constexpr (Semi) {
            if (k.arithBlend) {
                switch (k.blendMode) {
                case 0:
                    return BlendRun<Bits, L, 0, ZeroTest, Mirror>(k, in, at, dst, n);
                case 1:
                    return BlendRun<Bits, L, 1, ZeroTest, Mirror>(k, in, at, dst, n);
                case 2:
                    return BlendRun<Bits, L, 2, ZeroTest, Mirror>(k, in, at, dst, n);
                default:
                    return BlendRun<Bits, L, 3, ZeroTest, Mirror>(k, in, at, dst, n);
                }
            }
        }
#endif
        for (; n >= 8; n -= 8, at += 8, dst += 8 * dir) {
            const uint64_t w = in.Word(at);
            for (int j = 0; j < 8; ++j) {
                Put<L, Semi, ZeroTest, false>(dst + dir * j, k.table[(w >> (Bits * j)) & kMax], t);
            }
        }
        if (n > 0) {
            uint64_t w = in.Word(at);
            for (; n > 0; --n, w >>= Bits, dst += dir) {
                Put<L, Semi, ZeroTest, false>(dst, k.table[w & kMax], t);
            }
        }
    } else {
        for (; n > 0; --n, ++at, dst += dir) {
            Put<L, Semi, ZeroTest, false>(dst, k.table[in.At(at)], t);
        }
    }
}

// The rows of an unscaled call: each group's visible codes go to draw(in, fast, at, dst, n), n codes from field
// at on to dst on (leftwards when mirrored); fast when the whole group lies below the reader's fast bound. Always
// inlined, so that a draw of another instruction set is inlined into its caller of the same set. The reader and
// the bounds are local copies: vector stores may alias anything whose address is known outside.
template <int Bits, bool Mirror, class Draw>
__attribute__((always_inline)) inline void UnscaledRows(const Call& k, const RunReader<Bits>& reader, Draw&& draw)
{
    using Reader = RunReader<Bits>;
    Reader in = reader;
    const int32_t skipL = k.skipL, endX = k.endX, lastTexel = k.lastTexel, rowLimit = k.rowLimit;
    if (k.skipT >= k.endY) {
        return;
    }
    for (int32_t r = 0; r < k.skipT; ++r) {
        if (r >= rowLimit || in.Out()) {
            return;
        }
        SkipRow(in, 0, lastTexel);
    }
    for (int32_t r = k.skipT, endY = k.endY; r < endY; ++r) {
        if (r >= rowLimit || in.Out()) {
            return;
        }
        uint16_t* row = RowPtr(k, r);
        int32_t c = 0;
        while (c <= lastTexel) {
            if (c >= endX) {
                SkipRow(in, c, lastTexel);
                break;
            }
            // A group that lies wholly below the fast bound is read without tests and cannot run out.
            const bool fast = in.Fast(Reader::kGroupFields);
            uint32_t skip, count;
            if (fast) {
                const uint64_t w = in.Word(in.Pos());
                skip = uint32_t(w) & Reader::kMax;
                count = uint32_t(w >> Bits) & Reader::kMax;
                in.Skip(2);
            } else {
                skip = in.Field();
                count = in.Field();
            }
            c += int32_t(skip);
            // Codes left of the clip are passed over, then the visible ones drawn, the rest passed over.
            const int32_t first = std::max(c, skipL), last = std::min(c + int32_t(count), endX);
            if (first < last) {
                draw(in, fast, in.Pos() + uint64_t(first - c), Mirror ? row - first : row + first, last - first);
            }
            in.Skip(count);
            c += int32_t(count);
            if (!fast && in.Out()) {
                return;
            }
        }
    }
}

template <int Bits, class L, bool Semi, bool ZeroTest, bool Mirror>
void DrawUnscaled(const Call& k, RunReader<Bits>& in)
{
    UnscaledRows<Bits, Mirror>(k, in, [&](const RunReader<Bits>& rd, bool fast, uint64_t at, uint16_t* dst, int32_t n) {
        if (fast) {
            PutRun<Bits, L, Semi, ZeroTest, Mirror, true>(k, rd, at, dst, n);
        } else {
            PutRun<Bits, L, Semi, ZeroTest, Mirror, false>(k, rd, at, dst, n);
        }
    });
}

#if KIV_COMP_AVX2
// Opaque unscaled runs sixteen texels a step in AVX2. The colour table is split into byte planes that byte
// shuffles look up: one plane pair of 16 entries for 4-bit codes, four for 6-bit codes chosen by the code's bits
// 4 and 5. A step's last part is merged into a sixteen-pixel window whose other pixels are written back as they
// were; runs whose last window would leave the memory, and groups above the fast bound, take the plain path.
struct WidePlanes
{
    __m256i p[4]; // low bytes of 16 entries in the lower half, their high bytes in the upper
};

template <int Bits> __attribute__((target("avx2"))) WidePlanes MakeWidePlanes(const NativePixel* table)
{
    WidePlanes w{};
    const __m128i low = _mm_set1_epi16(0xFF);
    for (int q = 0; q < (Bits == 6 ? 4 : 1); ++q) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * q + 8));
        const __m128i lo = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        const __m128i hi = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        w.p[q] = _mm256_set_m128i(hi, lo);
    }
    return w;
}

// The colours of the sixteen codes from field at on (of which the first n, at least one, are used), lane i the
// i-th pixel from the left of the window. The 6-bit unpacking leaves each pair of codes swapped, which the final
// byte shuffle undoes.
template <int Bits, bool Mirror>
__attribute__((target("avx2"), always_inline)) inline __m256i WideTexels(const WidePlanes& w, const RunReader<Bits>& in,
                                                                         uint64_t at, int32_t n)
{
    __m128i codes;
    if constexpr (Bits == 6) {
        // Codes 8-15 are read only where used: the fast bound covers the group's own fields.
        const uint64_t w0 = in.Word(at), w1 = in.Word(n > 8 ? at + 8 : at);
        const __m128i x = _mm_set_epi64x(int64_t(w1), int64_t(w0));
        // Each 24-bit group of four codes as two 16-bit lanes, bytes (0, 1) and (1, 2): codes 1 and 0 of the
        // group to the first lane's low and high byte, codes 3 and 2 to the second's.
        const __m128i d = _mm_shuffle_epi8(x, _mm_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 8, 9, 9, 10, 11, 12, 12, 13));
        const __m128i right = _mm_mulhi_epu16(_mm_and_si128(d, _mm_set1_epi32(int32_t(0xFC000FC0u))),
                                              _mm_set1_epi32(int32_t((1u << 6) << 16 | (1u << 10))));
        const __m128i left = _mm_mullo_epi16(_mm_and_si128(d, _mm_set1_epi32(0x03F0003F)),
                                             _mm_set1_epi32(int32_t((1u << 4) << 16 | (1u << 8))));
        codes = _mm_or_si128(right, left);
    } else {
        (void)n;
        const __m128i x = _mm_cvtsi64_si128(int64_t(in.Word(at)));
        const __m128i nib = _mm_set1_epi8(15);
        codes = _mm_unpacklo_epi8(_mm_and_si128(x, nib), _mm_and_si128(_mm_srli_epi16(x, 4), nib));
    }
    const __m256i c = _mm256_broadcastsi128_si256(codes);
    __m256i bytes; // the low bytes of the colours in the lower half, the high bytes in the upper
    if constexpr (Bits == 6) {
        const __m256i b4 = _mm256_slli_epi16(c, 3), b5 = _mm256_slli_epi16(c, 2);
        const __m256i p01 = _mm256_blendv_epi8(_mm256_shuffle_epi8(w.p[0], c), _mm256_shuffle_epi8(w.p[1], c), b4);
        const __m256i p23 = _mm256_blendv_epi8(_mm256_shuffle_epi8(w.p[2], c), _mm256_shuffle_epi8(w.p[3], c), b4);
        bytes = _mm256_blendv_epi8(p01, p23, b5);
    } else {
        bytes = _mm256_shuffle_epi8(w.p[0], c);
    }
    // Quarters (low 0-7, high 0-7, low 8-15, high 8-15), or the halves swapped when mirrored, then each half's
    // bytes paired into pixels.
    constexpr int s = Bits == 6 ? 1 : 0;
    if constexpr (Mirror) {
        const __m256i q = _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(2, 0, 3, 1));
        const __m256i m = _mm256_setr_epi8(7 ^ s, 15 ^ s, 6 ^ s, 14 ^ s, 5 ^ s, 13 ^ s, 4 ^ s, 12 ^ s, 3 ^ s, 11 ^ s,
                                           2 ^ s, 10 ^ s, 1 ^ s, 9 ^ s, 0 ^ s, 8 ^ s, 7 ^ s, 15 ^ s, 6 ^ s, 14 ^ s,
                                           5 ^ s, 13 ^ s, 4 ^ s, 12 ^ s, 3 ^ s, 11 ^ s, 2 ^ s, 10 ^ s, 1 ^ s, 9 ^ s,
                                           0 ^ s, 8 ^ s);
        return _mm256_shuffle_epi8(q, m);
    } else {
        const __m256i q = _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i m = _mm256_setr_epi8(0 ^ s, 8 ^ s, 1 ^ s, 9 ^ s, 2 ^ s, 10 ^ s, 3 ^ s, 11 ^ s, 4 ^ s, 12 ^ s,
                                           5 ^ s, 13 ^ s, 6 ^ s, 14 ^ s, 7 ^ s, 15 ^ s, 0 ^ s, 8 ^ s, 1 ^ s, 9 ^ s,
                                           2 ^ s, 10 ^ s, 3 ^ s, 11 ^ s, 4 ^ s, 12 ^ s, 5 ^ s, 13 ^ s, 6 ^ s, 14 ^ s,
                                           7 ^ s, 15 ^ s);
        return _mm256_shuffle_epi8(q, m);
    }
}

// n codes from field at on, one at a time through the reader's checked reads.
template <int Bits, bool ZeroTest, bool Mirror>
__attribute__((always_inline)) inline void PlainRun(const NativePixel* table, const RunReader<Bits>& in, uint64_t at,
                                                    uint16_t* dst, int32_t n)
{
    for (; n > 0; --n, ++at, dst += Mirror ? -1 : 1) {
        const NativePixel p = table[in.At(at)];
        if (!ZeroTest || p != 0) {
            *dst = p;
        }
    }
}

template <int Bits, bool ZeroTest, bool Mirror>
__attribute__((target("avx2"), always_inline)) inline void WideRun(const NativePixel* table, const WidePlanes& w,
                                                                   const uint16_t* vram, const RunReader<Bits>& in,
                                                                   uint64_t at, uint16_t* dst, int32_t n)
{
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (;; n -= 16, at += 16, dst += Mirror ? -16 : 16) {
        if (n < 16 && (Mirror ? dst - vram < 15 : (vram + kVramPixels) - dst < 16)) {
            PlainRun<Bits, ZeroTest, Mirror>(table, in, at, dst, n);
            return;
        }
        auto* p = reinterpret_cast<__m256i*>(Mirror ? dst - 15 : dst);
        const __m256i t = WideTexels<Bits, Mirror>(w, in, at, n);
        if (n >= 16 && !ZeroTest) {
            _mm256_storeu_si256(p, t);
        } else {
            __m256i used = Mirror ? _mm256_cmpgt_epi16(lane, _mm256_set1_epi16(int16_t(15 - n)))
                                  : _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(n)), lane);
            if constexpr (ZeroTest) {
                used = _mm256_andnot_si256(_mm256_cmpeq_epi16(t, _mm256_setzero_si256()), used);
            }
            _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_loadu_si256(p), t, used));
        }
        if (n <= 16) {
            return;
        }
    }
}

template <int Bits, bool ZeroTest, bool Mirror>
__attribute__((target("avx2"))) void DrawUnscaledWide(const Call& k, RunReader<Bits>& in)
{
    const WidePlanes w = MakeWidePlanes<Bits>(k.table);
    const NativePixel* table = k.table;
    const uint16_t* vram = k.vram;
    UnscaledRows<Bits, Mirror>(k, in,
                               [&](const RunReader<Bits>& rd, bool fast, uint64_t at, uint16_t* dst, int32_t n)
                                   __attribute__((target("avx2"))) {
                                       if (fast) {
                                           WideRun<Bits, ZeroTest, Mirror>(table, w, vram, rd, at, dst, n);
                                       } else {
                                           PlainRun<Bits, ZeroTest, Mirror>(table, rd, at, dst, n);
                                       }
                                   });
}
#endif

// Where each texel column's destination columns start: the accumulator U steps from 0.0 by the float step while
// trunc(U) < t, never past column W + 1. Every row steps alike, so tables made once per call serve them all;
// texel spans too wide for the tables step row by row.
struct ColumnStepper
{
    double U = 0.0;
    float step = 0.0f;
    int32_t d = 0;
    int32_t W = 0;

    void Row()
    {
        U = 0.0;
        d = 0;
    }
    int32_t At(int32_t t)
    {
        while (int32_t(U) < t && d <= W) {
            U += step;
            ++d;
        }
        return d;
    }
};

// The widest texel span the tables cover (the quads' u coordinates are 8-bit).
constexpr int32_t kMaxTableSpan = 1023;

struct ColumnTables
{
    const int32_t* start; // [t]: first destination column of texel column t
    const int16_t* texel; // [d - skipL]: texel column of visible destination column d
};

// One texel row through the tables: a group's visible columns are filled from its decoded codes, one row, then
// the other rows of the band (copied when every pixel of the span was written as it is).
template <int Bits, class L, bool Semi, bool ZeroTest, bool Additive>
void DrawScaledRow(const Call& k, RunReader<Bits>& in, const ColumnTables& cols, uint16_t* rowBase, int32_t rows,
                   ptrdiff_t rowStep)
{
    const BlendModeTables& t = *k.blend;
    const int32_t* start = cols.start;
    const int16_t* texel = cols.texel;
    const int32_t skipL = k.skipL;
    // A group's texels, eight more for the eight-at-a-time decode's last word.
    NativePixel pix[64 + 8];
    int32_t s = 0;
    int32_t d = 0;
    while (s <= k.lastTexel) {
        if (d >= k.endX) {
            SkipRow(in, s, k.lastTexel);
            break;
        }
        s += int32_t(in.Field());
        d = start[s];
        const int32_t count = int32_t(in.Field());
        const uint64_t at = in.Pos();
        const int32_t dEnd = start[s + count];
        const int32_t first = std::max(d, k.skipL), last = std::min(dEnd, k.endX);
        if (first < last) {
            // pix[i] is the texel of the group's code t0 + i; texel[c - skipL] - t0 picks it for column c.
            const int32_t t0 = texel[first - skipL], t1 = texel[last - 1 - skipL];
            if (gCompSpriteWordDecode && in.Fast(uint64_t(t1 - s) + 1)) {
                // Every code below the fast bound: eight from each unchecked word.
                const uint64_t from = at + uint64_t(t0 - s);
                for (int32_t i = 0; i <= t1 - t0; i += 8) {
                    const uint64_t w = in.Word(from + uint64_t(i));
                    for (int j = 0; j < 8; ++j) {
                        pix[i + j] = k.table[(w >> (Bits * j)) & RunReader<Bits>::kMax];
                    }
                }
            } else {
                for (int32_t i = t0; i <= t1; ++i) {
                    pix[i - t0] = k.table[in.At(at + uint64_t(i - s))];
                }
            }
            const int16_t* map = texel + (first - skipL);
            const int32_t n = last - first;
            if constexpr (!Semi && !ZeroTest) {
                if (k.mirrorX) {
                    uint16_t* dst = rowBase - first;
                    for (int32_t c = 0; c < n; ++c) {
                        dst[-c] = pix[map[c] - t0];
                    }
                } else {
                    uint16_t* dst = rowBase + first;
                    for (int32_t c = 0; c < n; ++c) {
                        dst[c] = pix[map[c] - t0];
                    }
                }
                uint16_t* from = k.mirrorX ? rowBase - (last - 1) : rowBase + first;
                uint16_t* to = from;
                for (int32_t e = 1; e < rows; ++e) {
                    to += rowStep;
                    std::memcpy(to, from, size_t(n) * 2);
                }
            } else {
#if defined(__SSE2__)
                if constexpr (Semi && !Additive) {
                    if (k.arithBlend) {
                        // The span's pixels once in memory order, then blended over each row eight at a time.
                        // Eight more, set, for the last part's window.
                        NativePixel line[kVramWidth + 8];
                        std::memset(line + n, 0, 16);
                        if (k.mirrorX) {
                            for (int32_t c = 0; c < n; ++c) {
                                line[n - 1 - c] = pix[map[c] - t0];
                            }
                        } else {
                            for (int32_t c = 0; c < n; ++c) {
                                line[c] = pix[map[c] - t0];
                            }
                        }
                        uint16_t* left = k.mirrorX ? rowBase - (last - 1) : rowBase + first;
                        BlendLineRows<L, ZeroTest>(k, line, left, n, rows, rowStep);
                        d = dEnd;
                        s += count;
                        in.Skip(uint64_t(count));
                        if (in.Out()) {
                            return;
                        }
                        continue;
                    }
                }
#endif
                const ptrdiff_t dir = k.mirrorX ? -1 : 1;
                uint16_t* rowPtr = rowBase;
                for (int32_t e = 0; e < rows; ++e, rowPtr += rowStep) {
                    uint16_t* dst = rowPtr + dir * first;
                    for (int32_t c = 0; c < n; ++c, dst += dir) {
                        Put<L, Semi, ZeroTest, Additive>(dst, pix[map[c] - t0], t);
                    }
                }
            }
        }
        d = dEnd;
        s += count;
        in.Skip(uint64_t(count));
        if (in.Out()) {
            return;
        }
    }
}

// One texel row stepping the accumulator: each texel's block of columns, written row by row.
template <int Bits, class L, bool Semi, bool ZeroTest, bool Additive>
void DrawScaledRow(const Call& k, RunReader<Bits>& in, ColumnStepper& cols, uint16_t* rowBase, int32_t rows,
                   ptrdiff_t rowStep)
{
    const BlendModeTables& t = *k.blend;
    const ptrdiff_t dir = k.mirrorX ? -1 : 1;
    cols.Row();
    int32_t s = 0;
    int32_t d = 0;
    while (s <= k.lastTexel) {
        if (d >= k.endX) {
            SkipRow(in, s, k.lastTexel);
            break;
        }
        s += int32_t(in.Field());
        d = cols.At(s);
        const uint32_t count = in.Field();
        const uint64_t at = in.Pos();
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t d0 = d;
            d = cols.At(++s);
            const int32_t colFirst = std::max(d0, k.skipL);
            const int32_t colEnd = std::min(d, k.endX);
            if (colFirst < colEnd) {
                const NativePixel p = k.table[in.At(at + i)];
                uint16_t* rowPtr = rowBase;
                for (int32_t e = 0; e < rows; ++e, rowPtr += rowStep) {
                    uint16_t* dst = rowPtr + dir * colFirst;
                    for (int32_t c = colFirst; c < colEnd; ++c, dst += dir) {
                        Put<L, Semi, ZeroTest, Additive>(dst, p, t);
                    }
                }
            }
        }
        in.Skip(count);
        if (in.Out()) {
            return;
        }
    }
}

// The destination rows each texel row of a scaled sprite covers: V steps down a destination row at a time by the
// texel rows' step, rowsDone counts the rows passed.
struct ScaledBands
{
    double V = 0.0;
    int32_t rowsDone = 0;
    // The rows first..end-1 of texel row tr's band that lie between the call's skipped top and its end; false when
    // none does.
    bool Next(const Call& k, int32_t tr, float stepV, int32_t& first, int32_t& end)
    {
        const int32_t e0 = rowsDone;
        int32_t n = 0;
        while (int32_t(V) == tr) {
            V += stepV;
            ++n;
        }
        rowsDone += n;
        first = std::max(e0, k.skipT);
        end = std::min(e0 + n, k.endY);
        return first < end;
    }
};

template <int Bits, class L, bool Semi, bool ZeroTest, bool Additive, class Columns>
void DrawScaled(const Call& k, RunReader<Bits>& in, Columns& cols, float stepV)
{
    const ptrdiff_t rowStep = k.mirrorY ? -kVramWidth : kVramWidth;
    ScaledBands bands;
    for (int32_t tr = 0; tr < k.texH; ++tr) {
        if (bands.rowsDone >= k.endY || tr >= k.rowLimit || in.Out()) {
            return;
        }
        int32_t rowFirst, rowEnd;
        if (!bands.Next(k, tr, stepV, rowFirst, rowEnd)) {
            SkipRow(in, 0, k.lastTexel);
            continue;
        }
        DrawScaledRow<Bits, L, Semi, ZeroTest, Additive>(k, in, cols, RowPtr(k, rowFirst), rowEnd - rowFirst, rowStep);
    }
}

#if KIV_COMP_AVX2
// Opaque scaled rows in AVX2, where no eight neighbouring visible columns show more than eight texels (every
// scale up, and scales down close to one): each row's visible texels are decoded sixteen at a time into a line of
// colours and a line of drawn flags, then every eight destination columns (in memory order) are picked from an
// eight-texel window of the lines by one byte shuffle, the windows and shuffles made once a call.
struct WideColumns
{
    int32_t n = 0;                 // visible columns
    int32_t tLo = 0, tHi = 0;      // the texels they show
    int32_t steps = 0;             // of sixteen columns
    int32_t base[kVramWidth / 8];  // [c]: window start of memory columns 8c..8c+7, in texels from tLo
    __m256i pick[kVramWidth / 16]; // [q]: byte shuffles of columns 16q..16q+15 from their two windows
    __m256i live;                  // the last step's columns that are visible
};

// False when some eight columns span more than the window.
__attribute__((target("avx2"))) bool MakeWideColumns(const Call& k, const ColumnTables& cols, WideColumns& wc)
{
    const int32_t n = k.endX - k.skipL;
    const int16_t* texel = cols.texel;
    auto at = [&](int32_t j) { return int32_t(texel[k.mirrorX ? n - 1 - j : j]); };
    if (n <= 0) {
        return false;
    }
    // The texels are monotonic in the column.
    const int32_t tLo = std::min(at(0), at(n - 1)), tHi = std::max(at(0), at(n - 1));
    if (tLo < 0 || tHi - tLo > kMaxTableSpan) {
        return false;
    }
    alignas(32) uint8_t b[kVramWidth * 2];
    const int32_t chunks = (n + 7) / 8;
    for (int32_t c = 0; c < chunks + (chunks & 1); ++c) {
        const int32_t first = std::min(8 * c, n - 1), last = std::min(8 * c + 7, n - 1);
        const int32_t lo = std::min(at(first), at(last));
        if (std::max(at(first), at(last)) - lo > 7) {
            return false;
        }
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t v = at(std::min(8 * c + i, n - 1)) - lo;
            b[16 * c + 2 * i] = uint8_t(2 * v);
            b[16 * c + 2 * i + 1] = uint8_t(2 * v + 1);
        }
        wc.base[c] = lo - tLo;
    }
    wc.steps = (n + 15) / 16;
    for (int32_t q = 0; q < wc.steps; ++q) {
        wc.pick[q] = _mm256_load_si256(reinterpret_cast<const __m256i*>(b + 32 * q));
    }
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    wc.live = _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(n - 16 * (wc.steps - 1))), lane);
    wc.n = n;
    wc.tLo = tLo;
    wc.tHi = tHi;
    return true;
}

// Eight pixels from a in the lower half, eight from b in the upper.
__attribute__((target("avx2"), always_inline)) inline __m256i Windows(const uint16_t* a, const uint16_t* b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// The drawn flags from entry from on up to b: set for entries a..b-1, clear before; the last sixteen-entry
// store clears up to fifteen past b.
__attribute__((target("avx2"), always_inline)) inline void WideFlags(uint16_t* drawn, int32_t from, int32_t a,
                                                                     int32_t b)
{
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int32_t i = from; i < b; i += 16) {
        const __m256i before = _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(a - i)), lane);
        const __m256i below = _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(b - i)), lane);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(drawn + i), _mm256_andnot_si256(before, below));
    }
}

// What a step's pixels f make of the pixels b under them.
struct MergeOpaque
{
    __attribute__((target("avx2"), always_inline)) static __m256i Apply(__m256i f, __m256i) { return f; }
};
struct MergeOr
{
    __attribute__((target("avx2"), always_inline)) static __m256i Apply(__m256i f, __m256i b)
    {
        return _mm256_or_si256(f, b);
    }
};
template <int Mode, int S>
__attribute__((target("avx2"), always_inline)) inline __m256i BlendComponent16(__m256i f, __m256i b)
{
    const __m256i k31 = _mm256_set1_epi16(31);
    const __m256i fc = _mm256_and_si256(_mm256_srli_epi16(f, S), k31),
                  bc = _mm256_and_si256(_mm256_srli_epi16(b, S), k31);
    __m256i v;
    if constexpr (Mode == 0) {
        v = _mm256_srli_epi16(_mm256_add_epi16(fc, bc), 1);
    } else if constexpr (Mode == 1) {
        v = _mm256_min_epi16(_mm256_add_epi16(fc, bc), k31);
    } else if constexpr (Mode == 2) {
        v = _mm256_subs_epu16(bc, fc);
    } else {
        v = _mm256_min_epi16(_mm256_add_epi16(bc, _mm256_srli_epi16(fc, 2)), k31);
    }
    return _mm256_slli_epi16(v, S);
}
// Blend8's rule sixteen pixels wide: blended where f has the mask bit, f itself elsewhere.
template <class L, int Mode> struct MergeBlend
{
    __attribute__((target("avx2"), always_inline)) static __m256i Apply(__m256i f, __m256i b)
    {
        const __m256i blended =
            _mm256_or_si256(_mm256_or_si256(BlendComponent16<Mode, L::r>(f, b), BlendComponent16<Mode, L::g>(f, b)),
                            BlendComponent16<Mode, L::b>(f, b));
        const __m256i maskBit = _mm256_set1_epi16(int16_t(1u << L::m));
        return _mm256_blendv_epi8(f, blended, _mm256_cmpeq_epi16(_mm256_and_si256(f, maskBit), maskBit));
    }
};

// A band of rows rows from left on (in memory order) from the lines: each sixteen columns through their two
// windows and shuffles, merged where drawn. Where a step would leave the memory (inside false) the step's
// pixels go through a copy.
template <bool ZeroTest, class Merge>
__attribute__((target("avx2"), always_inline)) inline void WideEmitRows(const WideColumns& wc, const uint16_t* line,
                                                                        const uint16_t* drawn, uint16_t* left,
                                                                        int32_t rows, ptrdiff_t rowStep, bool inside)
{
    for (int32_t q = 0; q < wc.steps; ++q) {
        const __m256i pix = _mm256_shuffle_epi8(Windows(line + wc.base[2 * q], line + wc.base[2 * q + 1]), wc.pick[q]);
        __m256i used = _mm256_shuffle_epi8(Windows(drawn + wc.base[2 * q], drawn + wc.base[2 * q + 1]), wc.pick[q]);
        if (q == wc.steps - 1) {
            used = _mm256_and_si256(used, wc.live);
        }
        if constexpr (ZeroTest) {
            used = _mm256_andnot_si256(_mm256_cmpeq_epi16(pix, _mm256_setzero_si256()), used);
        }
        uint16_t* dst = left + 16 * q;
        if (inside) {
            for (int32_t e = 0; e < rows; ++e, dst += rowStep) {
                auto* p = reinterpret_cast<__m256i*>(dst);
                const __m256i b = _mm256_loadu_si256(p);
                _mm256_storeu_si256(p, _mm256_blendv_epi8(b, Merge::Apply(pix, b), used));
            }
        } else {
            const int32_t valid = std::min(16, wc.n - 16 * q);
            for (int32_t e = 0; e < rows; ++e, dst += rowStep) {
                alignas(32) uint16_t copy[16] = {};
                std::memcpy(copy, dst, size_t(valid) * 2);
                auto* p = reinterpret_cast<__m256i*>(copy);
                const __m256i b = _mm256_load_si256(p);
                _mm256_store_si256(p, _mm256_blendv_epi8(b, Merge::Apply(pix, b), used));
                std::memcpy(dst, copy, size_t(valid) * 2);
            }
        }
    }
}

using WideEmit = void (*)(const WideColumns&, const uint16_t*, const uint16_t*, uint16_t*, int32_t, ptrdiff_t, bool);

template <bool ZeroTest, class Merge>
__attribute__((target("avx2"))) void WideEmitFn(const WideColumns& wc, const uint16_t* line, const uint16_t* drawn,
                                                uint16_t* left, int32_t rows, ptrdiff_t rowStep, bool inside)
{
    WideEmitRows<ZeroTest, Merge>(wc, line, drawn, left, rows, rowStep, inside);
}

// The merge of a semi-transparent call's pixels, or null where only the blend tables give them.
template <class L, bool ZeroTest, bool Additive> WideEmit SemiWideEmit(const Call& k)
{
    if constexpr (Additive) {
        return &WideEmitFn<ZeroTest, MergeOr>;
    }
    if (!k.arithBlend) {
        return nullptr;
    }
    switch (k.blendMode) {
    case 0:
        return &WideEmitFn<ZeroTest, MergeBlend<L, 0>>;
    case 1:
        return &WideEmitFn<ZeroTest, MergeBlend<L, 1>>;
    case 2:
        return &WideEmitFn<ZeroTest, MergeBlend<L, 2>>;
    default:
        return &WideEmitFn<ZeroTest, MergeBlend<L, 3>>;
    }
}

// The rows of a call whose columns the windows hold. Opaque calls merge inline (Direct); the others through emit,
// so that the decode is made once for every merge.
template <int Bits, bool ZeroTest, class Merge, bool Direct>
__attribute__((target("avx2"))) void DrawScaledWide(const Call& k, const RunReader<Bits>& reader,
                                                    const ColumnTables& cols, const WideColumns& wc, float stepV,
                                                    WideEmit emit)
{
    using Reader = RunReader<Bits>;
    Reader in = reader;
    const WidePlanes w = MakeWidePlanes<Bits>(k.table);
    const NativePixel* table = k.table;
    const int32_t* start = cols.start;
    const int32_t lastTexel = k.lastTexel, endX = k.endX, tLo = wc.tLo, tHi = wc.tHi;
    const ptrdiff_t rowStep = k.mirrorY ? -kVramWidth : kVramWidth;
    // Line index t - tLo; sixteen more for a step's spill past tHi, and the windows' reach.
    alignas(32) NativePixel line[kMaxTableSpan + 1 + 32];
    alignas(32) uint16_t drawn[kMaxTableSpan + 1 + 32];
    const int32_t span = tHi - tLo + 1;
    std::memset(line, 0, size_t(span + 16) * 2);
    ScaledBands bands;
    for (int32_t tr = 0; tr < k.texH; ++tr) {
        if (bands.rowsDone >= k.endY || tr >= k.rowLimit || in.Out()) {
            return;
        }
        int32_t rowFirst, rowEnd;
        if (!bands.Next(k, tr, stepV, rowFirst, rowEnd)) {
            SkipRow(in, 0, lastTexel);
            continue;
        }
        // The row's texels tLo..tHi into the lines; the groups walked as the plain rows walk them. The flags are
        // written from where the last group's end, over the gap and the group: flagged is where they end so far.
        int32_t s = 0, d = 0, flagged = 0;
        while (s <= lastTexel) {
            if (d >= endX) {
                SkipRow(in, s, lastTexel);
                break;
            }
            const bool fast = in.Fast(Reader::kGroupFields);
            int32_t count;
            if (fast) {
                const uint64_t f = in.Word(in.Pos());
                s += int32_t(uint32_t(f) & Reader::kMax);
                count = int32_t(uint32_t(f >> Bits) & Reader::kMax);
                in.Skip(2);
            } else {
                s += int32_t(in.Field());
                count = int32_t(in.Field());
            }
            const int32_t a = std::max(s, tLo), b = std::min(s + count, tHi + 1);
            if (a < b) {
                WideFlags(drawn, flagged, a - tLo, b - tLo);
                flagged = b - tLo;
                uint64_t x = in.Pos() + uint64_t(a - s);
                NativePixel* to = line + (a - tLo);
                if (fast) {
                    for (int32_t m = b - a; m > 0; m -= 16, x += 16, to += 16) {
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), WideTexels<Bits, false>(w, in, x, m));
                    }
                } else {
                    for (int32_t i = 0; i < b - a; ++i) {
                        to[i] = table[in.At(x + uint64_t(i))];
                    }
                }
            }
            d = start[s + count];
            s += count;
            in.Skip(uint64_t(count));
            if (!fast && in.Out()) {
                break; // the next row ends the drawing
            }
        }
        WideFlags(drawn, flagged, span, span);
        // The band's rows: sixteen columns a step, merged over the rows.
        uint16_t* left = RowPtr(k, rowFirst) + (k.mirrorX ? -(endX - 1) : k.skipL);
        const int32_t rows = rowEnd - rowFirst;
        const uint16_t* lowest = rowStep > 0 ? left + (rows - 1) * rowStep : left;
        const bool inside = (k.vram + kVramPixels) - lowest >= 16 * wc.steps;
        if constexpr (Direct) {
            WideEmitRows<ZeroTest, Merge>(wc, line, drawn, left, rows, rowStep, inside);
        } else {
            emit(wc, line, drawn, left, rows, rowStep, inside);
        }
    }
}
#endif

template <int Bits, class L, bool Semi, bool ZeroTest, bool Additive>
void DrawScaledWith(const Call& k, RunReader<Bits>& in)
{
    if (k.texH <= 0 || k.W <= 0 || k.H <= 0) {
        return;
    }
    ColumnStepper stepper;
    stepper.step = float(double(k.texW) / double(k.W));
    stepper.W = k.W;
    const float stepV = float(double(k.texH) / double(k.H));
    if (k.texW > kMaxTableSpan) {
        DrawScaled<Bits, L, Semi, ZeroTest, Additive>(k, in, stepper, stepV);
        return;
    }
    // A row reads texel positions up to texW plus a skip, and column starts one past its last code.
    constexpr int32_t kMax = int32_t(RunReader<Bits>::kMax);
    int32_t start[kMaxTableSpan + 2 * kMax + 2];
    const int32_t used = k.texW + 2 * kMax + 2;
    // The visible columns lie within the clip rectangle, so at most a video-memory row of them.
    int16_t texel[kVramWidth];
    if (gCompSpriteTablesByColumn) {
        // One walk over the columns: column d shows texel trunc(U_d), and starts texel t where that first reaches
        // t. Below one texel a column, each column starts at most one texel: the start is written every column and
        // kept by stepping on. Texels no column reaches start at W + 1.
        const double step = double(stepper.step);
        double U = 0.0;
        int32_t t = 0;
        if (step <= 1.0) {
            for (int32_t d = 0; d <= k.W; ++d, U += step) {
                const int32_t v = int32_t(U);
                start[t] = d;
                t += t <= v;
                if (d >= k.skipL && d < k.endX) {
                    texel[d - k.skipL] = int16_t(v);
                }
            }
        } else {
            for (int32_t d = 0; d <= k.W; ++d, U += step) {
                const int32_t v = int32_t(U);
                for (; t <= v && t < used; ++t) {
                    start[t] = d;
                }
                if (d >= k.skipL && d < k.endX) {
                    texel[d - k.skipL] = int16_t(v);
                }
            }
        }
        std::fill(start + t, start + used, k.W + 1);
    } else {
        for (int32_t i = 0; i < used; ++i) {
            start[i] = stepper.At(i);
        }
        for (int32_t i = 0; i + 1 < used; ++i) {
            const int32_t from = std::max(start[i], k.skipL), to = std::min(start[i + 1], k.endX);
            for (int32_t c = from; c < to; ++c) {
                texel[c - k.skipL] = int16_t(i);
            }
        }
    }
    ColumnTables cols{start, texel};
#if KIV_COMP_AVX2
    if (gCompSpriteWideScaled) {
        WideColumns wc;
        if constexpr (!Semi) {
            // Opaque pixels are the table's entries whatever the layout.
            if (MakeWideColumns(k, cols, wc)) {
                DrawScaledWide<Bits, ZeroTest, MergeOpaque, true>(k, in, cols, wc, stepV, nullptr);
                return;
            }
        } else if (const WideEmit emit = SemiWideEmit<L, ZeroTest, Additive>(k)) {
            if (MakeWideColumns(k, cols, wc)) {
                DrawScaledWide<Bits, false, MergeOpaque, false>(k, in, cols, wc, stepV, emit);
                return;
            }
        }
    }
#endif
    DrawScaled<Bits, L, Semi, ZeroTest, Additive>(k, in, cols, stepV);
}

template <int Bits, class L, bool Semi, bool ZeroTest> void DrawUnscaledWith(const Call& k, RunReader<Bits>& in)
{
#if KIV_COMP_AVX2
    // Opaque pixels are the table's entries whatever the layout.
    if (!Semi && gCompSpriteWideRuns) {
        if (k.mirrorX) {
            DrawUnscaledWide<Bits, ZeroTest, true>(k, in);
        } else {
            DrawUnscaledWide<Bits, ZeroTest, false>(k, in);
        }
        return;
    }
#endif
    if (k.mirrorX) {
        DrawUnscaled<Bits, L, Semi, ZeroTest, true>(k, in);
    } else {
        DrawUnscaled<Bits, L, Semi, ZeroTest, false>(k, in);
    }
}

template <int Bits, class L, bool Semi> void Member(PolyState* state, int32_t W, int32_t H, ArenaAddr runs)
{
    constexpr int kEntries = 1 << Bits;
    constexpr uint16_t kMask = uint16_t(1u << L::m);
    constexpr uint16_t kMaskOnly = kMask;
    constexpr uint16_t kNearBlack = uint16_t(kMask | (1u << L::r) | (1u << L::g) | (1u << L::b));
    uint16_t* vram = GpuDrawTarget;
    if (!state || !vram || !Arena_Contains(runs, 4)) {
        return;
    }
    const auto* data = Arena_As<const uint8_t>(runs);
    const size_t streamSize = size_t(Arena_Size() - runs) - 4;

    Call k{};
    k.vram = vram;
    const int32_t blendMode = GpuTexPage.blendMode & 3;
    k.blend = &BlendTable[blendMode];
    k.blendMode = blendMode;
    k.x0 = state->v[0].x / 16;
    k.y0 = state->v[0].y / 16;
    k.W = W;
    k.H = H;
    // The set-up stores a quad's vertices in drawing order: the primitive's fourth vertex is entry 2.
    k.texW = state->v[2].u - state->v[0].u;
    k.texH = state->v[2].v - state->v[0].v;
    k.mirrorX = k.texW <= 0;
    k.mirrorY = k.texH < 0;
    k.texW = k.texW < 0 ? -k.texW : k.texW;
    k.texH = k.texH < 0 ? -k.texH : k.texH;
    // Rows never run past the stream's own width and row count, so a quad wider than its stream reads no more
    // of the data than a walk of the stream with its own header does.
    int16_t width, rows;
    std::memcpy(&width, data, 2);
    std::memcpy(&rows, data + 2, 2);
    if (width <= 0 || rows <= 0) {
        return;
    }
    k.rowLimit = rows;
    k.lastTexel = std::min(k.texW, width - 1);

    // The clip rectangle, kept inside the video memory.
    const int32_t clipL = std::max(gClipRect.left / 16, 0), clipT = std::max(gClipRect.top / 16, 0);
    const int32_t clipR = std::min(gClipRect.right / 16, kVramWidth - 1);
    const int32_t clipB = std::min(gClipRect.bottom / 16, kVramHeight - 1);
    const int32_t skipL = std::max(clipL - k.x0, 0);
    const int32_t skipT = std::max(clipT - k.y0, 0);
    const int32_t endX = std::min(W, clipR - k.x0 + 1);
    const int32_t endY = std::min(H, clipB - k.y0 + 1);
    k.skipL = k.mirrorX ? W - endX + 1 : skipL;
    k.endX = k.mirrorX ? W - skipL + 1 : endX;
    k.skipT = k.mirrorY ? H - endY + 1 : skipT;
    k.endY = k.mirrorY ? H - skipT + 1 : endY;
    if (W <= 0 || H <= 0 || k.skipL >= k.endX || k.skipT >= k.endY) {
        return;
    }

    // Working colour table, tinted once per call.
    const uint32_t clutAt = uint32_t(state->clut >> 6) * kVramWidth + uint32_t(state->clut & 63) * 16;
    uint16_t C[kEntries];
    if (clutAt + kEntries <= kVramPixels) {
        std::memcpy(C, vram + clutAt, sizeof C);
    } else {
        for (int i = 0; i < kEntries; ++i) {
            C[i] = vram[(clutAt + uint32_t(i)) % kVramPixels];
        }
    }
    // Counts rather than early-out tests, so that the loops run without branches.
    int zeros = 0, unmasked = 0; // entries past the first that are 0, or that blend and lack the mask bit
    for (int i = 1; i < kEntries; ++i) {
        zeros += C[i] == 0;
    }
    if (state->code & kPrimRaw) {
        for (int i = 1; i < kEntries; ++i) {
            unmasked += (C[i] & kMask) == 0;
        }
        std::memcpy(k.table, C, sizeof C);
    } else {
        const auto& red = ModulateTable.red[state->r >> 3];
        const auto& green = ModulateTable.green[state->g >> 3];
        const auto& blue = ModulateTable.blue[state->b >> 3];
        const bool nearBlack = blendMode == 0;
        int maskOnly = 0; // tinted semi-transparent entries that came out as the mask bit alone
        for (int i = 0; i < kEntries; ++i) {
            const uint16_t c = C[i];
            const bool keep = c == 0 || c == kMaskOnly;
            unmasked += !keep && i > 0 && (c & kMask) == 0;
            const uint16_t tinted = uint16_t(red[(c >> L::r) & 31] | green[(c >> L::g) & 31] | blue[(c >> L::b) & 31]);
            uint16_t t;
            if constexpr (!Semi) {
                t = uint16_t(tinted | kMask);
            } else {
                t = uint16_t(tinted | (c & kMask));
                maskOnly += !keep && !nearBlack && t == kMaskOnly;
                t = nearBlack && t == kMaskOnly ? kNearBlack : t;
            }
            k.table[i] = keep ? c : t;
        }
        zeros += maskOnly;
    }
    k.zeroTest = zeros != 0;
    const bool allMasked = unmasked == 0;
    k.additive = Semi && blendMode == 1 && gPsxSeamFastFills != 0 && allMasked;

    RunReader<Bits> in(data + 4, streamSize);
    k.arithBlend = Semi && gCompSpriteVectorBlend && StandardBlend<L>(blendMode);
    if (k.texW == W && k.texH == H) {
        if (k.zeroTest) {
            DrawUnscaledWith<Bits, L, Semi, true>(k, in);
        } else {
            DrawUnscaledWith<Bits, L, Semi, false>(k, in);
        }
    } else if (k.zeroTest) {
        DrawScaledWith<Bits, L, Semi, true, false>(k, in);
    } else if (Semi && k.additive) {
        DrawScaledWith<Bits, L, Semi, false, Semi>(k, in);
    } else {
        DrawScaledWith<Bits, L, Semi, false, false>(k, in);
    }
}

template <int Bits> CompSpriteFn MemberOf(CompSpriteLayout layout, bool semi)
{
    switch (layout) {
    case CompSpriteLayout::Red565:
        return semi ? &Member<Bits, LayoutRed565, true> : &Member<Bits, LayoutRed565, false>;
    case CompSpriteLayout::Red555:
        return semi ? &Member<Bits, LayoutRed555, true> : &Member<Bits, LayoutRed555, false>;
    case CompSpriteLayout::Blue565:
        return semi ? &Member<Bits, LayoutBlue565, true> : &Member<Bits, LayoutBlue565, false>;
    case CompSpriteLayout::Blue555:
        return semi ? &Member<Bits, LayoutBlue555, true> : &Member<Bits, LayoutBlue555, false>;
    }
    return nullptr;
}

// The layout of the current component positions, or false when none of the four.
bool CurrentLayout(CompSpriteLayout& layout)
{
    const int32_t red = PSXEMU_ComponentShifts[0], blue = PSXEMU_ComponentShifts[2];
    if (red == 11) {
        layout = CompSpriteLayout::Red565;
    } else if (red == 10) {
        layout = CompSpriteLayout::Red555;
    } else if (blue == 11) {
        layout = CompSpriteLayout::Blue565;
    } else if (blue == 10) {
        layout = CompSpriteLayout::Blue555;
    } else {
        return false;
    }
    return true;
}

const bool gInstalled = (CompSprite_Install(), true);

} // namespace

void CompSpriteCLUT64_Draw(PolyState* state, int32_t width, int32_t height, ArenaAddr runs)
{
    CompSpriteLayout layout;
    if (state && CurrentLayout(layout)) {
        MemberOf<6>(layout, (state->code & kPrimSemi) && gSemiTransEnabled != 0)(state, width, height, runs);
    }
}

void CompSpriteCLUT16_Draw(PolyState* state, int32_t width, int32_t height, ArenaAddr runs)
{
    CompSpriteLayout layout;
    if (state && CurrentLayout(layout)) {
        MemberOf<4>(layout, (state->code & kPrimSemi) != 0)(state, width, height, runs);
    }
}

CompSpriteFn CompSprite_Member(int codeBits, CompSpriteLayout layout, bool semiTransparent)
{
    if (codeBits == 6) {
        return MemberOf<6>(layout, semiTransparent);
    }
    if (codeBits == 4) {
        return MemberOf<4>(layout, semiTransparent);
    }
    return nullptr;
}

int32_t CompSprite_RunsLength(int codeBits, const uint8_t* data, size_t size)
{
    if ((codeBits != 6 && codeBits != 4) || !data || size < 4) {
        return -1;
    }
    int16_t width, rows;
    std::memcpy(&width, data, 2);
    std::memcpy(&rows, data + 2, 2);
    if (width <= 0 || rows < 0) {
        return rows == 0 && width >= 0 ? 4 : -1;
    }
    const uint64_t bitsAvailable = uint64_t(size - 4) * 8;
    uint64_t bitsRead = 0;
    auto field = [&]() { bitsRead += uint64_t(codeBits); };
    for (int32_t r = 0; r < rows; ++r) {
        int32_t c = 0;
        while (c < width) {
            // The walk needs the values, so read them at the cursor.
            auto value = [&]() -> uint32_t {
                const uint64_t at = bitsRead;
                field();
                if (bitsRead > bitsAvailable) {
                    return 0;
                }
                uint32_t v = 0;
                const size_t byte = size_t(at / 8);
                for (size_t i = 0; i < 2 && 4 + byte + i < size; ++i) {
                    v |= uint32_t(data[4 + byte + i]) << (8 * i);
                }
                return (v >> (at % 8)) & ((1u << codeBits) - 1);
            };
            const uint32_t skip = value();
            const uint32_t count = value();
            if (bitsRead > bitsAvailable) {
                return -1;
            }
            c += int32_t(skip + count);
            bitsRead += uint64_t(count) * uint64_t(codeBits);
            if (bitsRead > bitsAvailable) {
                return -1;
            }
        }
    }
    return int32_t(4 + (bitsRead + 7) / 8);
}

void CompSprite_Install()
{
    gCompSpriteRenderer6 = &CompSpriteCLUT64_Draw;
    gCompSpriteRenderer4 = &CompSpriteCLUT16_Draw;
}
