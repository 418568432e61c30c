// Movie picture bitstream decoding.
#include "frontend/movie/MovieBitstream.h"

#include "PSXEmu/ByteReader.h"

#include <algorithm>
#include <vector>

namespace {

// Decodes a movie picture in two stages that share the word format. MOV_VlcDecode turns the part's
// variable-length codes into 16-bit words: per block a DC word, run and level words, then
// kMovEndOfBlock. MOV_SetQuant builds the multipliers for the part's quantiser, and
// MOV_DecodeBlock then expands one block per call, handing back where the next one starts. Code
// builds the table entries from bit text, ignoring spaces, so "0010 1" becomes bits 5 and length
// 5.
constexpr MovVlcCode Code(int run, int level, const char* bits)
{
    MovVlcCode c{uint8_t(run), uint8_t(level), 0, 0};
    for (const char* p = bits; *p; ++p) {
        if (*p == ' ') {
            continue;
        }
        c.bits = uint16_t(c.bits << 1 | (*p == '1' ? 1 : 0));
        ++c.length;
    }
    return c;
}

} // namespace

// The coefficient table for the coefficients after the first of an intra block.
const std::array<MovVlcCode, kMovVlcCodeCount> kMovVlcCodes = {{
    Code(0, 1, "11"),
    Code(1, 1, "011"),
    Code(0, 2, "0100"),
    Code(2, 1, "0101"),
    Code(0, 3, "0010 1"),
    Code(3, 1, "0011 1"),
    Code(4, 1, "0011 0"),
    Code(1, 2, "0001 10"),
    Code(5, 1, "0001 11"),
    Code(6, 1, "0001 01"),
    Code(7, 1, "0001 00"),
    Code(0, 4, "0000 110"),
    Code(2, 2, "0000 100"),
    Code(8, 1, "0000 111"),
    Code(9, 1, "0000 101"),
    Code(0, 5, "0010 0110"),
    Code(0, 6, "0010 0001"),
    Code(1, 3, "0010 0101"),
    Code(3, 2, "0010 0100"),
    Code(10, 1, "0010 0111"),
    Code(11, 1, "0010 0011"),
    Code(12, 1, "0010 0010"),
    Code(13, 1, "0010 0000"),
    Code(0, 7, "0000 0010 10"),
    Code(1, 4, "0000 0011 00"),
    Code(2, 3, "0000 0010 11"),
    Code(4, 2, "0000 0011 11"),
    Code(5, 2, "0000 0010 01"),
    Code(14, 1, "0000 0011 10"),
    Code(15, 1, "0000 0011 01"),
    Code(16, 1, "0000 0010 00"),
    Code(0, 8, "0000 0001 1101"),
    Code(0, 9, "0000 0001 1000"),
    Code(0, 10, "0000 0001 0011"),
    Code(0, 11, "0000 0001 0000"),
    Code(1, 5, "0000 0001 1011"),
    Code(2, 4, "0000 0001 0100"),
    Code(3, 3, "0000 0001 1100"),
    Code(4, 3, "0000 0001 0010"),
    Code(6, 2, "0000 0001 1110"),
    Code(7, 2, "0000 0001 0101"),
    Code(8, 2, "0000 0001 0001"),
    Code(17, 1, "0000 0001 1111"),
    Code(18, 1, "0000 0001 1010"),
    Code(19, 1, "0000 0001 1001"),
    Code(20, 1, "0000 0001 0111"),
    Code(21, 1, "0000 0001 0110"),
    Code(0, 12, "0000 0000 1101 0"),
    Code(0, 13, "0000 0000 1100 1"),
    Code(0, 14, "0000 0000 1100 0"),
    Code(0, 15, "0000 0000 1011 1"),
    Code(1, 6, "0000 0000 1011 0"),
    Code(1, 7, "0000 0000 1010 1"),
    Code(2, 5, "0000 0000 1010 0"),
    Code(3, 4, "0000 0000 1001 1"),
    Code(5, 3, "0000 0000 1001 0"),
    Code(9, 2, "0000 0000 1000 1"),
    Code(10, 2, "0000 0000 1000 0"),
    Code(22, 1, "0000 0000 1111 1"),
    Code(23, 1, "0000 0000 1111 0"),
    Code(24, 1, "0000 0000 1110 1"),
    Code(25, 1, "0000 0000 1110 0"),
    Code(26, 1, "0000 0000 1101 1"),
    Code(0, 16, "0000 0000 0111 11"),
    Code(0, 17, "0000 0000 0111 10"),
    Code(0, 18, "0000 0000 0111 01"),
    Code(0, 19, "0000 0000 0111 00"),
    Code(0, 20, "0000 0000 0110 11"),
    Code(0, 21, "0000 0000 0110 10"),
    Code(0, 22, "0000 0000 0110 01"),
    Code(0, 23, "0000 0000 0110 00"),
    Code(0, 24, "0000 0000 0101 11"),
    Code(0, 25, "0000 0000 0101 10"),
    Code(0, 26, "0000 0000 0101 01"),
    Code(0, 27, "0000 0000 0101 00"),
    Code(0, 28, "0000 0000 0100 11"),
    Code(0, 29, "0000 0000 0100 10"),
    Code(0, 30, "0000 0000 0100 01"),
    Code(0, 31, "0000 0000 0100 00"),
    Code(0, 32, "0000 0000 0011 000"),
    Code(0, 33, "0000 0000 0010 111"),
    Code(0, 34, "0000 0000 0010 110"),
    Code(0, 35, "0000 0000 0010 101"),
    Code(0, 36, "0000 0000 0010 100"),
    Code(0, 37, "0000 0000 0010 011"),
    Code(0, 38, "0000 0000 0010 010"),
    Code(0, 39, "0000 0000 0010 001"),
    Code(0, 40, "0000 0000 0010 000"),
    Code(1, 8, "0000 0000 0011 111"),
    Code(1, 9, "0000 0000 0011 110"),
    Code(1, 10, "0000 0000 0011 101"),
    Code(1, 11, "0000 0000 0011 100"),
    Code(1, 12, "0000 0000 0011 011"),
    Code(1, 13, "0000 0000 0011 010"),
    Code(1, 14, "0000 0000 0011 001"),
    Code(1, 15, "0000 0000 0001 0011"),
    Code(1, 16, "0000 0000 0001 0010"),
    Code(1, 17, "0000 0000 0001 0001"),
    Code(1, 18, "0000 0000 0001 0000"),
    Code(6, 3, "0000 0000 0001 0100"),
    Code(11, 2, "0000 0000 0001 1010"),
    Code(12, 2, "0000 0000 0001 1001"),
    Code(13, 2, "0000 0000 0001 1000"),
    Code(14, 2, "0000 0000 0001 0111"),
    Code(15, 2, "0000 0000 0001 0110"),
    Code(16, 2, "0000 0000 0001 0101"),
    Code(27, 1, "0000 0000 0001 1111"),
    Code(28, 1, "0000 0000 0001 1110"),
    Code(29, 1, "0000 0000 0001 1101"),
    Code(30, 1, "0000 0000 0001 1100"),
    Code(31, 1, "0000 0000 0001 1011"),
}};

