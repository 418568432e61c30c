// Fuzz target: the Zubble's quick-save record restored from the input over a path holding a standing and a
// hanging Zubble's record, a ledge and a creature stop; what was made is updated some frames (brain, tongue and
// motion with the saved indices, anchors and climb) and saved again. Bit 0 of the first byte clear names the
// path's own record (what a real save holds; bit 0 of the padding byte 2 picks which); otherwise the input's
// record id stands.
#include "creatures/zubble/Zubble.h"
#include "creatures/zubble/ZubbleSave.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/ZubbleRecord.h"
#include "fuzz/RecordFuzz.h"

namespace {

FuzzPath gPath;

bool BuildPath()
{
    PathDescription d = FuzzPath_Description(2, 4, 1);
    d.lines = {{0, 200, 370, 200, 0},
               {200, 120, 370, 120, 0},
               {0, 150, 370, 150, 4},
               {300, 100, 300, 200, 1},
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
    return gPath.Build(d, kFuzzOneCamera);
}

// 'Anim' 900 with every motion's frame set.
void MakeArt()
{
    FuzzArt_Add(kZubbleAnimId, FuzzArt_Sets(kZubbleMotions), 16, 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin(MakeArt, &gPath, BuildPath)) {
        return 0;
    }
    gZubbleTongueHolder = -1;
    std::vector<uint8_t> record = FuzzInput_Records(data, size, {size_t(kZubbleSaveRecordSize)})[0];
    if (!(record[0] & 1)) {
        FuzzRecord_SetId(record, &ZubbleSaveRecord::recordId, gPath.IdOf(MapRecordType::Zubble, record[2] & 1));
    }
    FuzzRecord_Restore(Zubble_Restore, record, size);
    FuzzObjects_Update(24);
    FuzzObjects_Save(size_t(kZubbleSaveRecordSize), [](const GameObject* o) { return !o->Has(ObjectFlag::Dead); });
    FuzzObjects_EndInput();
    gZubbleTongueHolder = -1;
    return 0;
}
