// Encoder of the camera picture codec: forward quadtree transform, run/level coding and bit packing.
#include "tools/datakit/CameraEncoder.h"

#include "engine/render/CameraImage.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/RgbSplit.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::vector<uint8_t> CameraBitWriter::Finish() const
{
    ByteWriter w;
    for (uint16_t word : words_) {
        w.U16(word);
    }
    if (pendingBits_ > 0) {
        w.U16(uint16_t(pending_ << (16 - pendingBits_)));
    }
    return w.Take();
}

std::array<int32_t, 4> CameraEncoder_ForwardStep(int32_t q0, int32_t q1, int32_t q2, int32_t q3)
{
    const int32_t d3p = q1 - q0;
    const int32_t t = q0 + (d3p >> 1);
    const int32_t d1 = q3 - q2 - d3p;
    const int32_t d2 = q2 - t + ((d1 + d3p) >> 1);
    const int32_t s = t + (d2 >> 1);
    const int32_t d3 = d3p + (d1 >> 1);
    return {s, d1, d2, d3};
}

namespace {

using BlockChannels = std::array<std::array<std::array<int32_t, kCameraImageBlockSize>, kCameraImageBlockSize>, 3>;

constexpr size_t NodeCount(int n)
{
    return n == 2 ? 1 : 1 + 4 * NodeCount(n / 2);
}

// Writes the node's nine details at out and its four subtrees after them; returns its start values.
template <int n> std::array<int32_t, 3> ForwardNode(const BlockChannels& ch, int px, int py, int8_t* out)
{
    std::array<std::array<int32_t, 4>, 3> q{};
    if constexpr (n == 2) {
        for (size_t c = 0; c < 3; ++c) {
            q[c] = {ch[c][size_t(py)][size_t(px)], ch[c][size_t(py)][size_t(px + 1)], ch[c][size_t(py + 1)][size_t(px)],
                    ch[c][size_t(py + 1)][size_t(px + 1)]};
        }
    } else {
        constexpr int h = n / 2;
        constexpr size_t sub = NodeCount(h) * 9;
        for (int k = 0; k < 4; ++k) {
            const auto s = ForwardNode<h>(ch, px + (k & 1) * h, py + (k >> 1) * h, out + 9 + size_t(k) * sub);
            for (size_t c = 0; c < 3; ++c) {
                q[c][size_t(k)] = s[c];
            }
        }
    }
    std::array<int32_t, 3> start{};
    for (size_t c = 0; c < 3; ++c) {
        const auto f = CameraEncoder_ForwardStep(q[c][0], q[c][1], q[c][2], q[c][3]);
        start[c] = f[0];
        out[c * 3 + 0] = int8_t(f[1]);
        out[c * 3 + 1] = int8_t(f[2]);
        out[c * 3 + 2] = int8_t(f[3]);
    }
    return start;
}

// A code and the bits after it put as one field (the two fit in 32 bits).
void PutBoth(CameraBitWriter& out, uint32_t code, int length, uint32_t after, int afterLength)
{
    out.Put((code & ((1u << length) - 1)) << afterLength | (after & ((1u << afterLength) - 1)), length + afterLength);
}

void PutLiteral(CameraBitWriter& out, uint16_t word)
{
    static_assert(kCameraImageLiteralLength + kCameraImageLiteralBits <= 32);
    PutBoth(out, kCameraImageLiteralCode, kCameraImageLiteralLength, word, kCameraImageLiteralBits);
}

} // namespace

namespace {

// Where each node's nine details go in a block's values, by level (nodes of 2, 4, 8 and 16 pixels) and place
// in that level's grid: the order ForwardNode writes them in, depth first.
struct NodePlaces
{
    uint16_t at[4][8][8];
};

void Place(NodePlaces& places, int n, int px, int py, size_t offset)
{
    const int level = std::countr_zero(unsigned(n)) - 1;
    places.at[level][py / n][px / n] = uint16_t(offset);
    if (n == 2) {
        return;
    }
    const int h = n / 2;
    const size_t sub = NodeCount(h) * 9;
    for (int k = 0; k < 4; ++k) {
        Place(places, h, px + (k & 1) * h, py + (k >> 1) * h, offset + 9 + size_t(k) * sub);
    }
}

const NodePlaces& Places()
{
    static const NodePlaces places = [] {
        NodePlaces p{};
        Place(p, kCameraImageBlockSize, 0, 0, 3);
        return p;
    }();
    return places;
}

// ForwardNode's steps over one channel's grid of side w, from the nodes of level on: the start values of a level's
// nodes are the grid of the next, kept in place at the front of the same array (node k and those after it read
// from slot k on, so its start value can take slot k). The last is the channel's start value.
void StepLevels(int32_t* grid, int level, int w, const NodePlaces& places, int c, int8_t* out)
{
    for (; level < 4; ++level, w /= 2) {
        const int half = w / 2;
        for (int gy = 0; gy < half; ++gy) {
            for (int gx = 0; gx < half; ++gx) {
                const int32_t* q = grid + 2 * gy * w + 2 * gx;
                const auto f = CameraEncoder_ForwardStep(q[0], q[1], q[w], q[w + 1]);
                int8_t* details = out + places.at[level][gy][gx] + c * 3;
                details[0] = int8_t(f[1]);
                details[1] = int8_t(f[2]);
                details[2] = int8_t(f[3]);
                grid[gy * half + gx] = f[0];
            }
        }
    }
    out[c] = int8_t(grid[0]);
}

} // namespace

