// Camera picture codec: code tables, bit-stream decoding, value expansion and the inverse quadtree transform.
#include "engine/CameraImage.h"

#include "PSXEmu/ByteReader.h"
#include "PSXEmu/PSXEMU.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Pixel pairs are stored as one 32-bit word with the left pixel in the low half.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr CameraImageCode C(const char* s)
{
    CameraImageCode c{0, 0};
    for (; *s; ++s) {
        c.bits = uint16_t((c.bits << 1) | (*s == '1' ? 1 : 0));
        ++c.length;
    }
    return c;
}
constexpr CameraImageCode kNone{0, 0};

} // namespace

const std::array<std::array<CameraImageCode, kCameraImageLevels>, kCameraImageRuns> CameraImage_VlcTable = {{
    /* run 0 */ {C("11"), C("001"), C("0101"), C("00001"), C("100011"), C("010001"), C("0000001"), C("0100001"),
                 C("00011001"), C("01100000"), C("000000001"), C("010000010"), C("1000001000"), C("0000000000")},
    /* run 1 */ {C("101"), C("01001"), C("011010"), C("10000011"), C("01100001"), C("000100000"), C("1000000010")},
    /* run 2 */
    {C("1001"), C("100001"), C("0000011"), C("0001101"), C("00010011"), C("100000101"), C("00010001"), C("00011000"),
     C("000000010"), kNone, kNone, C("010000001"), C("010000000"), C("1000000011")},
    /* run 3 */ {C("100010"), C("01100011"), C("0000000001")},
    /* run 4 */ {C("000101"), C("000100001")},
    /* run 5 */ {C("011011"), C("010000011")},
    /* run 6 */ {C("0000010"), C("1000000001")},
    /* run 7 */ {C("0001111")},
    /* run 8 */ {C("0001110")},
    /* run 9 */ {C("10000001")},
    /* run 10 */ {C("01100010")},
    /* run 11 */ {C("000000011")},
    /* run 12 */ {C("000100100")},
    /* run 13 */ {C("1000001001")},
    /* run 14 */ {C("1000000000")},
    /* run 15 */ {C("000100101")},
}};

std::array<CameraImageLookupEntry, 1 << kCameraImageLookupBits> CameraImage_LookupTable{};
std::array<std::array<uint16_t, 96>, 3> CameraImage_ColourTables{};

