// The lever: Idle, Pulling (the switch is operated on the last frame) and Returning.
#include "mechanisms/Lever.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/records/LeverRecord.h"

namespace {

// Turns a pull into one operation of a switch, timed by the animation. Pull takes a request while
// the lever is idle and starts the movement. Update follows it, operates the switch on the last
// frame, and makes the lever idle again when the return has ended. The side of the pull stays in
// leverFlags between the two, so that the return matches it.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kIdleSet = 5696;
constexpr int32_t kPullLeftSet = 5708;
constexpr int32_t kReturnLeftSet = 5760;
constexpr int32_t kPullRightSet = 5796;
constexpr int32_t kReturnRightSet = 5848;
constexpr uint8_t kLeverTint[] = {255, 127, 127, 127};

} // namespace

bool Lever_LevelHasMachinery(int16_t level)
{
    switch (level) {
    case 1:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

// Some kinds change their volume with the direction: kind 4 has a loud side of 60 when turned on
// and 105 when turned off. An unknown kind gives sound -1, which PlaySwitchSound takes as silence.
SwitchSound Lever_SwitchSound(int16_t kind, bool turnedOn)
{
    switch (kind) {
    case 1:
        return {20, 105, 25, true};
    case 2:
        return {11, int16_t(turnedOn ? 125 : 135), 25, true};
    case 3:
        return {SfxId::MetalClank, 90, 15, true};
    case 4:
        return {49, int16_t(turnedOn ? 60 : 105), 25, true};
    case 5:
        return turnedOn ? SwitchSound{SfxId::ElectricHum, 60, 25, false}
                        : SwitchSound{SfxId::ElectricHum, 110, 75, false};
    case 6:
        return {SfxId::LiftStop, 60, 25, true};
    default:
        return {-1, 0, 0, false};
    }
}

Lever::Lever(MapRecord record, MapRecordId recordId_)
{
    const LeverRecord r = RecordLayout_Read<LeverRecord>(record);
    type = uint16_t(ObjectType::Lever);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
    if (!InitAnimation(kIdleSet, 66, 40, ResourceHeap_Find(kAnim, 1009, 1, 0), 1, 1)) {
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent;
    switchId = r.switchId;
    switchOp = r.switchOp;
    if (r.flags & 1) {
        leverFlags |= 2;
    }
    // The scale must be known before the grid snap below. A value other than 0 or 1 leaves scale
    // and layers as InitAnimation set them up.
    if (r.scale == 0) {
        scale = kFixedOne;
        anim.layer = 25;
        layer = 1;
    } else if (r.scale == 1) {
        scale = kFixedOne / 2;
        anim.layer = 6;
        layer = 0;
    }
    SetTintForLevel(kLeverTint, gMapManager.level);
    const MapRect rect = record.rect();
    x = Grid_SnapX(scale, rect.left + (rect.right - rect.left) / 2) << 16;
    y = rect.top << 16;
    CollisionLine* hit = nullptr;
    Fixed16 hitX, hitY;
    // Looks for a floor up to 24 units below the top of the record and puts the lever on it. If
    // none is hit, the lever stays at the record's top.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + 24 * kFixedOne), &hit, &hitX,
                                                    &hitY, layer == 1 ? 1u : 16u)) {
        y = hitY.raw();
    }
    onSound = r.onSound;
    offSound = r.offSound;
    pan = r.pan;
    renderFlags |= kRenderFlashBeforeMovie;
    recordId = recordId_;
    leverState = LeverState::Idle;
}

Lever::~Lever()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void Lever::OnCameraChange()
{
    // Surviving takes bit 1 and an unchanged level, path and area; one difference is enough to end
    // the lever.
    if (!(leverFlags & 2) || gMapManager.nextLevel != gMapManager.level || gMapManager.nextPath != gMapManager.path ||
        gMapManager.GetNextAreaId() != gMapManager.areaId) {
        flags |= ObjectFlag::Dead;
    }
}

// A pull during the pull or return animation is refused with 0, so one movement cannot operate the
// switch twice.
int16_t Lever::Pull(int16_t fromLeft)
{
    if (leverState != LeverState::Idle) {
        return 0;
    }
    leverState = LeverState::Pulling;
    if (fromLeft) {
        leverFlags |= 1;
        anim.SetAnimation(kPullLeftSet, nullptr);
    } else {
        leverFlags &= uint16_t(~1u);
        anim.SetAnimation(kPullRightSet, nullptr);
    }
    return 1;
}

void Lever::PlaySwitchSound(bool turnedOn)
{
    const SwitchSound s = Lever_SwitchSound(turnedOn ? onSound : offSound, turnedOn);
    if (s.sfx < 0) {
        return;
    }
    // The pan value names the loud side: with kind 1, pan 1 gives 105 left and 25 right, pan 2 the
    // reverse, and other values 105 on both.
    const int16_t left = pan == 2 ? s.quiet : s.loud;
    const int16_t right = pan == 1 ? s.quiet : s.loud;
    Sfx_PlayStereo(s.sfx, left, right, kFixedOne);
    if (s.noise) {
        EventBoard_Post(Event::Noise, this);
        EventBoard_Post(Event::SuspiciousNoise, this);
    }
}

void Lever::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    switch (leverState) {
    case LeverState::Pulling:
        if (anim.frameIndex == 3) {
            Sfx_Play(63, 0, kFixedOne);
        }
        // The return state is set before the switch is operated, so the next update no longer
        // comes through this branch.
        if (anim.state & AnimState::LastFrame) {
            if (Lever_LevelHasMachinery(gMapManager.level)) {
                Sfx_PlayPitched(80, 30, 400, kFixedOne);
            }
            leverState = LeverState::Returning;
            anim.SetAnimation((leverFlags & 1) ? kReturnLeftSet : kReturnRightSet, nullptr);
            const int32_t before = SwitchTable_Get(switchId);
            SwitchTable_Operate(switchId, switchOp);
            const int32_t after = SwitchTable_Get(switchId);
            // The value is read on both sides of the operation, because an operation may leave it
            // as it was. Turning on a switch that is already on, for example, makes no switch
            // sound and posts no noise.
            if (after != before) {
                PlaySwitchSound(after != 0);
            }
        }
        break;
    case LeverState::Returning:
        // Until the return animation has ended the lever is still busy and Pull answers 0.
        if (anim.flags & AnimFlag::Ended) {
            leverState = LeverState::Idle;
            anim.SetAnimation(kIdleSet, nullptr);
        }
        break;
    case LeverState::Idle:
        break;
    }
}