#ifdef __SSE2__
namespace {

// CameraEncoder_ForwardStep on eight 16-bit or four 32-bit lanes of 2x2 nodes.
struct StepLanes
{
    __m128i s, d1, d2, d3;
};
template <bool kWide> inline StepLanes ForwardLanes(__m128i q0, __m128i q1, __m128i q2, __m128i q3)
{
    const auto add = [](__m128i a, __m128i b) { return kWide ? _mm_add_epi32(a, b) : _mm_add_epi16(a, b); };
    const auto sub = [](__m128i a, __m128i b) { return kWide ? _mm_sub_epi32(a, b) : _mm_sub_epi16(a, b); };
    const auto half = [](__m128i a) { return kWide ? _mm_srai_epi32(a, 1) : _mm_srai_epi16(a, 1); };
    const __m128i d3p = sub(q1, q0);
    const __m128i t = add(q0, half(d3p));
    const __m128i d1 = sub(sub(q3, q2), d3p);
    const __m128i d2 = add(sub(q2, t), half(add(d1, d3p)));
    return {add(t, half(d2)), d1, d2, add(d3p, half(d1))};
}

// The low bytes of eight 16-bit lanes, as int8_t() of each keeps them.
inline void StoreLowBytes(int8_t* to, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to),
                     _mm_packus_epi16(_mm_and_si128(v, _mm_set1_epi16(0xFF)), _mm_setzero_si128()));
}

// A block's values with the picture's channels split sixteen pixels at a time, the 2x2 nodes eight at a time in
// 16-bit lanes (their values stay far inside 16 bits) and the 4x4 nodes four at a time; the two top levels and the
// placing of the details as the level-by-level form does them.
void BlockValues(const RgbPicture& picture, int x, int block, const NodePlaces& places, int8_t* out)
{
    alignas(16) uint8_t ch[3][16][16];
    for (int yy = 0; yy < 16; ++yy) {
        __m128i rgb[3];
        RgbSplit16(picture.At(x, block * 16 + yy), rgb);
        for (int c = 0; c < 3; ++c) {
            _mm_store_si128(reinterpret_cast<__m128i*>(ch[c][yy]),
                            _mm_and_si128(_mm_srli_epi16(rgb[c], 3), _mm_set1_epi8(0x1F)));
        }
    }
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    alignas(16) int16_t starts1[3][8][8];
    alignas(16) int8_t details0[3][3][8][8];
    alignas(16) int32_t starts2[3][4][4];
    alignas(16) int32_t details1[3][3][4][4];
    for (int c = 0; c < 3; ++c) {
        for (int gy = 0; gy < 8; ++gy) {
            const __m128i top = _mm_load_si128(reinterpret_cast<const __m128i*>(ch[c][2 * gy]));
            const __m128i bottom = _mm_load_si128(reinterpret_cast<const __m128i*>(ch[c][2 * gy + 1]));
            const StepLanes f = ForwardLanes<false>(_mm_and_si128(top, lowBytes), _mm_srli_epi16(top, 8),
                                                    _mm_and_si128(bottom, lowBytes), _mm_srli_epi16(bottom, 8));
            _mm_store_si128(reinterpret_cast<__m128i*>(starts1[c][gy]), f.s);
            StoreLowBytes(details0[c][0][gy], f.d1);
            StoreLowBytes(details0[c][1][gy], f.d2);
            StoreLowBytes(details0[c][2][gy], f.d3);
        }
        for (int gy = 0; gy < 4; ++gy) {
            const __m128i top = _mm_load_si128(reinterpret_cast<const __m128i*>(starts1[c][2 * gy]));
            const __m128i bottom = _mm_load_si128(reinterpret_cast<const __m128i*>(starts1[c][2 * gy + 1]));
            const auto even = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
            const StepLanes f = ForwardLanes<true>(even(top), _mm_srai_epi32(top, 16), even(bottom),
                                                   _mm_srai_epi32(bottom, 16));
            _mm_store_si128(reinterpret_cast<__m128i*>(starts2[c][gy]), f.s);
            _mm_store_si128(reinterpret_cast<__m128i*>(details1[c][0][gy]), f.d1);
            _mm_store_si128(reinterpret_cast<__m128i*>(details1[c][1][gy]), f.d2);
            _mm_store_si128(reinterpret_cast<__m128i*>(details1[c][2][gy]), f.d3);
        }
    }
    for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
            int8_t* d = out + places.at[0][gy][gx];
            for (int c = 0; c < 3; ++c) {
                d[3 * c + 0] = details0[c][0][gy][gx];
                d[3 * c + 1] = details0[c][1][gy][gx];
                d[3 * c + 2] = details0[c][2][gy][gx];
            }
        }
    }
    for (int gy = 0; gy < 4; ++gy) {
        for (int gx = 0; gx < 4; ++gx) {
            int8_t* d = out + places.at[1][gy][gx];
            for (int c = 0; c < 3; ++c) {
                d[3 * c + 0] = int8_t(details1[c][0][gy][gx]);
                d[3 * c + 1] = int8_t(details1[c][1][gy][gx]);
                d[3 * c + 2] = int8_t(details1[c][2][gy][gx]);
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        int32_t grid[16];
        std::memcpy(grid, starts2[c], sizeof grid);
        StepLevels(grid, 2, 4, places, c, out);
    }
}

} // namespace
#endif

