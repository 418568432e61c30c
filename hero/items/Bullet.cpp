// The guard's hit-scan shot.
#include "hero/items/Bullet.h"

#include "effects/EffectAnimation.h"
#include "effects/SparkBurst.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Creature.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr uint32_t kBulletWallMask = LineType_Mask(uint32_t(LineType::BulletWall));
// The muzzle's aim can be thrown this far past the camera at most, so that the cast stays in range.
constexpr int64_t kAimReach = 1280;

bool IsType(const GameObject* object, ObjectType type)
{
    return object && object->type == uint16_t(type);
}

// The creature the pad drives, when it is one.
Creature* ControlledCreature()
{
    auto* c = gControlledCharacter;
    if (!c || !GameObject_IsLive(c) || !c->Has(ObjectFlag::IsCreature)) {
        return nullptr;
    }
    return static_cast<Creature*>(c);
}

void Ricochet(int16_t volume)
{
    Sfx_Play(int16_t(Math_Random(0, 1)), volume, kUnit);
}

// The burst and the spray share x but can differ in height, which the wall case of ShootAlongPlane
// uses. A failed allocation only loses the burst.
void Sparks(int32_t atX, int32_t atY, int32_t sprayY, int32_t scale, int16_t count, int16_t low, int16_t high)
{
    new (std::nothrow) SparkBurst(atX, atY, scale, count, low, high, 0);
    Effect_SpawnSparkSpray(atX, sprayY, scale, 3, 128, 128, 128);
}

} // namespace

Bullet::Bullet(Creature* shooter_, int16_t kind_, int32_t x_, int32_t y_, int32_t range_, int32_t ignored,
               int32_t scale_, int16_t aimOffset_)
    : GameObject(1, 0)
{
    (void)ignored;
    type = uint16_t(ObjectType::Bullet);
    kind = kind_;
    x = x_;
    y = y_;
    range = range_;
    level = gMapManager.level;
    path = gMapManager.path;
    scale = scale_;
    shooter = shooter_;
    aimOffset = aimOffset_;
    // The shooter may be gone before Update runs, so its id and layer are copied now; without a
    // shooter the id stays -1 and the layer 1.
    if (shooter) {
        shooterId_ = shooter->id;
        shooterLayer_ = shooter->layer;
    }
}

