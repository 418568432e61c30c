// Decoders of the compressed frame images of 'Anim' resources, each bounded by its input and its output buffer.
#include "engine/render/FrameCodec.h"

#include "PSXEmu/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace {

// Expands compressed frame images into a caller's buffer. FrameCodec_DecodeImage computes the
// frame size, picks a decoder by compression kind and passes it the data, past a leading length or
// count where the kind has one. The decoders check their input and output limits and return a
// status with a byte count, which on failure tells how far the output had got. Two bit readers
// serve them: FieldReader for the 4- and 6-bit runs and DictReader for the dictionary kinds.
FrameCodecResult Fail(FrameCodecStatus status, size_t done)
{
    return {status, uint32_t(done)};
}

// memset and memcpy that accept the null pointers of empty spans.
void Zero(uint8_t* dst, size_t n)
{
    if (n) {
        std::memset(dst, 0, n);
    }
}
void Copy(uint8_t* dst, const uint8_t* src, size_t n)
{
    if (n) {
        std::memcpy(dst, src, n);
    }
}

// Fields of 'bits' bits packed least significant bit first into consecutive bytes. This is the stream the
// word-wise readers of the run formats see; fetching a byte at a time lets a stream end at its last field
// instead of at the next word boundary. A field that needs bits past the data fails the reader.
class FieldReader
{
public:
    FieldReader(std::span<const uint8_t> data, int bits) : in_(data.data(), data.size()), bits_(bits) {}

    bool Ok() const { return ok_; }

    // Tops up the accumulator by whole bytes and takes the field from its low end. With 6-bit
    // fields, bytes 0x41 and 0x02 give 1, then 9. Once a read has failed, later ones fail too and
    // return 0, so a caller may test Ok after a batch of reads.
    uint32_t Read()
    {
        while (count_ < bits_) {
            if (!in_.Has(1)) {
                ok_ = false;
                return 0;
            }
            acc_ |= uint32_t(in_.U8()) << count_;
            count_ += 8;
        }
        uint32_t v = acc_ & ((1u << bits_) - 1);
        acc_ >>= bits_;
        count_ -= bits_;
        return v;
    }

private:
    ByteReader in_;
    uint32_t acc_ = 0;
    int count_ = 0;
    int bits_;
    bool ok_ = true;
};

// The s16 width and s16 row count that start the run kinds.
struct RunHeader
{
    int width = 0;
    int rows = 0;
};

FrameCodecStatus ReadRunHeader(std::span<const uint8_t> input, RunHeader& header)
{
    ByteReader r(input.data(), input.size());
    header.width = r.S16();
    header.rows = r.S16();
    if (!r.Ok()) {
        return FrameCodecStatus::InputEnds;
    }
    // Negative sizes are refused here because the decoders turn them into size_t, where they would
    // become huge. Zero passes and gives an empty frame.
    if (header.width < 0 || header.rows < 0) {
        return FrameCodecStatus::BadHeader;
    }
    return FrameCodecStatus::Ok;
}

} // namespace

const char* FrameCodec_StatusText(FrameCodecStatus status)
{
    switch (status) {
    case FrameCodecStatus::Ok:
        return "ok";
    case FrameCodecStatus::InputEnds:
        return "frame data ends before the frame";
    case FrameCodecStatus::OutputFull:
        return "frame larger than its buffer";
    case FrameCodecStatus::BadHeader:
        return "bad frame size, depth or symbol width";
    case FrameCodecStatus::BadReference:
        return "LZ copy before the start of the frame";
    case FrameCodecStatus::BadPairTable:
        return "dictionary pair table runs past its end";
    case FrameCodecStatus::ChainTooDeep:
        return "dictionary symbol nests too deep";
    case FrameCodecStatus::UnknownKind:
        return "unknown frame compression";
    }
    return "unknown frame codec status";
}

// Rounds a row up to whole 4-byte words: 9 pixels take 8 bytes at 4 bits, 12 at 8 bits and 20 at
// 16 bits. An unknown depth returns 0, which DecodeImage uses to reject it.
uint32_t FrameCodec_RowBytes(int width, int bitsPerPixel)
{
    if (width < 0) {
        return 0;
    }
    uint32_t w = uint32_t(width);
    switch (bitsPerPixel) {
    case 4:
        return (w + 7) / 8 * 4;
    case 8:
        return (w + 3) / 4 * 4;
    case 16:
        return (w + 1) / 2 * 4;
    default:
        return 0;
    }
}

