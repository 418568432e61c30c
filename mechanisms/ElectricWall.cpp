/*
 * Runs a switched barrier that strikes creatures touching a narrow strip around its x. Update
 * first compares the switch with the off value: on a match it hides the wall and returns, so a
 * hidden wall neither buzzes nor strikes. Otherwise it shows and flickers the art, times the buzz
 * and passes the camera side to StrikeCreatures. That walks the shared creature list, tests each
 * candidate's box against Strip, and either strikes or crackles.
 */
#include "mechanisms/ElectricWall.h"

#include "effects/PaletteFlash.h"
#include "effects/ScreenFlash.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/state/QuikSave.h"
#include "engine/world/records/ElectricWallRecord.h"

#include <new>

namespace {

constexpr int16_t kKillSfx = 39, kCrackleSfx = 40, kBuzzSfx = 41;
constexpr int16_t kCrackleReach = 50;

bool Overlaps(const ObjectBox& a, const ObjectBox& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

// What passes through the wall: thrown things and falling rocks.
bool PassesThrough(uint16_t type)
{
    switch (ObjectType(type)) {
    case ObjectType::Bone:
    case ObjectType::FallingRock:
    case ObjectType::Grenade:
    case ObjectType::Meat:
    case ObjectType::Rock:
        return true;
    default:
        return false;
    }
}

} // namespace

ElectricWall::ElectricWall(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::ElectricWall);
    const ElectricWallRecord r = RecordLayout_Read<ElectricWallRecord>(record);
    ResourceHandle art = AttachResource(kResourceTypeAnim, kElectricWallAnimId);
    if (!art || !InitAnimation(kElectricWallSet, 50, 80, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent | AnimFlag::Visible;
    anim.blendMode = 1;
    anim.layer = 36;
    ShowStartFrame();
    red = green = blue = 80;
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    recordId = int32_t(recordId_);
    const MapRect rect = record.rect();
    // Shifted as unsigned because the record's edges can be negative.
    x = int32_t(uint32_t(int32_t(rect.left)) << 16);
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    const bool half = r.size == 1;
    scale = half ? kFixedOne / 2 : kFixedOne;
    layer = half ? 0 : 1;
    anim.scale = scale;
    switchId = r.switchId;
    offValue = r.offValue;
    // A wall built while its switch reads the off value starts hidden, so it is not drawn before
    // the first Update.
    if (SwitchTable_Get(switchId) == int32_t(offValue)) {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    nextBuzz = 0;
}

ElectricWall::~ElectricWall()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
}

void ElectricWall::ShowStartFrame()
{
    const uint16_t frames = anim.GetFrameCount();
    // Without this return, art with no frames would make the remainder below divide by zero.
    if (frames == 0) {
        return;
    }
    // Art with fewer frames than the start frames name shows its own frames in their place.
    anim.SetFrame(int16_t(ElectricWallStartFrames[Math_Random(0, 4)] % frames));
}

ObjectBox ElectricWall::Strip() const
{
    // The height comes from the body box but the width from x alone: at x 200 the strip runs from
    // 196 to 204, however wide the art is.
    ObjectBox strip = GetBoundingBox(1);
    strip.top = int16_t(strip.top + 5);
    strip.bottom = int16_t(strip.bottom + 5);
    strip.left = int16_t(x / kFixedOne - 4);
    strip.right = int16_t(x / kFixedOne + 4);
    return strip;
}

void ElectricWall::OnCameraChange()
{
    // The wall outlives a camera change within its path, unless DirectionOfPoint gives a negative
    // result for its position.
    if (gMapManager.nextLevel != gMapManager.level || gMapManager.nextPath != gMapManager.path ||
        gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) < 0) {
        flags |= ObjectFlag::Dead;
    }
}

void ElectricWall::Update()
{
    const int16_t side = gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y));
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (SwitchTable_Get(switchId) == int32_t(offValue)) {
        anim.flags &= uint16_t(~AnimFlag::Visible);
        return;
    }
    // A flag still clear here means the wall was hidden until now, so it gets a fresh random start
    // frame. The test must come before the flag is set.
    if (!(anim.flags & AnimFlag::Visible)) {
        ShowStartFrame();
    }
    anim.flags |= AnimFlag::Visible;
    if (gFrameCounter % 8 == 0) {
        anim.flags ^= AnimFlag::FlipX;
    }
    // With nextBuzz at 0, a new wall buzzes on its first update while on; later buzzes are 24 to
    // 40 frames apart.
    if (gFrameCounter >= nextBuzz) {
        Sfx_PlayAtSide(kBuzzSfx, 45, side, scale);
        nextBuzz = gFrameCounter + Math_Random(24, 40);
    }
    StrikeCreatures(side);
}

void ElectricWall::StrikeCreatures(int16_t side)
{
    const ObjectBox strip = Strip();
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* object = static_cast<AnimatedObject*>(gCreatureList->items[i]);
        if (!object) {
            break;
        }
        if (PassesThrough(object->type) || object->layer != layer || !object->Has(ObjectFlag::IsCreature)) {
            continue;
        }
        auto* creature = static_cast<Creature*>(object);
        const ObjectBox box = creature->GetBoundingBox(1);
        if (Overlaps(box, strip)) {
            if ((creature->creatureFlags & CreatureFlag::Dead) ||
                (gHeroInvulnerable && creature == Hero_Object())) {
                continue;
            }
            // The mark makes later updates skip this creature while it is set, so the flashes and
            // the kill sound do not repeat as the body lies in the strip.
            creature->creatureFlags |= CreatureFlag::Dead;
            new (std::nothrow) PaletteFlash(creature, 1, 1);
            creature->TakeDamage(this);
            Sfx_PlayAtSide(kKillSfx, 127, side, scale);
            new (std::nothrow) ScreenFlash(39, 255, 255, 255, 0, 3, 1);
        } else if (gFrameCounter % 3 == 0 && creature->health > 0) {
            // Tried every third frame for living creatures whose box misses the strip. A box from
            // 100 to 130 is widened to 50 to 180, which reaches a strip from 176 to 184.
            const ObjectBox near{int16_t(box.left - kCrackleReach), box.top, int16_t(box.right + kCrackleReach),
                                 box.bottom};
            if (Overlaps(near, strip)) {
                Sfx_PlayAtSide(kCrackleSfx, 45, side, scale);
            }
        }
    }
}
