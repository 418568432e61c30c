/*
 * Runs a rock through a state machine in Update: Waiting for its switch, Delay, Falling, Landed,
 * then Waiting again or dead. While it falls, HitCreatures runs before each move and can end the
 * fall through landedOnObject, just as a floor line found by the raycast does. Land makes the
 * visible crash, and AfterLanding, one Update later, makes the noise and decides whether the rock
 * is used again. Both ways of making a rock go through SetUp, which also lets the first rock claim
 * the shared ambience.
 */
#include "mechanisms/FallingRock.h"

#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "effects/ScreenShake.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/records/FallingRockRecord.h"

#include <new>

// Claimed in SetUp when free and cleared by the owner's destructor. Rocks that already exist do
// not take it over; the next one set up does.
FallingRock* gRockSoundOwner = nullptr;

namespace {

constexpr FallingRockArtRow kRocks = {4232, 4256, 64, 28};
constexpr FallingRockArtRow kBones = {8076, 8100, 86, 47};
// The zero width makes SetUp fail, so a level with this row gets no rocks.
constexpr FallingRockArtRow kNone = {0, 0, 0, 0};

bool Overlap(const ObjectBox& a, const ObjectBox& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

ObjectBox Moved(ObjectBox b, int16_t dx, int16_t dy)
{
    return ObjectBox{int16_t(b.left + dx), int16_t(b.top + dy), int16_t(b.right + dx), int16_t(b.bottom + dy)};
}

} // namespace

// Indexed by level: 8 and 14 use the bone art, 15 and 16 have none.
const FallingRockArtRow FallingRockArt[17] = {kRocks, kRocks, kRocks, kRocks, kRocks, kRocks, kRocks, kRocks, kBones,
                                              kRocks, kRocks, kRocks, kRocks, kRocks, kBones, kNone,  kNone};

FallingRock::FallingRock() : Creature(0)
{
    type = uint16_t(ObjectType::FallingRock);
    flags |= ObjectFlag::HitByThrowables;
}

FallingRock::FallingRock(MapRecord record, MapRecordId recordId_) : FallingRock()
{
    recordId = int32_t(recordId_);
    AttachResource(kResourceTypeAnim, 301);
    const FallingRockRecord r = RecordLayout_Read<FallingRockRecord>(record);
    const bool half = r.size == 1;
    if (!SetUp(half, half ? 12 : 31)) {
        return;
    }
    switchId = r.switchId;
    count = r.count;
    left = r.count;
    delay = r.delay;
    switchOffAfterFall = r.switchOffAfterFall;
    const MapRect rect = record.rect();
    int16_t cameraX = 0, cameraY = 0;
    gMapManager.GetCameraOrigin(&cameraX, &cameraY);
    // The fall starts no lower than the top of the camera, so the rock enters from above the
    // picture. With the record's top at 300 and the camera at 240 it starts at 240; a top of 200
    // is kept.
    const int16_t top = rect.top > cameraY ? cameraY : rect.top;
    x = kFixed(rect.left);
    y = kFixed(top);
    startY = y;
    // This point only answers whether the rock's place is still in view after a landing. The rock
    // itself restarts from startY.
    resetX = kFixed((int32_t(rect.left) + int32_t(rect.right)) / 2);
    resetY = kFixed(rect.bottom);
}

FallingRock* FallingRock::FallingRockAt(int16_t atX, int16_t atY, bool half, uint16_t switchId_, int16_t delay_,
                                        int16_t count_, int16_t switchOffAfterFall_)
{
    auto* rock = new (std::nothrow) FallingRock();
    if (!rock) {
        return nullptr;
    }
    rock->recordId = kCodeRockRecordId;
    if (!rock->SetUp(half, 31)) {
        // The caller gets a rock already flagged dead here, not null, so a non-null result does
        // not mean that a rock will fall.
        return rock;
    }
    // Update never releases a rock whose switch id is 0, hence the replacement.
    rock->switchId = switchId_ == 0 ? 1 : switchId_;
    rock->delay = delay_;
    rock->count = count_;
    rock->left = count_;
    rock->switchOffAfterFall = switchOffAfterFall_;
    rock->x = rock->resetX = kFixed(atX);
    rock->y = rock->resetY = rock->startY = kFixed(atY);
    return rock;
}

bool FallingRock::SetUp(bool half, int16_t drawLayer)
{
    const int16_t lvl = gMapManager.level;
    // A level outside the table falls back to the empty row and is refused just below.
    art_ = lvl >= 0 && lvl < 17 ? FallingRockArt[lvl] : kNone;
    ResourceHandle anim_ = AttachResource(kResourceTypeAnim, 2007);
    if (!anim_ || art_.width == 0 || !InitAnimation(art_.waitingSet, art_.width, art_.height, anim_, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return false;
    }
    anim.flags |= AnimFlag::Visible;
    scale = half ? kFixedOne / 2 : kFixedOne;
    layer = half ? 0 : 1;
    anim.layer = drawLayer;
    anim.scale = scale;
    state = FallingRockState::Waiting;
    whistlePending = 1;
    landedOnObject = 0;
    whistleVoices = 0;
    if (!gRockSoundOwner) {
        gRockSoundOwner = this;
        soundStartFrame = gFrameCounter;
    }
    shadow = new (std::nothrow) CreatureShadow();
    return true;
}

FallingRock::~FallingRock()
{
    if (gRockSoundOwner == this) {
        gRockSoundOwner = nullptr;
    }
    // Rocks made by code have no map record, so there is no state to give back for them.
    if (recordId != kCodeRockRecordId && recordId != -1) {
        MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
    }
}

// Hurts the creatures of the rock's scale that its box meets and notes whether a drill or mine car
// stops it. An ordinary creature does not stop the rock, so TakeDamage is called again on each
// falling frame in which the boxes still meet.
void FallingRock::HitCreatures()
{
    const ObjectBox mine = GetBoundingBox(1);
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o) {
            break;
        }
        const bool drill = o->type == uint16_t(ObjectType::Drill);
        if (o == this || !(o->Has(ObjectFlag::IsCreature) || drill) || !o->Has(ObjectFlag::Animated)) {
            continue;
        }
        auto* a = static_cast<AnimatedObject*>(o);
        // Both of these stop the rock. A drill gets no damage and is skipped afterwards, while a
        // mine car goes on to the creature test below. Their draw offsets are added here because
        // the box alone does not include them.
        if ((drill || o->type == uint16_t(ObjectType::MineCar)) && a->scale == scale) {
            if (Overlap(mine, Moved(a->GetBoundingBox(1), a->drawOffsetX, a->drawOffsetY))) {
                landedOnObject = 1;
                if (drill) {
                    continue;
                }
            }
        }
        if (drill || !o->Has(ObjectFlag::IsCreature) || a->scale != scale || !Overlap(mine, a->GetBoundingBox(1))) {
            continue;
        }
        // A Skellion is hit only when its own x lies within the rock's width. With the rock
        // spanning 100 to 160, one standing at 90 is spared even if its box overlaps.
        if (o->type == uint16_t(ObjectType::Skellion) &&
            (a->x / kFixedOne < mine.left || a->x / kFixedOne > mine.right)) {
            continue;
        }
        static_cast<Creature*>(a)->TakeDamage(this);
    }
}

