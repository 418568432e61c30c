// Camera picture codec: code tables, bit-stream decoding, value expansion and the inverse quadtree transform.
#include "engine/render/CameraImage.h"

#include "PSXEmu/ByteReader.h"
#include "PSXEmu/PSXEMU.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <emmintrin.h>
#include <utility>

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

// Where the transform wants each value of a strip. Each level of the quadtree (16x16 nodes down to 2x2) keeps
// its nodes in row-major order over the strip (1, 2, 4 and 8 nodes to a row), and each of its nine values per
// node ([channel][detail]) in an array of its own over all nodes, so that one load gives one value of eight
// neighbouring nodes. The three start values of the blocks come first, [channel][block] with a 16th lane.
constexpr int kStartValues = 0;
constexpr int kLevels = 4;
constexpr std::array<int, kLevels> kLevelNodes = {16, 64, 240, 960}; // 16 and 64: 15 and 60 nodes, padded
constexpr std::array<int, kLevels> kLevelValues = {48, 48 + 9 * 16, 48 + 9 * (16 + 64), 48 + 9 * (16 + 64 + 240)};
constexpr int kValuesEnd = kLevelValues[3] + 9 * kLevelNodes[3];
// Values past the strip's end land here; the transform never reads it.
constexpr int kDumpSlot = kValuesEnd;
constexpr int kValueSlots = kValuesEnd + 16;
// The fast decoder stores up to this many values past the end before it checks it again.
constexpr int kSlotSlack = 512;

constexpr void PlaceNode(std::array<uint16_t, kCameraImageValuesPerStrip + kSlotSlack>& slot, int& i, int n, int px,
                         int py)
{
    const int level = n == 16 ? 0 : n == 8 ? 1 : n == 4 ? 2 : 3;
    const int node = (py / n) * (16 / n) + px / n;
    for (int v = 0; v < 9; ++v) {
        slot[size_t(i++)] = uint16_t(kLevelValues[size_t(level)] + v * kLevelNodes[size_t(level)] + node);
    }
    if (n > 2) {
        for (int k = 0; k < 4; ++k) {
            PlaceNode(slot, i, n / 2, px + (k & 1) * n / 2, py + (k >> 1) * n / 2);
        }
    }
}

// Slot of each value in reading order; the slack past the strip's values all goes to the dump slot.
constexpr std::array<uint16_t, kCameraImageValuesPerStrip + kSlotSlack> MakeValueSlots()
{
    std::array<uint16_t, kCameraImageValuesPerStrip + kSlotSlack> slot{};
    for (auto& s : slot) {
        s = uint16_t(kDumpSlot);
    }
    int i = 0;
    for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
        for (int c = 0; c < 3; ++c) {
            slot[size_t(i++)] = uint16_t(kStartValues + 16 * c + block);
        }
        PlaceNode(slot, i, 16, 0, 16 * block);
    }
    return slot;
}
constexpr std::array<uint16_t, kCameraImageValuesPerStrip + kSlotSlack> kValueSlot = MakeValueSlots();

// What a 12-bit prefix of the stream decodes to for the fast decoder: the bits and the number of its run/level
// or escape symbols (up to three), each as the offset of its value from the current value position and the
// value. Unused symbols repeat the last one (storing the same value again is harmless). No bits: the prefix
// starts with a literal.
constexpr int kFastBits = 12;
struct FastEntry
{
    uint8_t bits;
    uint8_t count;
    std::array<uint8_t, 3> offset;
    std::array<int8_t, 3> value;
};
// Step reads bits and count from the low bytes of the entry as one little-endian 64-bit word.
static_assert(sizeof(FastEntry) == 8 && offsetof(FastEntry, offset) == 2 && offsetof(FastEntry, value) == 5);
std::array<FastEntry, 1 << kFastBits> gFastTable{};

// The first symbol of an 11-bit prefix (every code with its sign fits): for the last bits of a strip.
struct FirstSymbol
{
    uint16_t word; // kCameraImageLiteralMarker for a literal
    uint8_t length;
};
std::array<FirstSymbol, 1 << kCameraImageLookupBits> gFirstSymbol{};
bool gFastTablesBuilt = false;

