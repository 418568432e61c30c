// Inverse transform against a separate transcription (and, with its rounding switched on, against the system's
// JPEG library), the forward transform against a double-precision DCT, and the colour conversion.
#include "frontend/movie/MovieTransform.h"
#include "frontend/movie/MovieBitstream.h"
#include "tools/datakit/MovieEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#ifdef KIV_HAVE_JPEG
#include <cstdio>
#include <jpeglib.h>
#endif

namespace {

// The accurate integer inverse DCT written out once more, column pass then row pass; round adds half before
// every shift, as the JPEG library's islow transform does.
void ReferencePass(const int64_t* d, int64_t* o, int shift, bool round)
{
    auto descale = [round](int64_t x, int n) { return (x + (round ? int64_t(1) << (n - 1) : 0)) >> n; };
    {
        const int64_t z1 = (d[2] + d[6]) * 4433;
        const int64_t t2 = z1 + d[6] * -15137, t3 = z1 + d[2] * 6270;
        const int64_t t0 = (d[0] + d[4]) * 8192, t1 = (d[0] - d[4]) * 8192;
        const int64_t e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
        int64_t o0 = d[7], o1 = d[5], o2 = d[3], o3 = d[1];
        int64_t a1 = o0 + o3, a2 = o1 + o2, a3 = o0 + o2, a4 = o1 + o3;
        const int64_t a5 = (a3 + a4) * 9633;
        o0 *= 2446;
        o1 *= 16819;
        o2 *= 25172;
        o3 *= 12299;
        a1 *= -7373;
        a2 *= -20995;
        a3 = a3 * -16069 + a5;
        a4 = a4 * -3196 + a5;
        o0 += a1 + a3;
        o1 += a2 + a4;
        o2 += a2 + a3;
        o3 += a1 + a4;
        const int64_t r[8] = {e10 + o3, e11 + o2, e12 + o1, e13 + o0, e13 - o0, e12 - o1, e11 - o2, e10 - o3};
        for (int i = 0; i < 8; ++i) {
            o[i] = descale(r[i], shift);
        }
    }
}

void ReferenceIdct(const int32_t* in, int32_t* out, bool round)
{
    auto pass = [round](const int64_t* d, int64_t* o, int shift) { ReferencePass(d, o, shift, round); };
    int64_t ws[64];
    for (int c = 0; c < 8; ++c) {
        int64_t col[8], res[8];
        bool zero = true;
        for (int r = 0; r < 8; ++r) {
            col[r] = int16_t(uint16_t(in[r * 8 + c]));
            zero = zero && (r == 0 || in[r * 8 + c] == 0);
        }
        if (zero) {
            for (int64_t& v : res) {
                v = col[0] * 4;
            }
        } else {
            pass(col, res, 11);
        }
        for (int r = 0; r < 8; ++r) {
            ws[r * 8 + c] = res[r];
        }
    }
    for (int r = 0; r < 8; ++r) {
        int64_t res[8];
        pass(ws + r * 8, res, 18);
        for (int c = 0; c < 8; ++c) {
            out[r * 8 + c] = int32_t(res[c]);
        }
    }
}

void DoubleIdct(const int32_t* in, double* out)
{
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            double s = 0;
            for (int v = 0; v < 8; ++v) {
                for (int u = 0; u < 8; ++u) {
                    const double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
                    s += cu * cv * int16_t(uint16_t(in[v * 8 + u])) * std::cos((2 * x + 1) * u * M_PI / 16) *
                         std::cos((2 * y + 1) * v * M_PI / 16);
                }
            }
            out[y * 8 + x] = s / 4;
        }
    }
}

// Sparse blocks with small and occasional full-range coefficients.
void RandomBlock(std::mt19937& rng, int32_t* block, int limit)
{
    for (int i = 0; i < 64; ++i) {
        block[i] = 0;
    }
    const int n = int(rng() % 12);
    for (int i = 0; i < n; ++i) {
        block[rng() % 64] = int32_t(rng() % uint32_t(2 * limit + 1)) - limit;
    }
    block[0] = int32_t(rng() % uint32_t(2 * limit + 1)) - limit;
}

TEST(MovieIdct, DcOnlyBlocksFloorTheirEighth)
{
    for (int d : {0, 7, 8, 9, -1, -8, -9, 1024, 2047, -2048}) {
        int32_t in[64] = {d};
        int32_t out[64];
        MOV_IDCT(in, out);
        for (int32_t v : out) {
            ASSERT_EQ(v, int32_t(std::floor(d / 8.0))) << d;
        }
    }
}

