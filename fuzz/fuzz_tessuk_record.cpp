// Fuzz target: the worker's quick-save record (the first 136 bytes) restored over a path whose one worker map
// record takes its fields from the rest of the input; the worker made is updated, hit and saved again.
#include "creatures/tessuk/Tessuk.h"
#include "engine/core/Engine.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "fuzz/ObjectFuzz.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr PathLayout kLayout{750, 520, 24, 1024, 0, 0, 4};
constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    ResourceHeap_Init();
    std::vector<uint8_t> saved(kTessukSaveRecordSize, 0);
    if (size > 0) {
        std::memcpy(saved.data(), data, std::min(size, saved.size()));
    }

    // The map record's fields (offsets 16-47) from the input's tail.
    PathRecordDesc worker = PathRecord_Plain(MapRecordType::Tessuk, MapRect{100, 150, 140, 210});
    const size_t rest = size > saved.size() ? size - saved.size() : 0;
    for (size_t i = 0; i < std::min<size_t>(rest, 32); ++i) {
        worker.U8(uint32_t(16 + i), data[saved.size() + i]);
    }
    PathDescription d;
    d.level = 1;
    d.path = 3;
    d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}, {0, 1, 3, ""}, {1, 1, 4, ""}};
    d.lines = {{0, 200, 700, 200, 0}, {0, 150, 700, 150, 4}};
    d.records = {worker};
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
        saved[0] = uint8_t(ObjectType::TessukRecord);
        saved[1] = 0;
        MapRecord first = path.FirstRecordOfCamera(0, 0);
        while (first && first.type() != MapRecordType::Tessuk) {
            first = path.NextRecord(first);
        }
        const uint32_t id = first ? path.IdFromRecord(first) : 0;
        std::memcpy(&saved[64], &id, 4);
    }
    Tessuk_Restore(saved.data(), saved.size());
    for (int i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && o->type == uint16_t(ObjectType::Tessuk) && !o->Has(ObjectFlag::Dead)) {
            auto* t = static_cast<Tessuk*>(o);
            for (int f = 0; f < 3 && !t->Has(ObjectFlag::Dead); ++f) {
                ++gFrameCounter;
                t->Update();
            }
            std::vector<uint8_t> out(kTessukSaveRecordSize, 0);
            t->WriteSaveRecord(out.data());
        }
    }
    FuzzObjects_DeleteAll();
    gPathData = nullptr;
    gCollisionLines = nullptr;
    delete lines;
    return 0;
}
