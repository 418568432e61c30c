// Fuzz target: the Vorsk's, the Vorsk spawner's and the Plimp's quick-save records restored from the input over a
// path holding one record of each; what was made is updated a few frames and saved again. Bit 0 of the first byte
// clear names the path's own records (what a real save holds); otherwise the input's record ids stand.
#include "creatures/plimp/Plimp.h"
#include "creatures/vorsk/Vorsk.h"
#include "creatures/vorsk/VorskSpawner.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/world/CollisionLines.h"
#include "engine/render/FrameCodec.h"
#include "engine/world/PathData.h"
#include "engine/world/records/PlimpRecord.h"
#include "fuzz/ObjectFuzz.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr PathLayout kLayout{750, 520, 8, 1024, 0, 0, 1};
constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);

std::vector<uint8_t> gPathBytes;
PathData gPath;
CollisionLines* gLines = nullptr;
MapRecordId gIds[3] = {};

bool BindPath()
{
    PathDescription d;
    d.level = 1;
    d.path = 1;
    d.cameras = {{0, 0, 1, ""}};
    d.lines = {{0, 200, 370, 200, 0}, {0, 150, 370, 150, 4}, {300, 100, 300, 200, 1}};
    VorskSpawnerRecord spawner;
    spawner.switchId = 5;
    d.records = {PathRecord_Of(MapRecordType::Vorsk, MapRect{100, 180, 120, 200}, VorskRecord{}),
                 PathRecord_Of(MapRecordType::VorskSpawner, MapRect{200, 180, 220, 200}, spawner),
                 PathRecord_Of(MapRecordType::Plimp, MapRect{150, 195, 160, 200}, PlimpRecord{})};
    std::string error;
    if (!PathWriter_WriteData(d, kInfo, kLines, &gPathBytes, &error) ||
        !gPath.Bind(&kInfo, 1, 1, 1, gPathBytes.data(), gPathBytes.size())) {
        return false;
    }
    gLines = CollisionLines_Create(&kLines, gPathBytes.data(), gPathBytes.size());
    int n = 0;
    for (MapRecord r = gPath.FirstRecordOfCell(0, 0); r && n < 3; r = gPath.NextRecord(r)) {
        gIds[n++] = gPath.IdFromRecord(r);
    }
    gMapManager.level = 1;
    gMapManager.path = 1;
    gMapManager.camera = 1;
    return true;
}

// One 'Anim' holding the given frame sets, each frame a small image.
void MakeArt(uint32_t animId, const std::vector<std::pair<int32_t, int>>& sets)
{
    AnimWriter w;
    const uint32_t palette = w.AddPalette(std::vector<uint16_t>(16, 0x0421));
    const std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(16, 4)) * 20, 0x11);
    const uint32_t image = w.AddImage(palette, 16, 20, 4, FrameCompression::Raw, rows);
    for (const auto& [offset, frames] : sets) {
        w.ReserveSet(uint32_t(offset), uint16_t(frames));
    }
    for (const auto& [offset, count] : sets) {
        std::vector<AnimWriterFrame> frames{size_t(count)};
        for (AnimWriterFrame& f : frames) {
            f.image = image;
            f.points = {{-8, -20}, {-8, -20}, {8, 0}};
        }
        w.AddSet(uint32_t(offset), 1, 0, true, frames);
    }
    FuzzResources_Add(ResourceType_Make("Anim"), animId, w.Bytes().data(), w.Bytes().size());
}

void MakeAllArt()
{
    for (int16_t slot = 0; slot < kVorskResourceSlots; ++slot) {
        std::vector<std::pair<int32_t, int>> sets;
        for (const VorskMotionDef& def : kVorskMotions) {
            const std::pair<int32_t, int> set{def.frameSet, def.frames};
            if (def.slot == slot && std::find(sets.begin(), sets.end(), set) == sets.end()) {
                sets.push_back(set);
            }
        }
        if (kVorskSlotAnims[size_t(slot)] && !sets.empty()) {
            MakeArt(kVorskSlotAnims[size_t(slot)], sets);
        }
    }
    MakeArt(kPlimpAnimId, {{kPlimpCrawlSet, 6}, {kPlimpPauseSet, 15}, {kPlimpSquashedSet, 8}});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp() && BindPath();
    if (!ready) {
        return 0;
    }
    gPathData = &gPath;
    gCollisionLines = gLines;
    FuzzResources_Reset(MakeAllArt);
    std::vector<uint8_t> vorsk(size_t(kVorskSaveRecordSize), 0), spawner(16, 0), plimp(44, 0);
    size_t at = 0;
    for (std::vector<uint8_t>* rec : {&vorsk, &spawner, &plimp}) {
        const size_t n = at < size ? std::min(size - at, rec->size()) : 0;
        if (n) {
            std::memcpy(rec->data(), data + at, n);
        }
        at += rec->size();
    }
    if (!(vorsk[0] & 1)) {
        StoreLE32(vorsk.data() + 68, uint32_t(gIds[0]));
        StoreLE32(spawner.data() + 4, uint32_t(gIds[1]));
        StoreLE32(plimp.data() + 36, uint32_t(gIds[2]));
    }
    Vorsk_Restore(vorsk.data(), vorsk.size());
    Vorsk_Restore(vorsk.data(), std::min(size, vorsk.size()));
    VorskSpawner_Restore(spawner.data(), spawner.size());
    Plimp_Restore(plimp.data(), plimp.size());
    for (int frame = 0; frame < 4; ++frame) {
        for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o && !o->Has(ObjectFlag::Dead) && o->updateDelay == 0) {
                o->Update();
            }
        }
        ++gFrameCounter;
    }
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        std::vector<uint8_t> out(size_t(kVorskSaveRecordSize), 0);
        if (o) {
            o->WriteSaveRecord(out.data());
        }
    }
    gControlledCharacter = nullptr;
    FuzzObjects_DeleteAll();
    gMapManager.pending = 0;
    return 0;
}
