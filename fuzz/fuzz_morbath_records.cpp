// Fuzz target: the executive's map record and its quick-save record. Bytes 144-175 (when given) become the fields
// and rectangle of the path's executive record, which is made into an executive; the first 144 bytes are then
// restored as its save record on that path, both are updated a few frames, the pad pressing what the input says,
// and written again. An input with bit 0 of its first byte clear names the path's record (what a real save would
// hold); otherwise its own record id stands.
#include "creatures/morbath/Morbath.h"
#include "creatures/morbath/MorbathSave.h"
#include "engine/input/PadInput.h"
#include "fuzz/RecordFuzz.h"

namespace {

constexpr size_t kFieldsAt = size_t(kMorbathSaveRecordSize);
constexpr size_t kFieldsSize = 32;

int16_t Field(const uint8_t* f, size_t i)
{
    return int16_t(f[2 * i] | (f[2 * i + 1] << 8));
}

// The path with one executive record, its fields and rectangle from f when given.
bool BuildPath(FuzzPath& path, const uint8_t* f)
{
    PathDescription d = FuzzPath_Description(1, 1, 2);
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
    return path.Build(d, kFuzzOneCamera) && path.IdOf(MapRecordType::Morbath) != 0;
}

// The plain executive's art: every motion's set with a few frames of one small image.
void MakeArt()
{
    FuzzFrameSets sets;
    for (int m = 0; m < kMorbathMotionCount; ++m) {
        const int32_t set = kMorbathMotionSets[0][m];
        if (std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.first == set; }) == sets.end()) {
            sets.push_back({set, m == MorbathMotion::Walk ? 18 : m == MorbathMotion::Leap ? 16 : 3});
        }
    }
    const std::vector<uint8_t> bytes = FuzzArt_Anim(sets, 16, 40, 8);
    for (uint32_t id : {800u, 801u}) {
        FuzzResources_Add(ResourceType_Make("Anim"), id, bytes.data(), bytes.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin(MakeArt)) {
        return 0;
    }
    uint8_t fields[kFieldsSize] = {};
    const bool ownFields = size > kFieldsAt;
    if (ownFields) {
        std::memcpy(fields, data + kFieldsAt, std::min(kFieldsSize, size - kFieldsAt));
    }
    FuzzPath path;
    if (!BuildPath(path, ownFields ? fields : nullptr)) {
        return 0;
    }
    path.Bind();
    const MapRecordId id = path.IdOf(MapRecordType::Morbath);
    std::vector<uint8_t> record = FuzzInput_Records(data, size, {size_t(kMorbathSaveRecordSize)})[0];
    if (!(record[0] & 1)) {
        FuzzRecord_SetId(record, &MorbathSaveRecord::recordId, id);
    }
    new Morbath(path.Data().RecordFromId(id), id);
    FuzzRecord_Restore(Morbath_Restore, record, size);
    const uint32_t buttons = size > 1 ? uint32_t(data[1]) << 10 : 0;
    FuzzObjects_Update(6, false, [buttons](int frame) {
        gPadInput.pads[gActivePadIndex & 1].pressed = frame == 2 ? buttons : 0;
        gPadInput.pads[gActivePadIndex & 1].held = buttons;
    });
    FuzzObjects_Save(size_t(kMorbathSaveRecordSize),
                     [](GameObject* o) { return dynamic_cast<Morbath*>(o) != nullptr; });
    gPadInput.pads[gActivePadIndex & 1] = PadState{};
    FuzzObjects_EndInput();
    return 0;
}
