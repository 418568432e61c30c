// Fuzz target: the lift's and the lift mover's quick-save records restored through the restore table over a
// small shaft, made from good records with the input's bytes mixed in; what is made is updated and saved again.
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/LiftMoverRecord.h"
#include "engine/world/records/LiftStopRecord.h"
#include "fuzz/ObjectFuzz.h"
#include "mechanisms/Lift.h"
#include "mechanisms/LiftMover.h"
#include "mechanisms/MechanismSaveRecords.h"
#include "tools/datakit/PathWriter.h"

#include <algorithm>
#include <vector>

namespace {

// Builds one small path with two lift stops and a lift mover on the first call and shares it
// between inputs. Each input then alters a valid save record that refers to that path, hands it to
// the restore function and runs whatever objects result. The global path pointer is set before the
// restore and cleared after the objects are deleted.
constexpr PathLayout kLayout{750, 520, 8, 2048, 0, 0, 4};
constexpr PathInfo kInfo = PathInfo_FromLayout(kLayout);
constexpr CollisionInfo kLines = CollisionInfo_FromLayout(kLayout);

// Keeps the path's bytes beside the PathData bound to them, so that both last equally long; bytes
// must not be resized after the binding.
struct Shaft
{
    std::vector<uint8_t> bytes;
    std::vector<PathRecordPlacement> placed;
    PathData path;
};

Shaft* MakeShaft()
{
    auto* s = new Shaft;
    PathDescription d;
    d.level = 1;
    d.path = 3;
    d.cameras = {{0, 0, 1, "MIP03C01"}, {1, 0, 2, "MIP03C02"}, {0, 1, 3, "MIP03C03"}, {1, 1, 4, "MIP03C04"}};
    LiftStopRecord top, bottom;
    // The shared id 5 ties both stops to each other and to the mover below.
    top.liftId = bottom.liftId = 5;
    bottom.stopKind = 1;
    bottom.homeStop = 1;
    LiftMoverRecord mover;
    mover.liftId = 5;
    mover.switchId = 40;
    d.records = {PathRecord_Of(MapRecordType::LiftStop, MapRect{62, 60, 162, 90}, top),
                 PathRecord_Of(MapRecordType::LiftStop, MapRect{62, 220, 162, 250}, bottom),
                 PathRecord_Of(MapRecordType::LiftMover, MapRect{300, 100, 310, 110}, mover)};
    std::string error;
    PathWriter_WriteData(d, kInfo, kLines, &s->bytes, &error, &s->placed);
    s->path.Bind(&kInfo, 1, 3, 1, s->bytes.data(), s->bytes.size());
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = FuzzObjects_SetUp();
    static Shaft* shaft = MakeShaft();
    (void)ready;
    // The lambda id below indexes placed up to 2, so all three records must have been written.
    if (size == 0 || shaft->placed.size() < 3) {
        return 0;
    }
    for (PtrArray** list : {&gCreatureList, &gPlatformList}) {
        if (!*list) {
            *list = new PtrArray(30);
        }
    }
    gPathData = &shaft->path;
    gMapManager.level = 1;
    gMapManager.path = 3;
    const bool lift = (data[0] & 1) == 0;
    // A good record, then the input's bytes laid over it.
    std::vector<uint8_t> record(size_t(lift ? kLiftRecordSize : kLiftMoverRecordSize), 0);
    // n follows the order of the path's records: 0 is the top stop, 1 the bottom stop, 2 the
    // mover.
    const auto id = [&](size_t n) { return MapRecordId_Make(1, 3, shaft->placed[n].offset); };
    if (lift) {
        LiftSaveRecord good;
        good.type = uint16_t(ObjectType::Lift);
        // Positions carry 16 fraction bits. 112 is the middle of the stops' 62 to 162 span, and
        // 250 is the bottom stop's lower edge.
        good.x = 112 << 16;
        good.y = 250 << 16;
        good.recordId = int32_t(id(1));
        good.stopId = int32_t(id(0));
        good.dockTarget = 0;
        good.bits = 0x0004;
        SaveLayout_Write(good, record.data());
    } else {
        LiftMoverSaveRecord good;
        good.type = uint16_t(ObjectType::LiftMover);
        good.recordId = int32_t(id(2));
        good.state = 2;
        SaveLayout_Write(good, record.data());
    }
    for (size_t i = 1; i < size && i - 1 < record.size(); ++i) {
        // XOR leaves a field valid wherever the input byte is 0, so small inputs stay close to a
        // good record. Input byte 1 changes record byte 0, and a one-byte input changes nothing.
        record[i - 1] ^= data[i];
    }
    const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(lift ? ObjectType::Lift : ObjectType::LiftMover)];
    if (entry.restore) {
        // Bit 1 of the first byte hands over only as many bytes as the input brought.
        entry.restore(record.data(), (data[0] & 2) ? std::min(size - 1, record.size()) : record.size());
    }
    // The count is read again on each pass, so objects added to the end during an update get their
    // turn too.
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o && !o->Has(ObjectFlag::Dead)) {
            for (int frame = 0; frame < 3; ++frame) {
                o->Update();
            }
            std::vector<uint8_t> out(64, 0);
            o->WriteSaveRecord(out.data());
        }
    }
    FuzzObjects_DeleteAll();
    gPathData = nullptr;
    return 0;
}