FrameCodecResult FrameCodec_DecodeByteRuns(std::span<const uint8_t> input, uint32_t inputLength,
                                           std::span<uint8_t> output, uint32_t outputLength)
{
    if (outputLength > output.size()) {
        return Fail(FrameCodecStatus::OutputFull, 0);
    }
    if (inputLength > input.size()) {
        return Fail(FrameCodecStatus::InputEnds, 0);
    }
    // Cleared in whole words as far as the buffer has them.
    Zero(output.data(), std::min<size_t>((size_t(outputLength) + 3) / 4 * 4, output.size()));
    ByteReader in(input.data(), inputLength);
    size_t out = 0;
    while (in.Remaining() > 0 && out < outputLength) {
        uint8_t c = in.U8();
        // Bit 0x20 marks literal bytes: 0x22 copies the next 3, while 0x05 skips 6.
        if (c & 0x20) {
            size_t n = (c & 0x1F) + 1;
            if (!in.Has(n)) {
                return Fail(FrameCodecStatus::InputEnds, out);
            }
            // A run that passes the end of the output is cut, yet its full length must be present
            // in the input and is stepped over.
            size_t m = std::min<size_t>(n, outputLength - out);
            Copy(output.data() + out, in.Here(), m);
            in.Skip(n);
            out += m;
        } else {
            // Every other bit counts: 0x40 skips 65 bytes.
            out += std::min<size_t>(size_t(c) + 1, outputLength - out);
        }
    }
    // Input that ends between runs is no error; the rest of the output stays zero.
    return {FrameCodecStatus::Ok, uint32_t(out)};
}

// Every 3 input bytes give four 6-bit values, and up to 3 leftover bytes are copied unchanged. An
// output of 10 bytes is two groups and a tail of 2, so it needs 8 bytes of input.
FrameCodecResult FrameCodec_Unpack6(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t outputLength)
{
    if (outputLength > output.size()) {
        return Fail(FrameCodecStatus::OutputFull, 0);
    }
    size_t groups = outputLength / 4;
    size_t tail = outputLength % 4;
    if (groups * 3 + tail > input.size()) {
        return Fail(FrameCodecStatus::InputEnds, 0);
    }
    const uint8_t* in = input.data();
    uint8_t* out = output.data();
    for (size_t g = 0; g < groups; ++g, in += 3, out += 4) {
        // Bytes 0x81, 0x30 and 0x10 form 0x103081, which splits into 1, 2, 3 and 4.
        uint32_t v = uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16);
        out[0] = uint8_t(v & 63);
        out[1] = uint8_t((v >> 6) & 63);
        out[2] = uint8_t((v >> 12) & 63);
        out[3] = uint8_t((v >> 18) & 63);
    }
    Copy(out, in, tail);
    return {FrameCodecStatus::Ok, outputLength};
}

// Each row is a series of pairs, a count of zeros and a count of values, followed by the values
// themselves, all in 6-bit fields. The size comes from the data's own header. A pair of two zeros
// makes no progress in the row but uses up input, so the loop still ends.
FrameCodecResult FrameCodec_DecodeRuns6(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    RunHeader h;
    if (FrameCodecStatus s = ReadRunHeader(input, h); s != FrameCodecStatus::Ok) {
        return Fail(s, 0);
    }
    if (size_t(h.rows) * FrameCodec_RowBytes(h.width, 8) > output.size()) {
        return Fail(FrameCodecStatus::OutputFull, 0);
    }
    // The header was read without error, so at least 4 bytes are there to step over.
    FieldReader fields(input.subspan(4), 6);
    uint8_t* dst = output.data();
    const size_t cap = output.size();
    size_t out = 0;
    for (int row = 0; row < h.rows; ++row) {
        size_t done = 0;
        while (done < size_t(h.width)) {
            uint32_t skip = fields.Read();
            uint32_t count = fields.Read();
            // Both counts must be valid before they are used, as a failed read returns 0 and would
            // otherwise pass for an empty run.
            if (!fields.Ok()) {
                return Fail(FrameCodecStatus::InputEnds, out);
            }
            // Runs that pass the row width push the rest of the frame on; they must still fit the buffer.
            if (skip + count > cap - out) {
                return Fail(FrameCodecStatus::OutputFull, out);
            }
            Zero(dst + out, skip);
            out += skip;
            for (uint32_t i = 0; i < count; ++i) {
                // Values past the end of the input come back as 0 and are caught by one test after
                // the loop; the space check above already covers the writes.
                dst[out++] = uint8_t(fields.Read());
            }
            if (!fields.Ok()) {
                return Fail(FrameCodecStatus::InputEnds, out);
            }
            done += skip + count;
        }
        // The padding to a multiple of 4 is stepped over, not written.
        size_t pad = (4 - done % 4) % 4;
        // Padding depends on what the row really produced, not on its nominal width: 10 pixels
        // need 2 more, and a row that ran on to 13 needs 3.
        if (pad > cap - out) {
            return Fail(FrameCodecStatus::OutputFull, out);
        }
        out += pad;
    }
    return {FrameCodecStatus::Ok, uint32_t(out)};
}