void BuildFastTables()
{
    for (uint32_t prefix = 0; prefix < gFirstSymbol.size(); ++prefix) {
        const Symbol s = MatchSymbol(prefix << (32 - kCameraImageLookupBits), kCameraImageLookupBits);
        gFirstSymbol[prefix] = {s.word, uint8_t(s.kind == SymbolKind::None ? 0 : s.length)};
    }
    for (uint32_t prefix = 0; prefix < gFastTable.size(); ++prefix) {
        FastEntry e{};
        int used = 0, advance = 0;
        while (e.count < e.offset.size()) {
            // The prefix's bits from `used` on, zeros after them: a symbol counts only when it ends inside.
            const uint32_t window =
                ((prefix << used) & ((1u << kFastBits) - 1)) >> (kFastBits - kCameraImageLookupBits);
            const FirstSymbol& s = gFirstSymbol[window];
            if (s.length == 0 || s.word == kCameraImageLiteralMarker || used + s.length > kFastBits) {
                break;
            }
            used += s.length;
            advance += (s.word >> 7) + 1;
            e.offset[e.count] = uint8_t(advance - 1);
            e.value[e.count] = int8_t(SignExtend7(s.word));
            ++e.count;
        }
        for (size_t i = e.count; e.count && i < e.offset.size(); ++i) {
            e.offset[i] = e.offset[i - 1];
            e.value[i] = e.value[i - 1];
        }
        e.bits = uint8_t(used); // 0 exactly when the prefix starts with a literal
        gFastTable[prefix] = e;
    }
    gFastTablesBuilt = true;
}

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
    BuildFastTables();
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

// Plain path: the values in reading order, one node at a time, pixels through the colour tables.
struct PlainTransform
{
    const int8_t* v;
    const CameraImageTarget& target;
    int x;

    static uint16_t Component(size_t c, int32_t value)
    {
        return CameraImage_ColourTables[c][size_t(std::clamp(value, -32, 63) + 32)];
    }
    void Node(int n, int px, int py, const int32_t start[3])
    {
        int32_t q[3][4];
        for (size_t c = 0; c < 3; ++c) {
            const int32_t d1 = *v++, d2 = *v++, d3 = *v++;
            const auto r = CameraImage_InverseStep(start[c], d1, d2, d3);
            std::copy(r.begin(), r.end(), q[c]);
        }
        if (n == 2) {
            uint16_t pix[4];
            for (size_t k = 0; k < 4; ++k) {
                pix[k] = uint16_t(Component(0, q[0][k]) | Component(1, q[1][k]) | Component(2, q[2][k]));
            }
            for (int row = 0; row < 2; ++row) {
                const uint32_t pair = uint32_t(pix[2 * row]) | (uint32_t(pix[2 * row + 1]) << 16);
                std::memcpy(target.pixels.data() + size_t(py + row) * target.stride + size_t(x + px), &pair, 4);
            }
            return;
        }
        for (int k = 0; k < 4; ++k) {
            const int32_t child[3] = {q[0][k], q[1][k], q[2][k]};
            Node(n / 2, px + (k & 1) * n / 2, py + (k >> 1) * n / 2, child);
        }
    }
};

// Eight 16-bit lanes. No value inside a block passes +-1,500 (each level adds at most 336 to a start of
// -64..63), so 16-bit lanes compute exactly what 32-bit arithmetic would.
struct Quad
{
    __m128i q0, q1, q2, q3;
};

inline Quad InverseStep8(__m128i s, __m128i d1, __m128i d2, __m128i d3)
{
    const __m128i d3p = _mm_sub_epi16(d3, _mm_srai_epi16(d1, 1));
    const __m128i t = _mm_sub_epi16(s, _mm_srai_epi16(d2, 1));
    const __m128i sum = _mm_add_epi16(d1, d3p);
    const __m128i q2 = _mm_add_epi16(d2, _mm_sub_epi16(t, _mm_srai_epi16(sum, 1)));
    const __m128i q0 = _mm_sub_epi16(t, _mm_srai_epi16(d3p, 1));
    return {q0, _mm_add_epi16(d3p, q0), q2, _mm_add_epi16(sum, q2)};
}

inline __m128i Load16(const int16_t* p)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store16(int16_t* p, __m128i v)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

