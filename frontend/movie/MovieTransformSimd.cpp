// The movie inverse transform on four or eight columns (first pass) or rows (second pass) at a time (SSE4.1, or AVX2
// where the processor and the system have it). With AVX2 a block goes first through 16-bit multiply-adds (see
// TransformWords), else through 32-bit lanes that wrap. A sum that wraps is still exact when its final value fits
// 32 bits, so the lanes equal the plain transform's 64-bit sums wherever the final sums fit:
// - first pass: every output is a sum of 16-bit inputs times effective weights whose absolute values add up to
//   at most 61,214 per output, so it stays below 61,214 x 32,768 < 2^31 for any block;
// - second pass: the same weights over the first pass's results, so it fits while those are at most 35,081 in
//   magnitude (61,214 x 35,081 < 2^31). A block with a larger intermediate (only damaged data makes one) goes
//   through the plain transform.
#include "frontend/movie/MovieTransform.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

#define KIV_SSE41 __attribute__((target("sse4.1")))
#define KIV_AVX2 __attribute__((target("avx2")))

namespace {

constexpr int32_t kFix0298 = 2446, kFix0390 = 3196, kFix0541 = 4433, kFix0765 = 6270, kFix0899 = 7373, kFix1175 = 9633,
                  kFix1501 = 12299, kFix1847 = 15137, kFix1961 = 16069, kFix2053 = 16819, kFix2562 = 20995,
                  kFix3072 = 25172;
constexpr int32_t kSecondPassLimit = 35081;

KIV_SSE41 inline __m128i Mul(__m128i a, int32_t k)
{
    return _mm_mullo_epi32(a, _mm_set1_epi32(k));
}
KIV_AVX2 inline __m256i Mul(__m256i a, int32_t k)
{
    return _mm256_mullo_epi32(a, _mm256_set1_epi32(k));
}

// The 8-point transform of the plain code, lane by lane, in 128-bit or 256-bit vectors.
#define KIV_IDCT8(NAME, TARGET, V, ADD, SUB, SLLI, SRAI)                                                               \
    template <int Shift> TARGET inline void NAME(const V* in, V* out)                                                  \
    {                                                                                                                  \
        V z2 = in[2], z3 = in[6];                                                                                      \
        V z1 = Mul(ADD(z2, z3), kFix0541);                                                                             \
        V tmp2 = SUB(z1, Mul(z3, kFix1847));                                                                           \
        V tmp3 = ADD(z1, Mul(z2, kFix0765));                                                                           \
        z2 = in[0];                                                                                                    \
        z3 = in[4];                                                                                                    \
        V tmp0 = SLLI(ADD(z2, z3), 13);                                                                                \
        V tmp1 = SLLI(SUB(z2, z3), 13);                                                                                \
        const V tmp10 = ADD(tmp0, tmp3), tmp13 = SUB(tmp0, tmp3);                                                      \
        const V tmp11 = ADD(tmp1, tmp2), tmp12 = SUB(tmp1, tmp2);                                                      \
        tmp0 = in[7];                                                                                                  \
        tmp1 = in[5];                                                                                                  \
        tmp2 = in[3];                                                                                                  \
        tmp3 = in[1];                                                                                                  \
        z1 = ADD(tmp0, tmp3);                                                                                          \
        z2 = ADD(tmp1, tmp2);                                                                                          \
        z3 = ADD(tmp0, tmp2);                                                                                          \
        V z4 = ADD(tmp1, tmp3);                                                                                        \
        const V z5 = Mul(ADD(z3, z4), kFix1175);                                                                       \
        tmp0 = Mul(tmp0, kFix0298);                                                                                    \
        tmp1 = Mul(tmp1, kFix2053);                                                                                    \
        tmp2 = Mul(tmp2, kFix3072);                                                                                    \
        tmp3 = Mul(tmp3, kFix1501);                                                                                    \
        z1 = Mul(z1, -kFix0899);                                                                                       \
        z2 = Mul(z2, -kFix2562);                                                                                       \
        z3 = ADD(Mul(z3, -kFix1961), z5);                                                                              \
        z4 = ADD(Mul(z4, -kFix0390), z5);                                                                              \
        tmp0 = ADD(tmp0, ADD(z1, z3));                                                                                 \
        tmp1 = ADD(tmp1, ADD(z2, z4));                                                                                 \
        tmp2 = ADD(tmp2, ADD(z2, z3));                                                                                 \
        tmp3 = ADD(tmp3, ADD(z1, z4));                                                                                 \
        out[0] = SRAI(ADD(tmp10, tmp3), Shift);                                                                        \
        out[7] = SRAI(SUB(tmp10, tmp3), Shift);                                                                        \
        out[1] = SRAI(ADD(tmp11, tmp2), Shift);                                                                        \
        out[6] = SRAI(SUB(tmp11, tmp2), Shift);                                                                        \
        out[2] = SRAI(ADD(tmp12, tmp1), Shift);                                                                        \
        out[5] = SRAI(SUB(tmp12, tmp1), Shift);                                                                        \
        out[3] = SRAI(ADD(tmp13, tmp0), Shift);                                                                        \
        out[4] = SRAI(SUB(tmp13, tmp0), Shift);                                                                        \
    }
KIV_IDCT8(Idct8, KIV_SSE41, __m128i, _mm_add_epi32, _mm_sub_epi32, _mm_slli_epi32, _mm_srai_epi32)
KIV_IDCT8(Idct8Wide, KIV_AVX2, __m256i, _mm256_add_epi32, _mm256_sub_epi32, _mm256_slli_epi32, _mm256_srai_epi32)
#undef KIV_IDCT8

KIV_SSE41 inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab0, cd0);
    b = _mm_unpackhi_epi64(ab0, cd0);
    c = _mm_unpacklo_epi64(ab1, cd1);
    d = _mm_unpackhi_epi64(ab1, cd1);
}

