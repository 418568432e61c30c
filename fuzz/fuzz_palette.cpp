// Fuzz target for 'Palt' palettes: byte 0 picks the holder's palette size (16, 64, 256, or a size that takes
// nothing), the rest is the palette resource, swapped in through the tint-and-palette call. Only the slot's
// colours may change, and only when the resource holds all of them.
#include "engine/core/AnimatedObject.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/MapManager.h"
#include "fuzz/VideoFuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kAreaY = 480, kAreaRows = 32;

bool SetUp()
{
    FuzzVideo_SetUp();
    ObjectIds_StaticInit();
    gObjectList = new PtrArray(8);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    (void)ready;
    if (size < 1 || size > 4096) {
        return 0;
    }
    static const int16_t kSizes[4] = {16, 64, 256, 32};
    const int16_t paletteSize = kSizes[data[0] & 3];
    ResourceHeap_Init();
    Vram_Reset();
    Palette_InitArea(0, kAreaY, 1024, kAreaRows);
    uint16_t* video = _psxemu_videomem.memory;
    for (int i = 0; i < kAreaRows * kVramWidth; ++i) {
        video[kAreaY * kVramWidth + i] = uint16_t(i * 7 + 1);
    }
    const std::vector<uint16_t> before(video + kAreaY * kVramWidth, video + (kAreaY + kAreaRows) * kVramWidth);

    // The block may be a little larger than asked; what the reader may take is the whole block, zero-padded.
    ResourceHandle palette = ResourceHeap_Alloc(kResourceTypePalt, 1, uint32_t(size - 1));
    if (!palette) {
        return 0;
    }
    const size_t paltSize = ResourceHeap_GetHeader(palette)->size - kResourceHeaderSize;
    std::memset(ResourceHeap_Data(palette), 0, paltSize);
    std::memcpy(ResourceHeap_Data(palette), data + 1, size - 1);
    auto* holder = new AnimatedObject(0);
    PaletteSlot slot;
    if (paletteSize == 32) {
        slot = PaletteSlot{0, int16_t(kAreaY), 32};
    } else if (!Palette_Alloc(&slot, paletteSize)) {
        std::abort();
    }
    holder->anim.paletteSlot = slot;
    static const uint8_t kTints[] = {1, 100, 110, 120, 255, 128, 128, 128};
    if (holder->SetTintAndPalette(kTints, int16_t(data[0] >> 2), 1) != 1) {
        std::abort();
    }
    // Outside the slot nothing changes; inside, nothing unless the record holds the count and every colour.
    const bool whole = paletteSize != 32 && paltSize >= size_t(4 + 2 * paletteSize);
    for (int y = 0; y < kAreaRows; ++y) {
        for (int x = 0; x < kVramWidth; ++x) {
            const size_t at = size_t(y) * kVramWidth + size_t(x);
            const bool inSlot = y + kAreaY == slot.y && x >= slot.x && x < slot.x + slot.size;
            if ((!inSlot || !whole) && video[kAreaY * kVramWidth + at] != before[at]) {
                std::abort();
            }
        }
    }
    holder->anim.paletteSlot = PaletteSlot{};
    gObjectList->Remove(holder);
    holder->Destroy(1);
    ResourceHeap_Release(palette);
    return 0;
}