// Step of eight nodes of one channel at a level: start values s, details from the level's value arrays.
inline Quad LevelStep(__m128i s, const int16_t* values, int level, int c, int node)
{
    const int16_t* d = values + kLevelValues[size_t(level)] + 3 * c * kLevelNodes[size_t(level)] + node;
    const int nodes = kLevelNodes[size_t(level)];
    return InverseStep8(s, Load16(d), Load16(d + nodes), Load16(d + 2 * nodes));
}

// How a channel value becomes a pixel component. The colour tables hold clamp(v, 0, 31) shifted into place,
// so entry 33 (value 1) gives the shift; unbuilt tables give black.
struct ComponentRule
{
    __m128i limit; // 31, or 0 for a channel without a table
    __m128i shift;

    static std::array<ComponentRule, 3> ForTables()
    {
        std::array<ComponentRule, 3> rules{};
        for (size_t c = 0; c < 3; ++c) {
            const uint32_t unit = CameraImage_ColourTables[c][33];
            rules[c].limit = _mm_set1_epi16(unit ? 31 : 0);
            rules[c].shift = _mm_cvtsi32_si128(unit ? std::countr_zero(unit) : 0);
        }
        return rules;
    }
    __m128i Apply(__m128i v) const
    {
        return _mm_sll_epi16(_mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), limit), shift);
    }
};

// The inverse transform of a whole strip, level by level, eight nodes at a time; each level's four quadrant
// results are interleaved into the next level's row-major order. The 2x2 level writes two pixel rows of the
// strip per vector.
void InverseStrip(const int16_t* values, const CameraImageTarget& target, int x)
{
    alignas(16) int16_t s1[3][kLevelNodes[1]];
    alignas(16) int16_t s2[3][4 * kLevelNodes[1]];
    alignas(16) int16_t s3[3][kLevelNodes[3]];
    for (int c = 0; c < 3; ++c) {
        // 16x16 nodes, one to a block: lane b is block b; each block's quadrants are its next four nodes.
        for (int j = 0; j < 2; ++j) {
            const Quad q = LevelStep(Load16(values + kStartValues + 16 * c + 8 * j), values, 0, c, 8 * j);
            const __m128i lo01 = _mm_unpacklo_epi16(q.q0, q.q1), hi01 = _mm_unpackhi_epi16(q.q0, q.q1);
            const __m128i lo23 = _mm_unpacklo_epi16(q.q2, q.q3), hi23 = _mm_unpackhi_epi16(q.q2, q.q3);
            int16_t* out = s1[c] + 32 * j;
            Store16(out, _mm_unpacklo_epi32(lo01, lo23));
            Store16(out + 8, _mm_unpackhi_epi32(lo01, lo23));
            Store16(out + 16, _mm_unpacklo_epi32(hi01, hi23));
            Store16(out + 24, _mm_unpackhi_epi32(hi01, hi23));
        }
        // 8x8 nodes, two to a row, four rows to a vector: each row gives two rows of four 4x4 nodes.
        for (int j = 0; j < kLevelNodes[1] / 8; ++j) {
            const Quad q = LevelStep(Load16(s1[c] + 8 * j), values, 1, c, 8 * j);
            const __m128i lo01 = _mm_unpacklo_epi16(q.q0, q.q1), hi01 = _mm_unpackhi_epi16(q.q0, q.q1);
            const __m128i lo23 = _mm_unpacklo_epi16(q.q2, q.q3), hi23 = _mm_unpackhi_epi16(q.q2, q.q3);
            int16_t* out = s2[c] + 32 * j;
            Store16(out, _mm_unpacklo_epi64(lo01, lo23));
            Store16(out + 8, _mm_unpackhi_epi64(lo01, lo23));
            Store16(out + 16, _mm_unpacklo_epi64(hi01, hi23));
            Store16(out + 24, _mm_unpackhi_epi64(hi01, hi23));
        }
        // 4x4 nodes, two rows to a vector: each row gives two rows of eight 2x2 nodes.
        for (int j = 0; j < kLevelNodes[2] / 8; ++j) {
            const Quad q = LevelStep(Load16(s2[c] + 8 * j), values, 2, c, 8 * j);
            int16_t* out = s3[c] + 32 * j;
            Store16(out, _mm_unpacklo_epi16(q.q0, q.q1));
            Store16(out + 8, _mm_unpacklo_epi16(q.q2, q.q3));
            Store16(out + 16, _mm_unpackhi_epi16(q.q0, q.q1));
            Store16(out + 24, _mm_unpackhi_epi16(q.q2, q.q3));
        }
    }
    // 2x2 nodes, one row of eight to a vector: the quadrants interleave into two rows of 16 pixels.
    const std::array<ComponentRule, 3> rules = ComponentRule::ForTables();
    uint16_t* row = target.pixels.data() + size_t(x);
    for (int j = 0; j < kLevelNodes[3] / 8; ++j, row += 2 * target.stride) {
        __m128i pix[4] = {};
        for (int c = 0; c < 3; ++c) {
            const Quad q = LevelStep(Load16(s3[c] + 8 * j), values, 3, c, 8 * j);
            pix[0] = _mm_or_si128(pix[0], rules[size_t(c)].Apply(q.q0));
            pix[1] = _mm_or_si128(pix[1], rules[size_t(c)].Apply(q.q1));
            pix[2] = _mm_or_si128(pix[2], rules[size_t(c)].Apply(q.q2));
            pix[3] = _mm_or_si128(pix[3], rules[size_t(c)].Apply(q.q3));
        }
        auto* top = reinterpret_cast<__m128i*>(row);
        auto* bottom = reinterpret_cast<__m128i*>(row + target.stride);
        _mm_storeu_si128(top, _mm_unpacklo_epi16(pix[0], pix[1]));
        _mm_storeu_si128(top + 1, _mm_unpackhi_epi16(pix[0], pix[1]));
        _mm_storeu_si128(bottom, _mm_unpacklo_epi16(pix[2], pix[3]));
        _mm_storeu_si128(bottom + 1, _mm_unpackhi_epi16(pix[2], pix[3]));
    }
}