Creature* Bullet::FindTarget(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    if (!gCreatureList) {
        return nullptr;
    }
    // Kinds 2 and 3 accept only the three types below and, further down, a guard or Morbath that
    // is itself the controlled character.
    const bool wide = kind == 0 || kind == 1;
    Creature* best = nullptr;
    int64_t bestDistance = 0;
    for (int16_t i = 0; i < gCreatureList->count && gCreatureList->items[i]; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (c == shooter || !(c->anim.flags & AnimFlag::Visible) || c->Has(ObjectFlag::Dead) ||
            !gMapManager.IsPointInCamera(level, path, Fx16(c->x), Fx16(c->y), 1)) {
            continue;
        }
        const auto t = ObjectType(c->type);
        bool accepted = t == ObjectType::Kiv || t == ObjectType::MineCar || t == ObjectType::Tessuk;
        if (!accepted && wide) {
            accepted = (t == ObjectType::Grel && c->currentMotion != kGrelBlownApartMotion) ||
                       t == ObjectType::CrawlingGrel || t == ObjectType::FlyingGrel || t == ObjectType::Welcomer ||
                       t == ObjectType::Morbath || t == ObjectType::Brak;
        }
        if (!accepted && c == gControlledCharacter) {
            accepted = t == ObjectType::Grel || t == ObjectType::FlyingGrel || t == ObjectType::CrawlingGrel ||
                       t == ObjectType::Morbath;
        }
        if (!accepted) {
            continue;
        }
        const ObjectBox box = c->GetBoundingBox(1);
        if (box.right < left || box.left > right || box.bottom < top || box.top > bottom) {
            continue;
        }
        const bool higher = kind == 1 || kind == 3;
        // Shots into the foreground need a creature with a greater layer number than the
        // shooter's; shots along the plane need the same layer.
        if (higher ? !(shooterLayer_ < c->layer) : shooterLayer_ != c->layer) {
            continue;
        }
        const int64_t distance = std::llabs(int64_t(c->x) - x);
        if (t == ObjectType::Morbath && distance < Grid_BlockWidth(scale)) {
            continue;
        }
        if (!best || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

bool Bullet::Hit(Creature* target, int16_t volume)
{
    // Damage is dealt before the type is looked at, so a MineCar or Welcomer can take it and still
    // give false. ShootIntoForeground then goes on to the wall cast and the ricochet.
    const int16_t taken = target->TakeDamage(this);
    if (!taken || IsType(target, ObjectType::MineCar) || IsType(target, ObjectType::Welcomer)) {
        return false;
    }
    Sfx_PlayPitched(int16_t(SfxId::BulletHit), volume, 2000, kUnit);
    Sfx_PlayPitched(36, volume, int16_t(Math_Random(300, 700)), kUnit);
    Sfx_PlayPitched(int16_t(SfxId::BodyHit), volume, int16_t(Math_Random(900, 1400)), kUnit);
    return true;
}

void Bullet::Update()
{
    flags |= ObjectFlag::Dead; // one update in every case
    // The pointer is only compared with what its id finds now, not followed, because the shooter
    // may already have been deleted.
    if (shooter && (!gObjectIds || gObjectIds->Find(shooterId_) != shooter)) {
        shooter = nullptr; // gone since it fired: its layer was kept
    }
    // A muzzle off screen still fires if a point 10 units to its left or right is on screen;
    // otherwise the shot ends here with no damage and no sound.
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0) &&
        !gMapManager.IsPointInCamera(level, path, Fx16(x + 10 * kUnit), Fx16(y), 0) &&
        !gMapManager.IsPointInCamera(level, path, Fx16(x - 10 * kUnit), Fx16(y), 0)) {
        return;
    }
    if (kind == 1 || kind == 3) {
        ShootIntoForeground();
    } else if (kind == 0 || kind == 2) {
        ShootAlongPlane();
    }
}

// Tries a creature first and casts for a wall only when nothing counted as hit, so a counted hit
// makes no sparks or ricochet here. With no controlled creature there is nothing to aim at and
// only the ricochet sounds.
void Bullet::ShootIntoForeground()
{
    Creature* c = ControlledCreature();
    if (!c) {
        Ricochet(75);
        return;
    }
    const int32_t cameraLeft = Whole(gMapManager.cameraX);
    const int32_t cameraTop = Whole(gMapManager.cameraY);
    int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
    Creature* target = nullptr;
    if (kind == 1) {
        // Kind 1 does not use the muzzle position: it searches a column reaching 25 units to each
        // side of the controlled creature's snapped x, and the cast runs straight down the same
        // 240 units of height at its unsnapped x.
        const int32_t snapped = Grid_SnapX(c->scale, Whole(c->x));
        target = FindTarget(snapped - 25, cameraTop, snapped + 25, cameraTop + 240);
        fromX = toX = c->x;
        fromY = cameraTop * kUnit;
        toY = (cameraTop + 240) * kUnit;
    } else {
        // The aim leads the target by its speed and walks in by the shots still to come.
        const int64_t a = aimOffset & 0xFFF;
        const int64_t lead = int64_t(c->x) - 2 * int64_t(c->vx);
        // With a at 3 the aim falls 48 units to the muzzle's side of the lead point; at 0 it is
        // the lead point itself. At the top value of 4095 the offset alone passes the int32_t
        // range, hence the 64-bit sums.
        const int64_t aim = x < c->x ? lead - 16 * a * kUnit : lead + 16 * a * kUnit;
        const int64_t aimX = std::clamp<int64_t>(aim / kUnit, int64_t(cameraLeft) - kAimReach,
                                                 int64_t(cameraLeft) + kAimReach);
        const int32_t bottom = c->GetBoundingBox(1).bottom;
        target = FindTarget(int32_t(aimX), bottom - 10, int32_t(aimX) + 2, bottom);
        fromX = x;
        fromY = y;
        toX = int32_t(aimX * kUnit);
        toY = (gHero != kNoHero ? reinterpret_cast<AnimatedObject*>(gHero)->y : c->y) + 10 * kUnit;
    }
    if (target && Hit(target, 90)) {
        return;
    }
    CollisionLine* hitLine = nullptr;
    Fixed16 hx, hy;
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(fromX), Fx16(fromY), Fx16(toX), Fx16(toY), &hitLine, &hx, &hy, kBulletWallMask)) {
        line = hitLine;
        new (std::nothrow) SparkBurst(hx.raw(), hy.raw(), kUnit, 9, -31, 159, 0);
        Effect_SpawnSparkSpray(hx.raw(), hy.raw(), kUnit, 3, 128, 128, 128);
    }
    Ricochet(75);
}

