// Fuzz target: the quick-save records of the bird portal, the work wheel, the switch relay, the trap door, the
// slam door and the pattern mine restored through the restore table over a path holding one record of each, whose
// fields come from the input's tail; what is made is updated and saved again. Input: byte 0 picks the record
// (bits 2-4: 0 by bit 0, even: portal, odd: wheel; 1 relay; 2 trap door; 3 slam door; 4-7 pattern mine); bytes
// 1-24 the saved record (the longest); from byte 17 on the map records' fields, 20 each, then the mine's state.
#include "engine/core/Engine.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "fuzz/RecordFuzz.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/PatternMine.h"
#include "mechanisms/SlamDoor.h"
#include "mechanisms/SwitchRelay.h"
#include "mechanisms/TrapDoor.h"
#include "mechanisms/WorkWheel.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    ResourceHeap_Init();
    struct Kind
    {
        ObjectType type;
        size_t recordSize;
    };
    const Kind kinds[] = {{ObjectType::BirdPortal, size_t(kBirdPortalRecordSize)},
                          {ObjectType::WorkWheel, size_t(kWorkWheelRecordSize)},
                          {ObjectType::SwitchRelay, size_t(kSwitchRelayRecordSize)},
                          {ObjectType::TrapDoor, size_t(kTrapDoorRecordSize)},
                          {ObjectType::SlamDoor, size_t(kSlamDoorRecordSize)},
                          {ObjectType::PatternMine, size_t(kPatternMineRecordSize)}};
    const size_t extra = size == 0 ? 0 : (data[0] >> 2) & 7;
    const size_t pick = extra == 0 ? (size == 0 ? 0 : data[0] & 1) : std::min<size_t>(extra + 1, 5);
    const ObjectType type = kinds[pick].type;
    const size_t recordSize = kinds[pick].recordSize;
    std::vector<uint8_t> saved(recordSize, 0);
    if (size > 1) {
        std::memcpy(saved.data(), data + 1, std::min(size - 1, saved.size()));
    }

    PathRecordDesc portalRecord = PathRecord_Plain(MapRecordType::BirdPortal, MapRect{300, 100, 340, 200});
    PathRecordDesc wheelRecord = PathRecord_Plain(MapRecordType::WorkWheel, MapRect{90, 190, 130, 200});
    PathRecordDesc relayRecord = PathRecord_Plain(MapRecordType::SwitchRelay, MapRect{400, 100, 420, 200});
    PathRecordDesc trapRecord = PathRecord_Plain(MapRecordType::TrapDoor, MapRect{450, 150, 520, 190});
    PathRecordDesc slamRecord = PathRecord_Plain(MapRecordType::SlamDoor, MapRect{560, 130, 600, 200});
    PathRecordDesc mineRecord = PathRecord_Plain(MapRecordType::PatternMine, MapRect{500, 190, 500, 190});
    PathRecordDesc* fielded[] = {&portalRecord, &wheelRecord, &relayRecord, &trapRecord, &slamRecord, &mineRecord};
    const size_t tail = size > 17 ? size - 17 : 0;
    for (size_t i = 0; i < std::min<size_t>(tail, 120); ++i) {
        fielded[i / 20]->U8(uint32_t(16 + i % 20), data[17 + i]);
    }
    if (tail > 120) {
        mineRecord.state = data[137];
    }
    PathDescription d = FuzzPath_Floored(1, 3, 4);
    d.records = {portalRecord, wheelRecord, relayRecord, trapRecord, slamRecord, mineRecord};
    FuzzPath path;
    if (!path.Open(d, kFuzzFourCameras)) {
        return 0;
    }

    // A clear second bit keeps the type and the record id right, so the rest of the record is reached.
    if (size > 0 && (data[0] & 2) == 0) {
        saved[0] = uint8_t(type);
        saved[1] = 0;
        const uint32_t id = path.IdOfPlaced(pick);
        std::memcpy(&saved[4], &id, 4);
    }
    const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(type)];
    if (entry.restore) {
        entry.restore(saved.data(), saved.size());
    }
    for (int i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && o->type == uint16_t(type) && !o->Has(ObjectFlag::Dead)) {
            for (int f = 0; f < 3 && !o->Has(ObjectFlag::Dead); ++f) {
                ++gFrameCounter;
                o->Update();
            }
            std::vector<uint8_t> out(recordSize, 0);
            o->WriteSaveRecord(out.data());
        }
    }
    FuzzObjects_EndInput();
    return 0;
}