TEST(MovieIdct, EqualsTheTranscriptionOverTheFull16BitRange)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 100000; ++trial) {
        int32_t in[64], a[64], b[64];
        if (trial % 5 == 4) { // dense noise: the first pass's results grow past what 32-bit second-pass sums hold
            for (int32_t& v : in) {
                v = trial % 2 ? int32_t(rng()) : int32_t(rng() % 65536) - 32768;
            }
        } else {
            RandomBlock(rng, in, trial % 2 ? 32767 : 300);
        }
        if (trial % 3 == 0) {
            in[8 + int(rng() % 7) * 8] |= 0x10000; // high bits: read as zero by the transform, not by the shortcut
        }
        MOV_IDCT(in, a);
        ReferenceIdct(in, b, false);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(a[i], b[i]) << "trial " << trial << " sample " << i;
        }
    }
}

TEST(MovieIdct, SimdEqualsThePlainTransformOnEveryKindOfBlock)
{
    if (!MOV_DetectSimd()) {
        GTEST_SKIP() << "the processor lacks the instructions";
    }
    std::mt19937 rng(23);
    for (int trial = 0; trial < 100000; ++trial) {
        int32_t in[64], a[64], b[64];
        switch (trial % 4) {
        case 0: // movie-like and sparse
            RandomBlock(rng, in, 300);
            break;
        case 1: // sparse over the full 16-bit range
            RandomBlock(rng, in, 32767);
            break;
        case 2: // dense noise: the first pass's results grow past what the lanes carry
            for (int32_t& v : in) {
                v = int32_t(rng() % 65536) - 32768;
            }
            break;
        default: // garbage words whose high bits must be ignored, and the extremes
            for (int32_t& v : in) {
                v = int32_t(rng());
            }
            in[rng() % 64] = -32768;
            in[rng() % 64] = 32767;
            break;
        }
        MOV_IDCT(in, a);
        MOV_IDCT_SIMD(in, b);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(b[i], a[i]) << "trial " << trial << " sample " << i;
        }
    }
    // Every coefficient at an extreme with the signs that make the sums largest.
    for (int sign : {1, -1}) {
        int32_t in[64], a[64], b[64];
        for (int i = 0; i < 64; ++i) {
            in[i] = ((i * 7 + i / 8) % 3 ? sign : -sign) > 0 ? 32767 : -32768;
        }
        MOV_IDCT(in, a);
        MOV_IDCT_SIMD(in, b);
        EXPECT_EQ(std::vector<int32_t>(b, b + 64), std::vector<int32_t>(a, a + 64));
    }
}