// Works like the 6-bit runs but with 4-bit fields and two pixels to a byte. Positions and limits
// are counted in pixels and halved, rounding up, for the result.
FrameCodecResult FrameCodec_DecodeNibbleRuns(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    RunHeader h;
    if (FrameCodecStatus s = ReadRunHeader(input, h); s != FrameCodecStatus::Ok) {
        return Fail(s, 0);
    }
    if (size_t(h.rows) * FrameCodec_RowBytes(h.width, 4) > output.size()) {
        return Fail(FrameCodecStatus::OutputFull, 0);
    }
    FieldReader fields(input.subspan(4), 4);
    uint8_t* dst = output.data();
    const size_t capPixels = output.size() * 2;
    size_t pixel = 0; // output position in pixels; even pixels start a byte
    auto put = [&](uint32_t v) {
        // The even pixel sets the whole byte, which clears what the buffer held; the odd one then
        // adds the upper half. Pixels 5 and 10 give 0x05, then 0xA5. This needs pixels to be put
        // strictly in order.
        if (pixel & 1) {
            dst[pixel >> 1] |= uint8_t(v << 4);
        } else {
            dst[pixel >> 1] = uint8_t(v);
        }
        ++pixel;
    };
    for (int row = 0; row < h.rows; ++row) {
        size_t done = 0;
        while (done < size_t(h.width)) {
            uint32_t skip = fields.Read();
            uint32_t count = fields.Read();
            if (!fields.Ok()) {
                return Fail(FrameCodecStatus::InputEnds, (pixel + 1) / 2);
            }
            if (skip + count > capPixels - pixel) {
                return Fail(FrameCodecStatus::OutputFull, (pixel + 1) / 2);
            }
            for (uint32_t i = 0; i < skip; ++i) {
                put(0);
            }
            for (uint32_t i = 0; i < count; ++i) {
                put(fields.Read());
            }
            if (!fields.Ok()) {
                return Fail(FrameCodecStatus::InputEnds, (pixel + 1) / 2);
            }
            done += skip + count;
        }
        // Eight pixels fill a 4-byte word, so a row of 10 gets 6 more. Here the padding is written
        // as zeros, and the next row starts on a byte boundary.
        size_t pad = (8 - done % 8) % 8;
        if (pad > capPixels - pixel) {
            return Fail(FrameCodecStatus::OutputFull, (pixel + 1) / 2);
        }
        for (size_t i = 0; i < pad; ++i) {
            put(0);
        }
    }
    return {FrameCodecStatus::Ok, uint32_t((pixel + 1) / 2)};
}

// Returns the length stated in the block's first 4 bytes as the result's size, without looking at
// the data behind it. A caller can size the output buffer from it.
FrameCodecResult FrameCodec_LzOutputSize(std::span<const uint8_t> block)
{
    ByteReader r(block.data(), block.size());
    uint32_t length = r.U32();
    if (!r.Ok()) {
        return Fail(FrameCodecStatus::InputEnds, 0);
    }
    return {FrameCodecStatus::Ok, length};
}

namespace {

// n bytes from a source apart from the destination, in whole 8- and 4-byte pieces (the last piece overlapping
// the one before it).
inline void CopyApart(uint8_t* to, const uint8_t* from, size_t n)
{
    if (n >= 8) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::memcpy(to + i, from + i, 8);
        }
        if (i < n) {
            // The last piece ends exactly at n: for 13 bytes it covers 5 to 12 and writes 5 to 7 a
            // second time with the same values. That avoids a byte loop and stays within n.
            std::memcpy(to + n - 8, from + n - 8, 8);
        }
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    }
}

} // namespace