// Decodes a strip stream straight into value slots. While the stream has eight more words and values are not
// yet past the end, groups of four 12-bit lookups run without any other check; everything else, the strip's
// last bits included, goes one symbol at a time exactly as the plain decoder does. Every word takes at least
// three bits, so a stream shorter than three bits for each word of the work block cannot fill it: its words go
// uncounted.
class StripDecoder
{
public:
    // The tables, as pointers held in registers: indexed addressing then reaches every field of an entry.
    struct Tables
    {
        const FastEntry* entries;
        const uint16_t* slots;

        static Tables Get()
        {
            Tables t{gFastTable.data(), kValueSlot.data()};
            // Hide the fixed addresses, which position-independent code reaches one field at a time.
            asm("" : "+r"(t.entries), "+r"(t.slots));
            return t;
        }
    };

    StripDecoder(std::span<const uint8_t> stream, size_t capacity, int16_t* values, Tables tables)
        : data_(stream.data()), words_(stream.size() / 2), capacity_(capacity), counted_(words_ * 16 / 3 > capacity),
          values_(values), table_(tables.entries), slots_(tables.slots), next_(stream.data()),
          fastStop_(words_ >= 8 ? stream.data() + 2 * (words_ - 7) : stream.data())
    {
    }

    // Runs while the fast conditions hold; true once the end word has been read.
    bool RunFast() { return counted_ ? RunFastAs<true>() : RunFastAs<false>(); }

    // Two strips side by side while both may, then each alone: each lookup chain fills the other's wait for
    // its table load. Returns whether each has read its end word.
    static std::pair<bool, bool> RunFastPair(StripDecoder& a, StripDecoder& b)
    {
        bool aEnded = false, bEnded = false;
        if (!a.counted_ && !b.counted_) {
            StripDecoder x = a, y = b;
            while (!aEnded && !bEnded && x.FastReady<false>() && y.FastReady<false>()) {
                aEnded = x.Group<false>();
                bEnded = y.Group<false>();
            }
            a = x;
            b = y;
        }
        return {aEnded || a.RunFast(), bEnded || b.RunFast()};
    }