// Blocks whose first-pass results reach exactly the bounds where the fast forms hand over to wider sums: 16 bits
// (the multiply-adds, the plain transform's paired lanes) and 35,081 (the 32-bit lanes), and one past each. Every
// column's results peak in the same row with the signs of one output's weights, so that output's second-pass sum
// is as large as results of that size allow (past 2^31 from 35,082 on).
TEST(MovieIdct, BlocksAtTheFirstPassBoundsEqualTheTranscription)
{
    const auto columnResults = [](const int32_t* block, int c, int64_t* res) {
        int64_t col[8];
        for (int r = 0; r < 8; ++r) {
            col[r] = int16_t(uint16_t(block[r * 8 + c]));
        }
        ReferencePass(col, res, 11, false);
    };
    const auto bothEqualTheTranscription = [](const int32_t (&in)[64]) {
        int32_t plain[64], ref[64];
        MOV_IDCT(in, plain);
        ReferenceIdct(in, ref, false);
        ASSERT_EQ(std::vector<int32_t>(plain, plain + 64), std::vector<int32_t>(ref, ref + 64));
        if (MOV_DetectSimd()) {
            int32_t simd[64];
            MOV_IDCT_SIMD(in, simd);
            ASSERT_EQ(std::vector<int32_t>(simd, simd + 64), std::vector<int32_t>(ref, ref + 64));
        }
    };
    // Inputs in rows 0 and 1 of column 0 whose results peak at target: a row-0 input adds 8192 to every sum of its
    // column, exactly 4 to every result, and the row-1 input sets the remainder.
    struct Column
    {
        int32_t dc = 0, ac = 0;
        int peak = -1;
    };
    const auto solve = [&](int64_t target) {
        Column col;
        for (int32_t a = 1; a < 4000 && col.peak < 0; ++a) {
            int32_t probe[64] = {};
            probe[8] = target > 0 ? a : -a;
            int64_t res[8];
            columnResults(probe, 0, res);
            const int64_t* peak = target > 0 ? std::max_element(res, res + 8) : std::min_element(res, res + 8);
            if ((target - *peak) % 4 == 0) {
                col = {int32_t((target - *peak) / 4), probe[8], int(peak - res)};
            }
        }
        return col;
    };
    const std::pair<int64_t, int64_t> cases[] = {{32767, -32768}, {32768, -32768}, {32767, -32769},
                                                 {35081, -35081}, {35082, -35081}, {35081, -35082}};
    for (const auto& [high, low] : cases) {
        const Column up = solve(high), down = solve(low);
        ASSERT_TRUE(up.peak >= 0 && down.peak == up.peak) << high << " " << low;
        ASSERT_TRUE(up.dc >= -32768 && up.dc <= 32767 && down.dc >= -32768 && down.dc <= 32767);
        for (int j = 0; j < 8; ++j) {
            SCOPED_TRACE(::testing::Message() << "results " << high << " and " << low << ", output " << j);
            int32_t in[64] = {};
            for (int c = 0; c < 8; ++c) {
                int64_t unit[8] = {}, weights[8];
                unit[c] = 1;
                ReferencePass(unit, weights, 0, false);
                const Column& col = weights[j] < 0 ? down : up;
                in[c] = col.dc;
                in[8 + c] = col.ac;
            }
            for (int c = 0; c < 8; ++c) {
                int64_t res[8];
                columnResults(in, c, res);
                ASSERT_EQ(*std::max_element(res, res + 8) == high || *std::min_element(res, res + 8) == low, true);
                ASSERT_TRUE(*std::max_element(res, res + 8) <= high && *std::min_element(res, res + 8) >= low);
            }
            ASSERT_NO_FATAL_FAILURE(bothEqualTheTranscription(in));
        }
    }
    // First rows alone (every first-pass result 4 x its column's word) with the signs of one output's weights:
    // the second-pass sums are as large as results of that size allow, past 2^31 from 35,082 on.
    for (int j = 0; j < 8; ++j) {
        for (int32_t size : {8191, 8192, 8770, 8771, 12000, 32767}) {
            SCOPED_TRACE(::testing::Message() << "output " << j << " size " << size);
            int32_t in[64] = {};
            for (int c = 0; c < 8; ++c) {
                int64_t unit[8] = {}, weights[8];
                unit[c] = 1;
                ReferencePass(unit, weights, 0, false);
                in[c] = weights[j] < 0 ? -size : size;
            }
            ASSERT_NO_FATAL_FAILURE(bothEqualTheTranscription(in));
        }
    }
}

// The plain transform fills a pair of columns (0-1, 2-3, 4-5, 6-7) without AC words from their DCs and transforms
// the others: every mix of columns with and without AC words, DCs at and past the bound where a column's results
// (4 x its DC) leave 16 bits, and AC words whose only set bits are the high ones (read as zero, yet they make a
// column take the transform).
TEST(MovieIdct, ColumnPairsWithAndWithoutAcWordsEqualTheTranscription)
{
    const int32_t dcs[] = {0, 1, -1, 8191, -8192, 8192, -8193, 32767, -32768, 1023, -1024};
    std::mt19937 rng(31);
    for (int withAc = 0; withAc < 256; ++withAc) {
        for (int trial = 0; trial < 12; ++trial) {
            SCOPED_TRACE(::testing::Message() << "columns with AC " << withAc << ", trial " << trial);
            int32_t in[64] = {};
            for (int c = 0; c < 8; ++c) {
                in[c] = trial < 4 ? dcs[rng() % std::size(dcs)] : int32_t(rng() % 4096) - 1024;
                if (!(withAc >> c & 1)) {
                    continue;
                }
                const int words = 1 + int(rng() % 3);
                for (int k = 0; k < words; ++k) {
                    const int r = 1 + int(rng() % 7);
                    if (trial % 4 == 3) {
                        in[r * 8 + c] = int32_t(uint32_t(1 + rng() % 1023) << 22); // a level, value 0
                    } else {
                        const int32_t limit = trial % 4 == 2 ? 32767 : 300;
                        in[r * 8 + c] = int32_t(rng() % uint32_t(2 * limit + 1)) - limit;
                    }
                }
            }
            int32_t plain[64], ref[64];
            MOV_IDCT(in, plain);
            ReferenceIdct(in, ref, false);
            ASSERT_EQ(std::vector<int32_t>(plain, plain + 64), std::vector<int32_t>(ref, ref + 64));
        }
    }
}

