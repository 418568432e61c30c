// Encoders for every frame compression kind: each writes exactly the stream the matching FrameCodec decoder reads.
#include "tools/datakit/FrameEncoder.h"

#include "tools/datakit/ByteWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// Fields packed least significant bit first into consecutive bytes.
class BitWriter
{
public:
    void Put(uint32_t v, int bits)
    {
        acc_ |= uint64_t(v & ((1u << bits) - 1)) << count_;
        count_ += bits;
        while (count_ >= 8) {
            bytes_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            count_ -= 8;
        }
        ++fields_;
    }
    // Flushes the last partial byte and pads with zero bytes to 'size'.
    std::vector<uint8_t> Finish(size_t size)
    {
        if (count_ > 0) {
            bytes_.push_back(uint8_t(acc_));
            acc_ = 0;
            count_ = 0;
        }
        if (bytes_.size() < size) {
            bytes_.resize(size, 0);
        }
        return std::move(bytes_);
    }
    size_t Fields() const { return fields_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t acc_ = 0;
    int count_ = 0;
    size_t fields_ = 0;
};

// Skip/count/pixel groups of one row, a skip or count being at most 2^bits - 1; pixel 0 is transparent.
template <class PixelAt> void PutRunRow(BitWriter& w, int bits, int width, PixelAt pixelAt)
{
    const int maxField = (1 << bits) - 1;
    int x = 0;
    while (x < width) {
        int skip = 0;
        while (x + skip < width && skip < maxField && pixelAt(x + skip) == 0) {
            ++skip;
        }
        x += skip;
        int count = 0;
        while (x + count < width && count < maxField && pixelAt(x + count) != 0) {
            ++count;
        }
        w.Put(uint32_t(skip), bits);
        w.Put(uint32_t(count), bits);
        for (int i = 0; i < count; ++i) {
            w.Put(pixelAt(x + i), bits);
        }
        x += count;
    }
}

bool AllBelow(std::span<const uint8_t> bytes, uint32_t limit)
{
    return std::all_of(bytes.begin(), bytes.end(), [limit](uint8_t b) { return b < limit; });
}

// Skip lengths a control byte without bit 5 can give: 1-32, 65-96, 129-160, 193-224.
size_t LongestSkip(size_t zeros)
{
    for (size_t base : {193u, 129u, 65u, 1u}) {
        if (zeros >= base) {
            return std::min(zeros, base + 31);
        }
    }
    return 0;
}

} // namespace

std::vector<uint8_t> FrameEncoder_ByteRuns(std::span<const uint8_t> frame)
{
    std::vector<uint8_t> out;
    size_t end = frame.size();
    while (end > 0 && frame[end - 1] == 0) {
        --end;
    }
    size_t i = 0;
    while (i < end) {
        if (frame[i] == 0) {
            size_t zeros = 0;
            while (i + zeros < end && frame[i + zeros] == 0) {
                ++zeros;
            }
            while (zeros > 0) {
                size_t take = LongestSkip(zeros);
                out.push_back(uint8_t(take - 1));
                zeros -= take;
                i += take;
            }
        } else {
            size_t n = 0;
            while (i + n < end && n < 32 && frame[i + n] != 0) {
                ++n;
            }
            out.push_back(uint8_t(0x20 | (n - 1)));
            out.insert(out.end(), frame.begin() + i, frame.begin() + i + n);
            i += n;
        }
    }
    return out;
}

bool FrameEncoder_Pack6(std::span<const uint8_t> frame, std::vector<uint8_t>& out)
{
    size_t groups = frame.size() / 4;
    if (!AllBelow(frame.first(groups * 4), 64)) {
        return false;
    }
    out.clear();
    for (size_t g = 0; g < groups; ++g) {
        const uint8_t* p = frame.data() + g * 4;
        uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 6) | (uint32_t(p[2]) << 12) | (uint32_t(p[3]) << 18);
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v >> 16));
    }
    out.insert(out.end(), frame.begin() + groups * 4, frame.end());
    return true;
}

