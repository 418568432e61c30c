// Fuzz target: the welcomer's quick-save record (the first 80 bytes) restored over a path whose one welcomer map
// record takes its fields from the rest of the input; the robot made is updated, hit and saved again.
#include "creatures/welcomer/Welcomer.h"
#include "creatures/welcomer/WelcomerSave.h"
#include "fuzz/RecordFuzz.h"

namespace {

// The robot's 'Anim' 307: each of its frame sets with a few frames of one small image.
void PutArt()
{
    FuzzArt_Add(kWelcomerAnimId,
                {{int32_t(kWelcomerPatrolSet), 8},
                 {int32_t(kWelcomerTurnSet), 6},
                 {int32_t(kWelcomerSpeakSet), 8},
                 {int32_t(kWelcomerScanSet), 8},
                 {int32_t(kWelcomerFallSet), 4},
                 {int32_t(kWelcomerRecoilSet), 6}},
                16, 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzInput_Begin(PutArt)) {
        return 0;
    }
    std::vector<uint8_t> saved = FuzzInput_Records(data, size, {kWelcomerSaveRecordSize})[0];

    // The map record's fields (offsets 16-23) from the input's tail.
    PathRecordDesc robot = PathRecord_Plain(MapRecordType::Welcomer, MapRect{100, 150, 140, 210});
    FuzzInput_MapFields(robot, data, size, saved.size(), 8);
    PathDescription d = FuzzPath_Floored(1, 3, 4);
    d.lines.push_back({400, 100, 400, 200, 1});
    d.records = {robot, PathRecord_Plain(MapRecordType::DeadlyDrop, MapRect{600, 150, 700, 210})};
    FuzzPath path;
    if (!path.Open(d, kFuzzFourCameras)) {
        return 0;
    }

    // An even first byte keeps the type and the record id right, so the rest of the record is reached.
    if ((saved[0] & 1) == 0) {
        FuzzRecord_Name(saved, ObjectType::Welcomer, &WelcomerSaveRecord::recordId, path.IdOf(MapRecordType::Welcomer));
    }
    Welcomer_Restore(saved.data(), std::min(size, saved.size()));
    FuzzObjects_RunEach<Welcomer>(ObjectType::Welcomer, 4, [](Welcomer& w) {
        w.TakeDamage(&w);
        std::vector<uint8_t> out(kWelcomerSaveRecordSize, 0);
        w.WriteSaveRecord(out.data());
    });
    FuzzObjects_EndInput();
    return 0;
}
