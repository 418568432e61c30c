// Fuzz target: an attract file ("ATTR%04d.SAV") split into its block and its demo, as the front end takes it
// before a demo plays: the block checked against the game's restore table (size, world record, every object
// record), then the demo played on pad 0 to its last command.
#include "POS/SYS.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU_pad.h"
#include "engine/core/Engine.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/state/QuikSave.h"
#include "engine/state/SaveFile.h"
#include "game/GameInstall.h"
#include "tools/datakit/DemoRecorder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Game_Install();
        if (!Arena_Init()) {
            std::abort();
        }
        ResourceHeap_Init();
        PadEnable(1);
        return true;
    }();
    (void)ready;
    const std::vector<uint8_t> file(data, data + (data ? size : 0));
    std::vector<uint8_t> block, demo;
    if (DemoRecorder_ReadAttractFile(file, &block, &demo) && SaveFile_AcceptBlock(block.data(), block.size())) {
        // The demo as the loader keeps it: rounded up to whole words.
        const size_t bytes = (demo.size() + 3) & ~size_t(3);
        if (ResourceHandle handle = ResourceHeap_Alloc(kResourceTypeDemo, 1, uint32_t(bytes))) {
            std::memset(ResourceHeap_Data(handle), 0, bytes);
            if (!demo.empty()) {
                std::memcpy(ResourceHeap_Data(handle), demo.data(), demo.size());
            }
            gPadInput = PadInput();
            gFrameCounter = 0;
            gPadInput.StartDemo(handle);
            const int32_t words = int32_t(std::max<size_t>(2, bytes / 4)) + 2;
            for (int32_t frame = 0; gPadInput.IsDemoPlaying(); ++frame) {
                gPadInput.Update();
                // Each command is read once, never beyond the data.
                if (gPadInput.demoIndex > words || frame > words) {
                    std::abort();
                }
                gFrameCounter = int32_t(gPadInput.demoNextFrame);
            }
            ResourceHeap_Release(handle);
        }
    }
    SYS_ErrorStack.count = 0;
    return 0;
}
