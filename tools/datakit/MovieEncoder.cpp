// Movie encoding.
#include "tools/datakit/MovieEncoder.h"

#include "frontend/movie/MovieAudio.h"
#include "frontend/movie/MovieBitstream.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// Shifts right with rounding, as the still-picture library's forward transform does; the decoder's transform
// truncates, but an encoder that rounds keeps each coefficient within one step of the exact transform.
int64_t Descale(int64_t x, int n)
{
    return (x + (int64_t(1) << (n - 1))) >> n;
}

void Fdct8(const int64_t* d, int step, int64_t* out, int outStep, int evenShift, int oddShift, bool scaleUp)
{
    const int64_t tmp0 = d[0] + d[7 * step], tmp7 = d[0] - d[7 * step];
    const int64_t tmp1 = d[step] + d[6 * step], tmp6 = d[step] - d[6 * step];
    const int64_t tmp2 = d[2 * step] + d[5 * step], tmp5 = d[2 * step] - d[5 * step];
    const int64_t tmp3 = d[3 * step] + d[4 * step], tmp4 = d[3 * step] - d[4 * step];
    const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    if (scaleUp) {
        out[0] = (tmp10 + tmp11) * (1 << kPass1Bits);
        out[4 * outStep] = (tmp10 - tmp11) * (1 << kPass1Bits);
    } else {
        out[0] = Descale(tmp10 + tmp11, evenShift);
        out[4 * outStep] = Descale(tmp10 - tmp11, evenShift);
    }
    int64_t z1 = (tmp12 + tmp13) * 4433;
    out[2 * outStep] = Descale(z1 + tmp13 * 6270, oddShift);
    out[6 * outStep] = Descale(z1 - tmp12 * 15137, oddShift);
    z1 = tmp4 + tmp7;
    int64_t z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
    const int64_t z5 = (z3 + z4) * 9633;
    const int64_t t4 = tmp4 * 2446, t5 = tmp5 * 16819, t6 = tmp6 * 25172, t7 = tmp7 * 12299;
    z1 *= -7373;
    z2 *= -20995;
    z3 = z3 * -16069 + z5;
    z4 = z4 * -3196 + z5;
    out[7 * outStep] = Descale(t4 + z1 + z3, oddShift);
    out[5 * outStep] = Descale(t5 + z2 + z4, oddShift);
    out[3 * outStep] = Descale(t6 + z2 + z3, oddShift);
    out[1 * outStep] = Descale(t7 + z1 + z4, oddShift);
}