// Rebuilds the output from literal runs and copies of earlier output until the stated length is
// reached. Input beyond that point is ignored, and a length of zero succeeds without output.
FrameCodecResult FrameCodec_DecompressLz(std::span<const uint8_t> block, std::span<uint8_t> output)
{
    ByteReader head(block.data(), block.size());
    const uint32_t length = head.U32();
    if (!head.Ok()) {
        return Fail(FrameCodecStatus::InputEnds, 0);
    }
    if (length > output.size()) {
        return Fail(FrameCodecStatus::OutputFull, 0);
    }
    const uint8_t* in = block.data() + 4;
    const uint8_t* const end = block.data() + block.size();
    uint8_t* dst = output.data();
    size_t out = 0;
    while (out < length) {
        if (in == end) {
            return Fail(FrameCodecStatus::InputEnds, out);
        }
        const uint8_t c = *in++;
        // A control byte below 0x80 starts a literal run of its value plus one, so 1 to 128 bytes.
        if (c < 0x80) {
            // A run that passes the output length is cut there, so only the bytes used must be present; a run
            // the input cannot fill is left zero.
            const size_t n = std::min<size_t>(size_t(c) + 1, length - out);
            if (size_t(end - in) < n) {
                std::memset(dst + out, 0, n);
                return Fail(FrameCodecStatus::InputEnds, out);
            }
            CopyApart(dst + out, in, n);
            in += n;
            out += n;
        } else {
            if (in == end) {
                return Fail(FrameCodecStatus::InputEnds, out);
            }
            const uint8_t d = *in++;
            // The low two bits of the control byte extend the distance, and the five above them
            // hold the length less 3. Control 0x85 with 0x10 means 4 bytes from 273 back.
            // Distances reach 1024 and lengths 34.
            const size_t distance = size_t(c & 3) * 256 + d + 1;
            const size_t n = std::min<size_t>(((c >> 2) & 31) + 3, length - out);
            // A copy may reach back to the first output byte but not before it, where it would
            // read outside the buffer.
            if (distance > out) {
                return Fail(FrameCodecStatus::BadReference, out);
            }
            // An overlapping copy repeats the pattern; from 8 bytes back each 8-byte piece reads bytes already
            // final, so it may be read whole before it is written.
            uint8_t* to = dst + out;
            const uint8_t* from = to - distance;
            if (distance >= 8) {
                CopyApart(to, from, n);
            } else if (distance == 1) {
                std::memset(to, from[0], n);
            } else {
                // At distances 2 to 7 each byte may depend on one just written, so they go one at
                // a time: with A B before it, distance 2 and length 5 give A B A B A.
                for (size_t i = 0; i < n; ++i) {
                    to[i] = from[i];
                }
            }
            out += n;
        }
    }
    return {FrameCodecStatus::Ok, length};
}

namespace {

// The dictionary stream's reader: u16 words OR-ed in above the valid bits whenever fewer than 16 remain. The
// load position decides where blocks end, so it is kept exactly; words past the data read as zero, and only a
// symbol that needs bits past the data fails.
class DictReader
{
public:
    DictReader(std::span<const uint8_t> data, int bits)
        : data_(data), bits_(bits), limitBits_(uint64_t(data.size()) * 8)
    {
    }

    bool Ok() const { return ok_; }
    // Counts bytes loaded, not bytes used, so it runs ahead of the symbols: two 8-bit reads from
    // the start leave it at 4.
    uint64_t LoadPos() const { return pos_; }

    uint32_t Read()
    {
        // At most 15 bits are left when a word is added, so the accumulator holds no more than 31.
        if (count_ < 16) {
            uint32_t lo = pos_ < data_.size() ? data_[pos_] : 0;
            uint32_t hi = pos_ + 1 < data_.size() ? data_[pos_ + 1] : 0;
            acc_ |= (lo | (hi << 8)) << count_;
            pos_ += 2;
            count_ += 16;
        }
        // The end is judged by the bits consumed, because the load position may already lie past
        // the data while valid symbols remain.
        if (consumed_ + uint64_t(bits_) > limitBits_) {
            ok_ = false;
            return 0;
        }
        consumed_ += bits_;
        uint32_t v = acc_ & ((1u << bits_) - 1);
        acc_ >>= bits_;
        count_ -= bits_;
        return v;
    }

private:
    std::span<const uint8_t> data_;
    int bits_;
    uint64_t limitBits_;
    uint64_t consumed_ = 0;
    uint64_t pos_ = 0;
    uint32_t acc_ = 0;
    int count_ = 0;
    bool ok_ = true;
};

constexpr int kDictStackSize = 256;

} // namespace

