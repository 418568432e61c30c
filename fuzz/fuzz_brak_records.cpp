// Fuzz target: the guard dog's quick-save record (the first 120 bytes) and the guard spawner's (the next 16)
// rebuilt on a path holding one dog record and one guard-spawner record; the dog record's fields come from the
// input's tail. The rebuilt objects are updated a few frames near a stand-in for the controlled character and
// written again. Bit 0 of the first byte clear names the path's dog record, as a real save would.
#include "creatures/brak/Brak.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/world/PathData.h"
#include "fuzz/ObjectFuzz.h"
#include "mechanisms/GrelSpawner.h"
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

// Something for the dog to be near: the distance gate lets its brain and motions run.
class Watcher : public AnimatedObject
{
public:
    Watcher() : AnimatedObject(0) { x = 150 << 16, y = 200 << 16; }
    void OnCameraChange() override {}
};

// Each dog slot's art: every motion of the slot with its frame count, one small frame.
void MakeArt()
{
    for (int16_t slot = 0; slot < kBrakResourceSlots; ++slot) {
        AnimWriter w;
        const uint32_t palette = w.AddPalette(std::vector<uint16_t>(16, 0x0421));
        std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(16, 4)) * 40, 0x11);
        const uint32_t image = w.AddImage(palette, 16, 40, 4, FrameCompression::Raw, rows);
        for (const BrakMotionDef& def : kBrakMotions) {
            if (def.slot == slot) {
                w.ReserveSet(uint32_t(def.frameSet), def.frames);
            }
        }
        for (const BrakMotionDef& def : kBrakMotions) {
            if (def.slot != slot) {
                continue;
            }
            std::vector<AnimWriterFrame> frames(def.frames);
            for (AnimWriterFrame& fr : frames) {
                fr.image = image;
                fr.points = {{-8, -40}, {-8, -40}, {8, 0}};
            }
            w.AddSet(uint32_t(def.frameSet), 1, 0, true, frames);
        }
        const std::vector<uint8_t>& bytes = w.Bytes();
        FuzzResources_Add(ResourceType_Make("Anim"), kBrakAnimIds[size_t(slot)], bytes.data(), bytes.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    if (!ready) {
        return 0;
    }
    FuzzResources_Reset(MakeArt);
    constexpr size_t kSaved = size_t(kBrakSaveRecordSize) + size_t(kGrelSpawnerRecordSize);
    std::vector<uint8_t> saved(kSaved, 0);
    if (size > 0) {
        std::memcpy(saved.data(), data, std::min(size, saved.size()));
    }

    PathRecordDesc dog = PathRecord_Plain(MapRecordType::Brak, MapRect{100, 180, 120, 200});
    for (size_t i = 0; kSaved + i < size && i < 20; ++i) {
        dog.U8(uint32_t(16 + i), data[kSaved + i]);
    }
    PathRecordDesc spawner = PathRecord_Plain(MapRecordType::GrelSpawner, MapRect{300, 180, 320, 200});
    spawner.U16(18, 5).U16(76, 9).U8(79, 0);
    PathDescription d;
    d.level = 1;
    d.path = 1;
    d.cameras = {{0, 0, 1, ""}};
    d.records = {dog, spawner};
    std::vector<uint8_t> bytes;
    std::string error;
    PathData path;
    if (!PathWriter_WriteData(d, kInfo, kLines, &bytes, &error) ||
        !path.Bind(&kInfo, 1, 1, 1, bytes.data(), bytes.size())) {
        return 0;
    }
    gPathData = &path;
    gMapManager.level = 1;
    gMapManager.path = 1;
    gMapManager.camera = 1;
    if (!(saved[0] & 1)) {
        MapRecord r = path.FirstRecordOfCell(0, 0);
        while (r && r.type() != MapRecordType::Brak) {
            r = path.NextRecord(r);
        }
        StoreLE32(saved.data() + 64, uint32_t(r ? path.IdFromRecord(r) : 0));
        MapRecord s = path.FirstRecordOfCell(0, 0);
        while (s && s.type() != MapRecordType::GrelSpawner) {
            s = path.NextRecord(s);
        }
        StoreLE32(saved.data() + kBrakSaveRecordSize + 4, uint32_t(s ? path.IdFromRecord(s) : 0));
    }
    auto* watcher = new Watcher;
    gControlledCharacter = watcher;
    Brak_Restore(saved.data(), std::min(size, size_t(kBrakSaveRecordSize)));
    GrelSpawner_Restore(saved.data() + kBrakSaveRecordSize, size_t(kGrelSpawnerRecordSize));
    for (int frame = 0; frame < 4; ++frame) {
        for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o && !o->Has(ObjectFlag::Dead)) {
                o->Update();
            }
        }
        ++gFrameCounter;
    }
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        std::vector<uint8_t> out(kSaved, 0);
        if (o && !o->Has(ObjectFlag::Dead)) {
            o->WriteSaveRecord(out.data());
        }
    }
    gControlledCharacter = nullptr;
    FuzzObjects_DeleteAll();
    gPathData = nullptr;
    gLiveBrakCount = 0;
    return 0;
}