// One word at each position over the DCs at and past the fast path's bounds (and one with high bits), and the
// empty block: with the word in the first row or nowhere, the block is flat but for its first row.
TEST(MovieIdct, SingleWordsInEveryPositionEqualTheTranscription)
{
    const auto equalsTheTranscription = [](const int32_t (&in)[64]) {
        int32_t plain[64], ref[64];
        MOV_IDCT(in, plain);
        ReferenceIdct(in, ref, false);
        return std::vector<int32_t>(plain, plain + 64) == std::vector<int32_t>(ref, ref + 64);
    };
    const int32_t dcs[] = {0, 1, -1, 2047, -2048, 8191, -8192, 8192, -8193, 32767, -32768, int32_t(0x7FFF8007)};
    // A level whose low 16 bits are zero, and one whose low half is -1 under other high bits.
    const int32_t words[] = {1, -1, 100, -100, 32767, -32768, 0x10000, int32_t(0x7FFFFFFF), int32_t(0x8000FFFF)};
    int32_t empty[64] = {};
    EXPECT_TRUE(equalsTheTranscription(empty));
    for (int32_t dc : dcs) {
        for (int at = 1; at < 64; ++at) {
            for (int32_t w : words) {
                int32_t in[64] = {};
                in[0] = dc;
                in[at] = w;
                ASSERT_TRUE(equalsTheTranscription(in)) << "DC " << dc << ", word " << w << " at " << at;
            }
        }
    }
}

// The fast path keeps its words between the passes from one block to the next (and per thread): blocks that send
// it the long way, with a pair of columns filled from DCs past the bound or dense extremes, must leave nothing
// that changes the blocks after them.
TEST(MovieIdct, BlocksAfterOnesThatTakeTheWideSumsEqualTheTranscription)
{
    std::mt19937 rng(41);
    const auto transformed = [&rng](int32_t (&in)[64]) {
        for (int32_t& v : in) {
            v = 0;
        }
        for (int c = 0; c < 8; ++c) {
            in[c] = int32_t(rng() % 4096) - 2048;
            in[(1 + int(rng() % 7)) * 8 + c] = int32_t(rng() % 601) - 300; // every pair takes the transform
        }
    };
    const auto check = [](const int32_t (&in)[64]) {
        int32_t plain[64], ref[64];
        MOV_IDCT(in, plain);
        ReferenceIdct(in, ref, false);
        return std::vector<int32_t>(plain, plain + 64) == std::vector<int32_t>(ref, ref + 64);
    };
    for (int kind = 0; kind < 10; ++kind) {
        SCOPED_TRACE(::testing::Message() << "long-way block " << kind);
        int32_t spill[64] = {};
        if (kind < 8) { // column kind has no AC words and a DC whose results leave 16 bits, the others have some
            for (int c = 0; c < 8; ++c) {
                spill[c] = c == kind ? (kind % 2 ? -32768 : 32767) : int32_t(rng() % 4096) - 2048;
                if (c / 2 != kind / 2) {
                    spill[(1 + int(rng() % 7)) * 8 + c] = int32_t(rng() % 601) - 300;
                }
            }
        } else {
            for (int i = 0; i < 64; ++i) {
                spill[i] = ((i * 7 + i / 8) % 3 ? 1 : -1) * (kind == 8 ? 32767 : int32_t(rng() % 65536) - 32768);
            }
        }
        ASSERT_TRUE(check(spill));
        int32_t next[64];
        for (int k = 0; k < 3; ++k) {
            transformed(next);
            ASSERT_TRUE(check(next)) << "block " << k << " after it";
        }
    }
    bool otherThread = false;
    std::thread([&] {
        int32_t in[64];
        transformed(in);
        otherThread = check(in);
    }).join();
    EXPECT_TRUE(otherThread);
}

TEST(MovieIdct, ErrorAgainstDoublePrecisionIsBounded)
{
    std::mt19937 rng(5);
    double low = 0, high = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        int32_t in[64], out[64];
        double ref[64];
        RandomBlock(rng, in, 1000);
        MOV_IDCT(in, out);
        DoubleIdct(in, ref);
        for (int i = 0; i < 64; ++i) {
            low = std::min(low, out[i] - ref[i]);
            high = std::max(high, out[i] - ref[i]);
        }
    }
    // Plain shifts truncate: the samples lean low by up to about one step.
    EXPECT_GT(low, -2.0);
    EXPECT_LE(high, 1.0);
}