// Decodes blocks that each carry a table of symbol pairs and then a list of symbols to expand
// through it. A symbol is literal when its left entry is itself; otherwise it stands for its left
// symbol followed by its right one. Blocks follow each other until the reader's load position
// reaches the end computed from symbolCount.
FrameCodecResult FrameCodec_DecompressDict(std::span<const uint8_t> input, std::span<uint8_t> output,
                                           uint32_t symbolCount, int symbolBits)
{
    if (symbolBits != 6 && symbolBits != 8) {
        return Fail(FrameCodecStatus::BadHeader, 0);
    }
    const uint32_t n = 1u << symbolBits;
    const uint32_t h = n / 2 - 1;
    // The product is taken in 64 bits, since a large symbol count times 8 would overflow 32.
    const uint64_t end = uint64_t(symbolCount) * uint64_t(symbolBits) / 8;
    if (end > input.size()) {
        return Fail(FrameCodecStatus::InputEnds, 0);
    }
    DictReader in(input, symbolBits);
    uint8_t left[256];
    uint8_t right[256];
    uint8_t stack[kDictStackSize];
    uint8_t* dst = output.data();
    const size_t cap = output.size();
    size_t out = 0;
    while (in.LoadPos() < end) {
        // Each block starts with all symbols literal, so pairs of the previous block don't carry
        // over.
        for (uint32_t c = 0; c < n; ++c) {
            left[c] = uint8_t(c);
            right[c] = 0;
        }
        // Pair table: runs of literal entries and runs of entries read from the stream.
        uint32_t c = 0;
        while (c < n) {
            uint32_t v = in.Read();
            // Values above h skip literal entries, smaller ones announce v + 1 entries to read.
            // With 8-bit symbols h is 127, so 130 skips 3 literals and then reads one entry, while
            // 4 reads five.
            if (v > h) {
                if (v - h > n - c) {
                    return Fail(FrameCodecStatus::BadPairTable, out);
                }
                c += v - h; // literals: left[c] = c already
                v = 0;
            }
            // Literals may fill the table exactly, and then no entry follows them.
            if (c == n) {
                break;
            }
            if (v + 1 > n - c) {
                return Fail(FrameCodecStatus::BadPairTable, out);
            }
            for (uint32_t i = 0; i <= v; ++i, ++c) {
                left[c] = uint8_t(in.Read());
                // An entry equal to its own index is a literal, and the stream holds no right half
                // for it.
                if (left[c] != c) {
                    right[c] = uint8_t(in.Read());
                }
            }
            if (!in.Ok()) {
                return Fail(FrameCodecStatus::InputEnds, out);
            }
        }
        uint32_t hi = in.Read();
        uint32_t lo = in.Read();
        if (!in.Ok()) {
            return Fail(FrameCodecStatus::InputEnds, out);
        }
        // Counts the symbols stored in the block, not the bytes they expand to. In 8-bit data, 2
        // and 5 mean 2 * 256 + 5 = 517.
        const uint32_t length = hi * n + lo;
        uint32_t read = 0;
        int sp = 0;
        for (;;) {
            uint32_t s;
            // Pending right halves come before new input, so the block ends just when its symbols
            // are read and the stack is empty.
            if (sp > 0) {
                s = stack[--sp];
            } else {
                if (read == length) {
                    break;
                }
                s = in.Read();
                ++read;
                if (!in.Ok()) {
                    return Fail(FrameCodecStatus::InputEnds, out);
                }
            }
            // Follows left halves down to a literal and stacks the right halves for later. If 200
            // is the pair (65, 66) and 201 is (200, 67), symbol 201 stacks 67 and 66, then writes
            // 65, 66, 67.
            while (left[s] != s) {
                // A table whose left halves form a loop would go on for ever without this limit.
                // One that loops through its right halves writes a byte each time round and ends
                // at the output check instead.
                if (sp == kDictStackSize) {
                    return Fail(FrameCodecStatus::ChainTooDeep, out);
                }
                stack[sp++] = right[s];
                s = left[s];
            }
            if (out == cap) {
                return Fail(FrameCodecStatus::OutputFull, out);
            }
            dst[out++] = uint8_t(s);
        }
    }
    return {FrameCodecStatus::Ok, uint32_t(out)};
}

