// What the guard sees (facing, height, line of sight, cover, hiding and doors), its shot along its own plane,
// and how it takes every kind of attacker.
#include "creatures/grel/Grel.h"

#include "effects/Bird.h"
#include "effects/BloodSpray.h"
#include "effects/EffectAnimation.h"
#include "effects/ShellCasing.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectType.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "hero/Kiv.h"

#include <new>

// Decides whether the guard notices the controlled character, fires its shot and applies hits to
// it. Sighting builds on SeesIntruder, which joins the separate tests of height, facing, hiding,
// invisibility and walls. TakeDamage picks the reaction by the attacker's type and hands bullets
// to FatalShot and unlisted attackers to KnockDown. Each way of dying here sets health to 0 and
// posts GuardDied, and later hits test health to avoid starting a death again. The function
// pointers in gGrelLinks start null, so each call through them is preceded by a check.
GrelLinks gGrelLinks{};

namespace {

// A shot reaches to the far edge of the camera: walls anywhere on the way stop it.
constexpr int32_t kShotRange = kFixed(640);
// Records only the direction of the hit for the choice of the fall-over.
constexpr int32_t kShotDirectionSpeed = 0x41;

// Accepts null, so the result of Intruder() can be passed without a test.
bool IsType(const GameObject* o, ObjectType t)
{
    return o && o->type == uint16_t(t);
}

// Only a Creature can be invisible; null and other objects give false.
bool IsInvisible(const AnimatedObject* o)
{
    const auto* c = dynamic_cast<const Creature*>(o);
    return c && (c->creatureFlags & CreatureFlag::Invisible);
}

// Advances the global random index, so an added or dropped call shifts the values that later
// readers of the table get.
uint8_t NextRandomByte()
{
    return gRandomTable[gRandomIndex++];
}

} // namespace

// ---- Sight ----

bool Grel::GrelFacesLeft() const
{
    // From frame 5 of a turn the guard counts as looking the new way, though FacesLeft() still
    // gives the old one.
    const bool turning = currentMotion == GrelMotion::Turn && anim.frameIndex >= 5;
    return FacesLeft() != turning;
}

int16_t Grel::IsFacing(const AnimatedObject* other) const
{
    if (!other) {
        return 0;
    }
    bool left = FacesLeft();
    // The switch comes at frame 6 here and at frame 5 in GrelFacesLeft, so on frame 5 the two give
    // different sides.
    if (currentMotion == GrelMotion::Turn && anim.frameIndex >= 6) {
        left = !left;
    }
    // An object at exactly the same x counts as faced, whichever way the guard looks.
    if (other->x == x) {
        return 1;
    }
    return (left ? other->x < x : other->x > x) ? 1 : 0;
}

int16_t Grel::IsAtSameHeight(const AnimatedObject* other) const
{
    if (!other || other->layer != layer) {
        return 0;
    }
    const ObjectBox own = GetBoundingBox(1);
    const ObjectBox box = other->GetBoundingBox(1);
    const int32_t middle = (box.top + box.bottom) / 2;
    // y grows downwards: the other's middle may not lie below the guard's feet, nor its feet above
    // the guard's head. For a guard from 100 to 160, a box from 120 to 180 passes with its middle
    // at 150, while one from 150 to 210 fails with 180.
    return middle <= own.bottom && box.bottom >= own.top ? 1 : 0;
}

int16_t Grel::IsViewBlocked(const AnimatedObject* target) const
{
    // No target or no lines reads as a clear view, so callers have to test the target themselves.
    if (!target || !gCollisionLines) {
        return 0;
    }
    const ObjectBox own = GetBoundingBox(1);
    const ObjectBox box = target->GetBoundingBox(1);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // The ray runs between points 25 units above the bottom of each box, and only lines in
    // WallMask() stop it.
    return gCollisionLines->Raycast(Fx16(x), Fx16(Units(own.bottom - 25)), Fx16(target->x),
                                    Fx16(Units(box.bottom - 25)), &line, &hx, &hy, WallMask())
               ? 1
               : 0;
}