#ifdef KIV_HAVE_JPEG
// The library's own islow transform of one 8x8 greyscale block, quantisers all 1; false when it cannot run.
bool LibraryIdct(const int32_t* coefficients, uint8_t* samples)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.optimize_coding = TRUE;
    unsigned int ones[64];
    std::fill(std::begin(ones), std::end(ones), 1u);
    jpeg_add_quant_table(&c, 0, ones, 100, TRUE);
    jvirt_barray_ptr arrays[1];
    arrays[0] = c.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE, 1, 1, 1);
    jpeg_write_coefficients(&c, arrays);
    JBLOCKARRAY rows = c.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&c), arrays[0], 0, 1, TRUE);
    for (int i = 0; i < 64; ++i) {
        rows[0][0][i] = JCOEF(coefficients[i]);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);

    jpeg_decompress_struct d{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, mem, size);
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    for (int r = 0; r < 8; ++r) {
        JSAMPROW row = samples + r * 8;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::free(mem);
    return true;
}

TEST(MovieIdct, TranscriptionWithRoundingEqualsTheJpegLibrary)
{
    setenv("JSIMD_FORCENONE", "1", 1);
    std::mt19937 rng(2);
    int compared = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        int32_t in[64], ref[64];
        RandomBlock(rng, in, trial % 2 ? 1023 : 120);
        ReferenceIdct(in, ref, true);
        bool clamped = false;
        for (int32_t v : ref) {
            clamped = clamped || v < -128 || v > 127;
        }
        if (clamped) {
            continue;
        }
        uint8_t lib[64];
        ASSERT_TRUE(LibraryIdct(in, lib));
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(int(lib[i]) - 128, ref[i]) << "trial " << trial << " sample " << i;
        }
        ++compared;
    }
    EXPECT_GT(compared, 500);
}

TEST(MovieQuant, BaseTablesAreTheJpegLibrarysQuality50Tables)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    c.in_color_space = JCS_YCbCr;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(c.quant_tbl_ptrs[0]->quantval[i], kMovBaseLuminance[size_t(i)]) << i;
        EXPECT_EQ(c.quant_tbl_ptrs[1]->quantval[i], kMovBaseChrominance[size_t(i)]) << i;
    }
    jpeg_destroy_compress(&c);
}
#endif

TEST(MovieFdct, WithinOneOfDoublePrecision)
{
    std::mt19937 rng(9);
    for (int trial = 0; trial < 2000; ++trial) {
        int32_t samples[64], coef[64];
        for (int32_t& s : samples) {
            s = int32_t(rng() % 256) - 128;
        }
        MOV_ForwardDCT(samples, coef);
        for (int v = 0; v < 8; ++v) {
            for (int u = 0; u < 8; ++u) {
                double s = 0;
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        s += samples[y * 8 + x] * std::cos((2 * x + 1) * u * M_PI / 16) *
                             std::cos((2 * y + 1) * v * M_PI / 16);
                    }
                }
                s *= (u ? 1 : M_SQRT1_2) * (v ? 1 : M_SQRT1_2) / 4;
                ASSERT_NEAR(coef[v * 8 + u], s, 1.0) << trial << " at " << u << "," << v;
            }
        }
    }
}

// Six sample blocks of constant Y, U, V.
struct FlatMacroblock
{
    int32_t blocks[6][64];
    const int32_t* ptrs[6];
    FlatMacroblock(int32_t y, int32_t u, int32_t v)
    {
        for (int b = 0; b < 6; ++b) {
            std::fill(std::begin(blocks[b]), std::end(blocks[b]), b == 0 ? u : b == 1 ? v : y);
            ptrs[b] = blocks[b];
        }
    }
};

