// Fuzz target: the guard's quick-save record (the first 164 bytes) rebuilt on a path holding one guard record,
// the rebuilt guard updated a few frames and written again. An input with bit 0 of its first byte clear names
// that guard record (what a real save would hold); otherwise its own record id stands.
#include "creatures/grel/Grel.h"
#include "creatures/grel/GrelSave.h"
#include "fuzz/RecordFuzz.h"

namespace {

FuzzPath gPath;

bool BuildPath()
{
    PathDescription d = FuzzPath_Description(1, 1, 1);
    GrelRecord f;
    f.facing = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::Grel, MapRect{100, 180, 120, 200}, f));
    return gPath.Build(d, kFuzzOneCamera);
}

// The guard's slot 0 art.
void MakeArt()
{
    FuzzArt_Add(412, FuzzArt_Sets(kGrelMotions, 0), 16, 40);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin(MakeArt, &gPath, BuildPath)) {
        return 0;
    }
    std::vector<uint8_t> record = FuzzInput_Records(data, size, {size_t(kGrelSaveRecordSize)})[0];
    if (!(record[0] & 1)) {
        FuzzRecord_SetId(record, &GrelSaveRecord::recordId, gPath.IdOf(MapRecordType::Grel));
    }
    FuzzRecord_Restore(Grel_Restore, record, size);
    FuzzObjects_Update(3);
    FuzzObjects_Save(size_t(kGrelSaveRecordSize),
                     [](const GameObject* o) { return o->type == uint16_t(ObjectType::Grel); });
    FuzzObjects_EndInput();
    return 0;
}