int16_t Grel::IsInCover(const AnimatedObject* target) const
{
    if (!target || !gPathData || !gPathData->IsBound()) {
        return 0;
    }
    const ObjectBox box = target->GetBoundingBox(1);
    const int32_t wx = Whole(target->x);
    // The search starts from the point at the target's x and the top of its box, but only a zone
    // holding the whole box counts. A box from 90 to 130 is not covered by a zone from 100 to 200.
    for (MapRecord r = gPathData->FindRecordOfTypeAt(Units(wx), Units(box.top), Units(wx), Units(box.top),
                                                     MapRecordType::CoverZone);
         r; r = gPathData->FindNextRecordOfType(r, MapRecordType::CoverZone)) {
        const MapRect z = r.rect();
        if (box.left >= z.left && box.right <= z.right && box.top >= z.top && box.bottom <= z.bottom) {
            return 1;
        }
    }
    return 0;
}

// Can be this guard itself while it is possessed, which is why callers compare the result with
// this.
AnimatedObject* Grel::Intruder() const
{
    return dynamic_cast<AnimatedObject*>(gControlledCharacter);
}

bool Grel::InView() const
{
    return gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0);
}

bool Grel::SeesIntruder() const
{
    const AnimatedObject* i = Intruder();
    // The null test must come first, and the ray is cast only when all the other tests have
    // passed.
    return i && i != this && IsAtSameHeight(i) && IsFacing(i) && !IsInHidingZone(i) && !IsInvisible(i) &&
           !IsViewBlocked(i);
}

bool Grel::IntruderInDoor() const
{
    const Kiv* hero = Kiv_Get();
    if (!hero || Intruder() != hero) {
        return false;
    }
    // The hero is out of sight from frame 8 of entering a door and up to frame 3 of leaving one.
    return (hero->currentMotion == KivMotion::DoorEnter && hero->anim.frameIndex > 7) ||
           (hero->currentMotion == KivMotion::DoorExit && hero->anim.frameIndex < 4);
}

bool Grel::Sighting(bool doorAndKnown) const
{
    const AnimatedObject* i = Intruder();
    if (!SeesIntruder() || !InView() || EventBoard_Get(Event::HeroPlacing) || IsType(i, ObjectType::Morbath)) {
        return false;
    }
    // On request, two more cases are not reported: the hero inside a door, and another guard under
    // control once sawGrel is set.
    if (doorAndKnown && (IntruderInDoor() || (IsType(i, ObjectType::Grel) && sawGrel))) {
        return false;
    }
    return true;
}

bool Grel::IsBlockedByStop(int16_t blocks) const
{
    if (!gPathData || !gPathData->IsBound()) {
        return false;
    }
    const bool left = GrelFacesLeft();
    // The searched strip is one block high and runs from the guard's x in the direction it looks.
    // With a reach of 50, a guard at 500 looking left covers 450 to 500.
    const int32_t wx = Whole(x), wy = Whole(y), reach = Whole(blocks * Block()), up = Whole(Block());
    const int32_t x1 = left ? wx - reach : wx, x2 = left ? wx : wx + reach;
    for (MapRecord r = gPathData->FindRecordOfTypeAt(Units(x1), Units(wy - up), Units(x2), Units(wy),
                                                     MapRecordType::CreatureStop);
         r; r = gPathData->FindNextRecordOfType(r, MapRecordType::CreatureStop)) {
        const MapRect z = r.rect();
        // The stop holds while its switch is on; a short record reads switch 0, which never is.
        const CreatureStopRecord stop = RecordLayout_Read<CreatureStopRecord>(r);
        // Edges that just touch the strip count as inside it.
        if (z.right < x1 || z.left > x2 || z.bottom < wy - up || z.top > wy || SwitchTable_Get(stop.switchId) == 0) {
            continue;
        }
        if (stop.Stops(left)) {
            return true;
        }
    }
    return false;
}

