// Fuzz target for the frame decompressors, one target for all kinds: byte 0 picks the compression kind (9 is an
// unknown one), bytes 1 and 2 the image's width and height, byte 3 its depth; the rest is the image data.
#include "engine/render/FrameCodec.h"
#include "tools/datakit/FrameEncoder.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    static const int kDepths[4] = {4, 8, 16, 5};
    const FrameImageInfo image{data[1], data[2], kDepths[data[3] & 3], FrameCompression(data[0] % 10)};
    const size_t rowBytes = FrameCodec_RowBytes(image.width, image.bitsPerPixel);
    // The animation's work buffer, (row bytes + 3) x height + 8, held exactly so that any overrun shows.
    const size_t capacity = (rowBytes + 3) * size_t(image.height) + 8;
    std::vector<uint8_t> input(data + 4, data + size);
    std::vector<uint8_t> output(capacity);
    FrameCodecResult r = FrameCodec_DecodeImage(image, input, output);
    if (r.size > capacity) {
        std::abort();
    }
    // Frames of the byte-oriented kinds must survive a trip through the data kit's encoder.
    const size_t frameSize = rowBytes * size_t(image.height);
    bool byteKind = image.kind == FrameCompression::Raw || image.kind == FrameCompression::ByteRuns ||
                    image.kind == FrameCompression::Packed6 || image.kind == FrameCompression::Lz ||
                    image.kind == FrameCompression::LzAlt || image.kind == FrameCompression::Dict8 ||
                    image.kind == FrameCompression::Dict6;
    if (r.Ok() && byteKind && r.size == frameSize && frameSize <= 4096) {
        std::vector<uint8_t> frame(output.begin(), output.begin() + std::ptrdiff_t(frameSize));
        std::vector<uint8_t> again;
        if (!FrameEncoder_Encode(image.kind, image, frame, again)) {
            std::abort();
        }
        std::vector<uint8_t> check(frameSize);
        if (!FrameCodec_DecodeImage(image, again, check).Ok() || check != frame) {
            std::abort();
        }
    }
    return 0;
}
