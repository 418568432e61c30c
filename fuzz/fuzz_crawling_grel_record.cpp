// Fuzz target: the crawling Grel's map record and its quick-save record. The bytes after the first 128 give the
// map record's fields and rectangle; a crawler is made from that record and one is rebuilt from the first 128
// bytes (naming that record unless bit 0 of the first byte is set), both updated a few frames with the pad held
// as the input says (possessed when bit 1 is set) and written again.
#include "creatures/crawling_grel/CrawlingGrel.h"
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

std::vector<uint8_t> gPathBytes;
PathData gPath;

int16_t Field(const uint8_t* data, size_t size, size_t at)
{
    return at + 1 < size ? int16_t(data[at] | (data[at + 1] << 8)) : int16_t(0);
}

// A path whose one crawler record takes its fields and rectangle from the input, with a locker and a wall button
// record under it; the id of the crawler's record. The path is written once; each input rewrites the record.
MapRecordId BindPath(const uint8_t* data, size_t size)
{
    static const bool written = [] {
        PathDescription d;
        d.level = 1;
        d.path = 1;
        d.cameras = {{0, 0, 1, ""}};
        d.records.push_back(PathRecord_Of(MapRecordType::CrawlingGrel, MapRect{100, 180, 120, 200}, CrawlingGrelRecord{}));
        d.records.push_back(PathRecord_Plain(MapRecordType::GrelLocker, MapRect{90, 170, 130, 200}));
        d.records.push_back(PathRecord_Plain(MapRecordType::CrawlingGrelButton, MapRect{100, 160, 120, 175}));
        std::string error;
        return PathWriter_WriteData(d, kInfo, kLines, &gPathBytes, &error) &&
               gPath.Bind(&kInfo, 1, 1, 1, gPathBytes.data(), gPathBytes.size());
    }();
    if (!written) {
        return 0;
    }
    gPathData = &gPath;
    MapRecord r = gPath.FirstRecordOfCell(0, 0);
    if (!r || r.type() != MapRecordType::CrawlingGrel || r.Size() < kCrawlingGrelRecordSize) {
        return 0;
    }
    // The rectangle (+8) and the fields (+16 to +27) from the input.
    auto* bytes = const_cast<uint8_t*>(r.Bytes());
    const size_t at = size_t(kCrawlingGrelSaveRecordSize);
    for (int i = 0; i < 4; ++i) {
        const int16_t v = Field(data, size, at + 10 + size_t(i) * 2);
        std::memcpy(bytes + 8 + i * 2, &v, 2);
    }
    const int16_t fields[6] = {Field(data, size, at), 0, Field(data, size, at + 2), Field(data, size, at + 4),
                               Field(data, size, at + 6), Field(data, size, at + 8)};
    std::memcpy(bytes + 16, fields, sizeof fields);
    for (MapRecord o = r; o; o = gPath.NextRecord(o)) {
        o.SetState(0); // a locker taken by an input before is free again
    }
    gMapManager.level = 1;
    gMapManager.path = 1;
    gMapManager.camera = 1;
    return gPath.IdFromRecord(r);
}

// The crawler's body art: every motion's set with its frame count, one small frame.
void MakeArt()
{
    static std::vector<uint8_t> made;
    if (!made.empty()) {
        if (ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), kCrawlingGrelBodyAnim,
                                                  uint32_t(made.size()))) {
            std::memcpy(ResourceHeap_Data(h), made.data(), made.size());
        }
        return;
    }
    AnimWriter w;
    std::vector<uint16_t> colours(16, 0x0421);
    const uint32_t palette = w.AddPalette(colours);
    std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(16, 4)) * 30, 0x11);
    const uint32_t image = w.AddImage(palette, 16, 30, 4, FrameCompression::Raw, rows);
    std::vector<int32_t> done;
    for (int m = 0; m < CrawlingGrelMotion::Count; ++m) {
        if (std::find(done.begin(), done.end(), kCrawlingGrelMotionSets[m]) == done.end()) {
            w.ReserveSet(uint32_t(kCrawlingGrelMotionSets[m]), kCrawlingGrelMotionFrames[m]);
            done.push_back(kCrawlingGrelMotionSets[m]);
        }
    }
    done.clear();
    for (int m = 0; m < CrawlingGrelMotion::Count; ++m) {
        if (std::find(done.begin(), done.end(), kCrawlingGrelMotionSets[m]) != done.end()) {
            continue;
        }
        done.push_back(kCrawlingGrelMotionSets[m]);
        std::vector<AnimWriterFrame> frames(kCrawlingGrelMotionFrames[m]);
        for (AnimWriterFrame& fr : frames) {
            fr.image = image;
            fr.points = {{-8, -30}, {-8, -30}, {8, 0}};
        }
        w.AddSet(uint32_t(kCrawlingGrelMotionSets[m]), 1, 0, true, frames);
    }
    made = w.Bytes();
    MakeArt();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    if (!ready) {
        return 0;
    }
    ResourceHeap_Init();
    MakeArt();
    const MapRecordId id = BindPath(data, size);
    if (id == 0) {
        return 0;
    }
    std::vector<uint8_t> record(size_t(kCrawlingGrelSaveRecordSize), 0);
    if (size > 0) {
        std::memcpy(record.data(), data, std::min(size, record.size()));
    }
    if (!(record[0] & 1)) {
        StoreLE32(record.data() + 68, uint32_t(id));
    }
    auto* made = new CrawlingGrel(gPath.FirstRecordOfCell(0, 0), id);
    if (record[0] & 2) {
        gControlledCharacter = made;
        made->OnPossessed();
    }
    CrawlingGrel_Restore(record.data(), record.size());
    CrawlingGrel_Restore(record.data(), size_t(std::min<size_t>(size, record.size())));
    for (int frame = 0; frame < 4; ++frame) {
        gPadInput.pads[0].held = record[1 + frame] | (uint32_t(record[5 + frame]) << 8);
        gPadInput.pads[0].pressed = gPadInput.pads[0].held;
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
        std::vector<uint8_t> out(size_t(kCrawlingGrelSaveRecordSize), 0);
        if (o && o->type == uint16_t(ObjectType::CrawlingGrel)) {
            o->WriteSaveRecord(out.data());
        }
    }
    gControlledCharacter = nullptr;
    gPadInput.pads[0] = PadState{};
    FuzzObjects_DeleteAll();
    return 0;
}