void FallingRock::Land()
{
    // Must be cleared before the rock is reused, or the next fall would end on its first frame.
    landedOnObject = 0;
    state = FallingRockState::Landed;
    new (std::nothrow) ScreenShake(0, scale == kFixedOne ? 0 : 1);
    if (gMapManager.level == 8) {
        new (std::nothrow) DebrisBurst(x, y, 20, scale, DebrisKind::Sticks, 13);
        ResourceHandle blast = ResourceHeap_Find(kResourceTypeAnim, 301, 0, 0);
        auto* effect =
            new (std::nothrow) EffectAnimation(x, y - Math_FixedMul(15 * kFixedOne, scale), 51156, 202, 91, blast);
        // An effect whose art failed is already dead, so its sprite is left alone. The blast is
        // drawn at three quarters of the rock's scale: 0.75 in front, 0.375 for a half-size rock.
        if (effect && !effect->Has(ObjectFlag::Dead)) {
            effect->anim.flags |= AnimFlag::SemiTransparent;
            effect->anim.blendMode = 1;
            effect->scale = Math_FixedMul(scale, 0xC000);
        }
    } else {
        new (std::nothrow) DebrisBurst(x, y, 25, scale, DebrisKind::Debris, 13);
    }
}

void FallingRock::AfterLanding()
{
    Sound_StopVoices(whistleVoices);
    whistleVoices = 0;
    EventBoard_Post(Event::Scare, this);
    Sfx_Play(62, 0, scale);
    Sfx_PlayPitched(SfxId::Crunch, Volume(110, 55), -1536, kFixedOne);
    // Switching off comes before the return to Waiting; with the switch still on, the rock would
    // fall again after its delay.
    if (switchId != 0 && switchOffAfterFall) {
        SwitchTable_Operate(int16_t(switchId), int16_t(SwitchOp::Off));
    }
    // A count of 0 means no limit, and left is then ignored. With a count of 2 the first landing
    // leaves 1 and the rock waits again; the second leaves 0 and it dies.
    --left;
    if (count != 0 && left <= 0) {
        flags |= ObjectFlag::Dead;
        return;
    }
    if (!gMapManager.IsPointInCamera(level, path, Fx16(resetX), Fx16(resetY), 0)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    anim.SetAnimation(art_.waitingSet, nullptr);
    flags |= ObjectFlag::HitByThrowables;
    vx = vy = 0;
    // Only y is put back, since the fall never changes x.
    y = startY;
    state = FallingRockState::Waiting;
}

void FallingRock::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (gRockSoundOwner == this) {
        // The two rumbles repeat every 87 and 25 frames from the moment of claiming, so they start
        // together and then drift apart.
        const int32_t d = gFrameCounter - soundStartFrame;
        if (d % 87 == 0) {
            Sfx_Play(74, Volume(45, 20), kFixedOne);
        }
        if (d % 25 == 0) {
            Sfx_Play(75, Volume(45, 20), kFixedOne);
        }
    }
    switch (state) {
    case FallingRockState::Waiting:
        if (switchId == 0 || SwitchTable_Get(int16_t(switchId)) == 0) {
            break;
        }
        [[fallthrough]];
    case FallingRockState::Start:
        // A rock on its way down can no longer be struck by throwables; AfterLanding restores the
        // flag.
        flags &= uint16_t(~ObjectFlag::HitByThrowables);
        state = FallingRockState::Delay;
        vx = vy = 0;
        anim.SetAnimation(art_.fallingSet, nullptr);
        fallFrame = gFrameCounter + delay;
        break;
    case FallingRockState::Delay:
        if (gFrameCounter >= fallFrame) {
            state = FallingRockState::Falling;
            whistlePending = 1;
            whistleVoices = Sfx_PlayPitched(SfxId::BulletHit, Volume(50, 25), -2600, kFixedOne);
        }
        break;
    case FallingRockState::Falling: {
        if (whistlePending) {
            const GameObject* hero = Hero_Object();
            // The louder whistle plays once per fall, as soon as the rock is no more than 120
            // units above the hero, or already below him. The sum is done in 64 bits so that it
            // cannot wrap.
            if (hero && hero->Has(ObjectFlag::Animated) &&
                int64_t(y) >= int64_t(static_cast<const AnimatedObject*>(hero)->y) - 120 * int64_t(kFixedOne)) {
                whistlePending = 0;
                Sfx_PlayPitched(SfxId::BulletHit, Volume(127, 64), -1300, kFixedOne);
            }
        }
        HitCreatures();
        // Gravity is 1.8 units a frame at full scale and 0.9 at half. The limit is tested before
        // adding, so a full-size rock passes 19.8 and settles at about 21.6.
        if (vy < 20 * kFixedOne) {
            vy += Math_FixedMul(0x1CCCC, scale);
        }
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        const bool hit = gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + vy), &line,
                                                                     &hx, &hy, FloorMask()) != 0;
        // A rock stopped by an object keeps its present height and shatters there, even if the
        // floor is also within reach this frame.
        if (hit && !landedOnObject) {
            y = hy.raw();
        }
        if (!hit && !landedOnObject) {
            // Far below the path the rock is gone rather than fall on for ever.
            if (int64_t(y) + vy > int64_t(0x7F000000)) {
                flags |= ObjectFlag::Dead;
                break;
            }
            y += vy;
            break;
        }
        Land();
        break;
    }
    case FallingRockState::Landed:
        AfterLanding();
        break;
    default:
        break;
    }
}

void FallingRock::OnCameraChange()
{
    // Only a rock in mid-fall outlives a camera change, and only on the same path.
    const bool samePath = gMapManager.nextLevel == gMapManager.level && gMapManager.nextPath == gMapManager.path;
    if (!samePath || state != FallingRockState::Falling) {
        flags |= ObjectFlag::Dead;
    }
}