    // The rest of the strip one symbol at a time, from where RunFast stopped.
    CameraImageStatus Finish()
    {
        const size_t total = words_ * 16;
        const std::span<const uint8_t> stream(data_, words_ * 2);
        size_t pos = size_t(next_ - data_) / 2 * 16 - valid_;
        for (;;) {
            const size_t left = total - pos;
            const FirstSymbol& s = gFirstSymbol[PeekBits(stream, pos) >> (32 - kCameraImageLookupBits)];
            if (s.length == 0 || s.length > left) {
                return left >= size_t(kCameraImageLookupBits) ? CameraImageStatus::InvalidCode
                                                              : CameraImageStatus::Truncated;
            }
            pos += s.length;
            uint32_t word = s.word;
            if (word == kCameraImageLiteralMarker) {
                if (total - pos < size_t(kCameraImageLiteralBits)) {
                    return CameraImageStatus::Truncated;
                }
                word = PeekBits(stream, pos) >> (32 - kCameraImageLiteralBits);
                pos += kCameraImageLiteralBits;
                if (word == kCameraImageEndWord) {
                    return wordCount_ == capacity_ ? CameraImageStatus::WorkBlockFull : CameraImageStatus::Ok;
                }
            }
            if (wordCount_ == capacity_) {
                return CameraImageStatus::WorkBlockFull;
            }
            ++wordCount_;
            if (n_ <= size_t(kCameraImageValuesPerStrip)) {
                Put(word);
            }
        }
    }

    // Values given, with those past the strip's end counted as the end.
    size_t ValueCount() const { return std::min(n_, size_t(kCameraImageValuesPerStrip)); }

private:
    // Room for a group: eight more stream words, (when counted) twelve more words in the work block, values
    // not yet past the end.
    template <bool kCounted> [[gnu::always_inline]] bool FastReady() const
    {
        return next_ < fastStop_ && (!kCounted || wordCount_ + 12 <= capacity_) &&
               n_ <= size_t(kCameraImageValuesPerStrip);
    }
    // Four lookups, or fewer and a literal; true once the end word has been read.
    template <bool kCounted> [[gnu::always_inline]] bool Group()
    {
        Refill();
        return !(Step<kCounted>() && Step<kCounted>() && Step<kCounted>() && Step<kCounted>()) && Literal<kCounted>();
    }

    // The loop works on a copy whose address never escapes, so that its state stays in registers.
    template <bool kCounted> bool RunFastAs()
    {
        StripDecoder d = *this;
        bool ended = false;
        while (!ended && d.FastReady<kCounted>()) {
            ended = d.Group<kCounted>();
        }
        *this = d;
        return ended;
    }
    // Four stream words from p, first word at the top (one word shuffle).
    [[gnu::always_inline]] static uint64_t Load4(const uint8_t* p)
    {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return uint64_t(_mm_cvtsi128_si64(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3))));
    }
    // Tops the buffer up to 48-63 known bits. Bits below them may already hold the stream's next bits; ORing
    // the same bits in again later changes nothing.
    [[gnu::always_inline]] void Refill()
    {
        buffer_ |= Load4(next_) >> valid_;
        const unsigned add = (63u - valid_) >> 4;
        next_ += 2 * add;
        valid_ = uint8_t(valid_ + 16 * add);
    }
    // One lookup of up to three symbols; false (nothing consumed) at a literal. The bit count comes from one
    // 64-bit read of the entry, so that the next lookup waits for a single load; the symbols are read byte
    // by byte, which costs loads instead of shifts.
    template <bool kCounted> [[gnu::always_inline]] bool Step()
    {
        const FastEntry* entry = table_ + (buffer_ >> (64 - kFastBits));
        uint64_t head;
        std::memcpy(&head, entry, sizeof head);
        const uint8_t bits = uint8_t(head);
        if (bits == 0) {
            return false;
        }
        buffer_ <<= bits;
        valid_ = uint8_t(valid_ - bits);
        if (kCounted) {
            wordCount_ += (head >> 8) & 0xFF;
        }
        const uint16_t* slot = slots_ + n_;
        values_[slot[entry->offset[0]]] = entry->value[0];
        values_[slot[entry->offset[1]]] = entry->value[1];
        const unsigned last = entry->offset[2];
        values_[slot[last]] = entry->value[2];
        n_ += last + 1;
        return true;
    }
    // The literal at the top of the buffer; true when it is the end word.
    template <bool kCounted> [[gnu::always_inline]] bool Literal()
    {
        Refill();
        const uint32_t word = uint32_t((buffer_ << kCameraImageLiteralLength) >> (64 - kCameraImageLiteralBits));
        buffer_ <<= kCameraImageLiteralLength + kCameraImageLiteralBits;
        valid_ = uint8_t(valid_ - (kCameraImageLiteralLength + kCameraImageLiteralBits));
        if (kCounted) {
            ++wordCount_;
        }
        if (word == kCameraImageEndWord) {
            return true;
        }
        Put(word);
        return false;
    }
    [[gnu::always_inline]] void Put(uint32_t word)
    {
        n_ += (word >> 7) + 1;
        values_[kValueSlot[n_ - 1]] = int16_t(SignExtend7(word));
    }

    const uint8_t* data_;
    size_t words_;
    size_t capacity_;
    bool counted_;
    int16_t* values_;
    const FastEntry* table_;
    const uint16_t* slots_;
    uint64_t buffer_ = 0;
    const uint8_t* next_;     // first word not yet in buffer_
    const uint8_t* fastStop_; // groups stop when next_ gets here: eight words before the end
    uint8_t valid_ = 0;       // known stream bits at the top of buffer_
    size_t n_ = 0;            // values given so far
    size_t wordCount_ = 0;
};

