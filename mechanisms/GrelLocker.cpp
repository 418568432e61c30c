// The locker door: closed, about to open, opening.
#include "mechanisms/GrelLocker.h"

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/sound/Sound.h"
#include "engine/world/PathData.h"

namespace {

// The classes here take their art from resources of this kind, looked up by a numeric id.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kClosedSet = 4352;
constexpr int32_t kOpeningSet = 4364;

MapRecord LockerRecord(MapRecordId id)
{
    // Without a bound path the caller gets an empty record instead of following a null pointer.
    return gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
}

} // namespace

GrelLocker::GrelLocker(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::GrelLocker);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    const bool half = record.S16(16) == 1;
    if (half) {
        scale = 0x8000;
        layer = 0;
    }
    if (!InitAnimation(kClosedSet, 37, 70, ResourceHeap_Find(kAnim, 448, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = half ? 6 : 25;
    const MapRect rect = record.rect();
    // Middle of the record's rectangle in 16.16, the half rounded down: left 100 and right 125
    // give 112, so x is 112 * 65536. The door's y is the rectangle's bottom edge.
    x = (rect.left + (rect.right - rect.left) / 2) * 65536;
    y = rect.bottom * 65536;
}

GrelLocker::~GrelLocker()
{
    MapRecord_SetState(recordId, 0, 0, 0);
}

void GrelLocker::OnCameraChange()
{
    flags |= ObjectFlag::Dead;
}

void GrelLocker::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    switch (state) {
    case 0:
        if (LockerRecord(recordId).state() != 0) {
            state = 1;
            // Opening needs a frame strictly past the timer: a byte seen at frame 100 sets 108,
            // and the door opens at 109.
            timer = gFrameCounter + 8;
        }
        break;
    case 1:
        if (gFrameCounter > timer) {
            Sfx_Play(92, 0, 0x10000);
            anim.SetAnimation(kOpeningSet, nullptr);
            state = 2;
        }
        break;
    case 2:
        if (anim.state & AnimState::LastFrame) {
            anim.SetAnimation(kClosedSet, nullptr);
            state = 0;
            // The byte must be cleared as the door returns to state 0, or the next update would
            // read it as a new request and open again. A request written while the door is opening
            // is lost here too.
            LockerRecord(recordId).SetState(0);
        }
        break;
    default:
        break;
    }
}
