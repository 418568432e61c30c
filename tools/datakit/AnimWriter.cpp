// 'Anim' writer: a placement allocator over the resource bytes so that frame sets sit where objects expect them.
#include "tools/datakit/AnimWriter.h"

#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/FrameEncoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Place starts its search here and the constructor marks these bytes taken, so no record gets
// offset 0 and AddImage can return 0 for a refusal.
constexpr uint32_t kHeaderSize = 28;

} // namespace

AnimWriter::AnimWriter() : bytes_(kHeaderSize, 0)
{
    Take(0, kHeaderSize);
}

// Ranges are half-open, so touching is allowed: with 0 to 28 taken, 28 to 40 is free.
bool AnimWriter::Free(uint32_t begin, uint32_t end) const
{
    // The last span starting at or before begin, and the first one after it, are the only ones it can meet.
    auto next = taken_.upper_bound(begin);
    if (next != taken_.end() && next->first < end) {
        return false;
    }
    return next == taken_.begin() || std::prev(next)->second <= begin;
}

// Expects a range that Free accepts. Neighbours that touch are merged: with 0 to 28 taken, adding
// 28 to 40 leaves one span, 0 to 40.
void AnimWriter::Take(uint32_t begin, uint32_t end)
{
    if (begin >= end) {
        return;
    }
    auto next = taken_.lower_bound(begin);
    if (next != taken_.begin() && std::prev(next)->second == begin) {
        --next;
        begin = next->first;
        next = taken_.erase(next);
    }
    if (next != taken_.end() && next->first == end) {
        end = next->second;
        taken_.erase(next);
    }
    taken_[begin] = end;
}

uint32_t AnimWriter::Place(uint32_t size)
{
    // Rounded up so that the next record is aligned too: 10 bytes take 12.
    size = (size + 3) & ~3u;
    uint32_t at = kHeaderSize;
    // Past each taken span that the bytes would meet, at the next multiple of 4.
    while (!Free(at, at + size)) {
        auto next = taken_.upper_bound(at);
        // The span that covers at, or else the next one. With 0 to 28 and 32 to 44 taken, 8 bytes
        // at 28 would meet the second span and go to 44, while 4 bytes still fit at 28.
        const auto meets = next != taken_.begin() && std::prev(next)->second > at ? std::prev(next) : next;
        at = std::max(at + 4, (meets->second + 3) & ~3u);
    }
    Take(at, at + size);
    return at;
}

void AnimWriter::Put(uint32_t at, const std::vector<uint8_t>& data)
{
    // Grows the buffer to a multiple of 4 and fills with zeros. Put does not look at taken_, so
    // the caller must have taken the range first.
    const size_t end = (size_t(at) + data.size() + 3) & ~size_t(3);
    if (bytes_.size() < end) {
        bytes_.resize(end, 0);
    }
    std::copy(data.begin(), data.end(), bytes_.begin() + at);
}

uint32_t AnimWriter::AddPalette(const std::vector<uint16_t>& colours)
{
    ByteWriter w;
    w.U32(uint32_t(colours.size()));
    for (uint16_t c : colours) {
        w.U16(c);
    }
    const uint32_t at = Place(uint32_t(w.Bytes().size()));
    Put(at, w.Bytes());
    return at;
}

uint32_t AnimWriter::AddRawImage(uint32_t paletteAt, int width, int height, int bitsPerPixel, uint8_t kind,
                                 const std::vector<uint8_t>& data)
{
    ByteWriter w;
    // Each U8 field keeps only the low byte, so a width of 300 is stored as 44; AddImage checks
    // the range before it gets here.
    w.U32(paletteAt).U8(uint32_t(width)).U8(uint32_t(height)).U8(uint32_t(bitsPerPixel)).U8(kind).Raw(data);
    const uint32_t at = Place(uint32_t(w.Bytes().size()));
    Put(at, w.Bytes());
    return at;
}

uint32_t AnimWriter::AddImage(uint32_t paletteAt, int width, int height, int bitsPerPixel, FrameCompression kind,
                              std::span<const uint8_t> frame)
{
    FrameImageInfo info;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bitsPerPixel;
    info.kind = kind;
    std::vector<uint8_t> data;
    if (width < 0 || width > 255 || height < 0 || height > 255 || !FrameEncoder_Encode(kind, info, frame, data)) {
        return 0;
    }
    return AddRawImage(paletteAt, width, height, bitsPerPixel, uint8_t(kind), data);
}

void AnimWriter::SetSharedImage(uint32_t imageAt)
{
    std::memcpy(&bytes_[8], &imageAt, 4);
}

bool AnimWriter::ReserveSet(uint32_t offset, uint16_t frameCount)
{
    // A set is an 8-byte head and a 4-byte offset for each frame: 3 frames take 20 bytes.
    const uint32_t end = offset + 8 + 4u * frameCount;
    if ((offset & 3) != 0 || offset < kHeaderSize || !Free(offset, end)) {
        return false;
    }
    // Kept in both places: taken_ keeps Place away from the bytes, and reserved_ lets AddSet
    // recognise them as its own.
    reserved_.push_back({offset, end});
    Take(offset, end);
    return true;
}

uint32_t AnimWriter::AddFrame(const AnimWriterFrame& frame)
{
    ByteWriter w;
    // The counts cover points and events, but no event's length is written; the argument words
    // simply follow one another.
    w.U32(frame.image).S16(int32_t(frame.points.size())).S16(int32_t(frame.events.size()));
    for (const AnimWriterPoint& p : frame.points) {
        w.S16(p.x).S16(p.y);
    }
    for (const std::vector<uint32_t>& e : frame.events) {
        for (uint32_t word : e) {
            w.U32(word);
        }
    }
    const uint32_t at = Place(uint32_t(w.Bytes().size()));
    Put(at, w.Bytes());
    return at;
}

bool AnimWriter::AddSet(uint32_t offset, uint16_t delay, uint16_t loopStart, bool loop,
                        const std::vector<AnimWriterFrame>& frames)
{
    const uint32_t end = offset + 8 + 4u * uint32_t(frames.size());
    // Only the exact range matches. Another frame count than the one reserved falls through to
    // Free, which refuses the taken bytes.
    auto reserved = std::find_if(reserved_.begin(), reserved_.end(),
                                 [&](const Span& s) { return s.begin == offset && s.end == end; });
    if (reserved != reserved_.end()) {
        reserved_.erase(reserved);
    } else if ((offset & 3) != 0 || offset < kHeaderSize || !Free(offset, end)) {
        return false;
    } else {
        // Taken before the frames are added, or AddFrame could place a record inside the set.
        Take(offset, end);
    }
    ByteWriter w;
    w.U16(delay).U16(uint32_t(frames.size())).U16(loopStart).U16(loop ? 2 : 0);
    for (const AnimWriterFrame& f : frames) {
        w.U32(AddFrame(f));
    }
    // Written last, because the offsets in it are known only once the frame records have been
    // placed.
    Put(offset, w.Bytes());
    return true;
}