// Looks for a creature and a wall separately, then lets the nearer one take the shot. The sign of
// range gives the direction, but its length limits only the wall cast: creatures are searched for
// as far as the camera's edge.
void Bullet::ShootAlongPlane()
{
    const bool half = scale == 0x8000;
    const int16_t quiet = half ? 50 : 75;
    const int16_t loud = half ? 60 : 90;
    // The jitter shrinks with the scale: a draw of 3 gives 3 units at full scale and, at half
    // scale, 1.5 cut to 1.
    const int32_t r1 = Whole(Math_FixedMul(Math_Random(1, 5) * kUnit, scale));
    const int32_t r2 = Whole(Math_FixedMul(Math_Random(1, 5) * kUnit, scale));
    const bool right = range >= 1;
    const int32_t cameraLeft = Whole(gMapManager.cameraX);
    const int32_t left = right ? Whole(x) : cameraLeft;
    const int32_t rightEdge = right ? cameraLeft + 640 : Whole(x);
    const bool heroControlled = IsType(gControlledCharacter, ObjectType::Kiv);
    const int32_t top = Whole(y) - (heroControlled ? 10 : 5);
    Creature* target = FindTarget(left, top, rightEdge, Whole(y) + 5);

    // The wall cast runs 10 scaled units above the muzzle; the same 10 are added back for the
    // burst's height, while the spray stays at the height of the cast.
    const int32_t castY = y - Math_FixedMul(10 * kUnit, scale);
    const uint32_t mask = scale > 0x8000 ? kLineMaskSolid : kLineMaskBgSolid;
    CollisionLine* wall = nullptr;
    Fixed16 hx, hy;
    const bool castHit =
        gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(castY), Fx16(int32_t(int64_t(x) + range)),
                                                    Fx16(castY), &wall, &hx, &hy, mask);
    if (castHit) {
        line = wall;
    }
    const int16_t low = right ? 50 : -76;
    const int16_t high = right ? 205 : 76;
    // The wall must be strictly nearer to stop the shot. With a creature 120 units away, a wall at
    // 100 shields it and a wall at 120 does not.
    if (castHit && (!target || std::llabs(int64_t(hx.raw()) - x) < std::llabs(int64_t(target->x) - x))) {
        const int32_t sx = right ? hx.raw() + Math_FixedMul(7 * kUnit, scale) : hx.raw() - Math_FixedMul(6 * kUnit, scale);
        Sparks(sx, hy.raw() + Math_FixedMul(10 * kUnit, scale), hy.raw(), scale, 6, low, high);
        if (Math_Random(0, 100) < 90) {
            Ricochet(quiet);
        }
        return;
    }
    if (target) {
        // Hit plays no impact sounds for these two types, so sparks and a likely ricochet mark the
        // shot instead.
        const bool welcomer = IsType(target, ObjectType::Welcomer);
        if (welcomer || IsType(target, ObjectType::MineCar)) {
            const int32_t o = r1 * kUnit + (welcomer ? Math_FixedMul(14 * kUnit, scale) : 0);
            const int32_t reach = Math_FixedMul(30 * kUnit, scale);
            // Puts the sparks on the side facing the muzzle: at full scale with r1 at 3, a shot to
            // the right marks a Welcomer 13 units left of its x (17 - 30) and a MineCar 27 units
            // left.
            const int32_t sx = right ? target->x + o - reach : target->x + reach - o;
            const int32_t sy = y + r2 * kUnit;
            Sparks(sx, sy, sy, scale, 6, low, high);
            if (Math_Random(0, 100) < 90) {
                Ricochet(quiet);
            }
        }
        Hit(target, loud);
        return;
    }
    if (Math_Random(0, 100) < 70) {
        Ricochet(quiet);
    }
}
