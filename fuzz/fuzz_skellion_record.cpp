// Fuzz target: the beast's quick-save record (the first 120 bytes) restored over a path whose one beast map
// record takes its fields from the rest of the input; the beast made is updated, hit and saved again.
#include "creatures/skellion/Skellion.h"
#include "creatures/skellion/SkellionSave.h"
#include "fuzz/RecordFuzz.h"

namespace {

// The beast's 'Anim's: every frame set of each slot.
void PutArt()
{
    for (int16_t slot : kSkellionSlotsUsed) {
        FuzzArt_Add(kSkellionFirstAnim + uint32_t(slot), FuzzArt_Sets(kSkellionMotions, slot), 8, 8, 4, 0x1234, 3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin(PutArt)) {
        return 0;
    }
    std::vector<uint8_t> saved = FuzzInput_Records(data, size, {size_t(kSkellionSaveRecordSize)})[0];

    // The map record's fields (offsets 16-37) from the input's tail.
    PathRecordDesc beast = PathRecord_Plain(MapRecordType::Skellion, MapRect{100, 190, 125, 200});
    FuzzInput_MapFields(beast, data, size, saved.size(), 22);
    PathDescription d = FuzzPath_Floored(1, 4, 4);
    d.lines.insert(d.lines.end(), {{400, 100, 400, 200, 1}, {300, 60, 300, 180, 8}});
    d.records = {beast, PathRecord_Plain(MapRecordType::DeadlyDrop, MapRect{600, 150, 700, 210})};
    FuzzPath path;
    if (!path.Open(d, kFuzzFourCameras)) {
        return 0;
    }

    // An even first byte keeps the type and the record id right, so the rest of the record is reached.
    if ((saved[0] & 1) == 0) {
        FuzzRecord_Name(saved, ObjectType::Skellion, &SkellionSaveRecord::recordId, path.IdOf(MapRecordType::Skellion));
    }
    Skellion_Restore(saved.data(), std::min(size, saved.size()));
    FuzzObjects_RunEach<Skellion>(ObjectType::Skellion, 6, [](Skellion& s) {
        std::vector<uint8_t> out(kSkellionSaveRecordSize, 0);
        s.WriteSaveRecord(out.data());
        s.TakeDamage(&s);
        s.Update();
    });
    FuzzObjects_EndInput();
    return 0;
}