bool FrameEncoder_Runs6(int width, int height, std::span<const uint8_t> frame, std::vector<uint8_t>& out)
{
    const uint32_t rowBytes = FrameCodec_RowBytes(width, 8);
    if (width < 0 || height < 0 || width > 0x7FFF || height > 0x7FFF ||
        frame.size() != size_t(rowBytes) * size_t(height)) {
        return false;
    }
    BitWriter w;
    for (int y = 0; y < height; ++y) {
        std::span<const uint8_t> row = frame.subspan(size_t(y) * rowBytes, size_t(width));
        if (!AllBelow(row, 64)) {
            return false;
        }
        PutRunRow(w, 6, width, [&](int x) { return uint32_t(row[size_t(x)]); });
    }
    // The word-wise reader takes a u32 and then a u16 for every 8 fields.
    size_t fields = w.Fields();
    size_t rest = fields % 8;
    size_t size = fields / 8 * 6 + (rest == 0 ? 0 : rest <= 3 ? 4 : 6);
    ByteWriter head;
    head.S16(width).S16(height);
    out = head.Bytes();
    std::vector<uint8_t> stream = w.Finish(size);
    out.insert(out.end(), stream.begin(), stream.end());
    return true;
}

bool FrameEncoder_NibbleRuns(int width, int height, std::span<const uint8_t> frame, std::vector<uint8_t>& out)
{
    const uint32_t rowBytes = FrameCodec_RowBytes(width, 4);
    if (width < 0 || height < 0 || width > 0x7FFF || height > 0x7FFF ||
        frame.size() != size_t(rowBytes) * size_t(height)) {
        return false;
    }
    BitWriter w;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = frame.data() + size_t(y) * rowBytes;
        PutRunRow(w, 4, width, [&](int x) { return uint32_t((row[x >> 1] >> ((x & 1) * 4)) & 15); });
    }
    // The word-wise reader fetches whole u32s.
    size_t size = (w.Fields() + 7) / 8 * 4;
    ByteWriter head;
    head.S16(width).S16(height);
    out = head.Bytes();
    std::vector<uint8_t> stream = w.Finish(size);
    out.insert(out.end(), stream.begin(), stream.end());
    return true;
}

namespace {

// How many of the first limit bytes of a and b are equal before the first that differs.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit)
{
    size_t len = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; len + 8 <= limit; len += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y) {
                return len + size_t(std::countr_zero(x ^ y) / 8);
            }
        }
    }
    while (len < limit && a[len] == b[len]) {
        ++len;
    }
    return len;
}

} // namespace

std::vector<uint8_t> FrameEncoder_Lz(std::span<const uint8_t> bytes)
{
    constexpr size_t kWindow = 1024;
    constexpr size_t kMaxMatch = 34;
    constexpr int kChainSteps = 256;
    constexpr size_t kHashSize = 1 << 12;
    ByteWriter out;
    out.U32(uint32_t(bytes.size()));
    const size_t n = bytes.size();
    std::vector<int32_t> head(kHashSize, -1);
    // A chain only ever reaches positions already inserted, whose links are written then: the links are left
    // unset, in a buffer kept from call to call rather than filled afresh for every picture.
    thread_local std::vector<int32_t> links;
    if (links.size() < n) {
        links.resize(n);
    }
    int32_t* const prev = links.data();
    auto hash = [&](size_t i) {
        return (size_t(bytes[i]) * 2654435761u ^ size_t(bytes[i + 1]) * 40503u ^ size_t(bytes[i + 2])) &
               (kHashSize - 1);
    };
    auto insert = [&](size_t i) {
        if (i + 3 <= n) {
            size_t h = hash(i);
            prev[i] = head[h];
            head[h] = int32_t(i);
        }
    };
    std::vector<uint8_t> literals;
    auto flush = [&]() {
        if (!literals.empty()) {
            out.U8(uint32_t(literals.size() - 1)).Raw(literals);
            literals.clear();
        }
    };
    size_t i = 0;
    while (i < n) {
        size_t bestLen = 0;
        size_t bestDist = 0;
        if (i + 3 <= n) {
            int steps = 0;
            for (int32_t j = head[hash(i)]; j >= 0 && i - size_t(j) <= kWindow && steps < kChainSteps;
                 j = prev[size_t(j)], ++steps) {
                size_t limit = std::min(kMaxMatch, n - i);
                // Only a candidate that also matches at bestLen can be longer than the best so far.
                if (bestLen < limit && bytes[size_t(j) + bestLen] != bytes[i + bestLen]) {
                    continue;
                }
                // Matches may overlap the bytes being produced; the decoder copies byte by byte. Compared eight
                // bytes at a time, the first differing byte found from the lowest set bit of the difference.
                size_t len = MatchLength(bytes.data() + j, bytes.data() + i, limit);
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = i - size_t(j);
                    if (len == limit) {
                        break; // no later candidate can be longer
                    }
                }
            }
        }
        if (bestLen >= 3) {
            flush();
            size_t d = bestDist - 1;
            out.U8(uint32_t(0x80 | ((bestLen - 3) << 2) | (d >> 8))).U8(uint32_t(d & 0xFF));
            for (size_t k = 0; k < bestLen; ++k) {
                insert(i + k);
            }
            i += bestLen;
        } else {
            literals.push_back(bytes[i]);
            insert(i);
            ++i;
            if (literals.size() == 128) {
                flush();
            }
        }
    }
    flush();
    return out.Take();
}