std::vector<uint16_t> Convert(const FlatMacroblock& mb, int layout, int flags, int pitchPixels)
{
    std::vector<uint8_t> bytes(size_t(pitchPixels) * 2 * 32, 0);
    MOV_SetOutputFormat(pitchPixels * 2, layout, flags);
    MOV_ConvertYCbCr(mb.ptrs, bytes.data());
    std::vector<uint16_t> px(bytes.size() / 2);
    for (size_t i = 0; i < px.size(); ++i) {
        px[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return px;
}

TEST(MovieColour, TablesAndConverters)
{
    struct Case
    {
        const char* name;
        int32_t y, u, v;
        int layout, flags;
        uint16_t topLeft, topRight, bottomLeft, bottomRight; // of the first 2x2 square (1:1: one pixel)
    };
    const Case cases[] = {
        {"grey, layout 1, 1:1", 128, 0, 0, 1, 0, 0x4210, 0, 0, 0},
        {"Y 200 four-level", 200, 0, 0, 1, 9, 25 * 0x421, 25 * 0x421, 25 * 0x421, 25 * 0x421},
        {"Y 206 four-level", 206, 0, 0, 1, 9, 25 * 0x421, 26 * 0x421, 26 * 0x421, 26 * 0x421},
        {"Y 206 two-level repeats", 206, 0, 0, 1, 10, 25 * 0x421, 26 * 0x421, 25 * 0x421, 26 * 0x421},
        {"sum 260 saturates", 260, 0, 0, 1, 9, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF},
        {"sum -3 is black", -3, 0, 0, 1, 9, 0, 0, 0, 0},
        {"green in layout 2", 255, -170, -127, 2, 8, 0x07C0, 0x07C0, 0x07C0, 0x07C0},
        {"unknown layout", 200, 10, 10, 7, 8, 0, 0, 0, 0},
        {"layout 3 puts red low", 0, 0, 127, 3, 8, 31, 31, 31, 31},
        {"damaged sum beyond the tables", 40000, 0, 0, 1, 8, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int pitch = 64;
        const std::vector<uint16_t> px = Convert(FlatMacroblock(c.y, c.u, c.v), c.layout, c.flags, pitch);
        EXPECT_EQ(px[0], c.topLeft);
        if (c.flags & (kMovOut2x2 | kMovOutDither4)) {
            EXPECT_EQ(px[1], c.topRight);
            EXPECT_EQ(px[size_t(pitch)], c.bottomLeft);
            EXPECT_EQ(px[size_t(pitch) + 1], c.bottomRight);
        }
    }
}

TEST(MovieColour, OutputSizes)
{
    struct Case
    {
        int flags, width, rows, columnStep;
    };
    const Case cases[] = {{0, 16, 16, 32}, {6, 32, 16, 64}, {8, 32, 32, 64}, {9, 32, 32, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const int pitch = 64;
        const std::vector<uint16_t> px = Convert(FlatMacroblock(128, 0, 0), 1, c.flags, pitch);
        EXPECT_EQ(gMovOutput.columnStep, c.columnStep);
        for (int r = 0; r < 32; ++r) {
            for (int x = 0; x < pitch; ++x) {
                const bool inside = r < c.rows && x < c.width;
                ASSERT_EQ(px[size_t(r * pitch + x)] != 0, inside) << r << "," << x;
            }
        }
    }
}

// The grouped converter against the pixel-at-a-time one, in every output kind and layout: samples within the
// tables, samples that saturate (clamped sums), and damaged samples far outside (the reference path).
TEST(MovieColour, GroupedConverterEqualsThePixelConverter)
{
    std::mt19937 rng(55);
    const int32_t spans[] = {100, 400, 3000000};
    const int32_t flags[] = {0, 6, 8, 9, 10};
    for (int layout = 1; layout <= 4; ++layout) {
        for (int32_t f : flags) {
            for (int32_t span : spans) {
                SCOPED_TRACE(::testing::Message() << "layout " << layout << " flags " << f << " span " << span);
                const int pitch = 40;
                MOV_SetOutputFormat(pitch * 2, layout, f);
                for (int trial = 0; trial < 20; ++trial) {
                    int32_t blocks[6][64];
                    const int32_t* ptrs[6];
                    for (int b = 0; b < 6; ++b) {
                        for (int32_t& x : blocks[b]) {
                            x = int32_t(rng() % uint32_t(2 * span + 1)) - span + (b >= 2 ? 128 : 0);
                        }
                        ptrs[b] = blocks[b];
                    }
                    std::vector<uint8_t> fast(size_t(pitch) * 2 * 32, 0xA5), ref(fast);
                    MOV_ConvertYCbCr(ptrs, fast.data());
                    MOV_ConvertYCbCrReference(ptrs, ref.data());
                    ASSERT_EQ(fast, ref) << "trial " << trial;
                }
            }
        }
    }
}

} // namespace
