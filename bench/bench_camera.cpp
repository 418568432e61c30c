// C1: decoding a whole camera picture into the video memory against a memcpy of the same 307,200 bytes.
#include "engine/render/CameraImage.h"
#include "tools/datakit/CameraEncoder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kPictureBytes = size_t(kCameraImageWidth) * kCameraImageHeight * 2;

void BM_FloorMemcpyCameraPicture(benchmark::State& state)
{
    // Both buffers are written here, ahead of the loop, so first-touch page costs stay out of the
    // timing.
    std::vector<uint8_t> src(kPictureBytes, 0x5A), dst(kPictureBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kPictureBytes);
        // This and the clobber below make the copy observable; otherwise the compiler could drop
        // it as a dead store.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}
BENCHMARK(BM_FloorMemcpyCameraPicture);

void BM_CameraPictureDecode(benchmark::State& state)
{
    // Tables, encoded stream and buffers are made once before the loop, leaving the decode call as
    // the timed work.
    CameraImage_BuildTables(11, 6, 0);
    const auto bits = CameraEncoder_EncodePicture(TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 1));
    std::vector<uint16_t> vram(1024 * 512);
    std::vector<uint16_t> work(kCameraImageWorkWords);
    // The offset and stride count 16-bit words, not bytes.
    const CameraImageTarget target{std::span(vram).subspan(kCameraImageVramTop * kCameraImageVramStride),
                                   kCameraImageVramStride};
    for (auto _ : state) {
        benchmark::DoNotOptimize(CameraImage_DecodePicture(bits, work, target));
        benchmark::ClobberMemory();
    }
    // Counts decoded bytes, not stream bytes, so the rate compares directly with the memcpy's.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
    state.counters["stream_bytes"] = double(bits.size());
}
BENCHMARK(BM_CameraPictureDecode);

} // namespace
