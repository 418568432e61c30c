// Fuzz target for the quick-save reader: the input is the start of an 8,192-byte block (zeros after it). Its
// world record is read and written back, and the block is read as F6 reads it: a refused block changes nothing,
// an accepted one asks for a place in the tables, and its object records are rebuilt through the classes'
// restore functions.
#include "PSXEmu/Arena.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/state/QuikSave.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "fuzz/ObjectFuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> World()
{
    std::vector<uint8_t> w(kQuikSaveWorldSize, 0);
    QuikSave_WriteWorld(w.data());
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    ResourceHeap_Init();
    std::vector<uint8_t> block(kQuikSaveBlockSize, 0);
    if (size > 0) {
        std::memcpy(block.data(), data, std::min(size, block.size()));
    }
    const uint8_t* world = block.data() + kQuikSaveWorldOffset;

    // Every field the world reader takes is written back where it came from.
    QuikSave_ReadWorld(world);
    const std::vector<uint8_t> back = World();
    for (size_t at : {0, 1, 2, 3}) {
        if (back[at] != world[at]) {
            std::abort();
        }
    }
    for (size_t at = 18; at < 62; ++at) {
        if (back[at] != world[at]) {
            std::abort();
        }
    }

    std::memset(gSwitches, 0x33, kSwitchCount);
    gMapManager.pending = 0;
    const std::vector<uint8_t> worldBefore = World();
    if (!QuikSave_ReadBlock(block.data())) {
        if (gMapManager.pending != 0 || World() != worldBefore || gSwitches[0] != 0x33 ||
            gSwitches[kSwitchCount - 1] != 0x33) {
            std::abort();
        }
    } else {
        if (gMapManager.pending != 2 || !LevelInfo_IsValidPath(gMapManager.nextLevel, gMapManager.nextPath) ||
            std::memcmp(gSwitches, block.data() + kQuikSaveSwitchesOffset, kSwitchCount) != 0 ||
            gMapManager.pendingObjectRecords != block.data() + kQuikSaveObjectsOffset) {
            std::abort();
        }
        QuikSave_RestoreObjects(gMapManager.pendingObjectRecords, gMapManager.pendingObjectRecordsEnd);
        for (int16_t i = 0; i < gObjectList->count; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o && !o->Has(ObjectFlag::Dead)) {
                o->Update();
            }
        }
    }
    gMapManager.pending = 0;
    gMapManager.restoreLevel = 0;
    gMapManager.pendingObjectRecords = nullptr;
    gMapManager.pendingObjectRecordsEnd = nullptr;
    gStopUpdatePass = 0;
    FuzzObjects_DeleteAll();
    return 0;
}
