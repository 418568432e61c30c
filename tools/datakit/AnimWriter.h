// Writes 'Anim' resource data: palettes, frame images encoded in any compression kind, frame records with
// points and events, and frame sets placed at the offsets the caller names.
#pragma once

#include "engine/render/FrameCodec.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

struct AnimWriterPoint
{
    int16_t x, y;
};

struct AnimWriterFrame
{
    // Offset of the frame's image, or with a shared image the word u | v << 8 | width << 16 | height << 24.
    uint32_t image = 0;
    std::vector<AnimWriterPoint> points;
    // Each event: callback index, then its argument words.
    std::vector<std::vector<uint32_t>> events;
};

class AnimWriter
{
public:
    AnimWriter();

    // Offset of a palette record of the given console colours (16, 64 or 256 of them).
    uint32_t AddPalette(const std::vector<uint16_t>& colours);
    // Offset of an image record holding frame (decoded rows of FrameCodec_RowBytes) in the given kind; 0 when
    // the encoder refuses the frame.
    uint32_t AddImage(uint32_t paletteAt, int width, int height, int bitsPerPixel, FrameCompression kind,
                      std::span<const uint8_t> frame);
    // An image record with the given bytes after its 8-byte head, as they are (for broken data).
    uint32_t AddRawImage(uint32_t paletteAt, int width, int height, int bitsPerPixel, uint8_t kind,
                         const std::vector<uint8_t>& data);
    void SetSharedImage(uint32_t imageAt);
    // Keeps the bytes of a frame set of frameCount frames at offset free for AddSet; false when the place is
    // misaligned, inside the header or taken.
    bool ReserveSet(uint32_t offset, uint16_t frameCount);
    // Writes a frame set at offset (reserving it when not done yet) and its frame records in free space.
    bool AddSet(uint32_t offset, uint16_t delay, uint16_t loopStart, bool loop,
                const std::vector<AnimWriterFrame>& frames);
    // Offset of a frame record on its own.
    uint32_t AddFrame(const AnimWriterFrame& frame);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    struct Span
    {
        uint32_t begin, end;
    };
    bool Free(uint32_t begin, uint32_t end) const;
    // The lowest free offset (multiple of 4) for size bytes, marked used.
    uint32_t Place(uint32_t size);
    void Put(uint32_t at, const std::vector<uint8_t>& data);

    std::vector<uint8_t> bytes_;
    // Taken bytes, used or reserved: begin to end, disjoint, touching ones joined.
    void Take(uint32_t begin, uint32_t end);
    std::map<uint32_t, uint32_t> taken_;
    std::vector<Span> reserved_; // sets reserved but not written yet
};
