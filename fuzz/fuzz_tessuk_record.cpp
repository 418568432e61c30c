// Fuzz target: the worker's quick-save record (the first 136 bytes) restored over a path whose one worker map
// record takes its fields from the rest of the input; the worker made is updated, hit and saved again.
#include "creatures/tessuk/Tessuk.h"
#include "creatures/tessuk/TessukSave.h"
#include "fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin([] {})) {
        return 0;
    }
    std::vector<uint8_t> saved = FuzzInput_Records(data, size, {size_t(kTessukSaveRecordSize)})[0];

    // The map record's fields (offsets 16-47) from the input's tail.
    PathRecordDesc worker = PathRecord_Plain(MapRecordType::Tessuk, MapRect{100, 150, 140, 210});
    FuzzInput_MapFields(worker, data, size, saved.size(), 32);
    PathDescription d = FuzzPath_Floored(1, 3, 4);
    d.records = {worker};
    FuzzPath path;
    if (!path.Open(d, kFuzzFourCameras)) {
        return 0;
    }

    // An even first byte keeps the type and the record id right, so the rest of the record is reached.
    if ((saved[0] & 1) == 0) {
        FuzzRecord_Name(saved, ObjectType::TessukRecord, &TessukSaveRecord::recordId, path.IdOf(MapRecordType::Tessuk));
    }
    Tessuk_Restore(saved.data(), saved.size());
    FuzzObjects_RunEach<Tessuk>(ObjectType::Tessuk, 3, [](Tessuk& t) {
        std::vector<uint8_t> out(kTessukSaveRecordSize, 0);
        t.WriteSaveRecord(out.data());
    });
    FuzzObjects_EndInput();
    return 0;
}
