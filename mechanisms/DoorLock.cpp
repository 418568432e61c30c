// The door lock: locked until its switch turns on, then it clanks and plays its unlocking set to the end.
#include "mechanisms/DoorLock.h"

#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/DoorLockRecord.h"

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kLockedSet = 1624;
constexpr int32_t kUnlockingSet = 1608;

} // namespace

void DoorLock_PlayClank()
{
    Sfx_PlayPitched(SfxId::MetalClank, 100, 900, 0x10000);
    Sfx_PlayPitched(SfxId::MetalClank, 100, -100, 0x10000);
}

DoorLock::DoorLock(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    const DoorLockRecord r = RecordLayout_Read<DoorLockRecord>(record);
    flags |= ObjectFlag::UpdateEnabled | ObjectFlag::HitByThrowables;
    switchId = r.switchId;
    type = uint16_t(ObjectType::DoorLock);
    originalId = int32_t(recordId_);
    // Set before the animation is made, because the destructor uses it even when InitAnimation
    // fails and the constructor returns early.
    recordId = recordId_;
    if (r.scale == 1) {
        scale = 0x8000;
        layer = 0;
    }
    if (!InitAnimation(kLockedSet, 87, 14, ResourceHeap_Find(kAnim, 374, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = r.scale == 1 ? 7 : 26;
    const MapRect rect = record.rect();
    // Centres the lock between the record's sides: left 100 and right 148 give 124, which the
    // factor 65536 turns into 16.16.
    x = (rect.left + (rect.right - rect.left) / 2) * 65536;
    y = rect.top * 65536;
    // A lock built while its switch is already on goes at once, without clank or animation.
    if (SwitchTable_Get(switchId) != 0) {
        flags |= ObjectFlag::Dead;
    }
    renderFlags |= kRenderFlashBeforeMovie;
}

DoorLock::~DoorLock()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void DoorLock::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (Has(ObjectFlag::Dead)) {
        return;
    }
    // Bit 0 latches the change: once it is set the switch is no longer read, so the clank sounds
    // once and the unlocking set plays on even if the switch turns off again.
    if (unlocking & 1) {
        if (anim.state & AnimState::LastFrame) {
            flags |= ObjectFlag::Dead;
        }
    } else if (SwitchTable_Get(switchId) != 0) {
        DoorLock_PlayClank();
        anim.SetAnimation(kUnlockingSet, nullptr);
        unlocking |= 1;
    }
}