KIV_SSE41 bool TransformFits(const int32_t* coefficients, int32_t* out)
{
    // First pass, one half of the columns at a time: lanes are columns, the eight inputs the rows.
    __m128i ws[2][8]; // [column half][row]
    __m128i largest = _mm_setzero_si128();
    for (int h = 0; h < 2; ++h) {
        __m128i in[8];
        for (int r = 0; r < 8; ++r) {
            const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + r * 8 + h * 4));
            in[r] = _mm_srai_epi32(_mm_slli_epi32(words, 16), 16); // the low 16 bits, signed
        }
        Idct8<11>(in, ws[h]);
        for (int r = 0; r < 8; ++r) {
            largest = _mm_max_epi32(largest, _mm_abs_epi32(ws[h][r]));
        }
    }
    largest = _mm_max_epi32(largest, _mm_shuffle_epi32(largest, _MM_SHUFFLE(1, 0, 3, 2)));
    largest = _mm_max_epi32(largest, _mm_shuffle_epi32(largest, _MM_SHUFFLE(2, 3, 0, 1)));
    if (_mm_cvtsi128_si32(largest) > kSecondPassLimit) {
        return false;
    }
    // Second pass, four rows at a time: lanes are rows, the eight inputs the columns.
    for (int g = 0; g < 2; ++g) {
        __m128i in[8];
        for (int h = 0; h < 2; ++h) {
            __m128i* col = in + 4 * h;
            col[0] = ws[h][4 * g];
            col[1] = ws[h][4 * g + 1];
            col[2] = ws[h][4 * g + 2];
            col[3] = ws[h][4 * g + 3];
            Transpose4(col[0], col[1], col[2], col[3]);
        }
        __m128i res[8];
        Idct8<18>(in, res);
        for (int h = 0; h < 2; ++h) {
            __m128i* col = res + 4 * h;
            Transpose4(col[0], col[1], col[2], col[3]);
            for (int j = 0; j < 4; ++j) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (4 * g + j) * 8 + 4 * h), col[j]);
            }
        }
    }
    return true;
}

KIV_AVX2 inline void Transpose8(__m256i* r)
{
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

// All eight columns, then all eight rows, at once.
KIV_AVX2 bool TransformFitsWide(const int32_t* coefficients, int32_t* out)
{
    __m256i in[8], ws[8];
    for (int r = 0; r < 8; ++r) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + r * 8));
        in[r] = _mm256_srai_epi32(_mm256_slli_epi32(words, 16), 16);
    }
    Idct8Wide<11>(in, ws);
    __m256i largest = _mm256_abs_epi32(ws[0]);
    for (int r = 1; r < 8; ++r) {
        largest = _mm256_max_epi32(largest, _mm256_abs_epi32(ws[r]));
    }
    __m128i half = _mm_max_epi32(_mm256_castsi256_si128(largest), _mm256_extracti128_si256(largest, 1));
    half = _mm_max_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(1, 0, 3, 2)));
    half = _mm_max_epi32(half, _mm_shuffle_epi32(half, _MM_SHUFFLE(2, 3, 0, 1)));
    if (_mm_cvtsi128_si32(half) > kSecondPassLimit) {
        return false;
    }
    Transpose8(ws);
    __m256i res[8];
    Idct8Wide<18>(ws, res);
    Transpose8(res);
    for (int r = 0; r < 8; ++r) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + r * 8), res[r]);
    }
    return true;
}