#ifdef __SSE2__
// Eight columns of int16 lanes transposed in place (lane i of row r goes to lane r of row i).
inline void Transpose8(__m128i (&m)[8])
{
    const __m128i a0 = _mm_unpacklo_epi16(m[0], m[1]), a1 = _mm_unpackhi_epi16(m[0], m[1]);
    const __m128i a2 = _mm_unpacklo_epi16(m[2], m[3]), a3 = _mm_unpackhi_epi16(m[2], m[3]);
    const __m128i a4 = _mm_unpacklo_epi16(m[4], m[5]), a5 = _mm_unpackhi_epi16(m[4], m[5]);
    const __m128i a6 = _mm_unpacklo_epi16(m[6], m[7]), a7 = _mm_unpackhi_epi16(m[6], m[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    m[0] = _mm_unpacklo_epi64(b0, b4);
    m[1] = _mm_unpackhi_epi64(b0, b4);
    m[2] = _mm_unpacklo_epi64(b1, b5);
    m[3] = _mm_unpackhi_epi64(b1, b5);
    m[4] = _mm_unpacklo_epi64(b2, b6);
    m[5] = _mm_unpackhi_epi64(b2, b6);
    m[6] = _mm_unpacklo_epi64(b3, b7);
    m[7] = _mm_unpackhi_epi64(b3, b7);
}

// a * ca + b * cb for each of eight lanes, as two halves of four 32-bit sums.
struct Wide
{
    __m128i lo, hi;
};
inline Wide Madd(__m128i a, __m128i b, int16_t ca, int16_t cb)
{
    const __m128i k = _mm_set1_epi32(int32_t(uint32_t(uint16_t(ca)) | uint32_t(uint16_t(cb)) << 16));
    return {_mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), _mm_madd_epi16(_mm_unpackhi_epi16(a, b), k)};
}
inline Wide Add(Wide x, Wide y)
{
    return {_mm_add_epi32(x.lo, y.lo), _mm_add_epi32(x.hi, y.hi)};
}
inline Wide Widen(__m128i a)
{
    return {_mm_srai_epi32(_mm_unpacklo_epi16(a, a), 16), _mm_srai_epi32(_mm_unpackhi_epi16(a, a), 16)};
}
template <int kShift> inline Wide DescaleWide(Wide x)
{
    const __m128i half = _mm_set1_epi32(1 << (kShift - 1));
    return {_mm_srai_epi32(_mm_add_epi32(x.lo, half), kShift), _mm_srai_epi32(_mm_add_epi32(x.hi, half), kShift)};
}

// Fdct8 on eight lanes at once. The odd and the mixed even outputs are Fdct8's sums of products multiplied out
// (the same integers: every partial sum stays within 32 bits), each a pair of 16-bit multiply-adds.
template <bool kFirst> void Fdct8Lanes(const __m128i (&d)[8], Wide (&out)[8])
{
    constexpr int kEven = kFirst ? 0 : kPass1Bits + 3, kOdd = kFirst ? kConstBits - kPass1Bits : kConstBits + kPass1Bits + 3;
    const __m128i tmp0 = _mm_add_epi16(d[0], d[7]), tmp7 = _mm_sub_epi16(d[0], d[7]);
    const __m128i tmp1 = _mm_add_epi16(d[1], d[6]), tmp6 = _mm_sub_epi16(d[1], d[6]);
    const __m128i tmp2 = _mm_add_epi16(d[2], d[5]), tmp5 = _mm_sub_epi16(d[2], d[5]);
    const __m128i tmp3 = _mm_add_epi16(d[3], d[4]), tmp4 = _mm_sub_epi16(d[3], d[4]);
    const __m128i tmp10 = _mm_add_epi16(tmp0, tmp3), tmp13 = _mm_sub_epi16(tmp0, tmp3);
    const __m128i tmp11 = _mm_add_epi16(tmp1, tmp2), tmp12 = _mm_sub_epi16(tmp1, tmp2);
    const Wide w10 = Widen(tmp10), w11 = Widen(tmp11);
    const Wide sum = {_mm_add_epi32(w10.lo, w11.lo), _mm_add_epi32(w10.hi, w11.hi)};
    const Wide diff = {_mm_sub_epi32(w10.lo, w11.lo), _mm_sub_epi32(w10.hi, w11.hi)};
    if constexpr (kFirst) {
        out[0] = {_mm_slli_epi32(sum.lo, kPass1Bits), _mm_slli_epi32(sum.hi, kPass1Bits)};
        out[4] = {_mm_slli_epi32(diff.lo, kPass1Bits), _mm_slli_epi32(diff.hi, kPass1Bits)};
    } else {
        out[0] = DescaleWide<kEven>(sum);
        out[4] = DescaleWide<kEven>(diff);
    }
    out[2] = DescaleWide<kOdd>(Madd(tmp12, tmp13, 4433, 4433 + 6270));
    out[6] = DescaleWide<kOdd>(Madd(tmp12, tmp13, 4433 - 15137, 4433));
    out[7] = DescaleWide<kOdd>(Add(Madd(tmp4, tmp5, 2446 - 7373 - 16069 + 9633, 9633),
                                   Madd(tmp6, tmp7, -16069 + 9633, -7373 + 9633)));
    out[5] = DescaleWide<kOdd>(Add(Madd(tmp4, tmp5, 9633, 16819 - 20995 - 3196 + 9633),
                                   Madd(tmp6, tmp7, -20995 + 9633, -3196 + 9633)));
    out[3] = DescaleWide<kOdd>(Add(Madd(tmp4, tmp5, -16069 + 9633, -20995 + 9633),
                                   Madd(tmp6, tmp7, 25172 - 20995 - 16069 + 9633, 9633)));
    out[1] = DescaleWide<kOdd>(Add(Madd(tmp4, tmp5, -7373 + 9633, -3196 + 9633),
                                   Madd(tmp6, tmp7, 9633, 12299 - 7373 - 3196 + 9633)));
}

// MOV_ForwardDCT of samples already centred, each within -128..127: the first pass's outputs stay within
// +-4096, so both passes run on 16-bit lanes with 32-bit products. false (nothing written) for other samples.
bool ForwardDctLanes(const int32_t* samples, int32_t offset, int32_t* coefficients)
{
    const __m128i shift = _mm_set1_epi32(offset);
    __m128i m[8];
    __m128i low = _mm_set1_epi16(127), high = _mm_set1_epi16(-128);
    for (int r = 0; r < 8; ++r) {
        const __m128i* row = reinterpret_cast<const __m128i*>(samples + r * 8);
        const __m128i a = _mm_sub_epi32(_mm_loadu_si128(row), shift);
        const __m128i b = _mm_sub_epi32(_mm_loadu_si128(row + 1), shift);
        // Saturating packs: a sample beyond 16 bits still shows as out of range.
        m[r] = _mm_packs_epi32(a, b);
        low = _mm_min_epi16(low, m[r]);
        high = _mm_max_epi16(high, m[r]);
    }
    const __m128i bad = _mm_or_si128(_mm_cmplt_epi16(low, _mm_set1_epi16(-128)), _mm_cmpgt_epi16(high, _mm_set1_epi16(127)));
    if (_mm_movemask_epi8(bad) != 0) {
        return false;
    }
    // Lanes are rows: column c of every row in m[c].
    Transpose8(m);
    Wide pass[8];
    Fdct8Lanes<true>(m, pass);
    // pass[k] holds output k of each row; as 16-bit rows again, then transposed so lanes are columns.
    for (int k = 0; k < 8; ++k) {
        m[k] = _mm_packs_epi32(pass[k].lo, pass[k].hi);
    }
    Transpose8(m);
    Fdct8Lanes<false>(m, pass);
    for (int k = 0; k < 8; ++k) {
        __m128i* out = reinterpret_cast<__m128i*>(coefficients + k * 8);
        _mm_storeu_si128(out, pass[k].lo);
        _mm_storeu_si128(out + 1, pass[k].hi);
    }
    return true;
}
#endif

int32_t Wrap10(int32_t v)
{
    return int32_t(uint32_t(v) << 22) >> 22;
}

struct BlockLevels
{
    int32_t dc;                 // the DC output
    std::array<int32_t, 64> zz; // levels by zig-zag index (0 unused)
};

// Division by the quantiser multipliers through their reciprocals ceil(2^56 / d): for d below 2^25 and any 32-bit
// n, floor(|n| * r / 2^56) is floor(|n| / d) (the rounding error |n| (r d - 2^56) stays below 2^56).
struct Reciprocals
{
    std::array<int32_t, 64> of{};
    std::array<uint64_t, 64> m{};
    // The divisors by natural (row-major) place, as floats: for divisors below 2^16 and numerators below 2^20 the
    // rounded float quotient never crosses a whole number, so truncating it truncates the exact quotient.
    alignas(16) std::array<float, 64> natural{};
    bool small = false;
    bool exact = false;
    bool made = false;
    uint32_t generation = 0; // counts the changes of the divisors
};

// Whether a[from..63] equals b[from..63], from 0 to 4: in registers, all compared before one test (the library's
// compare is a call a block).
bool SameFrom(const int32_t* a, const int32_t* b, int from)
{
#ifdef __SSE2__
    // Lanes before from count as equal.
    __m128i same = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(from));
    same = _mm_or_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))));
    for (int i = 4; i < 64; i += 4) {
        same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    }
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    return std::equal(a + from, a + 64, b + from);
#endif
}