FrameCodecResult FrameCodec_DecodeImage(const FrameImageInfo& image, std::span<const uint8_t> data,
                                        std::span<uint8_t> output)
{
    const uint32_t rowBytes = FrameCodec_RowBytes(image.width, image.bitsPerPixel);
    // A row size of 0 is valid for an image of width 0; otherwise it means a negative width or an
    // unknown depth.
    if (rowBytes == 0 && image.width != 0) {
        return Fail(FrameCodecStatus::BadHeader, 0);
    }
    if (image.height < 0) {
        return Fail(FrameCodecStatus::BadHeader, 0);
    }
    const uint64_t frameSize = uint64_t(rowBytes) * uint64_t(image.height);
    auto needFrame = [&]() { return frameSize <= output.size(); };
    ByteReader head(data.data(), data.size());
    switch (image.kind) {
    case FrameCompression::Raw:
        if (!needFrame()) {
            return Fail(FrameCodecStatus::OutputFull, 0);
        }
        if (frameSize > data.size()) {
            return Fail(FrameCodecStatus::InputEnds, 0);
        }
        Copy(output.data(), data.data(), size_t(frameSize));
        return {FrameCodecStatus::Ok, uint32_t(frameSize)};
    case FrameCompression::ByteRuns: {
        if (!needFrame()) {
            return Fail(FrameCodecStatus::OutputFull, 0);
        }
        uint32_t inputLength = head.U32();
        if (!head.Ok()) {
            return Fail(FrameCodecStatus::InputEnds, 0);
        }
        FrameCodecResult r = FrameCodec_DecodeByteRuns(data.subspan(4), inputLength, output, uint32_t(frameSize));
        // The decoder cleared the whole frame first, so a stream that stopped early still yields a
        // full frame, and its size is reported as such.
        return r.Ok() ? FrameCodecResult{FrameCodecStatus::Ok, uint32_t(frameSize)} : r;
    }
    case FrameCompression::Packed6:
        if (!needFrame()) {
            return Fail(FrameCodecStatus::OutputFull, 0);
        }
        if (data.size() < 4) {
            return Fail(FrameCodecStatus::InputEnds, 0);
        }
        // The 4 bytes before the packed data are stepped over unread; the amount to unpack follows
        // from the frame size.
        return FrameCodec_Unpack6(data.subspan(4), output, uint32_t(frameSize));
    case FrameCompression::Runs6:
        // These runs carry their own width and row count, so the decoder checks the buffer against
        // those and not against the frame size. The nibble runs do the same.
        return FrameCodec_DecodeRuns6(data, output);
    case FrameCompression::Lz:
    case FrameCompression::LzAlt:
        return FrameCodec_DecompressLz(data, output);
    case FrameCompression::NibbleRuns:
        return FrameCodec_DecodeNibbleRuns(data, output);
    case FrameCompression::Dict8:
    case FrameCompression::Dict6: {
        if (!needFrame()) {
            return Fail(FrameCodecStatus::OutputFull, 0);
        }
        uint32_t symbols = head.U32();
        if (!head.Ok()) {
            return Fail(FrameCodecStatus::InputEnds, 0);
        }
        int bits = image.kind == FrameCompression::Dict8 ? 8 : 6;
        FrameCodecResult r = FrameCodec_DecompressDict(data.subspan(4), output, symbols, bits);
        if (!r.Ok()) {
            return r;
        }
        // Dictionary data may end before the frame is full. The rest is cleared so that no old
        // buffer contents show, while output longer than the frame keeps its own size.
        if (r.size < frameSize) {
            Zero(output.data() + r.size, size_t(frameSize) - r.size);
            r.size = uint32_t(frameSize);
        }
        return r;
    }
    }
    // Reached by kind values that match no case above, as can happen when the kind is a number
    // taken from data.
    return Fail(FrameCodecStatus::UnknownKind, 0);
}
