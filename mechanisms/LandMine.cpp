/*
 * Runs a mine with a blinking light that blows up when stepped on, taken, hit or damaged. A step
 * or a pick-up sets setOff and blastFrame, and a later Update makes the explosion; a throwable or
 * a harmful attacker makes it at once. Whichever way it goes, setOff reaches the map record
 * through the destructor. The mines share gBeepingMine, which lets one of them tick at a time.
 */
#include "mechanisms/LandMine.h"

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/LandMineRecord.h"
#include "mechanisms/BombExplosion.h"
#include "mechanisms/PlacedExplosive.h"

#include <new>

// The mine that holds the right to tick, or null when any mine may claim it.
LandMine* gBeepingMine = nullptr;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kBodySet = 784;
constexpr int32_t kLightSet = 400;

} // namespace

LandMine::LandMine(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    type = uint16_t(ObjectType::LandMine);
    recordId = int32_t(recordId_);
    const LandMineRecord r = RecordLayout_Read<LandMineRecord>(record);
    ResourceHandle art = AttachResource(kAnim, 1036);
    if (!art || !InitAnimation(kBodySet, 38, 13, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::Visible;
    flags |= ObjectFlag::HeroCanTake | ObjectFlag::HitByThrowables;
    PlacedExplosive_ApplySize(this, r.size);
    PlacedExplosive_PlaceOnFloor(this, record.rect());
    blastFrame = gFrameCounter;
    recordFlags = r.flags;
    // Bit 0 of the record's options is moved to bit 1, the one OnCameraChange tests: 1 becomes 2,
    // and 4 becomes 0.
    options = uint16_t((r.options & 1) << 1);
    for (uint32_t held : {13u, 1105u, 300u}) {
        AttachResource(kAnim, held);
    }
    PlacedExplosive_HoldBlowUpArt(this, r.flags);
    PlacedExplosive_SetTakeBox(this);
    renderFlags |= kRenderFlashBeforeMovie;
    ResourceHandle lightArt = AttachResource(kAnim, 1040);
    // Remembered because the destructor may release the light only if its setup succeeded.
    lightReady_ = lightArt && light.Init(kLightSet, this, 36, 8, lightArt, 1);
    if (!lightReady_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    light.flags |= AnimFlag::SemiTransparent | AnimFlag::RawTexture | AnimFlag::Visible;
    light.blendMode = 0;
    light.colour[0] = light.colour[1] = light.colour[2] = 128;
    light.scale = scale;
    light.layer = anim.layer;
}

LandMine::~LandMine()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, setOff);
    if (lightReady_) {
        light.Release();
    }
    flags &= uint16_t(~ObjectFlag::HeroCanTake);
    // A mine must give up its claim as it goes, or the pointer would dangle and no other mine
    // could tick.
    if (gBeepingMine == this) {
        gBeepingMine = nullptr;
    }
}

void LandMine::Update()
{
    const bool inView = gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0);
    if (!setOff) {
        if (anim.frameIndex == 1 && (!gBeepingMine || gBeepingMine == this)) {
            if (inView) {
                Sfx_Play(SfxId::CountdownTick, 35, kFixedOne);
                gBeepingMine = this;
            } else {
                // A mine out of view drops the claim, so one that can be seen may take it.
                gBeepingMine = nullptr;
            }
        }
        if (PlacedExplosive_CreatureStandsOn(this, 12)) {
            setOff = 1;
            blastFrame = gFrameCounter;
        }
    } else if (gFrameCounter >= blastFrame) {
        // Set off in an earlier update: it blows up one update after a creature stepped on it at the soonest.
        new (std::nothrow) BombExplosion(x, y, scale);
        flags |= ObjectFlag::Dead;
    }
    // Once set off, the mine skips the reset and path checks below, which would otherwise remove
    // it before its explosion.
    if (setOff) {
        return;
    }
    if (EventBoard_Get(Event::Reset) || level != gMapManager.level || path != gMapManager.path) {
        flags |= ObjectFlag::Dead;
    }
}

void LandMine::Render(uint32_t* orderingTable)
{
    if (!(anim.flags & AnimFlag::Visible) || !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    // The light takes screen positions in whole units, so the camera is subtracted in 16.16 first;
    // drawOffsetY is in whole units and is scaled up to match.
    light.Render((x - gMapManager.cameraX) / 65536, (y + drawOffsetY * kFixedOne - gMapManager.cameraY) / 65536,
                 orderingTable, 0, 0);
    AnimatedObject::Render(orderingTable);
}

void LandMine::OnCameraChange()
{
    const bool samePlace = gMapManager.nextLevel == gMapManager.level && gMapManager.nextPath == gMapManager.path;
    // Staying through a camera change takes both the same level and path and the option bit.
    if (!samePlace || !(options & 2)) {
        flags |= ObjectFlag::Dead;
    }
}

void LandMine::OnPickUp()
{
    // Taken at frame 300, the mine blows up at 305; taking it again does not put that off.
    if (!setOff) {
        setOff = 1;
        blastFrame = gFrameCounter + 5;
    }
}

void LandMine::OnThrowableHit(AnimatedObject*)
{
    new (std::nothrow) BombExplosion(x, y, scale);
    flags |= ObjectFlag::Dead;
    // Makes the destructor record the mine as used, as no later update will do it.
    setOff = 1;
}

int16_t LandMine::TakeDamage(GameObject* attacker)
{
    if (Has(ObjectFlag::Dead) || !attacker) {
        return 0;
    }
    switch (ObjectType(attacker->type)) {
    case ObjectType::Welcomer:
    case ObjectType::Kiv:
    case ObjectType::MineCar:
    case ObjectType::ExpandingRing:
    case ObjectType::Explosion:
    case ObjectType::Tessuk:
    case ObjectType::Vantaxis:
        // These attackers set the mine off immediately, by the same way as a thrown object; other
        // types are ignored and get 0.
        OnThrowableHit(nullptr);
        blastFrame = gFrameCounter;
        return 1;
    default:
        return 0;
    }
}
