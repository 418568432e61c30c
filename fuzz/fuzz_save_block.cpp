// Fuzz target: quick-save blocks as read from save files and 'NxtP' resources: the check, the restore walk of a
// block that passes it, the restart snapshot's check, the double-byte title reader and the header's icon.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/state/QuikSave.h"
#include "engine/state/SaveFile.h"

namespace {

int32_t CountRestore(const uint8_t* record, size_t size)
{
    volatile uint8_t sink = record[size - 1];
    (void)sink;
    return 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool init = [] {
        gQuikSaveRestoreTable[uint16_t(ObjectType::ThrowableInventory)] = {&CountRestore, 8};
        return true;
    }();
    (void)init;
    SaveFile_AcceptBlock(data, size);
    std::vector<uint8_t> block(kQuikSaveBlockSize, 0);
    if (size > 0) {
        std::memcpy(block.data(), data, size < block.size() ? size : block.size());
    }
    if (!QuikSave_CheckBlock(block.data())) {
        QuikSave_RestoreObjects(block.data() + kQuikSaveObjectsOffset, block.data() + block.size());
    }
    char text[32];
    SaveTitle_FromConsoleText(data, size, text, sizeof text - 1);
    SaveBlock_Verify(block.data());
    SaveFile_CheckSnapshot(block.data());
    std::vector<uint8_t> stamped(kQuikSaveBlockSize, 0);
    SaveIcons_Stamp(stamped.data(), data, size);
    SaveIcons_FrameCount(stamped.data());
    return 0;
}