const Reciprocals& ReciprocalsOf(const std::array<int32_t, 64>& divisors, bool luminance)
{
    thread_local Reciprocals tables[2];
    Reciprocals& r = tables[luminance ? 1 : 0];
    if (!r.made || !SameFrom(r.of.data(), divisors.data(), 0)) {
        r.of = divisors;
        r.made = true;
        ++r.generation;
        r.exact = true;
        r.small = true;
        r.natural[0] = 1.0f;
        for (size_t k = 1; k < 64; ++k) {
            r.small = r.small && divisors[k] >= 1 && divisors[k] < 65536;
            r.natural[kMovZigZag[k]] = float(divisors[k]);
        }
        for (size_t k = 1; k < 64; ++k) {
            const int64_t d = divisors[k];
            if (d <= 0 || d >= (int64_t(1) << 25)) {
                r.exact = false;
                break;
            }
            r.m[k] = ((uint64_t(1) << 56) + uint64_t(d) - 1) / uint64_t(d);
        }
    }
    return r;
}

// n / d truncated toward zero, as the division operator gives it.
int32_t Divide(int32_t n, uint64_t reciprocal)
{
    const uint64_t magnitude = n < 0 ? uint64_t(-int64_t(n)) : uint64_t(n);
    const auto q = int64_t((static_cast<unsigned __int128>(magnitude) * reciprocal) >> 56);
    return int32_t(n < 0 ? -q : q);
}