bool TargetFits(const CameraImageTarget& target)
{
    return target.pixels.data() && target.stride >= size_t(kCameraImageWidth) &&
           target.pixels.size() >= (kCameraImageHeight - 1) * target.stride + kCameraImageWidth;
}

bool StripFits(const CameraImageTarget& target, int x)
{
    return TargetFits(target) && x >= 0 && x <= kCameraImageWidth - kCameraImageStripWidth;
}

void ClearColumns(const CameraImageTarget& target, int x, int width)
{
    for (int y = 0; y < kCameraImageHeight; ++y) {
        std::fill_n(target.pixels.data() + size_t(y) * target.stride + size_t(x), size_t(width), uint16_t(0));
    }
}

using StripFunction = CameraImageStatus (*)(std::span<const uint8_t>, std::span<uint16_t>, const CameraImageTarget&,
                                            int);

CameraImageStatus DecodePictureWith(std::span<const uint8_t> bits, std::span<uint16_t> work,
                                    const CameraImageTarget& target, StripFunction decodeStrip)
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
            decodeStrip(std::span<const uint8_t>(stream.Data(), stream.Size()), work, target, x);
        if (first == CameraImageStatus::Ok) {
            first = s;
        }
    }
    return first;
}

} // namespace

CameraImageStatus CameraImage_DecodeStripReference(std::span<const uint8_t> stream, std::span<uint16_t> work,
                                                   const CameraImageTarget& target, int x)
{
    if (!StripFits(target, x)) {
        return CameraImageStatus::BadTarget;
    }
    const CameraImageVlcResult vlc = CameraImage_DecodeVlc(stream, work);
    CameraImageStatus status = vlc.status;
    // The value reader: each word gives its run of zeros and its value; values past the strip's end are
    // dropped. The end word closes the strip; it is no value.
    int8_t values[kCameraImageValuesPerStrip] = {};
    size_t n = 0;
    const size_t words = status == CameraImageStatus::Ok ? vlc.wordCount - 1 : vlc.wordCount;
    for (size_t i = 0; i < words; ++i) {
        n += size_t(work[i] >> 7) + 1;
        if (n > size_t(kCameraImageValuesPerStrip)) {
            n = kCameraImageValuesPerStrip;
            break;
        }
        values[n - 1] = int8_t(SignExtend7(work[i]));
    }
    if (n < size_t(kCameraImageValuesPerStrip) && status == CameraImageStatus::Ok) {
        status = CameraImageStatus::TooFewValues;
    }
    PlainTransform transform{values, target, x};
    for (int block = 0; block < kCameraImageBlocksPerStrip; ++block) {
        const int32_t start[3] = {transform.v[0], transform.v[1], transform.v[2]};
        transform.v += 3;
        transform.Node(16, 0, 16 * block, start);
    }
    return status;
}

