// Fuzz target: the beast's quick-save record (the first 120 bytes) restored over a path whose one beast map
// record takes its fields from the rest of the input; the beast made is updated, hit and saved again.
#include "creatures/skellion/Skellion.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "fuzz/ObjectFuzz.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr PathLayout kLayout{750, 520, 24, 1024, 0, 0, 4};
constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);

// The beast's 'Anim's: every frame set of each slot with its frame count, all frames one small image.
void PutArt()
{
    for (int16_t slot : kSkellionSlotsUsed) {
        AnimWriter w;
        const uint32_t palette = w.AddPalette(std::vector<uint16_t>(16, 0x1234));
        std::map<int32_t, uint8_t> sets;
        for (const SkellionMotionDef& def : kSkellionMotions) {
            if (def.slot == slot) {
                sets[def.frameSet] = def.frames;
            }
        }
        for (const auto& [offset, frames] : sets) {
            w.ReserveSet(uint32_t(offset), frames);
        }
        const std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(8, 4)) * 8, 3);
        const uint32_t image = w.AddImage(palette, 8, 8, 4, FrameCompression::Raw, rows);
        for (const auto& [offset, frames] : sets) {
            std::vector<AnimWriterFrame> list(frames);
            for (AnimWriterFrame& f : list) {
                f.image = image;
                f.points = {{-4, -8}, {-4, -8}, {4, 0}};
            }
            w.AddSet(uint32_t(offset), 1, 0, true, list);
        }
        FuzzResources_Add(ResourceType_Make("Anim"), kSkellionFirstAnim + uint32_t(slot), w.Bytes().data(),
                          w.Bytes().size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    FuzzResources_Reset(PutArt);
    std::vector<uint8_t> saved(kSkellionSaveRecordSize, 0);
    if (size > 0) {
        std::memcpy(saved.data(), data, std::min(size, saved.size()));
    }

    // The map record's fields (offsets 16-37) from the input's tail.
    PathRecordDesc beast = PathRecord_Plain(MapRecordType::Skellion, MapRect{100, 190, 125, 200});
    const size_t rest = size > saved.size() ? size - saved.size() : 0;
    for (size_t i = 0; i < std::min<size_t>(rest, 22); ++i) {
        beast.U8(uint32_t(16 + i), data[saved.size() + i]);
    }
    PathDescription d;
    d.level = 1;
    d.path = 4;
    d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}, {0, 1, 3, ""}, {1, 1, 4, ""}};
    d.lines = {{0, 200, 700, 200, 0}, {0, 150, 700, 150, 4}, {400, 100, 400, 200, 1}, {300, 60, 300, 180, 8}};
    d.records = {beast, PathRecord_Plain(MapRecordType::DeadlyDrop, MapRect{600, 150, 700, 210})};
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PathWriter_WriteData(d, kInfo, kLines, &bytes, &error)) {
        return 0;
    }
    PathData path;
    if (!path.Bind(&kInfo, 1, 4, 1, bytes.data(), bytes.size())) {
        return 0;
    }
    CollisionLines* lines = CollisionLines_Create(&kLines, bytes.data(), bytes.size());
    gCollisionLines = lines;
    gPathData = &path;
    gMapManager.level = 1;
    gMapManager.path = 4;

    // An even first byte keeps the type and the record id right, so the rest of the record is reached.
    if ((saved[0] & 1) == 0) {
        saved[0] = uint8_t(ObjectType::Skellion);
        saved[1] = 0;
        MapRecord first = path.FirstRecordOfCamera(0, 0);
        while (first && first.type() != MapRecordType::Skellion) {
            first = path.NextRecord(first);
        }
        const uint32_t id = first ? path.IdFromRecord(first) : 0;
        std::memcpy(&saved[60], &id, 4);
    }
    Skellion_Restore(saved.data(), size < saved.size() ? size : saved.size());
    for (int i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && o->type == uint16_t(ObjectType::Skellion) && !o->Has(ObjectFlag::Dead)) {
            auto* s = static_cast<Skellion*>(o);
            for (int f = 0; f < 6 && !s->Has(ObjectFlag::Dead); ++f) {
                ++gFrameCounter;
                s->Update();
            }
            std::vector<uint8_t> out(kSkellionSaveRecordSize, 0);
            s->WriteSaveRecord(out.data());
            s->TakeDamage(s);
            s->Update();
        }
    }
    gControlledCharacter = nullptr;
    FuzzObjects_DeleteAll();
    gPathData = nullptr;
    gCollisionLines = nullptr;
    delete lines;
    return 0;
}