namespace {

enum class SymbolKind { None, Word, Literal };

struct Symbol
{
    SymbolKind kind;
    uint16_t word;
    int length; // bits of code and sign; for a literal only its 4-bit code
};

// Matches the symbol at the top of window, of which only `left` bits are real. Run/level codes are tried in
// table order, then the escape, then the literal code.
Symbol MatchSymbol(uint32_t window, int left)
{
    for (int run = 0; run < kCameraImageRuns; ++run) {
        for (int level = 1; level <= kCameraImageLevels; ++level) {
            const CameraImageCode& c = CameraImage_VlcTable[size_t(run)][size_t(level - 1)];
            if (c.length == 0 || c.length + 1 > left || (window >> (32 - c.length)) != c.bits) {
                continue;
            }
            const bool negative = (window >> (31 - c.length)) & 1;
            const int value = negative ? -level : level;
            return {SymbolKind::Word, uint16_t((run << 7) | (value & 0x7F)), c.length + 1};
        }
    }
    if (left >= kCameraImageEscapeLength && (window >> (32 - kCameraImageEscapeLength)) == kCameraImageEscapeCode) {
        return {SymbolKind::Word, kCameraImageEscapeWord, kCameraImageEscapeLength};
    }
    if (left >= kCameraImageLiteralLength && (window >> (32 - kCameraImageLiteralLength)) == kCameraImageLiteralCode) {
        return {SymbolKind::Literal, kCameraImageLiteralMarker, kCameraImageLiteralLength};
    }
    return {SymbolKind::None, 0, 0};
}

// Word i of the stream, 0 past its end.
inline uint32_t StreamWord(std::span<const uint8_t> stream, size_t i)
{
    return 2 * i + 1 < stream.size() ? LoadLE16(stream.data() + 2 * i) : 0;
}

// The 32 stream bits from bit position pos on, zero past the end.
uint32_t PeekBits(std::span<const uint8_t> stream, size_t pos)
{
    const size_t word = pos / 16;
    const unsigned off = unsigned(pos % 16);
    const uint64_t v = (uint64_t(StreamWord(stream, word)) << 48) | (uint64_t(StreamWord(stream, word + 1)) << 32) |
                       (uint64_t(StreamWord(stream, word + 2)) << 16);
    return uint32_t((v << off) >> 32);
}

// Symbol-by-symbol decoding from bit position pos, with n words already in out.
CameraImageVlcResult DecodeSymbols(std::span<const uint8_t> stream, size_t pos, std::span<uint16_t> out, size_t n)
{
    const size_t total = stream.size() / 2 * 16;
    for (;;) {
        const size_t left = total - pos;
        const Symbol s = MatchSymbol(PeekBits(stream, pos), int(std::min<size_t>(left, 32)));
        if (s.kind == SymbolKind::None) {
            return {n, left >= size_t(kCameraImageLookupBits) ? CameraImageStatus::InvalidCode
                                                              : CameraImageStatus::Truncated};
        }
        pos += size_t(s.length);
        uint16_t word = s.word;
        if (s.kind == SymbolKind::Literal) {
            if (total - pos < size_t(kCameraImageLiteralBits)) {
                return {n, CameraImageStatus::Truncated};
            }
            word = uint16_t(PeekBits(stream, pos) >> (32 - kCameraImageLiteralBits));
            pos += kCameraImageLiteralBits;
        }
        if (n == out.size()) {
            return {n, CameraImageStatus::WorkBlockFull};
        }
        out[n++] = word;
        if (s.kind == SymbolKind::Literal && word == kCameraImageEndWord) {
            return {n, CameraImageStatus::Ok};
        }
    }
}

inline int SignExtend7(uint32_t v)
{
    return int(v << 25) >> 25;
}

// Values of one 8x8 node's subtree.
constexpr int kEighthValues = 9 + 4 * (9 + 4 * 9);

// Where each value of a strip is stored for the transform. Blocks and their top nodes keep stream order. In an
// 8x8 node's subtree come its own nine values, the nine of each 4x4 node, then the leaves of the top and of the
// bottom pair of 4x4 nodes, each pair as [channel][detail][4x4 node][leaf]: one load gives a detail of eight
// leaves.
constexpr std::array<uint16_t, kCameraImageValuesPerStrip> MakeValueOrder()
{
    std::array<uint16_t, kCameraImageValuesPerStrip> order{};
    for (int i = 0; i < kCameraImageValuesPerStrip; ++i) {
        order[size_t(i)] = uint16_t(i);
    }
    for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
        const int top = block * kCameraImageValuesPerBlock + 3;
        for (int k8 = 0; k8 < 4; ++k8) {
            const int e = top + 9 + k8 * kEighthValues;
            for (int quad = 0; quad < 4; ++quad) {
                const int q = e + 9 + quad * 45; // stream position of the 4x4 node
                for (int i = 0; i < 9; ++i) {
                    order[size_t(q + i)] = uint16_t(e + 9 + quad * 9 + i);
                }
                for (int leaf = 0; leaf < 4; ++leaf) {
                    for (int i = 0; i < 9; ++i) {
                        order[size_t(q + 9 + leaf * 9 + i)] =
                            uint16_t(e + 45 + (quad / 2) * 72 + i * 8 + (quad % 2) * 4 + leaf);
                    }
                }
            }
        }
    }
    return order;
}
constexpr std::array<uint16_t, kCameraImageValuesPerStrip> kValueOrder = MakeValueOrder();

// Turns coefficient words into the strip's values: each word skips its run of zeros (the values start as
// zeros) and stores its value; values past the strip's end are dropped.
struct ValueSink
{
    int8_t* values;
    size_t n;

    void Put(const uint16_t* w, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            // One addition per word carries n from word to word.
            n += size_t(w[i] >> 7) + 1;
            if (n > size_t(kCameraImageValuesPerStrip)) {
                n = kCameraImageValuesPerStrip;
                return;
            }
            values[kValueOrder[n - 1]] = int8_t(SignExtend7(w[i]));
        }
    }
};

} // namespace

void CameraImage_BuildTables(uint32_t redShift, uint32_t greenShift, uint32_t blueShift)
{
    for (uint32_t prefix = 0; prefix < CameraImage_LookupTable.size(); ++prefix) {
        CameraImageLookupEntry e{};
        int used = 0;
        while (e.wordCount < e.words.size()) {
            const uint32_t window = (prefix << (32 - kCameraImageLookupBits)) << used;
            const Symbol s = MatchSymbol(window, kCameraImageLookupBits - used);
            if (s.kind == SymbolKind::None) {
                break;
            }
            used += s.length;
            e.words[e.wordCount++] = s.word;
            if (s.kind == SymbolKind::Literal) {
                break;
            }
        }
        e.bitCount = uint8_t(used);
        CameraImage_LookupTable[prefix] = e;
    }
    const uint32_t shifts[3] = {redShift, greenShift, blueShift};
    for (size_t c = 0; c < 3; ++c) {
        for (int i = 0; i < 96; ++i) {
            CameraImage_ColourTables[c][size_t(i)] = uint16_t(uint32_t(std::clamp(i - 32, 0, 31)) << shifts[c]);
        }
    }
}

