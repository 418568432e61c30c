// The pull ring: idle, pulled down for six frames, held down, and three frames back up operating its switch.
#include "mechanisms/PullRing.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/Grid.h"
#include "engine/world/records/PullRingRecord.h"
#include "mechanisms/Rope.h"

#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kIdleSet = 3020;
constexpr int32_t kPullSet = 3060;
constexpr int32_t kSpringBackSet = 3092;
constexpr uint8_t kRingTint[] = {255, 127, 127, 127};
constexpr uint16_t kLetGo = 1;

bool LevelHasHoldSound(int16_t level)
{
    return level == 1 || level == 5 || level == 6 || level == 8 || level == 9;
}

// Checks the type number before the cast and gives null for anything else, which lets the three
// free functions at the end accept any object, null included.
PullRing* AsRing(GameObject* object)
{
    return object && object->type == uint16_t(ObjectType::PullRing) ? dynamic_cast<PullRing*>(object) : nullptr;
}

} // namespace

// An unknown kind gives sfx -1, which PlaySwitchSound takes as silence.
PullRingSound PullRing_Sound(int16_t kind)
{
    switch (kind) {
    case 1:
        return {20, 70, 10};
    case 2:
        return {8, 70, 10};
    case 3:
        return {SfxId::MetalClank, 90, 15};
    default:
        return {-1, 0, 0};
    }
}

