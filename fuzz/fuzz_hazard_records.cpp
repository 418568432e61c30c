// Fuzz target: the drill's quick-save record and the map records of the drill, the electric wall, the
// teleporter, the spark light, the fire and the switch flare, over a path holding one record of each whose fields and rectangles come from
// the input; what is made is updated for a while (switches flipping) and saved again. Input: byte 0 picks the
// case (0 drill save record, 1 drill, 2 electric wall, 3 teleporter, 4 spark light, 5 fire, 6 switch flare; bit 3: keep the saved
// record's type and id right); bytes 1-20 the saved record; bytes 21-52 the picked record's rectangle (8 bytes)
// and its fields from offset 16 (24 bytes); byte 53 the switch values.
#include "effects/SparkLight.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordFactory.h"
#include "engine/world/PathData.h"
#include "fuzz/RecordFuzz.h"
#include "mechanisms/Drill.h"
#include "mechanisms/ElectricWall.h"
#include "mechanisms/Fire.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// An 'Anim' with one-frame sets at the given offsets, each frame a small image with a box.
void MakeAnim(uint32_t id, const std::vector<uint32_t>& offsets)
{
    if (ResourceHeap_Find(ResourceType_Make("Anim"), id, 0, 0)) {
        return;
    }
    ByteWriter w;
    w.Zeros(28);
    w.U32(16);
    for (int c = 0; c < 16; ++c) {
        w.U16(uint32_t(c * 0x0421));
    }
    std::vector<size_t> tables;
    for (uint32_t offset : offsets) {
        w.Zeros(offset - w.Bytes().size());
        w.U16(1).U16(1).U16(0).U16(2);
        tables.push_back(w.Bytes().size());
        w.Zeros(4);
    }
    w.AlignTo(4);
    const uint32_t frameAt = uint32_t(w.Bytes().size());
    w.U32(frameAt + 8 + 12).S16(3).S16(0);
    w.S16(-8).S16(-20).S16(-8).S16(-20).S16(8).S16(0);
    w.U32(28).U8(16).U8(20).U8(4).U8(0);
    w.Zeros(size_t(8) * 20);
    w.AlignTo(4);
    for (size_t at : tables) {
        std::memcpy(&w.Bytes()[at], &frameAt, 4);
    }
    if (ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), id, uint32_t(w.Bytes().size()))) {
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    ResourceHeap_Init();
    MakeAnim(kDrillAnimId, {uint32_t(kDrillDownStillSet), uint32_t(kDrillDownRunSet), uint32_t(kDrillSideRunSet),
                            uint32_t(kDrillSideStillSet)});
    MakeAnim(kElectricWallAnimId, {uint32_t(kElectricWallSet)});
    MakeAnim(304, {5156});
    MakeAnim(361, {1400});
    MakeAnim(312, {1632, 1672});
    const uint8_t pick = size > 0 ? uint8_t((data[0] & 7) % 7) : 0;
    const MapRecordType types[] = {MapRecordType::Drill, MapRecordType::Drill, MapRecordType::ElectricWall,
                                   MapRecordType::Teleporter, MapRecordType::SparkLight, MapRecordType::Fire,
                                   MapRecordType::SwitchFlare};
    std::vector<uint8_t> saved(size_t(kDrillRecordSize), 0);
    if (size > 1) {
        std::memcpy(saved.data(), data + 1, std::min(size - 1, saved.size()));
    }
    PathRecordDesc records[6] = {PathRecord_Plain(MapRecordType::Drill, MapRect{300, 100, 340, 200}),
                                 PathRecord_Plain(MapRecordType::ElectricWall, MapRect{200, 200, 210, 210}),
                                 PathRecord_Plain(MapRecordType::Teleporter, MapRect{400, 140, 440, 202}),
                                 PathRecord_Plain(MapRecordType::SparkLight, MapRect{500, 50, 504, 54}),
                                 PathRecord_Plain(MapRecordType::Fire, MapRect{100, 120, 124, 150}),
                                 PathRecord_Plain(MapRecordType::SwitchFlare, MapRect{150, 120, 174, 150})};
    const size_t which = pick <= 1 ? 0 : size_t(pick - 1);
    PathRecordDesc& fielded = records[which];
    if (size >= 29) {
        int16_t r[4];
        std::memcpy(r, data + 21, 8);
        // The writer files a record under the camera its rectangle starts in; keep that inside the path.
        r[0] = int16_t(std::clamp<int>(r[0], -2000, 2000));
        r[1] = int16_t(std::clamp<int>(r[1], -2000, 2000));
        fielded.rect = MapRect{r[0], r[1], r[2], r[3]};
    }
    for (size_t i = 29; i < std::min<size_t>(size, 53); ++i) {
        fielded.U8(uint32_t(16 + i - 29), data[i]);
    }
    const uint8_t switches = size > 53 ? data[53] : 0x55;
    PathDescription d = FuzzPath_Floored(1, 3, 4);
    d.records = {records[0], records[1], records[2], records[3], records[4], records[5]};
    FuzzPath path;
    if (!path.Open(d, kFuzzFourCameras)) {
        return 0;
    }
    for (int16_t s = 0; s < 8; ++s) {
        SwitchTable_Set(int16_t(s), (switches >> s) & 1);
    }

    const MapRecordId id = path.IdOfPlaced(which);
    if (pick == 0) {
        if (size > 0 && (data[0] & 8)) {
            saved[0] = uint8_t(ObjectType::Drill);
            saved[1] = 0;
            std::memcpy(&saved[8], &id, 4);
        }
        const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(ObjectType::Drill)];
        if (entry.restore) {
            entry.restore(saved.data(), saved.size());
        }
    } else if (MapRecord record = path.Data().RecordFromId(id)) {
        if (auto factory = gMapRecordFactories.slots[uint32_t(types[pick])]) {
            factory(record, &path.Data(), id, FactoryMode::Create);
        }
    }
    for (int f = 0; f < 40; ++f) {
        ++gFrameCounter;
        if (f % 7 == 0) {
            for (int16_t s = 0; s < 8; ++s) {
                SwitchTable_Set(s, (switches >> ((s + f) % 8)) & 1);
            }
        }
        for (int i = 0; gObjectList && i < gObjectList->count; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o && !o->Has(ObjectFlag::Dead)) {
                o->Update();
                std::vector<uint8_t> out(64, 0);
                o->WriteSaveRecord(out.data());
            }
        }
    }
    FuzzObjects_EndInput();
    return 0;
}