void CameraImage_BuildTables()
{
    CameraImage_BuildTables(uint32_t(PSXEMU_ComponentShifts[0]), uint32_t(PSXEMU_ComponentShifts[1]),
                            uint32_t(PSXEMU_ComponentShifts[2]));
}

const char* CameraImage_StatusText(CameraImageStatus status)
{
    switch (status) {
    case CameraImageStatus::Ok:
        return "camera picture decoded";
    case CameraImageStatus::Truncated:
        return "camera picture strip ends without its end word";
    case CameraImageStatus::InvalidCode:
        return "camera picture strip holds a code that matches no symbol";
    case CameraImageStatus::WorkBlockFull:
        return "camera picture strip has more words than the work block holds";
    case CameraImageStatus::TooFewValues:
        return "camera picture strip has too few values for its blocks";
    case CameraImageStatus::BadStripLength:
        return "camera picture strip length is odd or runs past the picture";
    case CameraImageStatus::MissingStrips:
        return "camera picture has fewer than 40 strips";
    case CameraImageStatus::BadTarget:
        return "camera picture target does not fit";
    }
    return "camera picture: unknown status";
}

CameraImageVlcResult CameraImage_DecodeVlcReference(std::span<const uint8_t> stream, std::span<uint16_t> words)
{
    return DecodeSymbols(stream, 0, words, 0);
}

CameraImageVlcResult CameraImage_DecodeVlc(std::span<const uint8_t> stream, std::span<uint16_t> words)
{
    const size_t total = stream.size() / 2 * 16;
    // Stream bits, most significant first; `valid` of them are at the top of the buffer.
    uint64_t buffer = (uint64_t(StreamWord(stream, 0)) << 48) | (uint64_t(StreamWord(stream, 1)) << 32) |
                      (uint64_t(StreamWord(stream, 2)) << 16) | uint64_t(StreamWord(stream, 3));
    int valid = 64;
    size_t next = 4;
    size_t pos = 0; // bits consumed
    size_t n = 0;
    auto consume = [&](int bits) {
        buffer <<= bits;
        valid -= bits;
        pos += size_t(bits);
    };
    // With 24 bits left, a lookup and a literal after it both lie inside the stream; the last bits go one
    // symbol at a time so that nothing is decoded from beyond the end.
    while (total - pos >= size_t(kCameraImageLookupBits + kCameraImageLiteralBits)) {
        if (valid < kCameraImageLookupBits + kCameraImageLiteralBits) {
            const uint64_t two = (uint64_t(StreamWord(stream, next)) << 16) | StreamWord(stream, next + 1);
            buffer |= two << (32 - valid);
            valid += 32;
            next += 2;
        }
        const CameraImageLookupEntry& e = CameraImage_LookupTable[buffer >> (64 - kCameraImageLookupBits)];
        if (e.bitCount == 0) {
            return {n, CameraImageStatus::InvalidCode};
        }
        consume(e.bitCount);
        const bool literal = e.words[e.wordCount - 1] == kCameraImageLiteralMarker;
        if (n + e.words.size() <= words.size()) {
            // Room for a whole entry: copy it at once; a literal takes the marker's place.
            std::memcpy(words.data() + n, e.words.data(), sizeof e.words);
            n += e.wordCount;
            if (literal) {
                const uint16_t word = uint16_t(buffer >> (64 - kCameraImageLiteralBits));
                words[n - 1] = word;
                if (word == kCameraImageEndWord) {
                    return {n, CameraImageStatus::Ok};
                }
                consume(kCameraImageLiteralBits);
            }
            continue;
        }
        for (unsigned i = 0; i < e.wordCount; ++i) {
            const bool last = i + 1 == e.wordCount;
            const uint16_t word = literal && last ? uint16_t(buffer >> (64 - kCameraImageLiteralBits)) : e.words[i];
            if (n == words.size()) {
                return {n, CameraImageStatus::WorkBlockFull};
            }
            words[n++] = word;
            if (literal && last) {
                if (word == kCameraImageEndWord) {
                    return {n, CameraImageStatus::Ok};
                }
                consume(kCameraImageLiteralBits);
            }
        }
    }
    return DecodeSymbols(stream, pos, words, n);
}