// The weight of input k in output j of the 8-point transform above (its sums are linear with no rounding before the
// final shift, so any grouping of the products gives the same sums). All fit 16 bits: at most 11,363 in magnitude.
constexpr int32_t Weight(int j, int k)
{
    int64_t in[8] = {};
    in[k] = 1;
    const int64_t z1 = (in[2] + in[6]) * kFix0541;
    const int64_t e2 = z1 - in[6] * kFix1847, e3 = z1 + in[2] * kFix0765;
    const int64_t e0 = (in[0] + in[4]) * 8192, e1 = (in[0] - in[4]) * 8192;
    const int64_t even[4] = {e0 + e3, e1 + e2, e1 - e2, e0 - e3};
    const int64_t a1 = -(in[7] + in[1]) * kFix0899, a2 = -(in[5] + in[3]) * kFix2562;
    const int64_t a5 = (in[7] + in[3] + in[5] + in[1]) * kFix1175;
    const int64_t a3 = -(in[7] + in[3]) * kFix1961 + a5, a4 = -(in[5] + in[1]) * kFix0390 + a5;
    const int64_t odd[4] = {in[1] * kFix1501 + a1 + a4, in[3] * kFix3072 + a2 + a3, in[5] * kFix2053 + a2 + a4,
                            in[7] * kFix0298 + a1 + a3};
    return int32_t(j < 4 ? even[j] + odd[j] : even[7 - j] - odd[7 - j]);
}

constexpr bool WeightsFitWords()
{
    for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 8; ++k) {
            if (Weight(j, k) < -32767 || Weight(j, k) > 32767) {
                return false;
            }
        }
    }
    return true;
}
static_assert(WeightsFitWords());

// Weights of inputs k and k + 2 for output j, as the word pair that pmaddwd multiplies with (k, k + 2) pairs.
constexpr int32_t WeightPair(int j, int k)
{
    return int32_t(uint32_t(uint16_t(Weight(j, k))) | uint32_t(uint16_t(Weight(j, k + 2))) << 16);
}

// One pass over pairs of inputs (0, 2), (4, 6), (1, 3), (5, 7) held as words in each 32-bit lane: the even half
// of the outputs from the first two, the odd half from the last two, out[j] and out[7 - j] as their sum and
// difference. Bias is added to every sum before the shift.
template <int Shift> KIV_AVX2 inline void Idct8Pairs(__m256i p02, __m256i p46, __m256i p13, __m256i p57, __m256i bias,
                                                     __m256i* out)
{
#define KIV_PAIR(J, K, P) _mm256_madd_epi16(P, _mm256_set1_epi32(WeightPair(J, K)))
#define KIV_OUT(J)                                                                                                     \
    {                                                                                                                  \
        const __m256i e = _mm256_add_epi32(_mm256_add_epi32(KIV_PAIR(J, 0, p02), KIV_PAIR(J, 4, p46)), bias);          \
        const __m256i o = _mm256_add_epi32(KIV_PAIR(J, 1, p13), KIV_PAIR(J, 5, p57));                                  \
        out[J] = _mm256_srai_epi32(_mm256_add_epi32(e, o), Shift);                                                     \
        out[7 - J] = _mm256_srai_epi32(_mm256_sub_epi32(e, o), Shift);                                                 \
    }
    KIV_OUT(0)
    KIV_OUT(1)
    KIV_OUT(2)
    KIV_OUT(3)
#undef KIV_OUT
#undef KIV_PAIR
}

// The low words of rows a and b of the coefficients side by side in each 32-bit lane (a low).
KIV_AVX2 inline __m256i PairWords(const int32_t* coefficients, int a, int b)
{
    const __m256i ra = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + a * 8));
    const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + b * 8));
    return _mm256_blend_epi16(ra, _mm256_slli_epi32(rb, 16), 0xAA);
}

