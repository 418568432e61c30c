// Fuzz target for camera pictures: any bytes decode without leaving the picture, and both strip decoders agree.
#include "engine/render/CameraImage.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool built = (CameraImage_BuildTables(11, 6, 0), true);
    static std::vector<uint16_t> pixels(kCameraImageHeight * kCameraImageVramStride);
    static std::vector<uint16_t> work(kCameraImageWorkWords), reference(kCameraImageWorkWords);
    (void)built;
    const std::span<const uint8_t> bytes(data, size);
    CameraImage_DecodePicture(bytes, work, {pixels, kCameraImageVramStride});

    // The whole input as one strip stream: the table decoder must give exactly the reference's words.
    const CameraImageVlcResult a = CameraImage_DecodeVlc(bytes, work);
    const CameraImageVlcResult b = CameraImage_DecodeVlcReference(bytes, reference);
    if (a.status != b.status || a.wordCount != b.wordCount) {
        std::abort();
    }
    for (size_t i = 0; i < a.wordCount; ++i) {
        if (work[i] != reference[i]) {
            std::abort();
        }
    }
    return 0;
}