// Returns the first match in object list order, not the nearest. The strip is two blocks high,
// twice that of IsBlockedByStop.
AnimatedObject* Grel::FindTessukAhead(int16_t blocks) const
{
    const bool left = GrelFacesLeft();
    const int32_t wx = Whole(x), wy = Whole(y), reach = Whole(blocks * Block()), up = Whole(2 * Block());
    const int32_t x1 = left ? wx - reach : wx, x2 = left ? wx : wx + reach;
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!IsType(o, ObjectType::Tessuk) || o->Has(ObjectFlag::Dead)) {
            continue;
        }
        auto* t = dynamic_cast<Creature*>(o);
        if (!t || t->layer != layer || t->health <= 0 || IsInvisible(t) || IsInHidingZone(t)) {
            continue;
        }
        const ObjectBox b = t->GetBoundingBox(1);
        if (b.left <= x2 && b.right >= x1 && b.top <= wy && b.bottom >= wy - up) {
            return t;
        }
    }
    return nullptr;
}

// variant 12 and 19 skip guards; 19 also needs the intruder on the layer and in sight; 0 neither.
void Grel::GlanceBack(int16_t variant)
{
    AnimatedObject* i = Intruder();
    // Acts on frame 4 of the animation only.
    if (!i || i == this || anim.frameIndex != 4 || IsType(i, ObjectType::Morbath) || IsInHidingZone(i) ||
        IsInvisible(i)) {
        return;
    }
    if ((variant == 12 || variant == 19) && IsType(i, ObjectType::Grel)) {
        return;
    }
    if (variant == 19 && (i->layer != layer || IsViewBlocked(i))) {
        return;
    }
    const bool left = FacesLeft();
    // A guard facing right turns round when a touching intruder moves right or stands still in
    // front of it; one moving left does not turn it.
    const bool followsFacing = left ? i->vx < 0 : i->vx > 0;
    const bool standsInFront = i->vx == 0 && IsFacing(i);
    const ObjectBox a = GetBoundingBox(1), b = i->GetBoundingBox(1);
    const bool overlap = a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
    if ((followsFacing || standsInFront) && overlap) {
        // This toggles the side, so a second call under the same conditions could turn the guard
        // back.
        anim.flags ^= AnimFlag::FlipX;
    }
}

