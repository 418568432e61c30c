// Fuzz target: the Vorsk's, the Vorsk spawner's and the Plimp's quick-save records restored from the input over a
// path holding one record of each; what was made is updated a few frames and saved again. Bit 0 of the first byte
// clear names the path's own records (what a real save holds); otherwise the input's record ids stand.
#include "creatures/plimp/Plimp.h"
#include "creatures/plimp/PlimpSave.h"
#include "creatures/vorsk/Vorsk.h"
#include "creatures/vorsk/VorskSave.h"
#include "creatures/vorsk/VorskSpawner.h"
#include "engine/state/SpawnerSaveRecord.h"
#include "engine/world/records/PlimpRecord.h"
#include "fuzz/RecordFuzz.h"

namespace {

FuzzPath gPath;

bool BuildPath()
{
    PathDescription d = FuzzPath_Floored(1, 1, 1);
    d.lines.push_back({300, 100, 300, 200, 1});
    VorskSpawnerRecord spawner;
    spawner.switchId = 5;
    d.records = {PathRecord_Of(MapRecordType::Vorsk, MapRect{100, 180, 120, 200}, VorskRecord{}),
                 PathRecord_Of(MapRecordType::VorskSpawner, MapRect{200, 180, 220, 200}, spawner),
                 PathRecord_Of(MapRecordType::Plimp, MapRect{150, 195, 160, 200}, PlimpRecord{})};
    return gPath.Build(d, kFuzzOneCamera);
}

void MakeAllArt()
{
    for (int16_t slot = 0; slot < kVorskResourceSlots; ++slot) {
        const FuzzFrameSets sets = FuzzArt_Sets(kVorskMotions, slot);
        if (kVorskSlotAnims[size_t(slot)] && !sets.empty()) {
            FuzzArt_Add(kVorskSlotAnims[size_t(slot)], sets, 16, 20);
        }
    }
    FuzzArt_Add(kPlimpAnimId, {{kPlimpCrawlSet, 6}, {kPlimpPauseSet, 15}, {kPlimpSquashedSet, 8}}, 16, 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin(MakeAllArt, &gPath, BuildPath)) {
        return 0;
    }
    std::vector<std::vector<uint8_t>> records = FuzzInput_Records(
        data, size, {size_t(kVorskSaveRecordSize), size_t(kVorskSpawnerSaveRecordSize), size_t(kPlimpSaveRecordSize)});
    std::vector<uint8_t>& vorsk = records[0];
    std::vector<uint8_t>& spawner = records[1];
    std::vector<uint8_t>& plimp = records[2];
    if (!(vorsk[0] & 1)) {
        FuzzRecord_SetId(vorsk, &VorskSaveRecord::recordId, gPath.IdOf(MapRecordType::Vorsk));
        FuzzRecord_SetId(spawner, &SpawnerSaveRecord::recordId, gPath.IdOf(MapRecordType::VorskSpawner));
        FuzzRecord_SetId(plimp, &PlimpSaveRecord::recordId, gPath.IdOf(MapRecordType::Plimp));
    }
    FuzzRecord_Restore(Vorsk_Restore, vorsk, size);
    VorskSpawner_Restore(spawner.data(), spawner.size());
    Plimp_Restore(plimp.data(), plimp.size());
    FuzzObjects_Update(4);
    FuzzObjects_Save(size_t(kVorskSaveRecordSize), [](const GameObject*) { return true; });
    FuzzObjects_EndInput();
    return 0;
}