namespace {

// Fields of one dictionary block: pair table, length, symbols. Pairs of adjacent symbols are given codes that
// do not occur as pixels, most frequent first; with at most n - 1 pairs no expansion nests past the decoder's
// 256-entry stack.
std::vector<uint32_t> DictBlock(std::span<const uint8_t> pixels, int bits)
{
    const uint32_t n = 1u << bits;
    const uint32_t h = n / 2 - 1;
    std::array<uint32_t, 256> left{};
    std::array<uint32_t, 256> right{};
    std::array<bool, 256> used{};
    for (uint32_t c = 0; c < n; ++c) {
        left[c] = c;
    }
    std::vector<uint32_t> syms(pixels.begin(), pixels.end());
    for (uint32_t s : syms) {
        used[s] = true;
    }
    // All zero between passes: each pass clears the pairs it counted.
    std::vector<uint32_t> counts(size_t(n) * n);
    uint32_t nextFree = 0;
    for (;;) {
        while (nextFree < n && used[nextFree]) {
            ++nextFree;
        }
        if (nextFree == n || syms.size() < 2) {
            break;
        }
        uint32_t best = 0;
        uint32_t bestCount = 0;
        for (size_t i = 0; i + 1 < syms.size(); ++i) {
            uint32_t pair = syms[i] * n + syms[i + 1];
            if (++counts[pair] > bestCount) {
                bestCount = counts[pair];
                best = pair;
            }
        }
        for (size_t i = 0; i + 1 < syms.size(); ++i) {
            counts[syms[i] * n + syms[i + 1]] = 0;
        }
        // A table entry costs two fields; fewer uses than four gain nothing.
        if (bestCount < 4) {
            break;
        }
        const uint32_t a = best / n;
        const uint32_t b = best % n;
        const uint32_t code = nextFree;
        used[code] = true;
        left[code] = a;
        right[code] = b;
        size_t j = 0;
        for (size_t i = 0; i < syms.size();) {
            if (i + 1 < syms.size() && syms[i] == a && syms[i + 1] == b) {
                syms[j++] = code;
                i += 2;
            } else {
                syms[j++] = syms[i++];
            }
        }
        syms.resize(j);
    }

    std::vector<uint32_t> fields;
    auto isLiteral = [&](uint32_t c) { return left[c] == c; };
    auto putEntry = [&](uint32_t c) {
        fields.push_back(left[c]);
        if (!isLiteral(c)) {
            fields.push_back(right[c]);
        }
    };
    uint32_t c = 0;
    while (c < n) {
        uint32_t run = 0;
        if (isLiteral(c)) {
            while (c + run < n && run < n / 2 && isLiteral(c + run)) {
                ++run;
            }
            fields.push_back(h + run);
            c += run;
            if (c == n) {
                break;
            }
            // A literal run is always followed by one entry read from the stream.
            putEntry(c++);
        } else {
            while (c + run < n && run < n / 2 && !isLiteral(c + run)) {
                ++run;
            }
            fields.push_back(run - 1);
            for (uint32_t i = 0; i < run; ++i) {
                putEntry(c++);
            }
        }
    }
    fields.push_back(uint32_t(syms.size()) / n);
    fields.push_back(uint32_t(syms.size()) % n);
    fields.insert(fields.end(), syms.begin(), syms.end());
    return fields;
}

// Position of the next u16 the dictionary reader loads after 'fields' fields.
uint64_t DictLoadPos(size_t fields, int bits)
{
    uint64_t pos = 0;
    int count = 0;
    for (size_t i = 0; i < fields; ++i) {
        if (count < 16) {
            pos += 2;
            count += 16;
        }
        count -= bits;
    }
    return pos;
}

} // namespace

