// Movie inverse transform and colour conversion.
#include "frontend/movie/MovieTransform.h"

#include "PSXEmu/ByteReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

MovOutputFormat gMovOutput;

namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int64_t kFix0298 = 2446, kFix0390 = 3196, kFix0541 = 4433, kFix0765 = 6270, kFix0899 = 7373, kFix1175 = 9633,
                  kFix1501 = 12299, kFix1847 = 15137, kFix1961 = 16069, kFix2053 = 16819, kFix2562 = 20995,
                  kFix3072 = 25172;

// One 8-point inverse transform over in[0], in[step], ...; the sums are 64-bit so damaged input cannot overflow.
// With unsigned sums (which wrap) it also takes two 32-bit lanes in one word, see MOV_IDCT.
template <class T = int64_t, class In> void Idct8(In in, int step, T* out, int outStep, int shift)
{
    T z2 = in(2 * step), z3 = in(6 * step);
    T z1 = (z2 + z3) * T(kFix0541);
    T tmp2 = z1 - z3 * T(kFix1847);
    T tmp3 = z1 + z2 * T(kFix0765);
    z2 = in(0);
    z3 = in(4 * step);
    T tmp0 = (z2 + z3) * (T(1) << kConstBits);
    T tmp1 = (z2 - z3) * (T(1) << kConstBits);
    const T tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

    tmp0 = in(7 * step);
    tmp1 = in(5 * step);
    tmp2 = in(3 * step);
    tmp3 = in(1 * step);
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    T z4 = tmp1 + tmp3;
    const T z5 = (z3 + z4) * T(kFix1175);
    tmp0 *= T(kFix0298);
    tmp1 *= T(kFix2053);
    tmp2 *= T(kFix3072);
    tmp3 *= T(kFix1501);
    z1 *= T(-kFix0899);
    z2 *= T(-kFix2562);
    z3 = z3 * T(-kFix1961) + z5;
    z4 = z4 * T(-kFix0390) + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;

    out[0 * outStep] = (tmp10 + tmp3) >> shift;
    out[7 * outStep] = (tmp10 - tmp3) >> shift;
    out[1 * outStep] = (tmp11 + tmp2) >> shift;
    out[6 * outStep] = (tmp11 - tmp2) >> shift;
    out[2 * outStep] = (tmp12 + tmp1) >> shift;
    out[5 * outStep] = (tmp12 - tmp1) >> shift;
    out[3 * outStep] = (tmp13 + tmp0) >> shift;
    out[4 * outStep] = (tmp13 - tmp0) >> shift;
}

// Both passes in 64-bit sums, for any block.
void IdctWide(const int32_t* coefficients, int32_t* out)
{
    int64_t ws[64];
    for (int c = 0; c < 8; ++c) {
        const int32_t* col = coefficients + c;
        bool acZero = true;
        for (int r = 1; r < 8 && acZero; ++r) {
            acZero = col[r * 8] == 0;
        }
        if (acZero) {
            const int64_t dc = int64_t(int16_t(uint16_t(col[0]))) * (1 << kPass1Bits);
            for (int r = 0; r < 8; ++r) {
                ws[r * 8 + c] = dc;
            }
            continue;
        }
        Idct8([col](int i) { return int64_t(int16_t(uint16_t(col[i]))); }, 8, ws + c, 8, kConstBits - kPass1Bits);
    }
    for (int r = 0; r < 8; ++r) {
        int64_t row[8];
        const int64_t* w = ws + r * 8;
        Idct8([w](int i) { return w[i]; }, 1, row, 1, kConstBits + kPass1Bits + 3);
        for (int c = 0; c < 8; ++c) {
            out[r * 8 + c] = int32_t(uint32_t(uint64_t(row[c])));
        }
    }
}

// The plain transform's words between its passes (see MOV_IDCT), zero at the start.
alignas(64) thread_local unsigned char tMovWords[16 * 32];