PullRing::PullRing(MapRecord record, MapRecordId recordId_)
{
    type = uint16_t(ObjectType::PullRing);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
    const PullRingRecord r = RecordLayout_Read<PullRingRecord>(record);
    scale = r.scale == 0 ? kFixedOne : kFixedOne / 2;
    if (!InitAnimation(kIdleSet, 35, 22, ResourceHeap_Find(kAnim, 1014, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = r.scale == 0 ? 27 : 8;
    layer = r.scale == 0 ? 1 : 0;
    SetTintForLevel(kRingTint, gMapManager.level);
    anim.flags |= AnimFlag::SemiTransparent;
    const MapRect rect = record.rect();
    x = Grid_SnapX(scale, rect.left + (rect.right - rect.left) / 2) * kFixedOne;
    // The ring hangs 24 units plus the rope length below the record's top: a top of 100 and a
    // length of 60 put it at 184, with the rope running from 124 to there.
    y = (rect.top + 24 + r.ropeLength) * kFixedOne;
    switchId = r.switchId;
    switchOp = r.switchOp;
    onSound = r.onSound;
    offSound = r.offSound;
    pan = r.pan;
    recordId = recordId_;
    // The rope is kept by id and looked up at each use, so a rope that could not be made, or has
    // gone, is simply passed over.
    if (auto* rope = new (std::nothrow) Rope(int16_t((x + 2 * kFixedOne) >> 16), int16_t(rect.top + 24),
                                             int16_t(y >> 16), scale)) {
        ropeId = rope->id;
    }
    FollowWithRope();
    renderFlags |= kRenderFlashBeforeMovie;
}

PullRing::~PullRing()
{
    MapRecord_SetState(recordId, -1, 0, 0);
    if (GameObject* rope = ropeId != -1 && gObjectIds ? gObjectIds->Find(ropeId) : nullptr) {
        rope->flags |= ObjectFlag::Dead;
    }
}

void PullRing::FollowWithRope()
{
    GameObject* o = ropeId != -1 && gObjectIds ? gObjectIds->Find(ropeId) : nullptr;
    if (o && o->type == uint16_t(ObjectType::Rope)) {
        // The rope's y is kept 16 scaled units above the ring and cut to whole units: a ring at
        // 184.5 puts it at 168 in full scale and at 176 in half scale.
        static_cast<Rope*>(o)->y = ((y - Math_FixedMul(16 * kFixedOne, scale)) / kFixedOne) * kFixedOne;
    }
}

// Starts six updates of 2 scaled units, 12 in all at full scale. The way back is three updates of
// 4, so the two distances match; change one without the other and the ring drifts with each pull.
// An old let-go is cleared first, or the ring would spring back as soon as it was down.
int16_t PullRing::Pull(GameObject* puller)
{
    if (!puller || state != PullRingState::Idle) {
        return 0;
    }
    pullerId = puller->id;
    ringFlags &= uint16_t(~kLetGo);
    vy = Math_FixedMul(2 * kFixedOne, scale);
    counter = 6;
    state = PullRingState::PullingDown;
    anim.SetAnimation(kPullSet, nullptr);
    Sfx_Play(56, 0, kFixedOne);
    return 1;
}

// A free ring is not always one that can be grabbed: this is also 1 while it is held down or
// returning, when Pull still refuses.
int16_t PullRing::IsFree() const
{
    return state != PullRingState::PullingDown;
}

// Only leaves a mark; Update acts on it in the HeldDown state.
void PullRing::Release()
{
    ringFlags |= kLetGo;
}

// The ring outlives a camera change only while someone alive is holding it.
void PullRing::OnCameraChange()
{
    GameObject* puller = pullerId != -1 && gObjectIds ? gObjectIds->Find(pullerId) : nullptr;
    if (!puller || puller->Has(ObjectFlag::Dead)) {
        flags |= ObjectFlag::Dead;
    }
}

void PullRing::PlaySwitchSound(bool turnedOn)
{
    const PullRingSound s = PullRing_Sound(turnedOn ? onSound : offSound);
    if (s.sfx < 0) {
        return;
    }
    // Pan 1 quiets the right side, pan 2 the left, and other values sound both at full: kind 3
    // with pan 1 plays 90 left and 15 right.
    const int16_t left = pan == 2 ? s.quiet : s.loud;
    const int16_t right = pan == 1 ? s.quiet : s.loud;
    Sfx_PlayStereo(s.sfx, left, right, kFixedOne);
}

void PullRing::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    GameObject* puller = pullerId != -1 && gObjectIds ? gObjectIds->Find(pullerId) : nullptr;
    // Forgets a puller that died or vanished, so the code below never moves a dead object; the
    // ring itself carries on down.
    if (pullerId != -1 && (!puller || puller->Has(ObjectFlag::Dead))) {
        pullerId = -1;
        puller = nullptr;
    }
    switch (state) {
    case PullRingState::PullingDown:
        if (anim.frameIndex == 2) {
            Sfx_Play(56, 0, kFixedOne);
        }
        y += vy;
        // The puller moves by the same step as the ring, so the two stay together on the way down.
        if (auto* p = dynamic_cast<AnimatedObject*>(puller)) {
            p->y += vy;
        }
        if (--counter <= 0) {
            vy = 0;
            // A let-go during the pull-down is kept: the ring springs back once it is down.
            state = PullRingState::HeldDown;
            if (LevelHasHoldSound(gMapManager.level)) {
                Sfx_Play(80, 0, kFixedOne);
            }
        }
        break;
    case PullRingState::HeldDown:
        if (ringFlags & kLetGo) {
            ringFlags &= uint16_t(~kLetGo);
            // This update only sets up the return; the first upward step comes with the next one.
            // The puller is dropped here, so he is not carried back up.
            vy = Math_FixedMul(4 * kFixedOne, scale);
            pullerId = -1;
            state = PullRingState::Returning;
            counter = 3;
            anim.SetAnimation(kSpringBackSet, nullptr);
            // The value is read on both sides of the operation because an operation may leave the
            // switch as it was, and then no sound is due. The new value picks the on or the off
            // sound.
            const int32_t before = SwitchTable_Get(switchId);
            SwitchTable_Operate(switchId, switchOp);
            const int32_t after = SwitchTable_Get(switchId);
            if (after != before) {
                PlaySwitchSound(after != 0);
            }
        }
        break;
    case PullRingState::Returning:
        y -= vy;
        if (--counter <= 0) {
            vy = 0;
            state = PullRingState::Idle;
            anim.SetAnimation(kIdleSet, nullptr);
        }
        break;
    case PullRingState::Idle:
        break;
    }
    // Comes after the state step so that the rope uses this update's y.
    FollowWithRope();
}

int16_t PullRing_PullBy(GameObject* ring, GameObject* puller)
{
    PullRing* r = AsRing(ring);
    return r ? r->Pull(puller) : 0;
}

int16_t PullRing_IsFreeOf(GameObject* ring)
{
    PullRing* r = AsRing(ring);
    return r ? r->IsFree() : 1;
}

void PullRing_ReleaseOf(GameObject* ring)
{
    if (PullRing* r = AsRing(ring)) {
        r->Release();
    }
}
