/*
 * Runs a bomb that lies idle until it is picked up, then counts down against the frame counter and
 * explodes. OnPickUp fixes the explosion frame and the first beep gap; Update beeps, shortens the
 * gap and blows the bomb up when that frame comes. A hit skips the countdown but still sets the
 * armed flag and the explosion frame, because the destructor reads those two to tell the record
 * whether the bomb went off. The first Update also looks for a lift under the bomb and joins its
 * riders; the destructor leaves them.
 */
#include "mechanisms/TimedBomb.h"

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Platform.h"
#include "engine/world/records/TimedBombRecord.h"
#include "mechanisms/BombExplosion.h"
#include "mechanisms/LiftBase.h"
#include "mechanisms/PlacedExplosive.h"

#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kStillSet = 836;
constexpr int32_t kArmedSet = 848;
constexpr int32_t kLightStillSet = 544;
constexpr int32_t kLightArmedSet = 556;
constexpr uint8_t kTint[] = {255, 127, 127, 127};

} // namespace

TimedBomb::TimedBomb(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    type = uint16_t(ObjectType::Bomb);
    recordId = int32_t(recordId_);
    const TimedBombRecord r = RecordLayout_Read<TimedBombRecord>(record);
    ResourceHandle art = AttachResource(kAnim, 1005);
    if (!art || !InitAnimation(kStillSet, 35, 17, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::Visible;
    // A thrown item sets the bomb off, so it must be among the objects items hit.
    flags |= ObjectFlag::HeroCanTake | ObjectFlag::HitByThrowables;
    PlacedExplosive_ApplySize(this, r.size);
    fuse = r.fuse;
    PlacedExplosive_PlaceOnFloor(this, record.rect());
    // A placeholder until arming: an idle bomb is already past this frame, so Update and the
    // destructor must both test armed as well.
    explodeFrame = gFrameCounter;
    SetTintAndPalette(kTint, gMapManager.level, 1005);
    PlacedExplosive_SetTakeBox(this);
    renderFlags |= kRenderFlashBeforeMovie;
    platformId = -1;
    ResourceHandle lightArt = AttachResource(kAnim, 1011);
    // Remembered because the destructor also runs after a failed construction and may release the
    // light only if its Init succeeded.
    lightReady_ = lightArt && light.Init(kLightStillSet, this, 36, 21, lightArt, 1);
    if (!lightReady_) {
        // Half made: it must not live on.
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    light.flags |= AnimFlag::SemiTransparent | AnimFlag::RawTexture | AnimFlag::Visible;
    light.blendMode = 1;
    light.scale = scale;
    light.layer = anim.layer;
}

TimedBomb::~TimedBomb()
{
    // The last argument is 1 only for an armed bomb whose explosion frame has come; one removed
    // with its countdown still running passes 0.
    MapRecord_SetState(MapRecordId(recordId), -1, 0, armed && gFrameCounter >= explodeFrame ? 1 : 0);
    if (lightReady_) {
        light.Release();
    }
    if (Platform* lift = Platform_FromId(platformId)) {
        lift->RemoveRider(this);
    }
    platformId = -1;
    flags &= uint16_t(~ObjectFlag::HeroCanTake);
}

void TimedBomb::Blow()
{
    new (std::nothrow) BombExplosion(x, y, scale);
    flags |= ObjectFlag::Dead;
}

void TimedBomb::FindLift()
{
    // Set before the search, so a miss is final: a bomb that finds no lift on its first Update
    // never looks again.
    liftSearched |= 1;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // The ray runs from 20 units above the bomb to 20 below. The line it hits shows that there is
    // a platform but not which one, so the lifts' boxes are tested next.
    if (!gCollisionLines ||
        !gCollisionLines->Raycast(Fx16(x), Fx16(y - 20 * kFixedOne), Fx16(x), Fx16(y + 20 * kFixedOne), &line, &hx, &hy,
                                  SolidMask()) ||
        (line->type != uint8_t(LineType::Platform) && line->type != uint8_t(LineType::BgPlatform)) || !gPlatformList) {
        return;
    }
    const int32_t wx = x / 65536, wy = y / 65536;
    for (int16_t i = 0; i < gPlatformList->count; ++i) {
        auto* p = static_cast<Platform*>(gPlatformList->items[i]);
        if (!p) {
            break;
        }
        if (p->type != uint16_t(ObjectType::Lift)) {
            continue;
        }
        const ObjectBox box = p->GetBoundingBox(1);
        // There is no test against the top edge, so a bomb resting above the box still counts as
        // on the lift.
        if (wx > box.left && wx < box.right && wy < box.bottom) {
            p->AddRider(this);
            platformId = p->id;
            return;
        }
    }
}

void TimedBomb::Update()
{
    Platform* lift = Platform_FromId(platformId);
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (!(liftSearched & 1)) {
        FindLift();
        // Fetched again because FindLift may just have set platformId.
        lift = Platform_FromId(platformId);
    }
    // The take box would stay behind while the lift carries the bomb, so it is set again until the
    // lift stops. With no lift the cast gives null and this is skipped.
    if (auto* moving = dynamic_cast<LiftBase*>(lift); moving && !moving->IsAtStop()) {
        PlacedExplosive_SetTakeBox(this);
    }
    if (!armed) {
        return;
    }
    // The gap is an eighth of the frames left, capped at 18, which is where 144 / 8 meets the cap.
    // With 80 frames left it is 10; below 8 it is 0 and the bomb beeps on every update.
    if (gFrameCounter > lastBeepFrame + beepInterval) {
        lastBeepFrame = gFrameCounter;
        Sfx_PlayAtSide(SfxId::BombTick, 50, gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)), kFixedOne);
        const int32_t left = explodeFrame - gFrameCounter;
        beepInterval = left >= 144 ? 18 : left / 8;
    }
    if (gFrameCounter >= explodeFrame) {
        Blow();
    }
}

void TimedBomb::Render(uint32_t* orderingTable)
{
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    // The light sits 14 units above the bomb's origin at full scale and 7 at half scale.
    const int32_t raise = Math_FixedMul(14 * kFixedOne, scale) / 65536;
    light.Render((x - gMapManager.cameraX) / 65536, (y - gMapManager.cameraY) / 65536 - raise, orderingTable, 0, 0);
    if (gCameraBackground) {
        const SpriteRect r = light.GetScreenRect();
        gCameraBackground->MarkDirty(r.left, r.top, r.right, r.bottom);
    }
    AnimatedObject::Render(orderingTable);
}

// An idle bomb goes at the first camera change, while an armed one keeps counting as long as level
// and path stay the same.
void TimedBomb::OnCameraChange()
{
    if (gMapManager.nextLevel != gMapManager.level || gMapManager.nextPath != gMapManager.path || !armed) {
        flags |= ObjectFlag::Dead;
    }
}

void TimedBomb::OnPickUp()
{
    if (armed) {
        return;
    }
    armed = 1;
    // Short fuses start with a quarter of their length, so 40 gives a gap of 10; from 72 up the
    // gap is 18.
    beepInterval = fuse < 72 ? fuse / 4 : 18;
    lastBeepFrame = gFrameCounter;
    anim.SetAnimation(kArmedSet, nullptr);
    light.SetAnimation(kLightArmedSet, nullptr);
    explodeFrame = gFrameCounter + fuse;
    Sfx_Play(SfxId::BombTick, 0, kFixedOne);
}

// Sets armed and the explosion frame even on an idle bomb, so that the destructor reports it as
// blown up.
void TimedBomb::OnThrowableHit(AnimatedObject*)
{
    new (std::nothrow) BombExplosion(x, y, scale);
    armed = 1;
    explodeFrame = gFrameCounter;
    flags |= ObjectFlag::Dead;
}

int16_t TimedBomb::TakeDamage(GameObject* attacker)
{
    // A bomb that has already gone off stays in place until it is removed; without this test a
    // second blast would make another explosion.
    if (Has(ObjectFlag::Dead) || !attacker) {
        return 0;
    }
    switch (ObjectType(attacker->type)) {
    case ObjectType::Kiv:
    case ObjectType::ExpandingRing:
    case ObjectType::Explosion:
    case ObjectType::Vantaxis:
        OnThrowableHit(nullptr);
        return 1;
    default:
        return 0;
    }
}