CameraImageStatus CameraImage_DecodePictureReference(std::span<const uint8_t> bits, std::span<uint16_t> work,
                                                     const CameraImageTarget& target)
{
    return DecodePictureWith(bits, work, target, CameraImage_DecodeStripReference);
}

namespace {

// The strip's status once RunFast has stopped: the rest decoded, too few values noted.
CameraImageStatus StripStatus(StripDecoder& decoder, bool ended)
{
    const CameraImageStatus status = ended ? CameraImageStatus::Ok : decoder.Finish();
    return status == CameraImageStatus::Ok && decoder.ValueCount() < size_t(kCameraImageValuesPerStrip)
               ? CameraImageStatus::TooFewValues
               : status;
}

// One strip through the fast path, with values as its (aligned) value slots.
CameraImageStatus DecodeStripInto(std::span<const uint8_t> stream, size_t capacity, int16_t* values,
                                  const CameraImageTarget& target, int x)
{
    std::memset(values, 0, kValueSlots * sizeof *values);
    StripDecoder decoder(stream, capacity, values, StripDecoder::Tables::Get());
    const CameraImageStatus status = StripStatus(decoder, decoder.RunFast());
    InverseStrip(values, target, x);
    return status;
}

} // namespace

CameraImageStatus CameraImage_DecodeStrip(std::span<const uint8_t> stream, std::span<uint16_t> work,
                                          const CameraImageTarget& target, int x)
{
    if (!gFastTablesBuilt) {
        return CameraImage_DecodeStripReference(stream, work, target, x);
    }
    if (!StripFits(target, x)) {
        return CameraImageStatus::BadTarget;
    }
    alignas(16) int16_t values[kValueSlots];
    return DecodeStripInto(stream, work.size(), values, target, x);
}

CameraImageStatus CameraImage_DecodePicture(std::span<const uint8_t> bits, std::span<uint16_t> work,
                                            const CameraImageTarget& target)
{
    if (!gFastTablesBuilt) {
        return DecodePictureWith(bits, work, target, CameraImage_DecodeStrip);
    }
    if (!TargetFits(target)) {
        return CameraImageStatus::BadTarget;
    }
    // Find the strips first, so that two of them can be decoded side by side.
    std::array<std::span<const uint8_t>, kCameraImageStripCount> streams;
    int found = 0;
    CameraImageStatus framing = CameraImageStatus::Ok;
    ByteReader reader(bits.data(), bits.size());
    for (; found < kCameraImageStripCount; ++found) {
        if (!reader.Has(2)) {
            framing = CameraImageStatus::MissingStrips;
            break;
        }
        const uint16_t length = reader.U16();
        if ((length & 1) || !reader.Has(length)) {
            framing = CameraImageStatus::BadStripLength;
            break;
        }
        ByteReader stream = reader.Sub(length);
        streams[size_t(found)] = std::span<const uint8_t>(stream.Data(), stream.Size());
    }
    CameraImageStatus first = CameraImageStatus::Ok;
    auto note = [&first](CameraImageStatus s) {
        if (first == CameraImageStatus::Ok) {
            first = s;
        }
    };
    const StripDecoder::Tables tables = StripDecoder::Tables::Get();
    alignas(16) int16_t values[2][kValueSlots];
    int strip = 0;
    for (; strip + 1 < found; strip += 2) {
        std::memset(values, 0, sizeof values);
        StripDecoder a(streams[size_t(strip)], work.size(), values[0], tables);
        StripDecoder b(streams[size_t(strip + 1)], work.size(), values[1], tables);
        const auto [aEnded, bEnded] = StripDecoder::RunFastPair(a, b);
        note(StripStatus(a, aEnded));
        note(StripStatus(b, bEnded));
        InverseStrip(values[0], target, strip * kCameraImageStripWidth);
        InverseStrip(values[1], target, (strip + 1) * kCameraImageStripWidth);
    }
    if (strip < found) {
        note(DecodeStripInto(streams[size_t(strip)], work.size(), values[0], target, strip * kCameraImageStripWidth));
    }
    if (found < kCameraImageStripCount) {
        ClearColumns(target, found * kCameraImageStripWidth, kCameraImageWidth - found * kCameraImageStripWidth);
        note(framing);
    }
    return first;
}
