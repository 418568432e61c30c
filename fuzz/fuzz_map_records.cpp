// Fuzz target for the object factories and the record-reading constructors: byte 0 picks one of the record types
// the factory table knows (so every class that lands is reached), byte 1 the current level, the rest is the
// record. It is placed alone in the one cell of a path, walked in load mode and in create mode, and the objects
// made run a few frames and a camera change before they are deleted.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapRecordFactory.h"
#include "engine/world/PathData.h"
#include "engine/world/PathTables.h"
#include "fuzz/ObjectFuzz.h"

#include <cstring>
#include <vector>

namespace {

std::vector<uint32_t> KnownTypes()
{
    std::vector<uint32_t> types;
    for (uint32_t t = 0; t < 256; ++t) {
        if (gMapRecordFactories.slots[t]) {
            types.push_back(t);
        }
    }
    return types;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    static const std::vector<uint32_t> types = KnownTypes();
    (void)ready;
    if (size < 2 + kMapRecordHeaderSize || size > 4096 || types.empty()) {
        return 0;
    }
    ResourceHeap_Init();
    // One cell, no lines, the record area holding just this record (its length covers the area, last in cell).
    const uint32_t recordSize = uint32_t((size - 2 + 3) & ~size_t(3));
    const PathLayout layout{kCameraCellWidth, kCameraCellHeight, 0, recordSize, 0, 0, 1};
    const PathInfo info = PathInfo_FromLayout(layout);
    std::vector<uint8_t> bytes(info.cameraIndexOffset + 4, 0);
    std::memcpy(bytes.data(), "MIP02C01", kCameraCellNameSize);
    uint8_t* record = bytes.data() + info.recordsOffset;
    std::memcpy(record, data + 2, size - 2);
    record[0] = uint8_t((record[0] | MapRecordFlag::LastInCell) & ~(MapRecordFlag::Created | MapRecordFlag::Done));
    StoreLE16(record + 2, uint16_t(recordSize));
    StoreLE32(record + 4, types[data[0] % types.size()]);

    PathData path;
    if (!path.Bind(&info, 1, 2, 1, bytes.data(), bytes.size())) {
        return 0;
    }
    gPathData = &path;
    gMapManager.level = int16_t(data[1] % 20);
    gMapManager.path = 2;
    gMapManager.camera = 1;
    PathData_CreateCameraObjects(&path, 0, 0, FactoryMode::LoadAsync, -1);
    PathData_CreateCameraObjects(&path, 0, 0, FactoryMode::Create, -1);
    for (int frame = 0; frame < 3; ++frame) {
        for (int16_t i = 0; i < gObjectList->count; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o && !o->Has(ObjectFlag::Dead) && (o->flags & ObjectFlag::UpdateEnabled)) {
                o->Update();
            }
        }
    }
    for (int16_t i = 0; i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && !o->Has(ObjectFlag::Dead)) {
            o->OnCameraChange();
        }
    }
    FuzzObjects_DeleteAll();
    delete gCollisionLines;
    gCollisionLines = nullptr;
    gPathData = nullptr;
    gMapManager.level = gMapManager.path = gMapManager.camera = -1;
    return 0;
}
