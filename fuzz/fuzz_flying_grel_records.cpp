// Fuzz target: the flying guard's and its spawner's quick-save records restored from the input over a path
// holding a flying guard record on a chain of flight lines and a spawner record; what was made is updated a few
// frames and saved again. Bit 0 of the first byte clear names the path's own records (what a real save holds);
// otherwise the input's record ids stand.
#include "creatures/flying_grel/FlyingGrel.h"
#include "creatures/flying_grel/FlyingGrelSave.h"
#include "creatures/flying_grel/FlyingGrelSpawner.h"
#include "engine/state/SpawnerSaveRecord.h"
#include "fuzz/RecordFuzz.h"

namespace {

FuzzPath gPath;

bool BuildPath()
{
    PathDescription d = FuzzPath_Description(1, 1, 1);
    // A floor, a wall, and two linked flight lines.
    d.lines = {
        {0, 200, 370, 200, 0}, {300, 100, 300, 200, 1}, {20, 60, 180, 60, 8, -1, 3}, {180, 60, 340, 90, 8, 2, -1}};
    FlyingGrelRecord guard;
    guard.topSpeed = 3;
    guard.grenadeSwitch = 1;
    FlyingGrelRecord spawner = guard;
    spawner.switchId = 5;
    d.records = {PathRecord_Of(MapRecordType::FlyingGrel, MapRect{90, 40, 110, 80}, guard),
                 PathRecord_Of(MapRecordType::FlyingGrelSpawner, MapRect{200, 40, 220, 100}, spawner)};
    return gPath.Build(d, kFuzzOneCamera);
}

void MakeAllArt()
{
    FuzzArt_Add(kFlyingGrelSlots[0].animId, FuzzArt_Sets(kFlyingGrelMotions), 16, 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin(MakeAllArt, &gPath, BuildPath)) {
        return 0;
    }
    std::vector<std::vector<uint8_t>> records =
        FuzzInput_Records(data, size, {size_t(kFlyingGrelSaveRecordSize), size_t(kFlyingGrelSpawnerSaveRecordSize)});
    std::vector<uint8_t>& guard = records[0];
    std::vector<uint8_t>& spawner = records[1];
    if (!(guard[0] & 1)) {
        FuzzRecord_SetId(guard, &FlyingGrelSaveRecord::recordId, gPath.IdOf(MapRecordType::FlyingGrel));
        FuzzRecord_SetId(spawner, &SpawnerSaveRecord::recordId, gPath.IdOf(MapRecordType::FlyingGrelSpawner));
    }
    FuzzRecord_Restore(FlyingGrel_Restore, guard, size);
    FlyingGrelSpawner_Restore(spawner.data(), spawner.size());
    FuzzObjects_Update(6);
    FuzzObjects_Save(size_t(kFlyingGrelSaveRecordSize), [](const GameObject*) { return true; });
    FuzzObjects_EndInput();
    return 0;
}