// Levels of blocks already quantised: a flat or gradient background repeats its blocks along a row, and the still
// parts of a movie from frame to frame.
struct QuantisedBlock
{
    bool valid = false;
    bool luminance = false;
    uint32_t generation = 0;
    std::array<int32_t, 64> samples;
    BlockLevels levels;
};

// Whether two blocks' 64 samples are equal.
bool SameSamples(const int32_t* a, const int32_t* b)
{
    return SameFrom(a, b, 0);
}

BlockLevels QuantiseBlock(const int32_t* samples, bool luminance, const std::array<int32_t, 64>& m,
                          const Reciprocals& r);
BlockLevels QuantiseBlockReference(const int32_t* samples, bool luminance, const std::array<int32_t, 64>& m,
                                   const Reciprocals& r);

BlockLevels Quantise(const int32_t* samples, bool luminance)
{
    const std::array<int32_t, 64>& m = luminance ? gMovQuant.luminance : gMovQuant.chrominance;
    const Reciprocals& r = ReciprocalsOf(m, luminance);
    // Few enough to stay in the processor's near cache: the transform costs less than a miss to a larger table, and
    // the still parts of a movie are caught before this, as repeats of the frame before.
    constexpr size_t kKept = 256;
    thread_local std::vector<QuantisedBlock> kept(kKept);
    // The slot by the diagonal's samples, each with its own multiplier so that the products do not wait on one
    // another (the full compare decides).
    constexpr uint64_t kMix[8] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u, 0x85EBCA77C2B2AE63u,
                                  0x27D4EB2F165667C5u, 0xFF51AFD7ED558CCDu, 0xC4CEB9FE1A85EC53u, 0x94D049BB133111EBu};
    uint64_t h = luminance ? 1 : 0;
    for (int i = 0; i < 8; ++i) {
        h += uint64_t(uint32_t(samples[i * 9])) * kMix[i];
    }
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15u;
    QuantisedBlock& k = kept[(h >> 40) & (kKept - 1)];
    if (k.valid && k.luminance == luminance && k.generation == r.generation && SameSamples(samples, k.samples.data())) {
        return k.levels;
    }
    k.valid = true;
    k.luminance = luminance;
    k.generation = r.generation;
    std::copy_n(samples, 64, k.samples.begin());
    k.levels = QuantiseBlock(samples, luminance, m, r);
    return k.levels;
}

