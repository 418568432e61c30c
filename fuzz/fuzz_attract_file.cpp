// Fuzz target: an attract file ("ATTR%04d.SAV") split into its block and its demo, and the block checked.
#include "engine/state/QuikSave.h"
#include "tools/datakit/DemoRecorder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + (data ? size : 0));
    std::vector<uint8_t> block, demo;
    if (DemoRecorder_ReadAttractFile(file, &block, &demo)) {
        (void)QuikSave_CheckBlock(block.data());
    }
    return 0;
}