const std::array<uint8_t, 64> kMovZigZag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// MOV_SetQuant does not read entry 0 of either base table, as the first multiplier is fixed.
const std::array<uint8_t, 64> kMovBaseLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
const std::array<uint8_t, 64> kMovBaseChrominance = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                                     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// MOV_DecodeBlock reads these tables without building them, so MOV_SetQuant has to run earlier on
// the same thread.
thread_local MovQuantTables gMovQuant;

namespace {

// Lookup by the next 16 bits (the longest code without its sign): length 0 = no code.
enum class VlcKind : uint8_t { None, Pair, EndOfBlock, Escape, Long };
// The length is the number of bits to skip for the code itself; a pair's sign bit is read
// separately.
struct VlcEntry
{
    VlcKind kind;
    uint8_t length;
    uint8_t run;
    uint8_t level;
};

// Built on first use, and the language makes that initialisation safe when several threads arrive
// together. PictureBits supplies the 16-bit index.
const std::vector<VlcEntry>& VlcLookup()
{
    static const std::vector<VlcEntry> table = [] {
        std::vector<VlcEntry> t(1 << 16, VlcEntry{VlcKind::None, 0, 0, 0});
        auto fill = [&t](uint32_t bits, int length, VlcEntry e) {
            // A code shorter than 16 bits owns every index that begins with it. "011" has bits 3
            // and length 3, so it fills the 8192 entries from 24576 to 32767. No code is the
            // prefix of another, so the fills do not overlap.
            const uint32_t first = bits << (16 - length);
            for (uint32_t i = 0; i < (1u << (16 - length)); ++i) {
                t[first + i] = e;
            }
        };
        for (const MovVlcCode& c : kMovVlcCodes) {
            fill(c.bits, c.length, VlcEntry{VlcKind::Pair, c.length, c.run, c.level});
        }
        fill(kMovEndOfBlockCode, kMovEndOfBlockLength, VlcEntry{VlcKind::EndOfBlock, kMovEndOfBlockLength, 0, 0});
        fill(kMovEscapeCode, kMovEscapeLength, VlcEntry{VlcKind::Escape, kMovEscapeLength, 0, 0});
        return t;
    }();
    return table;
}

// The first level, by the next 11 bits: codes of up to 11 bits are found here (8 KiB, in the first-level cache);
// Long sends the longer ones and the prefixes of no code to the 16-bit table.
constexpr int kVlcShortBits = 11;
const std::vector<VlcEntry>& VlcShortLookup()
{
    static const std::vector<VlcEntry> table = [] {
        const std::vector<VlcEntry>& full = VlcLookup();
        std::vector<VlcEntry> t(1 << kVlcShortBits);
        for (size_t i = 0; i < t.size(); ++i) {
            // Looks at the first of the 32 full entries that share these 11 bits. If its code has
            // at most 11 bits, the other 31 hold the same entry; otherwise they may differ, so the
            // answer is left to the full table.
            const VlcEntry& e = full[i << (16 - kVlcShortBits)];
            t[i] = e.kind != VlcKind::None && e.length <= kVlcShortBits ? e : VlcEntry{VlcKind::Long, 0, 0, 0};
        }
        return t;
    }();
    return table;
}

// MSB-first bits from little-endian u16 words; past the end it gives zeros and remembers the overrun.
class PictureBits
{
public:
    // An odd last byte is not part of any word and is ignored.
    PictureBits(const uint8_t* data, size_t size) : data_(data), words_(size / 2) {}