std::array<int32_t, 4> CameraImage_InverseStep(int32_t s, int32_t d1, int32_t d2, int32_t d3)
{
    const int32_t d3p = d3 - (d1 >> 1);
    const int32_t t = s - (d2 >> 1);
    const int32_t q2 = d2 + (t - ((d1 + d3p) >> 1));
    const int32_t q3 = d1 + d3p + q2;
    const int32_t q0 = t - (d3p >> 1);
    const int32_t q1 = d3p + q0;
    return {q0, q1, q2, q3};
}

namespace {

// Eight 16-bit lanes. Inside a block no value passes +-1,500 (each level adds at most 336 to a start of
// -64..63), so 16-bit lanes compute exactly what 32-bit arithmetic would.
using Lanes = int16_t __attribute__((vector_size(16)));
using ULanes = uint16_t __attribute__((vector_size(16)));
using Bytes8 = int8_t __attribute__((vector_size(8)));
using Words8 = uint32_t __attribute__((vector_size(32)));

// Where a block's pixels go and how a channel value becomes a pixel component. The colour tables hold
// clamp(v, 0, 31) shifted into place, so entry 33 (value 1) gives the shift; unbuilt tables give black.
struct BlockWriter
{
    uint16_t* pixels; // the block's top-left pixel
    size_t stride;
    std::array<int, 3> shift;
    std::array<uint16_t, 3> mask;

    static BlockWriter ForTables(size_t stride)
    {
        BlockWriter w{nullptr, stride, {}, {}};
        for (size_t c = 0; c < 3; ++c) {
            const uint32_t unit = CameraImage_ColourTables[c][33];
            w.shift[c] = unit ? std::countr_zero(unit) : 0;
            w.mask[c] = uint16_t(unit ? 31u << w.shift[c] : 0);
        }
        return w;
    }
    ULanes Component(Lanes v, size_t c) const
    {
        const Lanes low = v < 0;
        v &= ~low;
        const Lanes high = v > 31;
        v = (v & ~high) | (31 & high);
        return (ULanes(v) << shift[c]) & mask[c];
    }
};

inline Lanes Load8(const int8_t* p)
{
    Bytes8 b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, Lanes);
}

// An 8x8 node with its 4x4 nodes (scalar) and their 16 leaves, eight leaves to a vector: lane 4 * n + k is
// leaf k of 4x4 node n of the pair, and lane l of q[j] is that leaf's pixel j (top left, top right, bottom
// left, bottom right).
void InverseEighth(const int8_t* v, int px, int py, int32_t r, int32_t g, int32_t b, const BlockWriter& w)
{
    const std::array<int32_t, 4> q8[3] = {CameraImage_InverseStep(r, v[0], v[1], v[2]),
                                          CameraImage_InverseStep(g, v[3], v[4], v[5]),
                                          CameraImage_InverseStep(b, v[6], v[7], v[8])};
    int16_t starts[3][16]; // [channel][4 * quad + leaf]
    for (size_t quad = 0; quad < 4; ++quad) {
        const int8_t* n = v + 9 + 9 * quad;
        for (size_t c = 0; c < 3; ++c) {
            const auto q = CameraImage_InverseStep(q8[c][quad], n[3 * c], n[3 * c + 1], n[3 * c + 2]);
            for (size_t leaf = 0; leaf < 4; ++leaf) {
                starts[c][4 * quad + leaf] = int16_t(q[leaf]);
            }
        }
    }
    for (int pair = 0; pair < 2; ++pair) {
        const int8_t* d = v + 45 + 72 * pair;
        ULanes pix[4] = {};
        for (size_t c = 0; c < 3; ++c, d += 24) {
            Lanes s;
            std::memcpy(&s, starts[c] + 8 * pair, sizeof s);
            const Lanes d1 = Load8(d), d2 = Load8(d + 8), d3 = Load8(d + 16);
            const Lanes d3p = d3 - (d1 >> 1);
            const Lanes t = s - (d2 >> 1);
            const Lanes q2 = d2 + (t - ((d1 + d3p) >> 1));
            const Lanes q3 = d1 + d3p + q2;
            const Lanes q0 = t - (d3p >> 1);
            const Lanes q1 = d3p + q0;
            pix[0] |= w.Component(q0, c);
            pix[1] |= w.Component(q1, c);
            pix[2] |= w.Component(q2, c);
            pix[3] |= w.Component(q3, c);
        }
        // Two pixels to a 32-bit word, the left one in the low half: words of the leaves' top and bottom rows.
        const Words8 top = __builtin_convertvector(pix[0], Words8) | (__builtin_convertvector(pix[1], Words8) << 16);
        const Words8 bottom = __builtin_convertvector(pix[2], Words8) | (__builtin_convertvector(pix[3], Words8) << 16);
        uint32_t t[8], u[8];
        std::memcpy(t, &top, sizeof t);
        std::memcpy(u, &bottom, sizeof u);
        uint16_t* row = w.pixels + size_t(py + 4 * pair) * w.stride + size_t(px);
        const uint32_t* rows[4][2] = {{t, t + 4}, {u, u + 4}, {t + 2, t + 6}, {u + 2, u + 6}};
        for (const auto& words : rows) {
            std::memcpy(row, words[0], 8);
            std::memcpy(row + 4, words[1], 8);
            row += w.stride;
        }
    }
}

