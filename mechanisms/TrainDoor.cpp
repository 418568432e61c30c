// The train door: it closes once the hero is out of his door motion and remembers that in its record's state.
#include "mechanisms/TrainDoor.h"

#include "engine/world/records/TrainDoorRecord.h"
#include "hero/Kiv.h"

TrainDoorBase gTrainDoorBase{};
int16_t gTweakX = 0;
int16_t gTweakY = 0;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kClosedSet = 4740;
constexpr int32_t kClosingSet = 4752;

} // namespace

TrainDoor::TrainDoor(MapRecord record, MapRecordId recordId_)
{
    type = uint16_t(ObjectType::Door);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
    recordId = recordId_;
    const bool closed = record.state() != 0;
    // An open door gets the closing set at once but is hidden and stopped below, ready for Update
    // to play it.
    InitAnimation(closed ? kClosedSet : kClosingSet, 44, 56, ResourceHeap_Find(kAnim, 2013, 1, 0), 1, 1);
    const MapRect rect = record.rect();
    // The base point is kept in 16.16: a record at (100, 200) puts the door at (112, 224).
    gTrainDoorBase = TrainDoorBase{(rect.left + 12) << 16, (rect.top + 24) << 16};
    x = gTrainDoorBase.x;
    y = gTrainDoorBase.y;
    if (RecordLayout_Read<TrainDoorRecord>(record).flags & 1) {
        anim.flags |= AnimFlag::FlipX;
    }
    if (closed) {
        state = DoorState::Closed;
    } else {
        anim.flags &= uint16_t(~(AnimFlag::Visible | AnimFlag::Animate));
        state = DoorState::Open;
    }
}

TrainDoor::~TrainDoor()
{
    // The 1 is what makes the constructor start the door closed on the next visit.
    MapRecord_SetState(recordId, state == DoorState::Closed ? 1 : -1, 0, 0);
}

void TrainDoor::Update()
{
    const Kiv* hero = Kiv_Get();
    const bool inDoor =
        hero && (hero->currentMotion == KivMotion::DoorEnter || hero->currentMotion == KivMotion::DoorExit);
    // A missing hero counts as out of the door, so it closes then too. The state changes as the
    // animation starts, so this runs once and a door removed in mid-closing is still remembered as
    // closed.
    if (state == DoorState::Open && !inDoor) {
        anim.SetAnimation(kClosingSet, nullptr);
        anim.flags |= AnimFlag::Visible | AnimFlag::Animate;
        state = DoorState::Closed;
    }
    // Worked out from the base each time, so the adjustments do not add up from frame to frame.
    x = gTrainDoorBase.x + (gTweakX << 16);
    y = gTrainDoorBase.y + (gTweakY << 16);
}
