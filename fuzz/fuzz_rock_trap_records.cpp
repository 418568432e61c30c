// Fuzz target: the stones and the ghost trap over a path holding one record of each (rolling ball, falling rock,
// rock-fall controller, pebbles' hoist, ghost trap, and a door for the beacon), with their fields, rectangles and
// state bytes from the input: either a quick-save record of the trap or the beacon restored through the restore
// table, or the record's object made by its factory; then everything updated for a while with switches on, saved
// again and sent through a camera change. Input: byte 0 picks (bits 0-2: 0 trap restore, 1 beacon restore, 2 ball,
// 3 rock, 4 controller, 5 pebbles, 6-7 trap record; bit 3 set: the saved record keeps its type and record id);
// bytes 1-24 the saved record; from byte 25 on, 24 bytes a record: 8 of rectangle, 1 state byte, 15 of fields.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapRecordFactory.h"
#include "engine/world/PathData.h"
#include "fuzz/RecordFuzz.h"
#include "mechanisms/FallingRock.h"
#include "mechanisms/GhostTrap.h"
#include "mechanisms/GhostTrapBeacon.h"
#include "mechanisms/RockFallController.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// An 'Anim' whose sets at the offsets each show a small square with a box around it.
void MakeAnim(uint32_t id, std::initializer_list<std::pair<uint32_t, uint16_t>> sets)
{
    AnimWriter w;
    for (const auto& [offset, count] : sets) {
        w.ReserveSet(offset, count);
    }
    const uint32_t palette = w.AddPalette(std::vector<uint16_t>(16, 0x7FFF));
    std::vector<uint8_t> rows(8 * 8, 1);
    const uint32_t image = w.AddImage(palette, 8, 8, 8, FrameCompression::Raw, rows);
    for (const auto& [offset, count] : sets) {
        std::vector<AnimWriterFrame> frames(count, AnimWriterFrame{image, {{-4, -8}, {-4, -8}, {4, 0}}, {}});
        w.AddSet(offset, 1, 0, false, frames);
    }
    FuzzResources_Add(ResourceType_Make("Anim"), id, w.Bytes().data(), w.Bytes().size());
}

void MakeArt()
{
    MakeAnim(2002, {{15728, 1}, {15740, 6}});
    MakeAnim(2007, {{4232, 1}, {4256, 2}});
    MakeAnim(357, {{180, 1}, {192, 1}, {204, 1}});
    MakeAnim(1053, {{6976, 3}, {7056, 1}, {7068, 2}});
    MakeAnim(1105, {{6484, 1}});
    MakeAnim(349, {{9912, 2}});
    MakeAnim(301, {{51156, 2}});
}

// The record from 24 input bytes: rectangle, state byte and the fields from offset 16.
void Fill(PathRecordDesc* r, const uint8_t* at, size_t n)
{
    if (n >= 8) {
        auto s16 = [&](size_t i) { return int16_t(uint16_t(at[i] | (at[i + 1] << 8))); };
        r->rect = MapRect{s16(0), s16(2), s16(4), s16(6)};
    }
    if (n >= 9) {
        r->state = at[8];
    }
    for (size_t i = 9; i < std::min<size_t>(n, 24); ++i) {
        r->U8(uint32_t(16 + i - 9), at[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    (void)ready;
    FuzzResources_Reset(MakeArt);
    const int pick = size == 0 ? 0 : data[0] & 7;

    const MapRecordType types[] = {MapRecordType::GhostTrap,          MapRecordType::GhostTrap,
                                   MapRecordType::RollingBall,        MapRecordType::FallingRock,
                                   MapRecordType::RockFallController, MapRecordType::Hoist,
                                   MapRecordType::GhostTrap,          MapRecordType::GhostTrap};
    PathRecordDesc fuzzed = PathRecord_Plain(types[pick], MapRect{300, 100, 340, 200});
    if (types[pick] == MapRecordType::Hoist) {
        fuzzed.U8(16, 2);
    }
    if (size > 25) {
        Fill(&fuzzed, data + 25, size - 25);
    }
    PathRecordDesc door = PathRecord_Plain(MapRecordType::Door, MapRect{500, 130, 540, 200});
    door.U8(24, size > 43 ? data[43] : 0); // the door id, as the trap's field at 18 may name it
    PathDescription d = FuzzPath_Floored(1, 3, 4);
    d.lines.insert(d.lines.end(), {{650, 0, 650, 200, 1}, {100, 150, 200, 250, 0}});
    d.records = {fuzzed, door};
    FuzzPath path;
    if (!path.Open(d, kFuzzFourCameras)) {
        return 0;
    }
    gMapManager.nextLevel = 1;
    gMapManager.nextPath = 3;
    gFrameCounter = 1000;
    gRockFallActive = 0;

    const MapRecordId id = path.IdOfPlaced(0);
    if (pick <= 1) {
        std::vector<uint8_t> saved(size_t(kGhostTrapRecordSize), 0);
        if (size > 1) {
            std::memcpy(saved.data(), data + 1, std::min(size - 1, saved.size()));
        }
        const ObjectType type = pick == 0 ? ObjectType::GhostTrap : ObjectType::GhostTrapBeacon;
        if (size > 0 && (data[0] & 8)) {
            saved[0] = uint8_t(type);
            saved[1] = 0;
            if (pick == 0) {
                std::memcpy(&saved[4], &id, 4);
            }
        }
        const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(type)];
        if (entry.restore) {
            entry.restore(saved.data(), saved.size());
        }
    } else {
        for (int32_t cell = 0; cell < 4; ++cell) {
            PathData_CreateCameraObjects(&path.Data(), cell % 2, cell / 2, FactoryMode::Create, int32_t(types[pick]));
        }
    }
    if (size > 44 && (data[44] & 1)) {
        FallingRock::FallingRockAt(int16_t(data[45 % size] * 3), int16_t(data[46 % size]), (data[44] & 2) != 0, 0, 0, 1,
                                   0);
    }
    // Every switch a record may name is on, and the rock fall runs now and then.
    for (int16_t s = 2; s < 256; ++s) {
        SwitchTable_Set(s, 1);
    }
    for (int f = 0; f < 40; ++f) {
        ++gFrameCounter;
        if (f == 10 && size > 47 && (data[47] & 1)) {
            RockFallController_StartNow();
        }
        for (int i = 0; gObjectList && i < gObjectList->count; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o && !o->Has(ObjectFlag::Dead) && o->Has(ObjectFlag::UpdateEnabled)) {
                o->Update();
            }
        }
    }
    for (int i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o) {
            std::vector<uint8_t> out(64, 0);
            o->WriteSaveRecord(out.data());
            o->OnCameraChange();
        }
    }
    FuzzObjects_EndInput();
    SwitchTable_ClearRange(2, 255);
    gRockFallActive = 0;
    return 0;
}
