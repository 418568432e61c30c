// Fuzz target: the guard's quick-save record (the first 164 bytes) rebuilt on a path holding one guard record,
// the rebuilt guard updated a few frames and written again. An input with bit 0 of its first byte clear names
// that guard record (what a real save would hold); otherwise its own record id stands.
#include "creatures/grel/Grel.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/world/PathData.h"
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
MapRecordId gGuardId = 0;

bool BindPath()
{
    PathDescription d;
    d.level = 1;
    d.path = 1;
    d.cameras = {{0, 0, 1, ""}};
    GrelRecord f;
    f.facing = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::Grel, MapRect{100, 180, 120, 200}, f));
    std::string error;
    if (!PathWriter_WriteData(d, kInfo, kLines, &gPathBytes, &error) ||
        !gPath.Bind(&kInfo, 1, 1, 1, gPathBytes.data(), gPathBytes.size())) {
        return false;
    }
    gPathData = &gPath;
    const MapRecord r = gPath.FirstRecordOfCell(0, 0);
    gGuardId = gPath.IdFromRecord(r);
    gMapManager.level = 1;
    gMapManager.path = 1;
    gMapManager.camera = 1;
    return true;
}

// The guard's slot 0 art: every motion of the slot with its frame count, one small frame.
void MakeArt()
{
    AnimWriter w;
    std::vector<uint16_t> colours(16, 0x0421);
    const uint32_t palette = w.AddPalette(colours);
    std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(16, 4)) * 40, 0x11);
    const uint32_t image = w.AddImage(palette, 16, 40, 4, FrameCompression::Raw, rows);
    std::vector<int32_t> done;
    for (const GrelMotionDef& def : kGrelMotions) {
        if (def.slot == 0 && std::find(done.begin(), done.end(), def.frameSet) == done.end()) {
            w.ReserveSet(uint32_t(def.frameSet), def.frames);
            done.push_back(def.frameSet);
        }
    }
    done.clear();
    for (const GrelMotionDef& def : kGrelMotions) {
        if (def.slot != 0 || std::find(done.begin(), done.end(), def.frameSet) != done.end()) {
            continue;
        }
        done.push_back(def.frameSet);
        std::vector<AnimWriterFrame> frames(def.frames);
        for (AnimWriterFrame& fr : frames) {
            fr.image = image;
            fr.points = {{-8, -40}, {-8, -40}, {8, 0}};
        }
        w.AddSet(uint32_t(def.frameSet), 1, 0, true, frames);
    }
    const std::vector<uint8_t>& bytes = w.Bytes();
    FuzzResources_Add(ResourceType_Make("Anim"), 412, bytes.data(), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp() && BindPath();
    if (!ready) {
        return 0;
    }
    FuzzResources_Reset(MakeArt);
    std::vector<uint8_t> record(size_t(kGrelSaveRecordSize), 0);
    if (size > 0) {
        std::memcpy(record.data(), data, std::min(size, record.size()));
    }
    if (!(record[0] & 1)) {
        StoreLE32(record.data() + 92, uint32_t(gGuardId));
    }
    Grel_Restore(record.data(), record.size());
    Grel_Restore(record.data(), size_t(std::min<size_t>(size, record.size())));
    for (int frame = 0; frame < 3; ++frame) {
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
        std::vector<uint8_t> out(size_t(kGrelSaveRecordSize), 0);
        if (o && o->type == uint16_t(ObjectType::Grel)) {
            o->WriteSaveRecord(out.data());
        }
    }
    gControlledCharacter = nullptr;
    FuzzObjects_DeleteAll();
    return 0;
}
