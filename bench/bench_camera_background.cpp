// C1 (whole load): CameraBackground::LoadPicture of a camera picture from the resource heap into the locked
// video memory, work block included, against a memcpy of the 307,200 picture bytes.
#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/GameObject.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/CameraImage.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceHeap.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/TestPicture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_CameraBackgroundLoadPicture(benchmark::State& state)
{
    Arena_Init(32u << 20);
    ResourceHeap_Init();
    PSXEMU_Init(0);
    PSXEMU_SetDispType(DISPTYPE_RGB565);
    PSXEMU_VideoAlloc();
    CameraImage_BuildTables();
    PtrArray list(8);
    PtrArray* savedList = gObjectList;
    gObjectList = &list;
    const auto bits = CameraEncoder_EncodePicture(TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 1));
    ResourceHandle picture = ResourceHeap_Alloc(ResourceType_Make("Bits"), 125, uint32_t(bits.size()));
    if (!picture) {
        state.SkipWithError("no heap");
        return;
    }
    std::memcpy(ResourceHeap_Data(picture), bits.data(), bits.size());
    int32_t camera[2] = {0, 0};
    auto* background = new CameraBackground(picture, camera);
    for (auto _ : state) {
        background->LoadPicture(picture);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCameraImageWidth * kCameraImageHeight * 2);
    list.Remove(background);
    delete background;
    gObjectList = savedList;
    // Video memory stays: the benchmarks that run after this one in the same process draw into it.
}
BENCHMARK(BM_CameraBackgroundLoadPicture);

} // namespace