[[gnu::noinline, gnu::cold]] void ClearMovWords()
{
    std::memset(tMovWords, 0, sizeof tMovWords);
}

} // namespace

// Plain integer code: the compiler must not turn the flat block's fill or the loads into vector code either.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
void MOV_IDCT(const int32_t* coefficients, int32_t* out)
{
    // Both passes take two 32-bit lanes in one word's wrapping sums: a lane's sum is exact when its final value fits
    // 32 bits, and then the low lane is the word's low half and the high lane what remains. The first pass takes
    // columns 2p and 2p + 1 (every first-pass sum stays below 61,214 x 32,768 < 2^31 in magnitude); the second takes
    // rows r and r + 4, which holds while every first-pass result lies in -32768..32767 (other blocks, only damaged
    // data makes them, go through the 64-bit sums). A pair of columns without AC words is filled from its DCs.
    if constexpr (std::endian::native != std::endian::little) {
        IdctWide(coefficients, out); // the overlapping stores below lay lanes out in little-endian order
        return;
    }
    constexpr uint64_t kLanes = (uint64_t(1) << 32) + 1;
    // First-pass results plus 2^15 (0..65535 while they fit), as the second pass's words: for rows r and r + 4 and
    // columns 2p and 2p + 1, at (r * 4 + p) * 32 the word of column 2p and 12 bytes on that of column 2p + 1. The
    // column-2p words take their two results by 16-bit stores; bytes 2-3 and 6-7 of them stay zero from one block
    // to the next (only a block that spills writes there, and it clears them).
    unsigned char* const words = tMovWords;
    const auto put = [words](int at, uint64_t v) { std::memcpy(words + at, &v, 8); };
    const auto put16 = [words](int at, uint64_t v) {
        const uint16_t h = uint16_t(v);
        std::memcpy(words + at, &h, 2);
    };
    uint64_t spill = 0; // results past 16 bits at 16-20 and 48-52; bit 60 + p for a pair filled from its DCs
    // Both passes unrolled: the constants stay in registers and each pair's zero test has its own branch.
#pragma GCC unroll 4
    for (int p = 0; p < 4; ++p) {
        const int32_t* col = coefficients + 2 * p;
        uint64_t ac = 0; // both columns' AC words, high bits included (they can only send a pair the long way)
        for (int r = 1; r < 8; ++r) {
            uint64_t w;
            std::memcpy(&w, col + r * 8, 8);
            ac |= w;
        }
        if (ac == 0) {
            spill |= uint64_t(1) << (60 + p);
            const uint64_t a = uint64_t(int64_t(int16_t(uint16_t(col[0]))) * (1 << kPass1Bits) + 0x8000);
            const uint64_t b = uint64_t(int64_t(int16_t(uint16_t(col[1]))) * (1 << kPass1Bits) + 0x8000);
            spill |= a | b;
            for (int r = 0; r < 4; ++r) {
                put((r * 4 + p) * 32, a * kLanes);
                put((r * 4 + p) * 32 + 12, b * kLanes);
            }
            continue;
        }
        // Plus 2^15 in each lane's results (through the DC): a result that fits leaves the lane's sum in 0..2^27 - 1.
        uint64_t sums[8];
        Idct8<uint64_t>(
            [col](int i) {
                // The DC's bias goes in before the high lane's shift, the low lane's with the packing add.
                const int64_t bias = i == 0 ? 0x8000 >> kPass1Bits : 0;
                return uint64_t(int64_t(int16_t(uint16_t(col[i]))) + bias) +
                       (uint64_t(int64_t(int16_t(uint16_t(col[i + 1]))) + bias) << 32);
            },
            8, sums, 1, 0);
        for (int r = 0; r < 4; ++r) {
            // Lanes (row r, columns 2p and 2p + 1) and (row r + 4, the same columns), shifted: the high halves are
            // clean, the low halves hold the high lanes' low bits above bit 15 (and a lane's bits past its 16 at
            // 16-20). Two 16-bit stores leave (row r, row r + 4) of column 2p at 0, two overlapping ones that of
            // column 2p + 1 at 12, the second covering the low half of the first.
            const uint64_t a = sums[r] >> (kConstBits - kPass1Bits);
            const uint64_t b = sums[r + 4] >> (kConstBits - kPass1Bits);
            spill |= a | b;
            const int at = (r * 4 + p) * 32;
            put16(at, a);
            put16(at + 4, b);
            put(at + 12, b);
            put(at + 8, a);
        }
    }
    if (spill & 0x001F0000001F0000u) {
        ClearMovWords();
        IdctWide(coefficients, out);
        return;
    }
    if (spill >> 60 == 15) {
        // Without AC words in the first row either, every sample is the DC's floor of an eighth (a movie's flat
        // blocks).
        int32_t row0 = 0;
        for (int c = 1; c < 8; ++c) {
            row0 |= coefficients[c];
        }
        if (row0 == 0) {
            const int32_t v = int32_t(int16_t(uint16_t(coefficients[0]))) >> 3;
            for (int i = 0; i < 64; ++i) {
                out[i] = v;
            }
            return;
        }
    }
    constexpr int kShift = kConstBits + kPass1Bits + 3;
    constexpr uint64_t kBias = 0x8000 * kLanes;
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) {
        uint64_t sums[8];
        const unsigned char* w = words + r * 4 * 32;
        // Without the 2^15 of each word; the DC adds 2^31 to every low lane, which then carries nothing into the
        // high lane's floor.
        Idct8<uint64_t>(
            [w](int i) {
                uint64_t v;
                std::memcpy(&v, w + (i >> 1) * 32 + (i & 1) * 12, 8);
                return v - (i == 0 ? kBias - (uint64_t(1) << (31 - kConstBits)) : kBias);
            },
            1, sums, 1, 0);
        for (int c = 0; c < 8; ++c) {
            // Minus 2^31 rather than flipping the bit (the same low lane): one address computation copies and
            // subtracts.
            out[r * 8 + c] = int32_t(uint32_t(sums[c]) - 0x80000000u) >> kShift;
            out[(r + 4) * 8 + c] = int32_t(int64_t(sums[c]) >> (32 + kShift));
        }
    }
}