#ifdef __SSE2__
namespace {

// Every value of the strip is written: out needs no clearing first.
void StripValuesInto(const RgbPicture& picture, int x, int8_t* out)
{
    const NodePlaces& places = Places();
    for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
        BlockValues(picture, x, block, places, out + size_t(block) * kCameraImageValuesPerBlock);
    }
}

} // namespace
#endif

std::vector<int8_t> CameraEncoder_StripValues(const RgbPicture& picture, int x)
{
    static_assert(kCameraImageBlockSize == 16);
#ifdef __SSE2__
    std::vector<int8_t> values(kCameraImageValuesPerStrip, 0);
    StripValuesInto(picture, x, values.data());
    return values;
#else
    // ForwardNode's steps a level at a time over each channel's grid, from the 2x2 nodes up.
    std::vector<int8_t> values(kCameraImageValuesPerStrip, 0);
    const NodePlaces& places = Places();
    for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
        int8_t* out = values.data() + size_t(block) * kCameraImageValuesPerBlock;
        for (int c = 0; c < 3; ++c) {
            int32_t grid[16 * 16];
            for (int yy = 0; yy < 16; ++yy) {
                const uint8_t* row = picture.At(x, block * 16 + yy) + c;
                for (int xx = 0; xx < 16; ++xx) {
                    grid[yy * 16 + xx] = row[3 * xx] >> 3;
                }
            }
            StepLevels(grid, 0, 16, places, c, out);
        }
    }
    return values;
#endif
}

std::vector<int8_t> CameraEncoder_StripValuesReference(const RgbPicture& picture, int x)
{
    std::vector<int8_t> values(kCameraImageValuesPerStrip, 0);
    BlockChannels ch{};
    for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
        for (int yy = 0; yy < kCameraImageBlockSize; ++yy) {
            for (int xx = 0; xx < kCameraImageBlockSize; ++xx) {
                const uint8_t* p = picture.At(x + xx, block * kCameraImageBlockSize + yy);
                for (size_t c = 0; c < 3; ++c) {
                    ch[c][size_t(yy)][size_t(xx)] = p[c] >> 3;
                }
            }
        }
        int8_t* out = values.data() + size_t(block) * kCameraImageValuesPerBlock;
        const auto start = ForwardNode<kCameraImageBlockSize>(ch, 0, 0, out + 3);
        for (size_t c = 0; c < 3; ++c) {
            out[c] = int8_t(start[c]);
        }
    }
    return values;
}