// Both passes in 16-bit multiply-adds (pmaddwd), exact while every first-pass result fits 16 bits: the inputs are
// 16-bit, every weight fits 16 bits, and the sums of either pass stay below 61,214 x 32,768 < 2^31. False (nothing
// written) for a block with a larger first-pass result.
KIV_AVX2 bool TransformWords(const int32_t* coefficients, int32_t* out)
{
    // Columns in the lanes, each half as 0, 2, 1, 3 (4, 6, 5, 7): the word packing below then puts the pairs the
    // second pass needs side by side.
    constexpr int kOrder = _MM_SHUFFLE(3, 1, 2, 0);
    const __m256i p02 = _mm256_shuffle_epi32(PairWords(coefficients, 0, 2), kOrder);
    const __m256i p46 = _mm256_shuffle_epi32(PairWords(coefficients, 4, 6), kOrder);
    const __m256i p13 = _mm256_shuffle_epi32(PairWords(coefficients, 1, 3), kOrder);
    const __m256i p57 = _mm256_shuffle_epi32(PairWords(coefficients, 5, 7), kOrder);
    // A bias of 2^26 before the shift by 11 gives each result plus 2^15: it fits 16 bits exactly when that lies in
    // 0..65535 (the sums stay below 2^31 with the bias).
    __m256i ws[8];
    Idct8Pairs<11>(p02, p46, p13, p57, _mm256_set1_epi32(1 << 26), ws);
    __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(ws[0], ws[1]), _mm256_or_si256(ws[2], ws[3])),
                                  _mm256_or_si256(_mm256_or_si256(ws[4], ws[5]), _mm256_or_si256(ws[6], ws[7])));
    if (!_mm256_testz_si256(any, _mm256_set1_epi32(int32_t(0xFFFF0000u)))) {
        return false;
    }
    // Rows as words, the bias taken off: row pairs (0, 1), (2, 3), ..., each 128-bit half holding four columns of
    // both rows; then the (column, column + 2) word pairs gathered by rows into the lanes.
    const __m256i flip = _mm256_set1_epi16(int16_t(0x8000));
    __m256i w[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = _mm256_xor_si256(_mm256_packus_epi32(ws[2 * i], ws[2 * i + 1]), flip);
    }
    __m256i a[2], b[2];
    for (int h = 0; h < 2; ++h) {
        const __m256i u = _mm256_unpacklo_epi32(w[2 * h], w[2 * h + 1]);
        const __m256i v = _mm256_unpackhi_epi32(w[2 * h], w[2 * h + 1]);
        a[h] = _mm256_unpacklo_epi32(u, v); // rows 4h..4h+3: (0, 2) | (4, 6)
        b[h] = _mm256_unpackhi_epi32(u, v); // (1, 3) | (5, 7)
    }
    __m256i res[8];
    Idct8Pairs<18>(_mm256_permute2x128_si256(a[0], a[1], 0x20), _mm256_permute2x128_si256(a[0], a[1], 0x31),
                   _mm256_permute2x128_si256(b[0], b[1], 0x20), _mm256_permute2x128_si256(b[0], b[1], 0x31),
                   _mm256_setzero_si256(), res);
    // Outputs have the rows in the lanes: transpose, storing the 128-bit halves where they go.
    __m256i t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(res[i], res[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(res[i], res[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        const __m256i u[4] = {_mm256_unpacklo_epi64(t[i], t[i + 2]), _mm256_unpackhi_epi64(t[i], t[i + 2]),
                              _mm256_unpacklo_epi64(t[i + 1], t[i + 3]), _mm256_unpackhi_epi64(t[i + 1], t[i + 3])};
        for (int j = 0; j < 4; ++j) { // row j holds columns i..i+3 of rows j (low half) and j + 4 (high half)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * 8 + i), _mm256_castsi256_si128(u[j]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (j + 4) * 8 + i), _mm256_extracti128_si256(u[j], 1));
        }
    }
    return true;
}

bool HasAvx2()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE) || !(ecx & bit_AVX)) {
        return false;
    }
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0)); // the system saves the vector registers it needs
    if ((lo & 6) != 6 || !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    return ebx & bit_AVX2;
}

const bool kWide = HasAvx2();

} // namespace

bool MOV_DetectSimd()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    return (edx & bit_MMX) && (ecx & bit_SSE4_1);
}

void MOV_IDCT_SIMD(const int32_t* coefficients, int32_t* out)
{
    if (kWide ? !TransformWords(coefficients, out) && !TransformFitsWide(coefficients, out)
              : !TransformFits(coefficients, out)) {
        MOV_IDCT(coefficients, out);
    }
}

#else

bool MOV_DetectSimd()
{
    return false;
}

void MOV_IDCT_SIMD(const int32_t* coefficients, int32_t* out)
{
    MOV_IDCT(coefficients, out);
}

#endif
