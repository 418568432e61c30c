// Fuzz target for a camera's 'FG1 ' chunk: the input is the chunk. It is read on its own (every sprite within
// the count, rows at most 16, depths 0-3), then made into an overlay over a camera background whose tiles are
// all dirty, rendered and drawn, so the masked copies run on whatever was read.
#include "effects/ForegroundOverlay.h"
#include "engine/core/GameObject.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeap.h"
#include "fuzz/VideoFuzz.h"

#include <cstdlib>
#include <cstring>
#include <span>

namespace {

int32_t gCamera[2] = {0, 0};
uint32_t* gOt = nullptr;

bool SetUp()
{
    FuzzVideo_SetUpDrawing();
    ObjectIds_StaticInit();
    gObjectList = new PtrArray(8);
    gOverlayDrawList = new PtrArray(4);
    ResourceHeap_Init();
    Vram_Reset();
    gCameraBackground = new CameraBackground(nullptr, gCamera);
    gOt = Arena_As<uint32_t>(Arena_Alloc(43 * 4));
    return gCameraBackground && gOt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    if (!ready) {
        std::abort();
    }
    if (size > 8192) {
        return 0;
    }
    const std::span<const uint8_t> chunk(data ? data : reinterpret_cast<const uint8_t*>(""), size);
    int sprites = 0;
    auto check = [&](const ForegroundItem& item) {
        if (item.depth > 3 || (item.command == 0 && item.rows > kForegroundMaxRows)) {
            std::abort();
        }
        sprites += item.command == 0;
    };
    ForegroundOverlay_ReadChunk(chunk, check);
    if (sprites > (size ? data[0] : 0)) {
        std::abort();
    }

    ResourceHandle block = ResourceHeap_Alloc(ResourceType_Make("FG1 "), 1, uint32_t(size));
    if (!block) {
        return 0;
    }
    // The block may be a little larger than asked: the overlay reads all of it, zero-padded.
    std::memset(ResourceHeap_Data(block), 0, ResourceHeap_GetHeader(block)->size - kResourceHeaderSize);
    if (size) {
        std::memcpy(ResourceHeap_Data(block), data, size);
    }
    auto* overlay = new ForegroundOverlay(block);
    if (overlay->spriteCount > (size ? data[0] : 0)) {
        std::abort();
    }
    for (int set = 0; set < kCameraSetCount; ++set) {
        gCameraBackground->MarkDirty(0, 0, 639, 239, set);
    }
    InitOrderTable(gOt, 43);
    overlay->Render(gOt);
    DrawOrderTable(gOt);
    gObjectList->Remove(overlay);
    delete overlay;
    ResourceHeap_Release(block);
    return 0;
}