BlockLevels QuantiseBlock(const int32_t* samples, bool luminance, const std::array<int32_t, 64>& m,
                          const Reciprocals& r)
{
#ifdef __SSE2__
    alignas(16) int32_t lanes[64];
    if (r.small && ForwardDctLanes(samples, luminance ? 128 : 0, lanes)) {
        // The coefficients stay within +-2^11, so times 8 within 2^14.
        BlockLevels b{};
        b.dc = std::clamp(lanes[0], -1024, 1022);
        for (int i = 0; i < 64; i += 8) {
            __m128i q[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i n = _mm_slli_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes + i + 4 * h)), 3);
                q[h] = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(n), _mm_load_ps(r.natural.data() + i + 4 * h)));
            }
            const __m128i c = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(q[0], q[1]), _mm_set1_epi16(-512)),
                                            _mm_set1_epi16(511));
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + i), _mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16));
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + i + 4), _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16));
        }
        for (size_t k = 1; k < 64; ++k) {
            b.zz[k] = lanes[kMovZigZag[k]];
        }
        return b;
    }
#endif
    return QuantiseBlockReference(samples, luminance, m, r);
}

BlockLevels QuantiseBlockReference(const int32_t* samples, bool luminance, const std::array<int32_t, 64>& m,
                                   const Reciprocals& r)
{
    int32_t centred[64];
    for (int i = 0; i < 64; ++i) {
        centred[i] = samples[i] - (luminance ? 128 : 0);
    }
    int32_t coef[64];
    MOV_ForwardDCT(centred, coef);
    BlockLevels b{};
    b.dc = std::clamp(coef[0], -1024, 1022);
    for (int k = 1; k < 64; ++k) {
        const int32_t n = coef[kMovZigZag[size_t(k)]] * 8;
        b.zz[size_t(k)] = std::clamp(r.exact ? Divide(n, r.m[size_t(k)]) : n / m[size_t(k)], -512, 511);
    }
    return b;
}

uint16_t DcWord(int32_t dc, bool refine)
{
    return uint16_t((uint32_t(dc) & 0x7FE) | (refine ? 1 : 0));
}

// A block's words, DC word first, with the bits they code to.
struct BlockWords
{
    uint16_t word[66];
    size_t count = 0;
    size_t bits = 0;

    void Put(uint16_t w)
    {
        word[count++] = w;
        bits += count == 1 ? 11 : size_t(MOV_VlcEncoder::Length(w));
    }
};

// The DC word, a word for each non-zero level(k) of k 1-63 with the run of zeros before it, the end of block.
template <typename Level> void RunWords(uint16_t dcWord, Level level, BlockWords& out)
{
    out.Put(dcWord);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int32_t l = level(k);
        if (l == 0) {
            ++run;
            continue;
        }
        out.Put(uint16_t(run << 10 | (l & 0x3FF)));
        run = 0;
    }
    out.Put(kMovEndOfBlock);
}

} // namespace

void MOV_ForwardDCT(const int32_t* samples, int32_t* coefficients)
{
    int64_t ws[64];
    for (int r = 0; r < 8; ++r) {
        int64_t row[8];
        for (int c = 0; c < 8; ++c) {
            row[c] = samples[r * 8 + c];
        }
        Fdct8(row, 1, ws + r * 8, 1, 0, kConstBits - kPass1Bits, true);
    }
    for (int c = 0; c < 8; ++c) {
        int64_t out[64];
        Fdct8(ws + c, 8, out, 8, kPass1Bits + 3, kConstBits + kPass1Bits + 3, false);
        for (int r = 0; r < 8; ++r) {
            coefficients[r * 8 + c] = int32_t(out[r * 8]);
        }
    }
}