namespace {

void BuildTable(std::array<MovColourEntry, 1024>& table, int shift, bool dither)
{
    for (int v = -512; v < 512; ++v) {
        uint32_t base, d1, d2, d3;
        if (v < 0) {
            base = d1 = d2 = d3 = 0;
        } else if (v > 255) {
            base = d1 = d2 = d3 = 31;
        } else {
            base = uint32_t(v >> 3);
            d1 = d2 = d3 = base;
            if (dither && base < 31) {
                const int k = (v >> 1) & 3;
                d1 = base + (k >= 1);
                d2 = base + (k >= 2);
                d3 = base + (k == 3);
            }
        }
        MovColourEntry& e = table[size_t(v + 512)];
        e.pair0 = (base << shift) | ((d2 << shift) << 16);
        e.pair1 = (d1 << shift) | ((d3 << shift) << 16);
    }
}

size_t Index(int64_t sum)
{
    return size_t(std::clamp<int64_t>(sum, -512, 511) + 512);
}

// The two pixel pairs of one decoded pixel.
MovColourEntry Colour(int32_t y, int32_t u, int32_t v)
{
    const int64_t Y = y, U = u, V = v;
    // floor(-U / 2): an arithmetic shift of -U.
    const MovColourEntry& r = gMovOutput.red[Index(Y + 2 * V)];
    const MovColourEntry& g = gMovOutput.green[Index(Y + ((-U) >> 1) - V)];
    const MovColourEntry& b = gMovOutput.blue[Index(Y + 2 * U)];
    return MovColourEntry{r.pair0 | g.pair0 | b.pair0, r.pair1 | g.pair1 | b.pair1};
}

void Put16(uint8_t* p, uint32_t v)
{
    StoreLE16(p, uint16_t(v));
}
void Put32(uint8_t* p, uint32_t v)
{
    StoreLE32(p, v);
}

} // namespace

