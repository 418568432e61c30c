// Fuzz target: the crawling Grel's map record and its quick-save record. The bytes after the first 128 give the
// map record's fields and rectangle; a crawler is made from that record and one is rebuilt from the first 128
// bytes (naming that record unless bit 0 of the first byte is set), both updated a few frames with the pad held
// as the input says (possessed when bit 1 is set) and written again.
#include "creatures/crawling_grel/CrawlingGrel.h"
#include "creatures/crawling_grel/CrawlingGrelSave.h"
#include "engine/input/PadInput.h"
#include "fuzz/RecordFuzz.h"

namespace {

FuzzPath gPath;

int16_t Field(const uint8_t* data, size_t size, size_t at)
{
    return at + 1 < size ? int16_t(data[at] | (data[at + 1] << 8)) : int16_t(0);
}

// A path whose one crawler record takes its fields and rectangle from the input, with a locker and a wall button
// record under it; the id of the crawler's record. The path is written once; each input rewrites the record.
MapRecordId BindPath(const uint8_t* data, size_t size)
{
    static const bool written = [] {
        PathDescription d = FuzzPath_Description(1, 1, 1);
        d.records.push_back(
            PathRecord_Of(MapRecordType::CrawlingGrel, MapRect{100, 180, 120, 200}, CrawlingGrelRecord{}));
        d.records.push_back(PathRecord_Plain(MapRecordType::GrelLocker, MapRect{90, 170, 130, 200}));
        d.records.push_back(PathRecord_Plain(MapRecordType::CrawlingGrelButton, MapRect{100, 160, 120, 175}));
        return gPath.Build(d, kFuzzOneCamera);
    }();
    if (!written) {
        return 0;
    }
    gPath.Bind();
    MapRecord r = gPath.Data().FirstRecordOfCell(0, 0);
    if (!r || r.type() != MapRecordType::CrawlingGrel || r.Size() < kCrawlingGrelRecordSize) {
        return 0;
    }
    // The rectangle (+8) and the fields (+16 to +27) from the input.
    uint8_t* bytes = r.Bytes();
    const size_t at = size_t(kCrawlingGrelSaveRecordSize);
    for (int i = 0; i < 4; ++i) {
        const int16_t v = Field(data, size, at + 10 + size_t(i) * 2);
        std::memcpy(bytes + 8 + i * 2, &v, 2);
    }
    const int16_t fields[6] = {Field(data, size, at),     0,
                               Field(data, size, at + 2), Field(data, size, at + 4),
                               Field(data, size, at + 6), Field(data, size, at + 8)};
    std::memcpy(bytes + 16, fields, sizeof fields);
    for (MapRecord o = r; o; o = gPath.Data().NextRecord(o)) {
        o.SetState(0); // a locker taken by an input before is free again
    }
    return gPath.Data().IdFromRecord(r);
}

// The crawler's body art: every motion's set.
void MakeArt()
{
    FuzzFrameSets sets;
    for (int m = 0; m < CrawlingGrelMotion::Count; ++m) {
        const int32_t set = kCrawlingGrelMotionSets[m];
        if (std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.first == set; }) == sets.end()) {
            sets.push_back({set, kCrawlingGrelMotionFrames[m]});
        }
    }
    FuzzArt_Add(kCrawlingGrelBodyAnim, sets, 16, 30);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin(MakeArt)) {
        return 0;
    }
    const MapRecordId id = BindPath(data, size);
    if (id == 0) {
        return 0;
    }
    std::vector<uint8_t> record = FuzzInput_Records(data, size, {size_t(kCrawlingGrelSaveRecordSize)})[0];
    if (!(record[0] & 1)) {
        FuzzRecord_SetId(record, &CrawlingGrelSaveRecord::recordId, id);
    }
    auto* made = new CrawlingGrel(gPath.Data().FirstRecordOfCell(0, 0), id);
    if (record[0] & 2) {
        gControlledCharacter = made;
        made->OnPossessed();
    }
    FuzzRecord_Restore(CrawlingGrel_Restore, record, size);
    FuzzObjects_Update(4, false, [&record](int frame) {
        gPadInput.pads[0].held = record[size_t(1 + frame)] | (uint32_t(record[size_t(5 + frame)]) << 8);
        gPadInput.pads[0].pressed = gPadInput.pads[0].held;
    });
    FuzzObjects_Save(size_t(kCrawlingGrelSaveRecordSize),
                     [](const GameObject* o) { return o->type == uint16_t(ObjectType::CrawlingGrel); });
    gPadInput.pads[0] = PadState{};
    FuzzObjects_EndInput();
    return 0;
}
