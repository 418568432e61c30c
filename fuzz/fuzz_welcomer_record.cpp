// Fuzz target: the welcomer's quick-save record (the first 80 bytes) restored over a path whose one welcomer map
// record takes its fields from the rest of the input; the robot made is updated, hit and saved again.
#include "creatures/welcomer/Welcomer.h"
#include "engine/core/Engine.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "fuzz/ObjectFuzz.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr PathLayout kLayout{750, 520, 24, 1024, 0, 0, 4};
constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);

// The robot's 'Anim' 307: each of its frame sets with a few frames of one small image.
void PutArt()
{
    ByteWriter w;
    w.Zeros(28);
    w.U32(16);
    for (int c = 0; c < 16; ++c) {
        w.U16(uint32_t(c * 0x0421));
    }
    const std::pair<uint32_t, int> sets[] = {{kWelcomerPatrolSet, 8}, {kWelcomerTurnSet, 6}, {kWelcomerSpeakSet, 8},
                                             {kWelcomerScanSet, 8},   {kWelcomerFallSet, 4}, {kWelcomerRecoilSet, 6}};
    std::vector<std::pair<size_t, int>> tables;
    for (const auto& [offset, count] : sets) {
        w.Zeros(offset - w.Bytes().size());
        w.U16(1).U16(uint32_t(count)).U16(0).U16(0);
        tables.emplace_back(w.Bytes().size(), count);
        w.Zeros(size_t(count) * 4);
    }
    w.AlignTo(4);
    const uint32_t frameAt = uint32_t(w.Bytes().size());
    w.U32(frameAt + 8 + 12).S16(3).S16(0);
    w.S16(-8).S16(-20).S16(-8).S16(-20).S16(8).S16(0);
    w.U32(28).U8(16).U8(20).U8(4).U8(0);
    w.Zeros(size_t(8) * 20);
    for (const auto& [at, count] : tables) {
        for (int f = 0; f < count; ++f) {
            std::memcpy(&w.Bytes()[at + size_t(f) * 4], &frameAt, 4);
        }
    }
    if (ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), kWelcomerAnimId, uint32_t(w.Bytes().size()))) {
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    ResourceHeap_Init();
    PutArt();
    std::vector<uint8_t> saved(kWelcomerSaveRecordSize, 0);
    if (size > 0) {
        std::memcpy(saved.data(), data, std::min(size, saved.size()));
    }

    // The map record's fields (offsets 16-23) from the input's tail.
    PathRecordDesc robot = PathRecord_Plain(MapRecordType::Welcomer, MapRect{100, 150, 140, 210});
    const size_t rest = size > saved.size() ? size - saved.size() : 0;
    for (size_t i = 0; i < std::min<size_t>(rest, 8); ++i) {
        robot.U8(uint32_t(16 + i), data[saved.size() + i]);
    }
    PathDescription d;
    d.level = 1;
    d.path = 3;
    d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}, {0, 1, 3, ""}, {1, 1, 4, ""}};
    d.lines = {{0, 200, 700, 200, 0}, {0, 150, 700, 150, 4}, {400, 100, 400, 200, 1}};
    d.records = {robot, PathRecord_Plain(MapRecordType::DeadlyDrop, MapRect{600, 150, 700, 210})};
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PathWriter_WriteData(d, kInfo, kLines, &bytes, &error)) {
        return 0;
    }
    PathData path;
    if (!path.Bind(&kInfo, 1, 3, 1, bytes.data(), bytes.size())) {
        return 0;
    }
    CollisionLines* lines = CollisionLines_Create(&kLines, bytes.data(), bytes.size());
    gCollisionLines = lines;
    gPathData = &path;
    gMapManager.level = 1;
    gMapManager.path = 3;

    // An even first byte keeps the type and the record id right, so the rest of the record is reached.
    if ((saved[0] & 1) == 0) {
        saved[0] = uint8_t(ObjectType::Welcomer);
        saved[1] = 0;
        MapRecord first = path.FirstRecordOfCamera(0, 0);
        while (first && first.type() != MapRecordType::Welcomer) {
            first = path.NextRecord(first);
        }
        const uint32_t id = first ? path.IdFromRecord(first) : 0;
        std::memcpy(&saved[40], &id, 4);
    }
    Welcomer_Restore(saved.data(), size < saved.size() ? size : saved.size());
    for (int i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && o->type == uint16_t(ObjectType::Welcomer) && !o->Has(ObjectFlag::Dead)) {
            auto* w = static_cast<Welcomer*>(o);
            for (int f = 0; f < 4 && !w->Has(ObjectFlag::Dead); ++f) {
                ++gFrameCounter;
                w->Update();
            }
            w->TakeDamage(w);
            std::vector<uint8_t> out(kWelcomerSaveRecordSize, 0);
            w->WriteSaveRecord(out.data());
        }
    }
    FuzzObjects_DeleteAll();
    gPathData = nullptr;
    gCollisionLines = nullptr;
    delete lines;
    return 0;
}