void Grel::RemoveIfOutOfView()
{
    // A falling guard is kept even outside the camera.
    if (keepInView || currentMotion == GrelMotion::Fall || currentMotion == GrelMotion::EdgeFall) {
        return;
    }
    if (gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    // One patrol point in the camera is enough to keep the guard.
    for (int16_t p = 0; p < patrolPointCount; ++p) {
        if (gMapManager.IsPointInCamera(level, path, Fx16(Units(patrolPoints[p][0])), Fx16(Units(patrolPoints[p][1])),
                                        0)) {
            return;
        }
    }
    // Health stays as it is and GuardDied is not posted, so leaving the view does not count as a
    // death.
    flags |= ObjectFlag::Dead;
}

// ---- The shot ----

int32_t Grel_OnShootFrame(GameObject* owner, ByteReader args)
{
    auto* g = dynamic_cast<Grel*>(owner);
    const int16_t dxRaw = args.S16();
    const int16_t dyRaw = args.S16();
    // A guard whose own update is delayed does not fire.
    if (!g || g->updateDelay != 0) {
        return 1;
    }
    // The condition covers both tests: a possessed guard or one following its commander fires kind
    // 0, any other kind 2.
    const int16_t kind = (g->creatureFlags & CreatureFlag::Possessed) || g->IsFollowingCommander() ? 0 : 2;
    const int32_t dx = Math_FixedMul(kFixed(dxRaw), g->scale);
    const int32_t dy = Math_FixedMul(kFixed(dyRaw), g->scale);
    const bool left = g->FacesLeft();
    // The bullet starts at the guard's own x, while the flash is moved forward by dx. The sign of
    // the range gives the direction, negative for left.
    GameObject* bullet = gGrelLinks.makeBullet ? gGrelLinks.makeBullet(g, kind, Fx16(g->x), Fx16(g->y + dy),
                                                                       left ? -kShotRange : kShotRange, g->scale, 0)
                                               : nullptr;
    Effect_SpawnMuzzleFlash(left ? g->x - dx : g->x + dx, g->y + dy, left ? 1 : 0, g->scale);
    // Only a full-size guard drops a casing; at other scales the sound is played with different
    // arguments.
    if (g->scale == kFixedOne) {
        new (std::nothrow) ShellCasing(g->x, g->y + dy, left ? 1 : 0, g->scale);
        Sfx_Play(5, 0, g->scale);
    } else {
        Sfx_Play(5, 85, g->scale);
    }
    EventBoard_Post(Event::ShotOrExplosion, g);
    EventBoard_Post(Event::Scare, g);
    if (bullet) {
        bullet->updateDelay = 1;
    }
    Bird_ScatterAll(0);
    return 1;
}

// ---- Damage ----

void Grel::FatalShot(int32_t bulletSpeed)
{
    // From here the burst is due within 20 frames whichever branch is taken, unless the guard is
    // already knocked over and its burst is earlier still. At frame 1000 a burst set for 1050
    // moves to 1020, and one set for 1010 stays.
    creatureFlags |= CreatureFlag::ClassBit1;
    brain = GrelBrain::Dying;
    fallOverFrame = gFrameCounter + 5;
    if (currentMotion != GrelMotion::Shot) {
        if (burstFrame > gFrameCounter + 20) {
            burstFrame = gFrameCounter + 20;
        }
        // A guard already knocked over keeps that motion.
        if (currentMotion != GrelMotion::KnockedForward && currentMotion != GrelMotion::KnockedBack) {
            nextMotion = deathMotion = GrelMotion::Shot;
            burstFrame = gFrameCounter + 20;
            BeginDying();
            creatureFlags |= CreatureFlag::MotionChanged;
            // Only the sign of bulletSpeed matters, and 0 counts as a shot to the right.
            vx = bulletSpeed < 0 ? -kShotDirectionSpeed : kShotDirectionSpeed;
        }
    } else if (burstFrame > gFrameCounter + 20) {
        // A second shot only brings the burst forward.
        burstFrame = gFrameCounter + 20;
    }
    health = 0;
    EventBoard_Post(Event::GuardDied, this);
}

// Works once, on a living guard. Unlike FatalShot it leaves brain alone and only queues the fall
// through nextMotion.
void Grel::KnockDown()
{
    if (health <= 0) {
        return;
    }
    creatureFlags |= CreatureFlag::ClassBit1;
    health = 0;
    nextMotion = deathMotion = GrelMotion::KnockedForward;
    EventBoard_Post(Event::GuardDied, this);
}

// Returns 0 when the hit is ignored and 1 when it is accepted, even if it changes nothing.
int16_t Grel::TakeDamage(GameObject* attacker)
{
    if (!attacker || (creatureFlags & CreatureFlag::Teleporting)) {
        return 0;
    }
    const int32_t s = scale;
    switch (ObjectType(attacker->type)) {
    case ObjectType::Bullet: {
        // Bullets ignore a guard with no health left, unless it is the controlled character.
        if (health <= 0 && gControlledCharacter != this) {
            return 0;
        }
        // Without the links a bullet counts as kind 2 with range 0, which is treated as flying
        // right.
        const int16_t kind = gGrelLinks.bulletKind ? gGrelLinks.bulletKind(attacker) : 2;
        const int32_t range = gGrelLinks.bulletRange ? gGrelLinks.bulletRange(attacker) : 0;
        if (kind == 1 || kind == 3) {
            // For kinds 1 and 3 cover does more than stop the bullet: health is set to full and
            // ClassBit1 is cleared.
            if (IsInCover(this)) {
                health = kFixedOne;
                creatureFlags &= uint16_t(~CreatureFlag::ClassBit1);
                return 0;
            }
            if (gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
                new (std::nothrow) BloodSpray(x, y - Math_FixedMul(kFixed(25), s), 0, 0, s, 25);
            }
        } else {
            const int32_t sign = range >= 0 ? 1 : -1;
            // Each draw gives 0 to 15, so the first spray flies at 16 to 31 along the shot and at
            // -8 to 7 vertically.
            const int32_t r1 = NextRandomByte() & 15, r2 = NextRandomByte() & 15;
            const int32_t by = y - Math_FixedMul(kFixed(25), s);
            new (std::nothrow) BloodSpray(x + sign * Math_FixedMul(kFixed(6), s), by, sign * kFixed(16 + r1),
                                          kFixed(-8 + r2), s, 12);
            new (std::nothrow) BloodSpray(x + sign * Math_FixedMul(kFixed(12), s), by, sign * kFixed(6), 0, s, 8);
        }
        FatalShot(range);
        return 1;
    }
    case ObjectType::Drill:
    case ObjectType::BombExplosion:
    case ObjectType::Explosion:
        // The Visible flag is cleared below, so a further blast finds the guard hidden and does
        // not destroy it twice.
        if (anim.flags & AnimFlag::Visible) {
            if (gGrelLinks.gibs) {
                gGrelLinks.gibs(Fx16(x), Fx16(y), vx, vy, s);
            }
            Sfx_Play(SfxId::Crunch, 90, kFixedOne);
            health = 0;
            anim.flags &= uint16_t(~(AnimFlag::Visible | AnimFlag::Animate));
            updateDelay = 40;
            brain = GrelBrain::Destroyed;
            currentMotion = GrelMotion::Idle;
            UpdateAnimationForMotion();
            EventBoard_Post(Event::GuardDied, this);
        }
        return 1;
    // The wall only makes the guard speak; its health is not touched.
    case ObjectType::ElectricWall: Grel_PlaySpeech(10, 0, voicePitch, this); return 1;
    case ObjectType::Kiv: {
        if (health <= 0 || currentMotion == GrelMotion::KnockedBack || currentMotion == GrelMotion::GetUp ||
            currentMotion == GrelMotion::KnockedForward) {
            return 1;
        }
        const auto* hero = dynamic_cast<const AnimatedObject*>(attacker);
        // A guard that can see the hero challenges him; otherwise it starts to listen. In both
        // cases it is then moved back a block, checked against walls and stopped.
        if (hero && IsFacing(hero) && !IsInHidingZone(hero) && !IsInvisible(hero) && !IntruderInDoor()) {
            StartChallenge();
        } else {
            StartListen();
        }
        creatureFlags |= CreatureFlag::MotionChanged;
        x -= Ahead(Block());
        BumpWall();
        vx = 0;
        return 1;
    }
    case ObjectType::ExpandingRing: return 1;
    case ObjectType::Brak: {
        // Only a living guard is bitten: a dying one is not started dying again.
        if (health <= 0) {
            return 1;
        }
        health = 0;
        brain = GrelBrain::Dying;
        creatureFlags |= CreatureFlag::ClassBit1;
        Kiv_PlayMoveSound(13, 0, 0, this);
        EventBoard_Post(Event::GuardDied, this);
        const auto* brak = dynamic_cast<const AnimatedObject*>(attacker);
        // Bitten from the front, the guard is thrown back at once, with currentMotion set here and
        // a timer of 10 frames. From behind, the forward fall is only queued in nextMotion.
        if (brak && IsFacing(brak)) {
            vx = -Ahead(BlockPart(4));
            creatureFlags |= CreatureFlag::MotionChanged;
            motionTimer = gFrameCounter + 10;
            currentMotion = nextMotion = deathMotion = GrelMotion::KnockedBack;
        } else {
            nextMotion = deathMotion = GrelMotion::KnockedForward;
        }
        return 1;
    }
    case ObjectType::PaletteFlash:
        if (health > 0) {
            // Flags the object itself as dead, so no dying motion is set up.
            flags |= ObjectFlag::Dead;
            health = 0;
            EventBoard_Post(Event::GuardDied, this);
        }
        return 1;
    // Any type not listed above knocks a living guard down; a dying one gives no sound and no
    // second event.
    default:
        if (health > 0) {
            Sfx_Play(SfxId::BodyHit, 127, kFixedOne);
            Sfx_Play(SfxId::Crunch, 90, kFixedOne);
            KnockDown();
        }
        return 1;
    }
}
