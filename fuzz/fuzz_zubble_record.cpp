// Fuzz target: the Zubble's quick-save record restored from the input over a path holding a standing and a
// hanging Zubble's record, a ledge and a creature stop; what was made is updated some frames (brain, tongue and
// motion with the saved indices, anchors and climb) and saved again. Bit 0 of the first byte clear names the
// path's own record (what a real save holds; bit 0 of the padding byte 2 picks which); otherwise the input's
// record id stands.
#include "creatures/zubble/Zubble.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/render/FrameCodec.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/ZubbleRecord.h"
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
MapRecordId gIds[2] = {};

bool BindPath()
{
    PathDescription d;
    d.level = 2;
    d.path = 4;
    d.cameras = {{0, 0, 1, ""}};
    d.lines = {{0, 200, 370, 200, 0}, {200, 120, 370, 120, 0}, {0, 150, 370, 150, 4}, {300, 100, 300, 200, 1},
               {20, 20, 20, 200, 2}};
    ZubbleRecord standing;
    standing.attackLevel = 6;
    standing.wanderRange = 2;
    standing.wakeSwitch = 1;
    standing.staysWhenFar = 1;
    ZubbleRecord hanging = standing;
    hanging.hanging = 1;
    HoistRecord ledge;
    ledge.facing = 2;
    d.records = {PathRecord_Of(MapRecordType::Zubble, MapRect{100, 180, 120, 200}, standing),
                 PathRecord_Of(MapRecordType::Zubble, MapRect{240, 20, 260, 90}, hanging),
                 PathRecord_Of(MapRecordType::Hoist, MapRect{200, 120, 230, 200}, ledge),
                 PathRecord_Plain(MapRecordType::CreatureStop, MapRect{60, 180, 70, 200}).S16(16, 0).S16(18, 1)};
    std::string error;
    if (!PathWriter_WriteData(d, kInfo, kLines, &gPathBytes, &error) ||
        !gPath.Bind(&kInfo, 2, 4, 1, gPathBytes.data(), gPathBytes.size())) {
        return false;
    }
    gLines = CollisionLines_Create(&kLines, gPathBytes.data(), gPathBytes.size());
    int n = 0;
    for (MapRecord r = gPath.FirstRecordOfCell(0, 0); r && n < 2; r = gPath.NextRecord(r)) {
        if (r.type() == MapRecordType::Zubble) {
            gIds[n++] = gPath.IdFromRecord(r);
        }
    }
    gMapManager.level = 2;
    gMapManager.path = 4;
    gMapManager.camera = 1;
    return true;
}

// 'Anim' 900 with every motion's frame set, each frame a small image; built once, put on the heap each run.
const std::vector<uint8_t>& ArtBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        AnimWriter w;
        const uint32_t palette = w.AddPalette(std::vector<uint16_t>(16, 0x0421));
        const std::vector<uint8_t> rows(size_t(FrameCodec_RowBytes(16, 4)) * 20, 0x11);
        const uint32_t image = w.AddImage(palette, 16, 20, 4, FrameCompression::Raw, rows);
        for (const ZubbleMotionDef& def : kZubbleMotions) {
            w.ReserveSet(uint32_t(def.frameSet), uint16_t(def.frames));
        }
        for (const ZubbleMotionDef& def : kZubbleMotions) {
            std::vector<AnimWriterFrame> frames{size_t(def.frames)};
            for (AnimWriterFrame& f : frames) {
                f.image = image;
                f.points = {{-8, -20}, {-8, -20}, {8, 0}};
            }
            w.AddSet(uint32_t(def.frameSet), 1, 0, true, frames);
        }
        return w.Bytes();
    }();
    return bytes;
}

void MakeArt()
{
    const std::vector<uint8_t>& bytes = ArtBytes();
    FuzzResources_Add(ResourceType_Make("Anim"), kZubbleAnimId, bytes.data(), bytes.size());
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
    FuzzResources_Reset(MakeArt);
    gZubbleTongueHolder = -1;
    std::vector<uint8_t> record(size_t(kZubbleSaveRecordSize), 0);
    if (size) {
        std::memcpy(record.data(), data, std::min(size, record.size()));
    }
    if (!(record[0] & 1)) {
        StoreLE32(record.data() + 64, uint32_t(gIds[record[2] & 1]));
    }
    Zubble_Restore(record.data(), record.size());
    Zubble_Restore(record.data(), std::min(size, record.size()));
    for (int frame = 0; frame < 24; ++frame) {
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
        std::vector<uint8_t> out(size_t(kZubbleSaveRecordSize), 0);
        if (o && !o->Has(ObjectFlag::Dead)) {
            o->WriteSaveRecord(out.data());
        }
    }
    gControlledCharacter = nullptr;
    FuzzObjects_DeleteAll();
    gMapManager.pending = 0;
    gZubbleTongueHolder = -1;
    return 0;
}