void MOV_SetOutputFormat(int32_t pitch, int32_t layout, int32_t flags)
{
    int rs = 0, gs = 0, bs = 0;
    switch (layout) {
    case 1:
        rs = 10, gs = 5, bs = 0;
        break;
    case 2:
        rs = 11, gs = 6, bs = 0;
        break;
    case 3:
        rs = 0, gs = 5, bs = 10;
        break;
    case 4:
        rs = 0, gs = 6, bs = 11;
        break;
    default:
        break;
    }
    static const bool simd = MOV_DetectSimd();
    gMovOutput.simd = simd;
    gMovOutput.pitch = pitch;
    gMovOutput.flags = flags;
    gMovOutput.columnStep = (flags & (kMovOutWide | kMovOut2x2)) ? 64 : 32;
    const bool dither = flags & (kMovOutDither4 | kMovOutDither2);
    const bool known = layout >= 1 && layout <= 4;
    BuildTable(gMovOutput.red, rs, dither);
    BuildTable(gMovOutput.green, gs, dither);
    BuildTable(gMovOutput.blue, bs, dither);
    if (!known) {
        gMovOutput.red.fill({});
        gMovOutput.green.fill({});
        gMovOutput.blue.fill({});
    }
}

void MOV_ConvertYCbCrReference(const int32_t* const blocks[6], uint8_t* pixels)
{
    const int32_t flags = gMovOutput.flags;
    const ptrdiff_t pitch = gMovOutput.pitch;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const int32_t* luma = blocks[2 + (r >= 8 ? 2 : 0) + (c >= 8 ? 1 : 0)];
            const int32_t y = luma[(r & 7) * 8 + (c & 7)];
            const int chroma = (r >> 1) * 8 + (c >> 1);
            const MovColourEntry e = Colour(y, blocks[0][chroma], blocks[1][chroma]);
            if (flags & kMovOutDither4) {
                uint8_t* p = pixels + 2 * r * pitch + 4 * c;
                Put32(p, e.pair0);
                Put32(p + pitch, e.pair1);
            } else if (flags & kMovOutWide) {
                Put32(pixels + r * pitch + 4 * c, e.pair0);
            } else if (flags & kMovOut2x2) {
                uint8_t* p = pixels + 2 * r * pitch + 4 * c;
                Put32(p, e.pair0);
                Put32(p + pitch, e.pair0);
            } else {
                Put16(pixels + r * pitch + 2 * c, e.pair0);
            }
        }
    }
}

namespace {

enum class Out { Quad, Wide, Square, Plain };

// One store of the pixels' bytes in memory order (the byte-wise form keeps the compiler from merging the stores).
inline void Store16(uint8_t* p, uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    } else {
        StoreLE16(p, uint16_t(v));
    }
}
inline void Store32(uint8_t* p, uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
    } else {
        StoreLE32(p, v);
    }
}

template <Out O> inline void PutPixel(uint8_t* pixels, ptrdiff_t pitch, int r, int c, uint32_t pair0, uint32_t pair1)
{
    if constexpr (O == Out::Quad) {
        uint8_t* p = pixels + 2 * r * pitch + 4 * c;
        Store32(p, pair0);
        Store32(p + pitch, pair1);
    } else if constexpr (O == Out::Wide) {
        Store32(pixels + r * pitch + 4 * c, pair0);
    } else if constexpr (O == Out::Square) {
        uint8_t* p = pixels + 2 * r * pitch + 4 * c;
        Store32(p, pair0);
        Store32(p + pitch, pair0);
    } else {
        Store16(pixels + r * pitch + 2 * c, pair0);
    }
}