namespace {

void QuantiseInto(const int32_t* samples, bool luminance, int32_t* levels, bool reference)
{
    const std::array<int32_t, 64>& m = luminance ? gMovQuant.luminance : gMovQuant.chrominance;
    const Reciprocals& r = ReciprocalsOf(m, luminance);
    const BlockLevels b =
        reference ? QuantiseBlockReference(samples, luminance, m, r) : QuantiseBlock(samples, luminance, m, r);
    std::copy(b.zz.begin(), b.zz.end(), levels);
    levels[0] = b.dc;
}

} // namespace

void MOV_QuantiseBlock(const int32_t* samples, bool luminance, int32_t* levels)
{
    QuantiseInto(samples, luminance, levels, false);
}

void MOV_QuantiseBlockReference(const int32_t* samples, bool luminance, int32_t* levels)
{
    QuantiseInto(samples, luminance, levels, true);
}

size_t MOV_EncodeBlocks(const int32_t* samples, std::vector<uint16_t>& words, int32_t* levels, bool luminance,
                        int32_t* dc)
{
    const BlockLevels b = Quantise(samples, luminance);
    if (dc) {
        *dc = b.dc;
    }
    BlockWords standalone;
    RunWords(
        DcWord(b.dc, false), [&](int k) { return b.zz[size_t(k)]; }, standalone);
    words.insert(words.end(), standalone.word, standalone.word + standalone.count);
    std::copy(b.zz.begin(), b.zz.end(), levels);
    return standalone.count;
}

size_t MOV_EncodeBlocksRefine(const int32_t* samples, std::vector<uint16_t>& words, int32_t* levels, bool luminance,
                              int32_t* dc)
{
    BlockLevels b = Quantise(samples, luminance);
    if (dc) {
        *dc = b.dc;
    }
    // With the refine bit set, a DC of 1022 would give the end-of-frame word.
    b.dc = std::min(b.dc, 1020);
    if (SameFrom(b.zz.data(), levels, 1)) {
        // Nothing to refine: the DC word and the end of block, shorter than the standalone words unless the block
        // has no levels at all (a tie, which the standalone words win).
        const bool any = std::any_of(b.zz.begin() + 1, b.zz.end(), [](int32_t l) { return l != 0; });
        words.push_back(DcWord(b.dc, any));
        words.push_back(kMovEndOfBlock);
        std::copy(b.zz.begin(), b.zz.end(), levels);
        return 2;
    }
    BlockWords standalone, refine;
    RunWords(
        DcWord(b.dc, false), [&](int k) { return b.zz[size_t(k)]; }, standalone);
    RunWords(
        DcWord(b.dc, true), [&](int k) { return Wrap10(b.zz[size_t(k)] - levels[k]); }, refine);
    const BlockWords& chosen = refine.bits < standalone.bits ? refine : standalone;
    words.insert(words.end(), chosen.word, chosen.word + chosen.count);
    std::copy(b.zz.begin(), b.zz.end(), levels);
    return chosen.count;
}

size_t MOV_EncodeBlocksRepeat(int32_t dc, std::vector<uint16_t>& words, const int32_t* levels)
{
    const bool any = std::any_of(levels + 1, levels + 64, [](int32_t l) { return l != 0; });
    words.push_back(DcWord(std::min(dc, 1020), any));
    words.push_back(kMovEndOfBlock);
    return 2;
}

namespace {

// Code index by (run, level) for runs below 32 and levels 1-40; -1 where the table has none.
const std::array<std::array<int16_t, 41>, 32>& CodeIndex()
{
    static const auto table = [] {
        std::array<std::array<int16_t, 41>, 32> t;
        for (auto& row : t) {
            row.fill(-1);
        }
        for (size_t i = 0; i < kMovVlcCodes.size(); ++i) {
            t[kMovVlcCodes[i].run][kMovVlcCodes[i].level] = int16_t(i);
        }
        return t;
    }();
    return table;
}

int CodeOf(uint16_t word)
{
    const int run = word >> 10;
    const int level = Wrap10(word & 0x3FF);
    const int magnitude = std::abs(level);
    if (run >= 32 || magnitude < 1 || magnitude > 40) {
        return -1;
    }
    return CodeIndex()[size_t(run)][size_t(magnitude)];
}

} // namespace

