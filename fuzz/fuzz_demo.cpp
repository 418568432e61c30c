// Fuzz target: a 'Demo' resource played on pad 0 until its last command or the end of its data.
#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU_pad.h"
#include "engine/core/Engine.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        if (!Arena_Init()) {
            std::abort();
        }
        ResourceHeap_Init();
        PadEnable(1);
        ready = true;
    }
    if (size > 65536) {
        return 0;
    }
    // The resource as the loader would keep it: the data rounded up to whole words.
    ResourceHandle demo = ResourceHeap_Alloc(kResourceTypeDemo, 1, uint32_t((size + 3) & ~size_t(3)));
    if (!demo) {
        return 0;
    }
    uint8_t* bytes = ResourceHeap_Data(demo);
    std::memset(bytes, 0, (size + 3) & ~size_t(3));
    if (size > 0) {
        std::memcpy(bytes, data, size);
    }
    gPadInput = PadInput();
    gFrameCounter = 0;
    gPadInput.StartDemo(demo);
    // Whole words of the block (the heap may give a little more than asked); playback starts at word 2.
    const uint32_t blockWords = (ResourceHeap_GetHeader(demo)->size - kResourceHeaderSize) / 4;
    const int32_t words = blockWords > 2 ? int32_t(blockWords) : 2;
    for (int32_t frame = 0; gPadInput.IsDemoPlaying(); ++frame) {
        gPadInput.Update();
        // Playback reads each command once and never beyond the data.
        if (gPadInput.demoIndex > words || frame > words) {
            std::abort();
        }
        // Skip the frames a command holds.
        gFrameCounter = int32_t(gPadInput.demoNextFrame);
    }
    ResourceHeap_Release(demo);
    return 0;
}
