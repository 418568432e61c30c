/*
 * Builds a foreground command stream in memory by appending values low byte first. Sprites,
 * rectangles and packed blocks all open with the same six-word header, and the calls return the
 * writer so that they chain in stream order. Sprites raise a count, packing another writer adds
 * that writer's count, and Chunk puts the total in front of a copy of the stream. Chunk leaves the
 * writer unchanged, so the seeds take several variants from one writer.
 */
#include "tools/datakit/ForegroundWriter.h"

#include "tools/datakit/FrameEncoder.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

} // namespace

ForegroundWriter& ForegroundWriter::Header(uint16_t command, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e)
{
    for (uint16_t v : {command, a, b, c, d, e}) {
        Put16(stream, v);
    }
    return *this;
}

ForegroundWriter& ForegroundWriter::Bytes(const std::vector<uint8_t>& raw)
{
    stream.insert(stream.end(), raw.begin(), raw.end());
    return *this;
}

ForegroundWriter& ForegroundWriter::Sprite(int depth, int x, int y, int width, const std::vector<uint32_t>& masks)
{
    // The last header word is the row count, which tells how many masks follow: 16 rows take 12 +
    // 64 = 76 bytes.
    Header(0, uint16_t(depth), uint16_t(x), uint16_t(y), uint16_t(width), uint16_t(masks.size()));
    for (uint32_t m : masks) {
        Put32(stream, m);
    }
    ++sprites;
    return *this;
}

ForegroundWriter& ForegroundWriter::Rect(int depth, int x, int y, int width, int height)
{
    return Header(0xFFFE, uint16_t(depth), uint16_t(x), uint16_t(y), uint16_t(width), uint16_t(height));
}

ForegroundWriter& ForegroundWriter::Packed(const ForegroundWriter& inner, bool withEnd)
{
    std::vector<uint8_t> plain = inner.stream;
    // Six end words fill a whole 12-byte header. They go onto a copy, so the inner writer stays
    // usable.
    for (int i = 0; withEnd && i < 6; ++i) {
        Put16(plain, 0xFFFC);
    }
    const std::vector<uint8_t> packed = FrameEncoder_Lz(plain);
    // Both sizes are stored in 16 bits, so neither may exceed 65,535 bytes.
    Header(0xFFFD, uint16_t(plain.size()), uint16_t(packed.size()), 0, 0, 0);
    sprites += inner.sprites;
    return Bytes(packed);
}

std::vector<uint8_t> ForegroundWriter::Chunk(int countOverride, bool withEnd) const
{
    // The count word, then the stream (reserved first: the compiler's bounds check misreads a growing insert).
    std::vector<uint8_t> out;
    out.reserve(4 + stream.size() + 2);
    // One byte holds the count, up to 255; the resize zeroes the other three.
    out.push_back(uint8_t(countOverride >= 0 ? countOverride : sprites));
    out.resize(4, 0);
    out.insert(out.end(), stream.begin(), stream.end());
    if (withEnd) {
        Put16(out, 0xFFFF);
    }
    return out;
}

std::vector<FuzzSeed> ForegroundWriter_FuzzSeeds()
{
    const std::vector<uint32_t> pillar(16, 0x0000FF00u);
    ForegroundWriter inner;
    inner.Sprite(2, 96, 48, 32, pillar).Sprite(3, 128, 48, 32, {0xFFFFFFFFu, 0x1u});
    ForegroundWriter all;
    all.Sprite(0, 0, 0, 32, pillar).Sprite(1, 32, 16, 32, {0x80000001u}).Rect(1, 64, 0, 64, 32).Packed(inner);

    std::vector<FuzzSeed> seeds;
    seeds.push_back({"every_command", all.Chunk()});
    seeds.push_back({"rects_only", ForegroundWriter().Rect(0, 0, 224, 640, 16).Rect(3, 600, 0, 40, 240).Chunk()});
    // The true count is 4, two sprites outside and two in the packed block.
    seeds.push_back({"count_too_small", all.Chunk(1)});
    seeds.push_back({"no_end", all.Chunk(-1, false)});
    seeds.push_back({"rows_over_16", ForegroundWriter().Sprite(7, 10, 10, 40, std::vector<uint32_t>(20, 3)).Chunk()});
    seeds.push_back({"unknown_command", ForegroundWriter().Header(0x1234, 0, 0, 0, 0, 0).Chunk(4)});
    ForegroundWriter lying;
    // Promises 500 packed bytes although just the end word follows.
    lying.Header(0xFFFD, 4, 500, 0, 0, 0);
    std::vector<uint8_t> bad = lying.Chunk();
    seeds.push_back({"packed_length_past_end", bad});
    // A packed block whose stated unpacked size is smaller than what it unpacks to.
    ForegroundWriter small;
    small.Packed(inner);
    std::vector<uint8_t> shrunk = small.Chunk();
    // Bytes 6 and 7 are the stated unpacked size, after the four count bytes and the command word.
    // It drops from 108 to 8.
    shrunk[6] = 8;
    shrunk[7] = 0;
    seeds.push_back({"packed_larger_than_stated", shrunk});
    return seeds;
}
