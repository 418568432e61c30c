// Fuzz target: the expanding ring's quick-save record restored through the restore table, the ring (when one
// is made) updated, drawn into an ordering table and written back.
#include "PSXEmu/LIBGPU.h"
#include "effects/ExpandingRing.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/state/QuikSave.h"
#include "fuzz/ObjectFuzz.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    static uint32_t* table = Arena_As<uint32_t>(Arena_Alloc(43 * 4));
    (void)ready;
    ResourceHeap_Init();
    // The record reads only its own bytes; a copy of exactly its size catches reads past it.
    std::vector<uint8_t> record(size_t(kExpandingRingRecordSize), 0);
    if (size > 0) {
        std::memcpy(record.data(), data, std::min(size, record.size()));
    }
    const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(ObjectType::ExpandingRing)];
    if (entry.restore) {
        entry.restore(record.data(), std::min(size, record.size()));
    }
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && o->type == uint16_t(ObjectType::ExpandingRing) && !o->Has(ObjectFlag::Dead)) {
            InitOrderTable(table, 43);
            for (int frame = 0; frame < 3; ++frame) {
                o->Update();
                o->Render(table);
            }
            std::vector<uint8_t> out(size_t(kExpandingRingRecordSize), 0);
            o->WriteSaveRecord(out.data());
        }
    }
    FuzzObjects_DeleteAll();
    return 0;
}
