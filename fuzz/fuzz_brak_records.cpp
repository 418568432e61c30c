// Fuzz target: the guard dog's quick-save record (the first 120 bytes) and the guard spawner's (the next 16)
// rebuilt on a path holding one dog record and one guard-spawner record; the dog record's fields come from the
// input's tail. The rebuilt objects are updated a few frames near a stand-in for the controlled character and
// written again. Bit 0 of the first byte clear names the path's dog record, as a real save would.
#include "creatures/brak/Brak.h"
#include "creatures/brak/BrakSave.h"
#include "engine/state/SpawnerSaveRecord.h"
#include "fuzz/RecordFuzz.h"
#include "mechanisms/GrelSpawner.h"

namespace {

// Something for the dog to be near: the distance gate lets its brain and motions run.
class Watcher : public AnimatedObject
{
public:
    Watcher() : AnimatedObject(0) { x = 150 << 16, y = 200 << 16; }
    void OnCameraChange() override {}
};

// Each dog slot's art: every motion of the slot.
void MakeArt()
{
    for (int16_t slot = 0; slot < kBrakResourceSlots; ++slot) {
        FuzzArt_Add(kBrakAnimIds[size_t(slot)], FuzzArt_Sets(kBrakMotions, slot), 16, 40);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin(MakeArt)) {
        return 0;
    }
    std::vector<std::vector<uint8_t>> records =
        FuzzInput_Records(data, size, {size_t(kBrakSaveRecordSize), size_t(kGrelSpawnerRecordSize)});
    std::vector<uint8_t>& dogRecord = records[0];
    std::vector<uint8_t>& spawnerRecord = records[1];

    PathRecordDesc dog = PathRecord_Plain(MapRecordType::Brak, MapRect{100, 180, 120, 200});
    FuzzInput_MapFields(dog, data, size, dogRecord.size() + spawnerRecord.size(), 20);
    PathRecordDesc spawner = PathRecord_Plain(MapRecordType::GrelSpawner, MapRect{300, 180, 320, 200});
    spawner.U16(18, 5).U16(76, 9).U8(79, 0);
    PathDescription d = FuzzPath_Description(1, 1, 1);
    d.records = {dog, spawner};
    FuzzPath path;
    if (!path.Open(d, kFuzzOneCamera)) {
        return 0;
    }
    if (!(dogRecord[0] & 1)) {
        FuzzRecord_SetId(dogRecord, &BrakSaveRecord::recordId, path.IdOf(MapRecordType::Brak));
        FuzzRecord_SetId(spawnerRecord, &SpawnerSaveRecord::recordId, path.IdOf(MapRecordType::GrelSpawner));
    }
    gControlledCharacter = new Watcher;
    Brak_Restore(dogRecord.data(), std::min(size, dogRecord.size()));
    GrelSpawner_Restore(spawnerRecord.data(), spawnerRecord.size());
    FuzzObjects_Update(4, true);
    FuzzObjects_Save(size_t(kBrakSaveRecordSize) + size_t(kGrelSpawnerRecordSize),
                     [](const GameObject* o) { return !o->Has(ObjectFlag::Dead); });
    FuzzObjects_EndInput();
    gLiveBrakCount = 0;
    return 0;
}
