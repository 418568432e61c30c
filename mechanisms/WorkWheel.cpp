// The work wheel: still or turning, the turned-frame count against threshold and limit, the wheel's sound.
#include "mechanisms/WorkWheel.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/EndingSelector.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "engine/world/records/WorkWheelRecord.h"
#include "mechanisms/MechanismSaveRecords.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kWheelAnim = 320;
constexpr int32_t kStillSet = 2716;
constexpr int32_t kTurningSet = 2728;
constexpr int16_t kBreweryEnder = 10;
constexpr uint32_t kHeroWorkAnim = 515;

// Waits until the file is loaded, so the resource can be looked up right after the call; does
// nothing when it is already in memory or no loader exists.
void LoadIfMissing(const char* file, uint32_t id)
{
    if (ResourceHeap_Find(kAnim, id, 0, 0) || !gResourceLoader) {
        return;
    }
    gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
    gResourceLoader->WaitUntilIdle(0);
}

} // namespace

WorkWheel::WorkWheel(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    const WorkWheelRecord r = RecordLayout_Read<WorkWheelRecord>(record);
    type = uint16_t(ObjectType::WorkWheel);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    if (!InitAnimation(kStillSet, 49, 24, ResourceHeap_Find(kAnim, kWheelAnim, 1, 0), 1, 1)) {
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent;
    const MapRect rect = record.rect();
    x = (rect.left + (rect.right - rect.left) / 2) * kFixedOne;
    y = rect.top * kFixedOne;
    if (r.scale == 1) {
        scale = kFixedOne / 2;
        anim.layer = 6;
        layer = 0;
    } else {
        scale = kFixedOne;
        anim.layer = 25;
        layer = 1;
    }
    switchId = r.switchId;
    threshold = r.threshold;
    limit = uint16_t(r.limit);
    wheelFlags = uint16_t(r.flags);
    CollisionLine* hit = nullptr;
    Fixed16 hitX, hitY;
    // The wheel is set on a line found within 24 units below the record's top, using the collision
    // mask of its own layer; without one it goes 20 units down, or 10 at half scale.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + 24 * kFixedOne), &hit, &hitX,
                                                    &hitY, layer == 1 ? 15u : 240u)) {
        y = hitY.raw();
    } else {
        y += 20 * scale;
    }
    renderFlags |= kRenderFlashBeforeMovie;
}

WorkWheel::~WorkWheel()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void WorkWheel::StartTurning()
{
    // Starting a wheel that already turns must not restart its animation.
    if (!turning) {
        turning = 1;
        anim.SetAnimation(kTurningSet, nullptr);
    }
}

void WorkWheel::StopTurning(int16_t clear)
{
    if (!turning) {
        return;
    }
    turning = 0;
    anim.SetAnimation(kStillSet, nullptr);
    // The switch is cleared only when the record's bit 0 and the caller both ask for it; the frame
    // count is left to the next Update.
    if ((wheelFlags & 1) && clear) {
        SwitchTable_Set(switchId, 0);
    }
}

void WorkWheel::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (turning) {
        ++turnedFrames;
        // One sound for every ten turned frames, and only while the wheel is in view.
        if (turnedFrames % 10 == 0 && gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
            const int16_t volume = int16_t(127 + Math_Random(-30, 0));
            Sound_PlaySequenceStereo(SeqId::Wheel, 1, volume, volume);
        }
    } else {
        turnedFrames = 0;
    }
    // With a threshold of 100 and a limit of 300, frames 101 to 300 set the switch and frame 301
    // onwards clears it; limit 0 keeps it on. A stopped wheel counts 0, so it leaves the switch as
    // it was.
    if (switchId != 0 && int32_t(turnedFrames) > threshold) {
        // Called for its effect alone, before the switch goes on.
        if (gMapManager.level == kBreweryEnder && switchId == kEndingSwitch) {
            EndingSelector::GetInstance();
        }
        SwitchTable_Set(switchId, limit != 0 && turnedFrames > limit ? 0 : 1);
    }
}

void WorkWheel::OnCameraChange()
{
    // A turning wheel outlives a camera change within the same path, so its count goes on.
    if (!turning || gMapManager.nextLevel != gMapManager.level || gMapManager.nextPath != gMapManager.path) {
        flags |= ObjectFlag::Dead;
    }
}

void WorkWheel_Release(GameObject* wheel, int16_t clear)
{
    if (wheel && wheel->type == uint16_t(ObjectType::WorkWheel)) {
        static_cast<WorkWheel*>(wheel)->StopTurning(clear);
    }
}

void WorkWheel_Start(GameObject* wheel)
{
    if (wheel && wheel->type == uint16_t(ObjectType::WorkWheel)) {
        static_cast<WorkWheel*>(wheel)->StartTurning();
    }
}

int32_t WorkWheel::WriteSaveRecord(uint8_t* b)
{
    // Any byte the layout does not write is saved as zero.
    std::fill_n(b, kWorkWheelRecordSize, uint8_t(0));
    WorkWheelSaveRecord r;
    r.type = uint16_t(ObjectType::WorkWheel);
    r.recordId = int32_t(recordId);
    r.turnedFrames = turnedFrames;
    r.turning = int16_t(turning);
    SaveLayout_Write(r, b);
    return kWorkWheelRecordSize;
}

int32_t WorkWheel_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kWorkWheelRecordSize)) {
        return kWorkWheelRecordSize;
    }
    const WorkWheelSaveRecord s = SaveLayout_Read<WorkWheelSaveRecord>(b);
    if (s.type != uint16_t(ObjectType::WorkWheel)) {
        return kWorkWheelRecordSize;
    }
    const MapRecordId id = MapRecordId(uint32_t(s.recordId));
    const int16_t turning = s.turning;
    const MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    // A saved id can name a record of another kind in the present path, so the type is checked
    // before a wheel is built on it.
    if (!record || record.type() != MapRecordType::WorkWheel || (turning != 0 && turning != 1)) {
        return kWorkWheelRecordSize;
    }
    // The files must be in memory before the constructor, which looks up the wheel's art.
    LoadIfMissing("KIVWORK.BAN", kHeroWorkAnim);
    LoadIfMissing("WORKWHEL.BAN", kWheelAnim);
    auto* wheel = new (std::nothrow) WorkWheel(record, id);
    if (!wheel || wheel->Has(ObjectFlag::ConstructionFailed)) {
        return kWorkWheelRecordSize;
    }
    if (turning) {
        wheel->StartTurning();
    }
    // The count is set for a still wheel too, but its next Update puts it back to 0.
    wheel->turnedFrames = s.turnedFrames;
    return kWorkWheelRecordSize;
}