// The 16x16 node of a block and its four 8x8 nodes.
void InverseBlock(const int8_t* v, int32_t r, int32_t g, int32_t b, const BlockWriter& w)
{
    const auto qr = CameraImage_InverseStep(r, v[0], v[1], v[2]);
    const auto qg = CameraImage_InverseStep(g, v[3], v[4], v[5]);
    const auto qb = CameraImage_InverseStep(b, v[6], v[7], v[8]);
    v += 9;
    for (size_t k = 0; k < 4; ++k, v += kEighthValues) {
        InverseEighth(v, 8 * int(k & 1), 8 * int(k >> 1), qr[k], qg[k], qb[k], w);
    }
}

bool TargetFits(const CameraImageTarget& target)
{
    return target.pixels.data() && target.stride >= size_t(kCameraImageWidth) &&
           target.pixels.size() >= (kCameraImageHeight - 1) * target.stride + kCameraImageWidth;
}

void ClearColumns(const CameraImageTarget& target, int x, int width)
{
    for (int y = 0; y < kCameraImageHeight; ++y) {
        std::fill_n(target.pixels.data() + size_t(y) * target.stride + size_t(x), size_t(width), uint16_t(0));
    }
}

} // namespace

CameraImageStatus CameraImage_DecodeStrip(std::span<const uint8_t> stream, std::span<uint16_t> work,
                                          const CameraImageTarget& target, int x)
{
    if (!TargetFits(target) || x < 0 || x > kCameraImageWidth - kCameraImageStripWidth) {
        return CameraImageStatus::BadTarget;
    }
    int8_t values[kCameraImageValuesPerStrip];
    std::memset(values, 0, sizeof values);
    ValueSink sink{values, 0};
    const CameraImageVlcResult vlc = CameraImage_DecodeVlc(stream, work);
    CameraImageStatus status = vlc.status;
    // The end word closes the strip; it is no value.
    sink.Put(work.data(), status == CameraImageStatus::Ok ? vlc.wordCount - 1 : vlc.wordCount);
    if (sink.n < size_t(kCameraImageValuesPerStrip) && status == CameraImageStatus::Ok) {
        status = CameraImageStatus::TooFewValues;
    }

    BlockWriter w = BlockWriter::ForTables(target.stride);
    const int8_t* v = values;
    for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
        w.pixels = target.pixels.data() + size_t(block * kCameraImageBlockSize) * target.stride + size_t(x);
        InverseBlock(v + 3, v[0], v[1], v[2], w);
        v += kCameraImageValuesPerBlock;
    }
    return status;
}

CameraImageStatus CameraImage_DecodePicture(std::span<const uint8_t> bits, std::span<uint16_t> work,
                                            const CameraImageTarget& target)
{
    if (!TargetFits(target)) {
        return CameraImageStatus::BadTarget;
    }
    CameraImageStatus first = CameraImageStatus::Ok;
    ByteReader reader(bits.data(), bits.size());
    for (int strip = 0; strip < kCameraImageStripCount; ++strip) {
        const int x = strip * kCameraImageStripWidth;
        if (!reader.Has(2)) {
            ClearColumns(target, x, kCameraImageWidth - x);
            return first == CameraImageStatus::Ok ? CameraImageStatus::MissingStrips : first;
        }
        const uint16_t length = reader.U16();
        if ((length & 1) || !reader.Has(length)) {
            ClearColumns(target, x, kCameraImageWidth - x);
            return first == CameraImageStatus::Ok ? CameraImageStatus::BadStripLength : first;
        }
        ByteReader stream = reader.Sub(length);
        const CameraImageStatus s =
            CameraImage_DecodeStrip(std::span<const uint8_t>(stream.Data(), stream.Size()), work, target, x);
        if (first == CameraImageStatus::Ok) {
            first = s;
        }
    }
    return first;
}