// The reference converter's output, a 2x2 luma group per chroma sample. The caller has checked that every sample
// lies within +-2^20, so the sums fit 32 bits; Clamp is false where no sum can leave the tables.
template <Out O, bool Clamp> void ConvertGroups(const int32_t* const blocks[6], uint8_t* pixels)
{
    const ptrdiff_t pitch = gMovOutput.pitch;
    const MovColourEntry* red = gMovOutput.red.data() + 512;
    const MovColourEntry* green = gMovOutput.green.data() + 512;
    const MovColourEntry* blue = gMovOutput.blue.data() + 512;
    const auto at = [](int32_t sum) { return Clamp ? std::clamp(sum, -512, 511) : sum; };
    for (int q = 0; q < 4; ++q) {
        const int32_t* luma = blocks[2 + q];
        const int r0 = (q >> 1) * 8, c0 = (q & 1) * 8;
        for (int cy = 0; cy < 4; ++cy) {
            for (int cx = 0; cx < 4; ++cx) {
                const int chroma = ((r0 >> 1) + cy) * 8 + (c0 >> 1) + cx;
                const int32_t u = blocks[0][chroma], v = blocks[1][chroma];
                const int32_t rt = 2 * v, gt = ((-u) >> 1) - v, bt = 2 * u;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        const int32_t y = luma[(2 * cy + dy) * 8 + 2 * cx + dx];
                        const MovColourEntry& er = red[at(y + rt)];
                        const MovColourEntry& eg = green[at(y + gt)];
                        const MovColourEntry& eb = blue[at(y + bt)];
                        PutPixel<O>(pixels, pitch, r0 + 2 * cy + dy, c0 + 2 * cx + dx, er.pair0 | eg.pair0 | eb.pair0,
                                    er.pair1 | eg.pair1 | eb.pair1);
                    }
                }
            }
        }
    }
}

template <Out O> void ConvertChecked(const int32_t* const blocks[6], uint8_t* pixels)
{
    constexpr int32_t kSafe = 1 << 20;
    int32_t ymin = INT32_MAX, ymax = INT32_MIN;
    for (int b = 2; b < 6; ++b) {
        for (int i = 0; i < 64; ++i) {
            ymin = std::min(ymin, blocks[b][i]);
            ymax = std::max(ymax, blocks[b][i]);
        }
    }
    int32_t umin = INT32_MAX, umax = INT32_MIN, vmin = INT32_MAX, vmax = INT32_MIN;
    for (int i = 0; i < 64; ++i) {
        umin = std::min(umin, blocks[0][i]);
        umax = std::max(umax, blocks[0][i]);
        vmin = std::min(vmin, blocks[1][i]);
        vmax = std::max(vmax, blocks[1][i]);
    }
    if (ymin < -kSafe || ymax > kSafe || umin < -kSafe || umax > kSafe || vmin < -kSafe || vmax > kSafe) {
        MOV_ConvertYCbCrReference(blocks, pixels);
        return;
    }
    // Bounds of the three sums from the bounds of their terms (floor(-u/2) falls as u rises).
    const bool inside = ymin + 2 * vmin >= -512 && ymax + 2 * vmax <= 511 &&
                        ymin + ((-umax) >> 1) - vmax >= -512 && ymax + ((-umin) >> 1) - vmin <= 511 &&
                        ymin + 2 * umin >= -512 && ymax + 2 * umax <= 511;
    (inside ? ConvertGroups<O, false> : ConvertGroups<O, true>)(blocks, pixels);
}

} // namespace

void MOV_ConvertYCbCr(const int32_t* const blocks[6], uint8_t* pixels)
{
    const int32_t flags = gMovOutput.flags;
    if (flags & kMovOutDither4) {
        ConvertChecked<Out::Quad>(blocks, pixels);
    } else if (flags & kMovOutWide) {
        ConvertChecked<Out::Wide>(blocks, pixels);
    } else if (flags & kMovOut2x2) {
        ConvertChecked<Out::Square>(blocks, pixels);
    } else {
        ConvertChecked<Out::Plain>(blocks, pixels);
    }
}
