// Fuzz target: the executive's map record and its quick-save record. Bytes 144-175 (when given) become the fields
// and rectangle of the path's executive record, which is made into an executive; the first 144 bytes are then
// restored as its save record on that path, both are updated a few frames, the pad pressing what the input says,
// and written again. An input with bit 0 of its first byte clear names the path's record (what a real save would
// hold); otherwise its own record id stands.
#include "creatures/morbath/Morbath.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/input/PadInput.h"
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
constexpr size_t kFieldsAt = size_t(kMorbathSaveRecordSize);
constexpr size_t kFieldsSize = 32;

std::vector<uint8_t> gPathBytes;
PathData gPath;
MapRecordId gRecordId = 0;

int16_t Field(const uint8_t* f, size_t i)
{
    return int16_t(f[2 * i] | (f[2 * i + 1] << 8));
}

bool BindPath(const uint8_t* f)
{
    PathDescription d;
    d.level = 1;
    d.path = 1;
    d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
    d.lines = {{0, 200, 740, 200}};
    MorbathRecord r;
    MapRect rect{290, 160, 310, 200};
    if (f) {
        r.scale = Field(f, 0);
        r.facesLeft = Field(f, 1);
        r.paces = Field(f, 2);
        r.alarmDelay = Field(f, 3);
        r.alarmSwitch = Field(f, 4);
        r.calmDownTime = Field(f, 5);
        r.appearSwitch = Field(f, 6);
        r.appearSide = Field(f, 7);
        r.appearDelay = Field(f, 8);
        r.kind = Field(f, 9);
        r.deathSwitch = Field(f, 10);
        r.movieSwitch = Field(f, 11);
        rect = MapRect{Field(f, 12), Field(f, 13), Field(f, 14), Field(f, 15)};
    }
    d.records.push_back(PathRecord_Of(MapRecordType::Morbath, rect, r));
    std::string error;
    if (!PathWriter_WriteData(d, kInfo, kLines, &gPathBytes, &error) ||
        !gPath.Bind(&kInfo, 1, 1, 1, gPathBytes.data(), gPathBytes.size())) {
        return false;
    }
    gPathData = &gPath;
    const MapRecord rec = gPath.FirstRecordOfCell(0, 0);
    gRecordId = gPath.IdFromRecord(rec);
    gMapManager.level = 1;
    gMapManager.path = 1;
    gMapManager.camera = 1;
    return bool(rec);
}

// The plain executive's art: every motion's set with a few frames of one small image.
void MakeArt()
{
    AnimWriter w;
    std::vector<uint16_t> colours(64, 0x0421);
    const uint32_t palette = w.AddPalette(colours);
    std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(16, 8)) * 40, 0x11);
    const uint32_t image = w.AddImage(palette, 16, 40, 8, FrameCompression::Raw, rows);
    std::vector<int32_t> done;
    for (int m = 0; m < kMorbathMotionCount; ++m) {
        const int32_t set = kMorbathMotionSets[0][m];
        if (std::find(done.begin(), done.end(), set) != done.end()) {
            continue;
        }
        done.push_back(set);
        const uint16_t frames = m == MorbathMotion::Walk ? 18 : m == MorbathMotion::Leap ? 16 : 3;
        std::vector<AnimWriterFrame> list(frames);
        for (AnimWriterFrame& fr : list) {
            fr.image = image;
            fr.points = {{-8, -40}, {-8, -40}, {8, 0}};
        }
        w.AddSet(uint32_t(set), 1, 0, true, list);
    }
    const std::vector<uint8_t>& bytes = w.Bytes();
    for (uint32_t id : {800u, 801u}) {
        FuzzResources_Add(ResourceType_Make("Anim"), id, bytes.data(), bytes.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    if (!ready) {
        return 0;
    }
    uint8_t fields[kFieldsSize] = {};
    const bool ownFields = size > kFieldsAt;
    if (ownFields) {
        std::memcpy(fields, data + kFieldsAt, std::min(kFieldsSize, size - kFieldsAt));
    }
    if (!BindPath(ownFields ? fields : nullptr)) {
        return 0;
    }
    FuzzResources_Reset(MakeArt);
    std::vector<uint8_t> record(size_t(kMorbathSaveRecordSize), 0);
    if (size > 0) {
        std::memcpy(record.data(), data, std::min(size, record.size()));
    }
    if (!(record[0] & 1)) {
        StoreLE32(record.data() + 68, uint32_t(gRecordId));
    }
    const MapRecord r = gPath.RecordFromId(gRecordId);
    new Morbath(r, gRecordId);
    Morbath_Restore(record.data(), record.size());
    Morbath_Restore(record.data(), size_t(std::min<size_t>(size, record.size())));
    const uint32_t buttons = size > 1 ? uint32_t(data[1]) << 10 : 0;
    for (int frame = 0; frame < 6; ++frame) {
        gPadInput.pads[gActivePadIndex & 1].pressed = frame == 2 ? buttons : 0;
        gPadInput.pads[gActivePadIndex & 1].held = buttons;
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
        std::vector<uint8_t> out(size_t(kMorbathSaveRecordSize), 0);
        if (o && dynamic_cast<Morbath*>(o)) {
            o->WriteSaveRecord(out.data());
        }
    }
    gPadInput.pads[gActivePadIndex & 1] = PadState{};
    gControlledCharacter = nullptr;
    FuzzObjects_DeleteAll();
    gPathData = nullptr;
    return 0;
}