void MOV_VlcEncoder::Bits(uint32_t value, int n)
{
    // Most significant bit first: the pending bits and the new ones together, each whole word out.
    if (n <= 0) {
        return;
    }
    const uint64_t all = uint64_t(pending) << n | (uint64_t(value) & ((uint64_t(1) << n) - 1));
    int total = count + n;
    for (; total >= 16; total -= 16) {
        out.push_back(uint16_t(all >> (total - 16)));
    }
    pending = uint32_t(all & ((uint64_t(1) << total) - 1));
    count = total;
}

int MOV_VlcEncoder::Length(uint16_t word)
{
    if (word == kMovEndOfBlock) {
        return kMovEndOfBlockLength;
    }
    const int code = CodeOf(word);
    return code < 0 ? kMovEscapeLength + 16 : kMovVlcCodes[size_t(code)].length + 1;
}

void MOV_VlcEncoder::Words(const uint16_t* words, size_t n)
{
    bool atDc = true;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t w = words[i];
        if (atDc) {
            Bits(w, 11);
            atDc = false;
        } else if (w == kMovEndOfBlock) {
            Bits(kMovEndOfBlockCode, kMovEndOfBlockLength);
            atDc = true;
        } else if (const int code = CodeOf(w); code >= 0) {
            // The code and its sign bit as one field.
            const int length = kMovVlcCodes[size_t(code)].length;
            Bits((uint32_t(kMovVlcCodes[size_t(code)].bits) & ((1u << length) - 1)) << 1 | ((w & 0x200) ? 1 : 0),
                 length + 1);
        } else {
            Bits(kMovEscapeCode, kMovEscapeLength);
            Bits(w, 16);
        }
    }
    Bits(kMovEndOfFrame, 11);
}

void MOV_VlcEncoder::Flush()
{
    while (count != 0) {
        Bits(0, 1);
    }
}

std::vector<uint8_t> MOV_EncodePicturePart(uint16_t quant, const std::vector<uint16_t>& words)
{
    MOV_VlcEncoder vlc;
    vlc.Words(words.data(), words.size());
    vlc.Flush();
    std::vector<uint8_t> part{uint8_t(quant), uint8_t(quant >> 8)};
    for (uint16_t w : vlc.out) {
        part.push_back(uint8_t(w));
        part.push_back(uint8_t(w >> 8));
    }
    return part;
}

void MOV_AudioEncoder::Setup(int32_t channelCount, int32_t sampleBits, int32_t perFrame, bool allowCompanding)
{
    channels = channelCount;
    bits = sampleBits;
    samplesPerFrame = perFrame;
    companding = allowCompanding;
}

namespace {

int Need(int32_t r)
{
    return std::bit_width(uint32_t(std::abs(r))) + 1;
}

// LSB-first bits into bytes.
struct SoundBitWriter
{
    std::vector<uint8_t>& out;
    size_t bit = 0;