bool FrameEncoder_Dict(std::span<const uint8_t> frame, int symbolBits, std::vector<uint8_t>& out, uint32_t& symbolCount)
{
    if ((symbolBits != 6 && symbolBits != 8) || !AllBelow(frame, 1u << symbolBits)) {
        return false;
    }
    const size_t n = size_t(1) << symbolBits;
    // A block's length is two symbols (high, low), so blocks stay below n * n symbols; they are split evenly.
    const size_t maxBlock = std::min<size_t>(n * n - 1, 4096);
    const size_t blocks = (frame.size() + maxBlock - 1) / maxBlock;
    // The reader decodes a block only while its next load lies before count * bits / 8. Every block has at least
    // six fields (pair table, length, a symbol), more than the reader holds ahead, so each one starts in time.
    std::vector<std::vector<uint32_t>> fields;
    size_t at = 0;
    for (size_t b = 0; b < blocks; ++b) {
        size_t len = (frame.size() - at) / (blocks - b);
        fields.push_back(DictBlock(frame.subspan(at, len), symbolBits));
        at += len;
    }
    BitWriter w;
    for (const auto& f : fields) {
        for (uint32_t v : f) {
            w.Put(v, symbolBits);
        }
    }
    symbolCount = uint32_t(w.Fields());
    out = w.Finish(size_t(DictLoadPos(w.Fields(), symbolBits)));
    return true;
}

bool FrameEncoder_Encode(FrameCompression kind, const FrameImageInfo& image, std::span<const uint8_t> frame,
                         std::vector<uint8_t>& data)
{
    const uint32_t rowBytes = FrameCodec_RowBytes(image.width, image.bitsPerPixel);
    if ((rowBytes == 0 && image.width != 0) || image.height < 0 ||
        frame.size() != size_t(rowBytes) * size_t(image.height)) {
        return false;
    }
    ByteWriter w;
    std::vector<uint8_t> stream;
    switch (kind) {
    case FrameCompression::Raw:
        data.assign(frame.begin(), frame.end());
        return true;
    case FrameCompression::ByteRuns:
        stream = FrameEncoder_ByteRuns(frame);
        w.U32(uint32_t(stream.size())).Raw(stream);
        break;
    case FrameCompression::Packed6:
        if (!FrameEncoder_Pack6(frame, stream)) {
            return false;
        }
        w.U32(uint32_t(stream.size())).Raw(stream);
        break;
    case FrameCompression::Runs6:
        return image.bitsPerPixel == 8 && FrameEncoder_Runs6(image.width, image.height, frame, data);
    case FrameCompression::Lz:
    case FrameCompression::LzAlt:
        data = FrameEncoder_Lz(frame);
        return true;
    case FrameCompression::NibbleRuns:
        return image.bitsPerPixel == 4 && FrameEncoder_NibbleRuns(image.width, image.height, frame, data);
    case FrameCompression::Dict8:
    case FrameCompression::Dict6: {
        uint32_t count = 0;
        if (!FrameEncoder_Dict(frame, kind == FrameCompression::Dict8 ? 8 : 6, stream, count)) {
            return false;
        }
        w.U32(count).Raw(stream);
        break;
    }
    default:
        return false;
    }
    data = w.Bytes();
    return true;
}