namespace {

// CameraEncoder_PutWord, inline in the strip coder's loop.
[[gnu::always_inline]] inline void PutWord(CameraBitWriter& out, int run, int value,
                                           const CameraEncoderOptions& options)
{
    const uint16_t word = uint16_t((run << 7) | (value & 0x7F));
    const int level = std::abs(value);
    if (word == kCameraImageEndWord) {
        // A literal 1 would end the strip.
        const CameraImageCode& c = CameraImage_VlcTable[0][0];
        PutBoth(out, c.bits, c.length, 0, 1);
        return;
    }
    if (options.literalsOnly) {
        PutLiteral(out, word);
        return;
    }
    if (word == kCameraImageEscapeWord) {
        out.Put(kCameraImageEscapeCode, kCameraImageEscapeLength);
        return;
    }
    if (value != 0 && run < kCameraImageRuns && level <= kCameraImageLevels) {
        const CameraImageCode& c = CameraImage_VlcTable[size_t(run)][size_t(level - 1)];
        if (c.length) {
            PutBoth(out, c.bits, c.length, value < 0 ? 1 : 0, 1);
            return;
        }
    }
    PutLiteral(out, word);
}

} // namespace

void CameraEncoder_PutWord(CameraBitWriter& out, int run, int value, const CameraEncoderOptions& options)
{
    PutWord(out, run, value, options);
}

void CameraEncoder_PutEnd(CameraBitWriter& out)
{
    PutLiteral(out, kCameraImageEndWord);
}

std::vector<uint8_t> CameraEncoder_EncodeValues(std::span<const int8_t> values, const CameraEncoderOptions& options)
{
    CameraBitWriter out;
    out.Reserve(values.size() / 4);
    // Each run of zeros goes out as words of 64 zeros and the rest with the value after it (or, at the end, as a
    // word of the rest alone); runs are found eight values at a time.
    const int8_t* at = values.data();
    const int8_t* const end = at + values.size();
    while (at < end) {
        const int8_t* next = at;
        bool found = false;
        while (end - next >= 8) {
            uint64_t word;
            std::memcpy(&word, next, 8);
            if (word != 0) {
                // The first non-zero byte of the word: the lowest set bit's byte in memory order.
                next += std::endian::native == std::endian::little ? std::countr_zero(word) / 8
                                                                   : std::countl_zero(word) / 8;
                found = true;
                break;
            }
            next += 8;
        }
        while (!found && next < end && *next == 0) {
            ++next;
        }
        size_t zeros = size_t(next - at);
        for (; zeros >= 64; zeros -= 64) {
            PutWord(out, 63, 0, options);
        }
        if (next == end) {
            if (zeros > 0) {
                PutWord(out, int(zeros) - 1, 0, options);
            }
            break;
        }
        PutWord(out, int(zeros), *next, options);
        at = next + 1;
    }
    CameraEncoder_PutEnd(out);
    return out.Finish();
}

std::vector<uint8_t> CameraEncoder_EncodePicture(const RgbPicture& picture, const CameraEncoderOptions& options)
{
    if (picture.width != kCameraImageWidth || picture.height != kCameraImageHeight) {
        return {};
    }
    ByteWriter w;
#ifdef __SSE2__
    // One strip's values at a time, in a buffer each strip writes over whole.
    thread_local std::vector<int8_t> values(kCameraImageValuesPerStrip);
#endif
    for (int strip = 0; strip < kCameraImageStripCount; ++strip) {
#ifdef __SSE2__
        StripValuesInto(picture, strip * kCameraImageStripWidth, values.data());
#else
        const auto values = CameraEncoder_StripValues(picture, strip * kCameraImageStripWidth);
#endif
        const auto stream = CameraEncoder_EncodeValues(values, options);
        w.U16(uint32_t(stream.size()));
        w.Raw(stream);
    }
    return w.Take();
}

std::string CameraEncoder_FileName(std::string_view level, int path, int camera)
{
    char name[32];
    std::snprintf(name, sizeof name, "%.*sP%02dC%02d.CAM", int(level.size()), level.data(), path, camera);
    return name;
}

std::vector<uint8_t> CameraEncoder_CameraFile(const RgbPicture& picture, int path, int camera,
                                              const CameraEncoderOptions& options)
{
    const auto bits = CameraEncoder_EncodePicture(picture, options);
    if (bits.empty()) {
        return {};
    }
    return ResourceFileWriter().Add("Bits", CameraEncoder_BitsId(path, camera), bits).Bytes();
}

uint16_t CameraEncoder_NativePixel(const uint8_t* rgb, uint32_t redShift, uint32_t greenShift, uint32_t blueShift)
{
    return uint16_t((uint32_t(rgb[0] >> 3) << redShift) | (uint32_t(rgb[1] >> 3) << greenShift) |
                    (uint32_t(rgb[2] >> 3) << blueShift));
}