    // The low n bits of value (n up to 32), as many into each byte as it has room for.
    void Put(uint32_t value, int n)
    {
        uint64_t v = uint64_t(value) & ((uint64_t(1) << n) - 1);
        while (n > 0) {
            const int at = int(bit & 7);
            if (at == 0) {
                out.push_back(0);
            }
            const int take = std::min(8 - at, n);
            out.back() = uint8_t(out.back() | (v & ((1u << take) - 1)) << at);
            v >>= take;
            n -= take;
            bit += size_t(take);
        }
    }
};

struct CodedChannel
{
    int32_t mode;
    int32_t first[3];
    std::vector<int32_t> residuals;
    MovAudioWidths widths;
};

int32_t S16(int32_t v)
{
    return int32_t(int16_t(uint16_t(uint32_t(v))));
}

CodedChannel Code(const std::vector<int32_t>& input, bool companded)
{
    CodedChannel c{companded ? 1 : 0, {input[0], input[1], input[2]}, {}, {}};
    int32_t a = c.first[0], b = c.first[1], h = c.first[2];
    for (size_t i = 3; i < input.size(); ++i) {
        const int32_t p = MOV_Predict(a, b, h);
        int32_t r, s;
        if (!companded) {
            r = S16(input[i] - p);
            if (r == -32768) {
                // Sign and magnitude cannot hold this residual; the sample moves by one step.
                r = -32767;
            }
            s = S16(p + r);
        } else {
            r = MOV_Compress(input[i]) - MOV_Compress(p);
            s = MOV_Expand(MOV_Compress(p) + r);
        }
        c.residuals.push_back(r);
        a = b;
        b = h;
        h = s;
    }
    c.widths = MOV_ChooseAudioWidths(c.residuals);
    return c;
}

} // namespace

MovAudioWidths MOV_ChooseAudioWidths(const std::vector<int32_t>& residuals)
{
    std::array<size_t, 18> histogram{};
    int w3 = 1;
    for (int32_t r : residuals) {
        const int n = Need(r);
        ++histogram[size_t(n)];
        w3 = std::max(w3, n);
    }
    w3 = std::min(w3, 16);
    MovAudioWidths best;
    best.bits = SIZE_MAX;
    for (int w1 = 2; w1 <= 16; ++w1) {
        for (int w2 = w1; w2 <= 16; ++w2) {
            size_t bits = 0;
            for (int n = 1; n <= 17; ++n) {
                const size_t cost = n <= w1 ? size_t(w1) : n <= w2 ? size_t(w1 + w2) : size_t(w1 + w2 + w3);
                bits += histogram[size_t(n)] * cost;
            }
            if (bits < best.bits) {
                best = MovAudioWidths{w1, w2, w3, bits};
            }
        }
    }
    return best;
}

std::vector<uint8_t> MOV_AudioEncoder::EncodeFrame(const int16_t* interleaved) const
{
    std::vector<uint8_t> out;
    for (int32_t ch = 0; ch < channels; ++ch) {
        std::vector<int32_t> input(static_cast<size_t>(samplesPerFrame));
        for (int32_t i = 0; i < samplesPerFrame; ++i) {
            const int32_t v = interleaved[size_t(i * channels + ch)];
            input[size_t(i)] = bits == 8 ? int32_t(uint8_t(int8_t(v))) : companding ? std::max(v, -32767) : v;
        }
        CodedChannel c = Code(input, false);
        if (companding) {
            CodedChannel k = Code(input, true);
            if (k.widths.bits < c.widths.bits) {
                c = std::move(k);
            }
        }
        SoundBitWriter w{out};
        w.Put(uint32_t(c.mode), 16);
        w.Put(uint32_t(c.widths.w1), 16);
        w.Put(uint32_t(c.widths.w2), 16);
        w.Put(uint32_t(c.widths.w3), 16);
        for (int32_t f : c.first) {
            w.Put(uint32_t(f), 16);
        }
        for (int32_t r : c.residuals) {
            const int n = Need(r);
            const uint32_t magnitude = uint32_t(std::abs(r));
            auto put = [&](int width) { w.Put(r < 0 ? (1u << (width - 1)) | magnitude : magnitude, width); };
            if (n <= c.widths.w1) {
                put(c.widths.w1);
            } else if (n <= c.widths.w2) {
                w.Put(1u << (c.widths.w1 - 1), c.widths.w1);
                put(c.widths.w2);
            } else {
                w.Put(1u << (c.widths.w1 - 1), c.widths.w1);
                w.Put(1u << (c.widths.w2 - 1), c.widths.w2);
                put(c.widths.w3);
            }
        }
    }
    return out;
}