    uint32_t Peek(int n)
    {
        Fill();
        // The unread bits sit at the top of the window, so n must be at least 1: a shift by 64 is
        // undefined. Fill guarantees at least 49 bits, more than the 16 that the decoder asks for
        // at most.
        return uint32_t(window_ >> (64 - n));
    }
    void Skip(int n)
    {
        Fill();
        window_ <<= n;
        valid_ -= n;
        // Only skipped bits count towards the overrun. Peeking 16 bits near the end may therefore
        // look at padding zeros without failing, as long as the code found there fits in the part.
        consumed_ += uint64_t(n);
    }
    uint32_t Read(int n)
    {
        const uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    bool Overrun() const { return consumed_ > uint64_t(words_) * 16; }

private:
    void Fill()
    {
        // Refills while a whole word still fits below the valid bits. With 48 valid bits the new
        // word goes in unshifted at the bottom; with 49 there is no room for it.
        while (valid_ <= 48) {
            const uint64_t w = next_ < words_ ? LoadLE16(data_ + next_ * 2) : 0;
            ++next_;
            window_ |= w << (48 - valid_);
            valid_ += 16;
        }
    }

    const uint8_t* data_;
    size_t words_;
    size_t next_ = 0;
    uint64_t window_ = 0;
    int valid_ = 0;
    uint64_t consumed_ = 0;
};

} // namespace

// The part is a u16 quantiser followed by the bitstream. On an early return the result still tells
// how many words were written, but complete stays false, and a part under 2 bytes gives the
// default result.
MovVlcResult MOV_VlcDecode(const uint8_t* part, size_t size, uint16_t* words, size_t capacity)
{
    MovVlcResult result;
    if (!part || size < 2) {
        return result;
    }
    result.quant = LoadLE16(part);
    const std::vector<VlcEntry>& lookup = VlcLookup();
    const VlcEntry* first = VlcShortLookup().data();
    PictureBits bits(part + 2, size - 2);
    auto put = [&](uint32_t w) {
        if (result.words >= capacity) {
            return false;
        }
        words[result.words++] = uint16_t(w);
        return true;
    };
    // The 11 bits are a 10-bit DC level with the refine flag below it, stored unchanged for
    // MOV_DecodeBlock to take apart. Being below 2048, a DC word cannot be mistaken for
    // kMovEndOfBlock.
    uint32_t dc = bits.Read(11);
    while (true) {
        if (dc == kMovEndOfFrame) {
            // Padding zeros could complete the marker's bits, so the frame counts as whole only if
            // the marker lies inside the part.
            result.complete = !bits.Overrun();
            return result;
        }
        if (bits.Overrun() || !put(dc)) {
            return result;
        }
        // Codes of one block up to its end of block.
        while (true) {
            VlcEntry e = first[bits.Peek(kVlcShortBits)];
            // The long entry has length 0, so it must be replaced by the full one before the skip
            // below, or the reader would not advance.
            if (e.kind == VlcKind::Long) {
                e = lookup[bits.Peek(16)];
            }
            if (e.kind == VlcKind::None || bits.Overrun()) {
                return result; // the all-zero prefix has no code
            }
            bits.Skip(e.length);
            if (e.kind == VlcKind::EndOfBlock) {
                if (!put(kMovEndOfBlock)) {
                    return result;
                }
                break;
            }
            uint32_t w;
            if (e.kind == VlcKind::Escape) {
                // An escaped pair is already in the word format, with the run in the top 6 bits
                // and the level in the low 10, and has no separate sign bit.
                w = bits.Read(16);
            } else {
                const int32_t level = bits.Read(1) ? -int32_t(e.level) : int32_t(e.level);
                // The level is kept as 10-bit two's complement: run 2 with level -1 gives 0x800 |
                // 0x3FF = 0xBFF.
                w = uint32_t(e.run) << 10 | (uint32_t(level) & 0x3FF);
            }
            if (bits.Overrun() || !put(w)) {
                return result;
            }
        }
        dc = bits.Read(11);
    }
}

void MOV_SetQuant(int32_t quant)
{
    // Frames tend to repeat their quantiser, so the tables are rebuilt only on a change. The
    // initial -1 makes a first call with 0 build them too.
    if (quant == gMovQuant.quant) {
        return;
    }
    gMovQuant.quant = quant;
    gMovQuant.luminance[0] = 16;
    gMovQuant.chrominance[0] = 16;
    for (int k = 1; k < 64; ++k) {
        // A multiplier of 16 dequantises to exactly twice the level: level 3 gives (48 + 4) >> 3 =
        // 6.
        if (quant == 0) {
            gMovQuant.luminance[size_t(k)] = 16;
            gMovQuant.chrominance[size_t(k)] = 16;
            continue;
        }
        // The tables are taken with row and column exchanged.
        const int pos = kMovZigZag[size_t(k)];
        // Index 1 has position 1, which mirrors to 8, so with quantiser 2 its luminance multiplier
        // is 2 * 12 = 24.
        const size_t mirrored = size_t((pos & 7) * 8 + (pos >> 3));
        gMovQuant.luminance[size_t(k)] = quant * kMovBaseLuminance[mirrored];
        gMovQuant.chrominance[size_t(k)] = quant * kMovBaseChrominance[mirrored];
    }
}

namespace {

int32_t Dequantise(int32_t level, int32_t multiplier)
{
    // Multipliers are in eighths and the 4 rounds to the nearest whole, with halves going up:
    // level 1 with multiplier 12 gives 2, level -1 gives -1. The product is 64-bit so it cannot
    // overflow before the result wraps to 16 bits.
    return int32_t(int16_t(uint16_t(uint64_t((int64_t(level) * multiplier + 4) >> 3))));
}

int32_t WrapLevel(int32_t level)
{
    // Sign-extends the low 10 bits, so 0x3FF is -1 and 511 + 1 wraps to -512. The run bits of a
    // whole word fall away as well, which lets callers pass the word itself.
    return int32_t(uint32_t(level) << 22) >> 22;
}

} // namespace

const uint16_t* MOV_DecodeBlock(const uint16_t* words, const uint16_t* end, int32_t* store, bool luminance)
{
    // A block that fills position 63 returns before its end marker, so the marker is still here
    // when the next block is asked for. Without this step it would be taken for a DC word.
    while (words < end && *words == kMovEndOfBlock) {
        ++words;
    }
    if (words >= end) {
        // With no words left all 64 entries become 0, the DC included, without the luminance
        // offset.
        std::fill(store, store + 64, 0);
        return end;
    }
    const uint16_t dcWord = *words++;
    // A refining block adds to what store already holds, so the caller must pass the same block's
    // coefficients from the previous frame.
    const bool refine = dcWord & 1;
    const int32_t dcLevel = WrapLevel(dcWord >> 1);
    // The DC is a plain value, not a level and value pair, and is replaced even when refining. A
    // luminance level of 5 gives 10 + 1024 = 1034.
    store[0] = 2 * dcLevel + (luminance ? 1024 : 0);
    const std::array<int32_t, 64>& m = luminance ? gMovQuant.luminance : gMovQuant.chrominance;
    if (!refine) {
        // Every position the codes do not reach is zero: cleared at once, before the codes' levels.
        std::fill(store + 1, store + 64, 0);
    }
    int k = 1;
    while (true) {
        if (words >= end) {
            return end;
        }
        const uint16_t w = *words++;
        if (w == kMovEndOfBlock) {
            return words;
        }
        const int run = w >> 10;
        // The run counts the zero positions before the coefficient, so k + run is where it lands.
        // This check keeps the zig-zag index within 63, and skipping to the marker keeps the
        // following blocks aligned.
        if (k + run > 63) {
            // A run past the block's last position: the rest of the block's words are dropped.
            while (words < end && *words != kMovEndOfBlock) {
                ++words;
            }
            return words < end ? words + 1 : end;
        }
        k += run;
        const size_t pos = kMovZigZag[size_t(k)];
        int32_t level = WrapLevel(w);
        if (refine) {
            // The change is added to the stored level, not to the dequantised value, so rounding
            // does not build up from frame to frame.
            level = WrapLevel(MOV_CoefficientLevel(store[pos]) + level);
        }
        // The multiplier goes by zig-zag index k, while the store goes by row-major position.
        store[pos] = MOV_CoefficientWord(level, Dequantise(level, m[size_t(k)]));
        if (k == 63) {
            return words;
        }
        ++k;
    }
}
