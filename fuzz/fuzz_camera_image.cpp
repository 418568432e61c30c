// Fuzz target for camera pictures, differential: byte 0 picks the pixel layout, the work block's size and whether
// the rest is a whole picture or one strip (at a column byte 1 gives); the fast decoders and the plain reference
// decoders must give the same status and every pixel alike, and the table decoder of the strip words the same
// words as the reference.
#include "engine/render/CameraImage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kUntouched = 0xA5A5;

struct Side
{
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kCameraImageHeight * kCameraImageVramStride);
    std::vector<uint16_t> work = std::vector<uint16_t>(kCameraImageWorkWords);
    CameraImageTarget Reset()
    {
        static_assert(kUntouched == 0xA5A5, "both bytes alike, so a byte fill makes it");
        std::memset(pixels.data(), 0xA5, pixels.size() * sizeof(uint16_t));
        std::memset(work.data(), 0, work.size() * sizeof(uint16_t));
        return {pixels, kCameraImageVramStride};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Side fast, plain;
    // 565 and 555 red-high, 555 blue-high. Only the colour tables depend on the layout: the code tables are built
    // once and each layout's colour tables kept, so a change of layout between inputs costs a copy.
    static const auto kColours = [] {
        static const uint32_t kShifts[3][3] = {{11, 6, 0}, {10, 5, 0}, {0, 5, 10}};
        std::array<decltype(CameraImage_ColourTables), 3> colours{};
        for (size_t i = 0; i < colours.size(); ++i) {
            CameraImage_BuildTables(kShifts[i][0], kShifts[i][1], kShifts[i][2]);
            colours[i] = CameraImage_ColourTables;
        }
        return colours;
    }();
    if (size < 2) {
        return 0;
    }
    CameraImage_ColourTables = kColours[size_t((data[0] & 3) % 3)];
    // A full work block, or one cut short so that running out of it is reached with little data.
    const size_t workWords = data[0] & 4 ? 64 + size_t(data[1]) * 4 : kCameraImageWorkWords;
    const bool strip = data[0] & 8;
    const std::span<const uint8_t> bytes(data + 2, size - 2);

    const CameraImageTarget a = fast.Reset(), b = plain.Reset();
    const std::span<uint16_t> fastWork = std::span(fast.work).first(workWords);
    const std::span<uint16_t> plainWork = std::span(plain.work).first(workWords);
    CameraImageStatus sa, sb;
    if (strip) {
        const int x = (data[1] % (kCameraImageStripCount + 1)) * kCameraImageStripWidth - (data[1] >> 7);
        sa = CameraImage_DecodeStrip(bytes, fastWork, a, x);
        sb = CameraImage_DecodeStripReference(bytes, plainWork, b, x);
    } else {
        sa = CameraImage_DecodePicture(bytes, fastWork, a);
        sb = CameraImage_DecodePictureReference(bytes, plainWork, b);
    }
    if (sa != sb || fast.pixels != plain.pixels) {
        std::abort();
    }

    // The whole input as one strip stream: the table decoder gives exactly the reference's words.
    const CameraImageVlcResult wa = CameraImage_DecodeVlc(bytes, fastWork);
    const CameraImageVlcResult wb = CameraImage_DecodeVlcReference(bytes, plainWork);
    if (wa.status != wb.status || wa.wordCount != wb.wordCount ||
        !std::equal(fastWork.begin(), fastWork.begin() + std::ptrdiff_t(wa.wordCount), plainWork.begin())) {
        std::abort();
    }
    return 0;
}
