// What hits do to the hero: his immunity, the reaction to each kind of attacker, bullets, the land mines under
// him, and the knock and shot motions that play the hits out. The deaths that follow are the death code's.
#include "effects/BloodSpray.h"
#include "effects/SparkBurst.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"

#include <new>

namespace {

// The knock speed and drag apply at full scale. knockSpeed and OnBulletHit multiply the speed by
// the hero's scale, so at half scale he is thrown at 3.9 instead of 7.8.
constexpr int32_t kKnockSpeed = 0x7CCCC;   // 7.8
constexpr int32_t kBloodSpeed = kFixed(24);
constexpr int32_t kKnockDrag = 0xAB85;     // 0.67
// From full health, 65536, two bullets leave 43254 and then 20972; the third gives -1310, which
// OnBulletHit takes as the killing shot.
constexpr int32_t kBulletDamage = 22282;   // about 0.34: the third hit kills
// Six bites take 59274 of 65536 and leave 6262, so the seventh is the fatal one.
constexpr int32_t kZubbleBite = 9879;      // about 0.15
// Slightly less than one bite, so that dividing the lost health by it gives the number of bites so
// far. With a larger step the division would round down to one too few.
constexpr int32_t kZubbleStep = 9830;
// Fourteen blows leave 1318 of a full 65536; the fifteenth kills.
constexpr int32_t kTessukBlow = 4587;      // about 0.07
constexpr int16_t kShieldedFlag = 0x0200;  // only a restored save record sets it

// The knock handlers set off mines when frameIndex equals 12, and M_BumpWall plays its sound on
// frame 10. In an animation too short to reach those frames the tests would silently never match,
// so the build stops instead.
static_assert(kKivMotionFrames[KivMotion::KnockBack] > 12 && kKivMotionFrames[KivMotion::KnockForward] > 12);
static_assert(kKivMotionFrames[KivMotion::KnockedDown] > 12 && kKivMotionFrames[KivMotion::ShotForward] > 12);
static_assert(kKivMotionFrames[KivMotion::BumpWall] > 10);

// Turns a distance meant for full scale into a fixed-point distance at the hero's own scale: 50
// units become 25 when his scale is one half. The result can be added to x or y directly.
int32_t Scaled(const Kiv& hero, int32_t units)
{
    return Math_FixedMul(kFixed(units), hero.scale);
}

uint32_t FloorMaskOf(const Kiv& hero)
{
    return hero.layer == 1 ? kLineMaskFloor : kLineMaskBgFloor;
}

// Edges are inclusive: a box ending at 10 and another starting at 10 overlap.
bool Overlap(const ObjectBox& a, const ObjectBox& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Visible(const Kiv& hero)
{
    return (hero.anim.flags & AnimFlag::Visible) != 0;
}

// Either sign is enough, so a motion can be left on its last frame even when the Ended flag is not
// set.
bool AnimEnded(const Kiv& hero)
{
    return (hero.anim.flags & AnimFlag::Ended) || hero.LastFrame();
}

bool OnLift(int16_t motion)
{
    return motion == KivMotion::LiftStand || motion == KivMotion::LiftUp || motion == KivMotion::LiftDown;
}

// Moves the shared gRandomIndex on, so an added or dropped call shifts the numbers that later
// users of the table get, SpawnRisingOrb among them.
uint8_t NextRandomByte()
{
    return gRandomTable[gRandomIndex++];
}

// Levels whose floors ring under a falling body.
bool HardFloorLevel()
{
    const int16_t l = gMapManager.level;
    return l == 1 || l == 5 || l == 6 || l == 8 || l == 9;
}

} // namespace

// Returns 1 when hits must pass him by. TakeDamage asks this before it looks at the attacker, so
// the motions named here protect him from every kind of hit.
int16_t Kiv::IsImmune() const
{
    const int16_t m = currentMotion;
    // A range test on the motion numbers: a motion inserted between FallIntoWell and
    // ExpressWellArrive becomes immune as well.
    if ((m >= KivMotion::FallIntoWell && m <= KivMotion::ExpressWellArrive) || m == KivMotion::DoorEnter ||
        m == KivMotion::DoorExit || m == KivMotion::MorphToVantaxis || m == KivMotion::MorphBack) {
        return 1;
    }
    if (!(kivFlags & KivFlag::Dying) && Visible(*this)) {
        return 0;
    }
    // Reached when he is dying or hidden. Both protect him, unless the Dead flag is set as well;
    // then the hit goes through and the cases in TakeDamage decide by health or visibility.
    return (creatureFlags & CreatureFlag::Dead) ? 0 : 1;
}

// Nothing keeps the new object, and when memory runs out the hit simply has no blood.
void Kiv::SprayBlood(int32_t atY, int32_t bloodVx, int32_t bloodScale)
{
    new (std::nothrow) BloodSpray(x, atY, bloodVx, 0, bloodScale, 50);
}

// Sorts the hit by the attacker's type. A case either starts a motion itself through currentMotion
// and MotionChanged, or leaves a pending hit in ClassBit1 and hitMotion. Die is seldom called
// here: normally health goes to 0 and the motion handler calls Die when its animation is over.
int16_t Kiv::TakeDamage(GameObject* attacker)
{
    // The sequence and the swarm are ended before any test, so even a hit that he is immune to
    // interrupts them.
    Sound_StopSequence(SeqId::Ohm);
    const int16_t voiceBefore = pendingVoice;
    pendingVoice = -1;
    if (GameObject* swarm = gObjectIds ? gObjectIds->Find(sparkleSwarmId) : nullptr; swarm && gKivLinks.disperseSwarm) {
        gKivLinks.disperseSwarm(swarm);
    }
    sparkleSwarmId = -1;
    // A hit that does nothing leaves the voice he was about to say.
    auto unaffected = [&](int16_t result) {
        pendingVoice = voiceBefore;
        return result;
    };
    if (!attacker || IsImmune() || gHeroInvulnerable || (creatureFlags & kShieldedFlag)) {
        return unaffected(0);
    }
    // Moved on by every hit that passes the gate above, including those that a case below then
    // turns away.
    healFrame = gFrameCounter + 180;
    // Taken before the cases lower his health, so the blow that kills him still returns 1, while a
    // later hit on the body returns 0.
    int16_t result = health > 0 ? 1 : 0;
    const bool alive = health > 0;
    // An attacker without a position of its own stands in for one at his x with no speed and
    // facing right. It therefore never counts as being behind him.
    auto* by = attacker->Has(ObjectFlag::Animated) ? static_cast<AnimatedObject*>(attacker) : nullptr;
    const int32_t byX = by ? by->x : x;
    const int32_t byVx = by ? by->vx : 0;
    const bool byFacesLeft = by && by->FacesLeft();
    // Taken now, while the box still belongs to the motion in which he was hit; the cases change
    // the motion afterwards. It is the height at which the blood starts.
    const int32_t boxMiddle = [&] {
        const ObjectBox box = GetBoundingBox(1);
        return kFixed((box.top + box.bottom) / 2);
    }();
    // The attacker behind him (on the side he faces away from) throws him forward.
    auto knockForwardFromBehind = [&] {
        // Facing left at x 100 and hit from x 120, he has the attacker at his back and falls on
        // his face. An equal x leaves the motion as it is. Call this after KnockBack, or KnockBack
        // has the last word on the motion.
        if (FacesLeft() ? byX > x : byX < x) {
            currentMotion = KivMotion::KnockForward;
        }
    };
    // Replaces vx outright, so it too belongs after KnockBack.
    auto knockSpeed = [&](bool toRight) { vx = toRight ? Math_FixedMul(kKnockSpeed, scale) : -Math_FixedMul(kKnockSpeed, scale); };
    // Clearing Visible does more than hide him: M_KnockBack then neither moves him nor waits for a
    // floor, and IsImmune begins to shield what is left. Without a gibs link no pieces appear, but
    // he is hidden all the same.
    auto blownApart = [&](int16_t pieces) {
        red = green = blue = 30;
        for (int16_t n = 0; n < pieces && gKivLinks.gibs; ++n) {
            gKivLinks.gibs(Fx16(x), Fx16(y), scale, 0);
        }
        anim.flags &= uint16_t(~AnimFlag::Visible);
    };

    switch (ObjectType(attacker->type)) {
    case ObjectType::Welcomer:
        if (!alive) {
            return unaffected(result);
        }
        Kiv_PlayVoice(9, 0, 0, this);
        Kiv_PlayMoveSound(7, 0, 0, this);
        // The Welcomer's hit is left pending and currentMotion is not touched. If he is on a
        // ledge, ShotOffLedgeCheck withdraws the pending bit and starts the fall at once.
        creatureFlags |= CreatureFlag::ClassBit1;
        hitMotion = nextMotion = KivMotion::KnockForward;
        health = 0;
        if (ShotOffLedgeCheck()) {
            return 1;
        }
        break;
    case ObjectType::SlamDoor:
        if (!alive) {
            return unaffected(result);
        }
        // The door throws him down but this case takes no health, so he can get up again.
        KnockBack(true, true);
        RefindFloor(5);
        creatureFlags |= CreatureFlag::MotionChanged;
        break;
    case ObjectType::Zubble:
        if (!alive) {
            return unaffected(result);
        }
        health -= kZubbleBite;
        if (health < 0) {
            health = 0;
            Kiv_PlayVoice(16, 0, 1000, this);
        } else if (health > 0) {
            // The more he has been bitten, the higher the third argument: after one bite n is 1
            // and it lies around 200 to 400, after six bites around 1200 to 1400. A bite that
            // leaves him health ends here, without blood or knock.
            const int16_t n = int16_t((kFixedOne - health) / kZubbleStep);
            Kiv_PlayVoice(9, 0, int16_t(Math_Random(int16_t(200 * n), int16_t(200 * n + 200))), this);
            return 1;
        }
        // From here on the bite was fatal. The blood flies away from the side on which the Zubble
        // stands.
        SprayBlood(boxMiddle, x >= byX ? kBloodSpeed : -kBloodSpeed, scale);
        if (ShotOffLedgeCheck()) {
            return 1;
        }
        KnockBack(true, true);
        creatureFlags |= CreatureFlag::MotionChanged;
        if (by && IsFacing(by)) {
            currentMotion = KivMotion::KnockForward;
        }
        knockSpeed(!byFacesLeft);
        Sfx_Play(SfxId::BodyHit, 127, scale);
        Sfx_Play(SfxId::Crunch, 90, scale);
        break;
    case ObjectType::Skellion:
    case ObjectType::Vorsk:
    case ObjectType::Brak:
        if (!alive) {
            return unaffected(result);
        }
        health = 0;
        SprayBlood(boxMiddle, byVx > 0 ? kBloodSpeed : -kBloodSpeed, scale);
        // Asked before KnockBack because a hero on a ledge has to drop from it; being thrown along
        // the ground is for all other motions.
        if (ShotOffLedgeCheck()) {
            return 1;
        }
        KnockBack(true, true);
        creatureFlags |= CreatureFlag::MotionChanged;
        knockForwardFromBehind();
        knockSpeed(!byFacesLeft);
        Sfx_Play(SfxId::BodyHit, 127, scale);
        if (attacker->type != uint16_t(ObjectType::Skellion)) {
            Sfx_Play(SfxId::Crunch, 90, scale);
        }
        break;
    case ObjectType::RollingBall:
        if (!alive) {
            return unaffected(result);
        }
        creatureFlags |= CreatureFlag::MotionChanged;
        health = 0;
        if (ShotOffLedgeCheck()) {
            return 1;
        }
        KnockBack(true, true);
        knockForwardFromBehind();
        // The ball's travel sets the direction, not the way it faces. Any speed that is not above
        // zero throws him left.
        knockSpeed(byVx > 0);
        Sfx_Play(SfxId::BodyHit, 127, scale);
        break;
    case ObjectType::FallingRock:
        if (!alive) {
            return unaffected(result);
        }
        creatureFlags |= CreatureFlag::MotionChanged;
        health = 0;
        if (ShotOffLedgeCheck()) {
            return 1;
        }
        KnockBack(true, true);
        Sfx_Play(SfxId::BodyHit, 127, scale);
        break;
    case ObjectType::BombExplosion:
    case ObjectType::MineCar:
    case ObjectType::Explosion:
        // Visibility is tested here instead of health, so a body that has no health left but can
        // still be seen is blown apart too. Once hidden, it cannot be blown apart a second time.
        if (!Visible(*this)) {
            return unaffected(result);
        }
        // When health was already gone, the motion that is playing out his death goes on and no
        // new hit is queued.
        if (alive) {
            creatureFlags |= CreatureFlag::ClassBit1;
            hitMotion = nextMotion = KivMotion::KnockBack;
        }
        health = 0;
        blownApart(1);
        if (shadow) {
            shadow->flags &= uint16_t(~CreatureShadow::Flag::Enabled);
        }
        break;
    case ObjectType::Drill:
        if (!alive) {
            return unaffected(0);
        }
        creatureFlags |= CreatureFlag::MotionChanged;
        health = 0;
        KnockBack(true, true);
        blownApart(2);
        break;
    case ObjectType::HoveringCreature:
    case ObjectType::SecurityOrb:
        // Takes the place of the voice cleared at the top and is due 27 frames from now.
        pendingVoice = 5;
        pendingVoiceFrame = gFrameCounter + 27;
        // On a lift he keeps his motion and loses just the items he carries.
        if (!OnLift(currentMotion)) {
            KnockBack(true, true);
            creatureFlags |= CreatureFlag::MotionChanged;
        }
        // Every carried item is scattered. In an area without a kind of item none can be made: the rest stay
        // in his count.
        while (throwableCount > 0 && gKivLinks.createThrown) {
            GameObject* item = gKivLinks.createThrown(Fx16(x), Fx16(y - Scaled(*this, 30)), scale, layer);
            if (!item) {
                break;
            }
            const int32_t r1 = NextRandomByte();
            const int32_t r2 = NextRandomByte();
            if (gKivLinks.throwThrowable) {
                // Sideways speed runs from about -4 (r1 = 0) to exactly 4 (r1 = 255). Upward speed
                // runs from 2 (r2 = 0) to nearly 10 (r2 = 255); up is negative, so the fixed 2
                // makes sure that each item leaves upwards.
                gKivLinks.throwThrowable(item, (r1 - 127) * 2048, -(r2 * 2048) - kFixed(2));
            }
            if (item->Has(ObjectFlag::Animated)) {
                static_cast<AnimatedObject*>(item)->scale = scale;
                static_cast<AnimatedObject*>(item)->layer = layer;
            }
            if (gKivLinks.shortenFuse) {
                gKivLinks.shortenFuse(item);
            }
            --throwableCount;
        }
        break;
    case ObjectType::ElectricWall:
        Kiv_PlayVoice(14, 0, 0, this);
        break;
    case ObjectType::PaletteFlash:
        // No motion is played out here: he disappears and the death sequence starts immediately.
        anim.flags &= uint16_t(~AnimFlag::Visible);
        Die();
        break;
    case ObjectType::GasCountdown:
        if (health == 0) {
            return unaffected(result);
        }
        if (ShotOffLedgeCheck()) {
            return 1;
        }
        // Just a standing hero dies of the gas here. In any other motion he keeps his health and
        // is knocked back, unless a knock back or the rise from it is already running.
        if (IsStanding()) {
            creatureFlags |= CreatureFlag::MotionChanged;
            health = 0;
            currentMotion = KivMotion::GasDeath;
            // M_GasDeath counts this down on the last frame, so the final pose is held for one
            // more update before Die.
            motionTimer = 1;
        } else if (currentMotion != KivMotion::KnockBack && currentMotion != KivMotion::KnockBackGetUp) {
            KnockBack(true, true);
            creatureFlags |= CreatureFlag::MotionChanged;
        }
        break;
    case ObjectType::Tessuk:
        // Blows that land during a knock back are ignored, so one fall cannot cost him several of
        // them.
        if (!alive || currentMotion == KivMotion::KnockBack) {
            return unaffected(result);
        }
        health -= kTessukBlow;
        // On a lift he takes the loss but stays on his feet as long as health remains.
        if (OnLift(currentMotion) && health > 0) {
            break;
        }
        KnockBack(true, true);
        creatureFlags |= CreatureFlag::MotionChanged;
        if (health <= 0) {
            Kiv_PlayVoice(9, 0, 1000, this);
            Kiv_PlayMoveSound(7, 0, 0, this);
            health = 0;
        }
        break;
    case ObjectType::ExpandingRing:
        return unaffected(0);
    default:
        OnBulletHit(attacker);
        // OnBulletHit returns nothing; the pending bit is its answer. Shots he survives, shots
        // that spare him and shots that started a motion directly all leave the bit clear, so they
        // return 0 and give him back the voice that was waiting.
        if (!(creatureFlags & CreatureFlag::ClassBit1)) {
            result = 0;
            pendingVoice = voiceBefore;
        }
        break;
    }

    // Tested after the switch, when his health is settled. If he was steering a possessed creature
    // as he died, it is released first and control then returns to him, so that the pad does not
    // stay with the creature.
    if (health <= 0 && gControlledCharacter && gControlledCharacter != this &&
        gControlledCharacter->Has(ObjectFlag::IsCreature)) {
        auto* steered = static_cast<Creature*>(gControlledCharacter);
        if (steered->creatureFlags & CreatureFlag::Possessed) {
            steered->OnReleased();
            TakeBackControl();
        }
    }
    return result;
}

// Takes the health off, then splits three ways: a shot he survives just strikes sparks near him, a
// fatal shot of kind 1 or 3 may still be called off, and any other fatal shot throws him according
// to his pose and the bullet's direction. Without the bulletFields link bullets do nothing.
void Kiv::OnBulletHit(GameObject* bullet)
{
    int16_t kind = 0;
    int32_t hitY = y, direction = 1;
    if (!bullet || !gKivLinks.bulletFields || !gKivLinks.bulletFields(bullet, &kind, &hitY, &direction)) {
        return;
    }
    if (GetOffscreenSide() != CameraSide(0) || health <= 0) {
        return;
    }
    enum { Standing, OnLedge, Crouched } pose = Standing;
    const int16_t m = currentMotion;
    // Whatever is not listed as crouched or ledge counts as standing, so a new low or hanging
    // motion must be added here. The ledge test is a range and depends on the order of the motion
    // numbers.
    if (m == KivMotion::Crouch || m == KivMotion::RollStart || m == KivMotion::Roll || m == KivMotion::RollEnd ||
        m == KivMotion::CrouchTurnAround) {
        pose = Crouched;
    } else if (m >= KivMotion::ClimbUp && m <= KivMotion::CatchLedge) {
        pose = OnLedge;
    }
    const bool toRight = direction > 0;
    health -= kBulletDamage;

    if (health > 0) {
        // A ricochet off the floor beside him, on the shooter's side.
        const int32_t offset = Grid_BlockWidth(scale) * (health > kFixedOne / 2 ? 2 : 1);
        const int32_t rx = toRight ? x - offset : x + offset;
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (gCollisionLines &&
            gCollisionLines->Raycast(Fx16(rx), Fx16(y - kFixed(5)), Fx16(rx), Fx16(y + kFixed(5)), &line, &hx, &hy,
                                     FloorMaskOf(*this)) &&
            (kind == 0 || kind == 2)) {
            new (std::nothrow) SparkBurst(hx.raw(), hy.raw(), scale, 9, -31, 159, 0);
            if (gKivLinks.sparkSpray) {
                gKivLinks.sparkSpray(hx, hy, scale, 3, 128, 128, 128);
            }
        }
        return;
    }

    // Assume a pending hit; the branches that start a motion themselves clear the bit again, which
    // also keeps them out of the hitMotion assignment near the end.
    creatureFlags |= CreatureFlag::ClassBit1;
    auto shotOffLedge = [&] {
        creatureFlags = uint16_t((creatureFlags & ~CreatureFlag::ClassBit1) | CreatureFlag::MotionChanged);
        currentMotion = KivMotion::ShotOffLedge;
        motionTimer = 0;
    };
    if (kind == 1 || kind == 3) {
        const ObjectBox box = GetBoundingBox(1);
        // A fatal shot of kind 1 or 3 is called off when he is not at full scale, when his whole
        // box lies in a cover zone, or when the top of his box is outside the camera.
        bool spared = scale != kFixedOne;
        if (!spared && gPathData) {
            const MapRecord cover = gPathData->FindRecordOfTypeAt(Fx16(x).ToWhole(), Units(box.top), Fx16(x).ToWhole(),
                                                                  Units(box.top), MapRecordType::CoverZone);
            if (cover) {
                const MapRect r = cover.rect();
                // The lookup finds a zone at the top middle of his box, but the whole box must
                // fit: with a zone from 100 to 200, a box from 90 to 130 is not spared.
                spared = r.left <= box.left && box.right <= r.right && r.top <= box.top && box.bottom <= r.bottom;
            }
        }
        if (!spared && !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(Units(box.top)), 0)) {
            spared = true;
        }
        if (spared) {
            // Being spared also restores full health, so earlier hits are forgotten and the count
            // of three starts again.
            health = kFixedOne;
            creatureFlags &= uint16_t(~CreatureFlag::ClassBit1);
            return;
        }
        switch (pose) {
        case Standing:
            SprayBlood(y - Scaled(*this, 45), 0, kFixedOne);
            nextMotion = KivMotion::ShotStanding;
            break;
        case OnLedge:
            // On a ledge y is the height of the ledge and his body hangs beneath it, so the blood
            // starts below y and not above it.
            SprayBlood(y + Scaled(*this, 45), 0, kFixedOne);
            shotOffLedge();
            break;
        case Crouched:
            SprayBlood(y - Scaled(*this, 25), 0, kFixedOne);
            nextMotion = KivMotion::ShotCrouched;
            break;
        }
    } else {
        SprayBlood(hitY, toRight ? kBloodSpeed : -kBloodSpeed, scale);
        switch (pose) {
        case Standing:
            KnockBack(true, true);
            // A bullet flying right at a hero facing right comes from behind: FacesLeft() is
            // false, toRight is true, they differ, and he falls forward.
            if (FacesLeft() != toRight) {
                currentMotion = KivMotion::KnockForward;
            }
            creatureFlags = uint16_t((creatureFlags & ~CreatureFlag::ClassBit1) | CreatureFlag::MotionChanged);
            vx = toRight ? Math_FixedMul(kKnockSpeed, scale) : -Math_FixedMul(kKnockSpeed, scale);
            break;
        case OnLedge:
            shotOffLedge();
            break;
        case Crouched:
            // Facing the shooter is facing against the bullet's flight.
            nextMotion = FacesLeft() == toRight ? KivMotion::KnockedDown : KivMotion::ShotForward;
            break;
        }
    }
    if (creatureFlags & CreatureFlag::ClassBit1) {
        hitMotion = nextMotion;
    }
    Kiv_PlayMoveSound(14, 0, 0, this);
    Kiv_PlayVoice(9, 127, 0, this);
    Kiv_PlayMoveSound(7, 0, 0, this);
    Sfx_PlayPitched(65, 0, -500, scale);
    Sfx_Play(SfxId::BodyHit, 0, scale);
}

// Returns 1 when he was on a ledge and now falls from it; the caller must then leave his motion
// alone. The zero in motionTimer makes M_ShotOffLedge do its setup on the first update.
int16_t Kiv::ShotOffLedgeCheck()
{
    const int16_t m = currentMotion;
    if (m != KivMotion::ClimbUp && m != KivMotion::HoistDown && m != KivMotion::HangOnLedge &&
        m != KivMotion::GrabLedge && m != KivMotion::CatchLedge) {
        return 0;
    }
    currentMotion = KivMotion::ShotOffLedge;
    motionTimer = 0;
    creatureFlags = uint16_t((creatureFlags & ~CreatureFlag::ClassBit1) | CreatureFlag::MotionChanged);
    return 1;
}

// Called by the knock handlers on frame 12. The mines take damage with the hero as attacker, and a
// box that just touches his is enough.
void Kiv::TriggerMinesUnder()
{
    const ObjectBox mine = GetBoundingBox(1);
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c || c == this || c->Has(ObjectFlag::Dead) ||
            (c->type != uint16_t(ObjectType::LandMine) && c->type != uint16_t(ObjectType::PatternMine))) {
            continue;
        }
        if (Overlap(mine, c->GetBoundingBox(1))) {
            c->TakeDamage(this);
        }
    }
}

// ---- The knock and shot motions ----

void Kiv::M_KnockBack()
{
    if (anim.frameIndex == 12) {
        TriggerMinesUnder();
    }
    if (Visible(*this)) {
        if (!floorLine) {
            // In the air the animation is held at frame 5, so that the frames after it play once
            // he has a floor under him.
            if (anim.frameIndex >= 6) {
                anim.SetFrame(5);
            }
            AirborneStep();
            // AirborneStep reports a landing by changing the motion. It is put back so that the
            // knock plays to its end: M_Smash would call Die whatever his health, while here
            // health decides.
            if (currentMotion == KivMotion::Smash) {
                currentMotion = KivMotion::KnockBack;
                Sfx_Play(SfxId::BodyHit, 85, scale);
                Sound_PlaySequenceStereo(SeqId::Gun, 1, 95, 95);
            } else if (currentMotion == KivMotion::Land) {
                currentMotion = KivMotion::KnockBack;
                Kiv_PlayMoveSound(6, 80, -200, this);
            }
        } else {
            if (IsWallAhead(Scaled(*this, 50), vx)) {
                vx = 0;
            }
            SlowDown(kKnockDrag);
            if (HardFloorLevel() && anim.frameIndex == 7) {
                Kiv_PlayMoveSound(6, 80, -200, this);
                PostNoise();
            }
        }
    }
    // A visible hero has to lie on a floor before the knock can end. One who was blown apart is
    // hidden and needs none, so his death still comes if the pieces flew in mid-air.
    if (currentMotion != KivMotion::KnockBack || (creatureFlags & CreatureFlag::MotionChanged) || !AnimEnded(*this) ||
        (!floorLine && Visible(*this))) {
        return;
    }
    if (health > 0 || gHeroInvulnerable || (creatureFlags & CreatureFlag::Dead)) {
        currentMotion = KivMotion::KnockBackGetUp;
    } else {
        Die();
    }
}

void Kiv::M_KnockForward()
{
    if (anim.frameIndex == 12) {
        TriggerMinesUnder();
    }
    PostNoise();
    if (Visible(*this)) {
        if (!floorLine) {
            // Unlike in M_KnockBack, the animation is not held in the air and a landing makes no
            // sound of its own; the motion is put back for the same reason.
            AirborneStep();
            if (currentMotion == KivMotion::Smash || currentMotion == KivMotion::Land) {
                currentMotion = KivMotion::KnockForward;
            }
        } else {
            if (IsWallAhead(Scaled(*this, 50), vx)) {
                vx = 0;
            }
            SlowDown(kKnockDrag);
        }
    }
    if (currentMotion != KivMotion::KnockForward || (creatureFlags & CreatureFlag::MotionChanged) ||
        !AnimEnded(*this) || (!floorLine && Visible(*this))) {
        return;
    }
    if (health > 0 || gHeroInvulnerable || (creatureFlags & CreatureFlag::Dead)) {
        currentMotion = KivMotion::LyingForward;
    } else {
        Die();
    }
}

// KnockedDown gets up again; ShotForward ends lying on his face.
void Kiv::M_KnockedDown()
{
    if (anim.frameIndex == 12) {
        TriggerMinesUnder();
    }
    PostNoise();
    // He is not moved in this handler, so neither a floor nor a changed motion has to be checked
    // before it ends.
    if ((creatureFlags & CreatureFlag::MotionChanged) || !AnimEnded(*this)) {
        return;
    }
    if (health > 0 || gHeroInvulnerable) {
        currentMotion = currentMotion == KivMotion::ShotForward ? KivMotion::LyingForward : KivMotion::KnockBackGetUp;
    } else {
        Die();
    }
}

// KnockBackGetUp and LyingForward.
void Kiv::M_GetUp()
{
    PostNoise();
    if (LastFrame()) {
        StandStill();
    }
}

void Kiv::M_BumpWall()
{
    PostNoise();
    // The byte is drawn on frame 10 alone, and 0 to 127 is half its range.
    if (anim.frameIndex == 10 && NextRandomByte() <= 127) {
        Kiv_PlayMoveSound(10, 0, 0, this);
    }
    if (LastFrame()) {
        StandStill();
    }
}

// ShotCrouched and ShotStanding: the shot hero falls through every floor until he has left the camera.
void Kiv::M_ShotFall()
{
    // Remembered because AirborneStep changes the motion when he meets a floor, and that change is
    // how the landing is noticed below.
    const int16_t motion = currentMotion;
    PostNoise();
    AirborneStep();
    if (currentMotion != motion && !gHeroInvulnerable) {
        if (motion == KivMotion::ShotStanding) {
            // The lift is stopped before LeavePlatform, while platformId can still name it.
            if (Platform* lift = Platform_FromId(platformId);
                lift && lift->type == uint16_t(ObjectType::Lift) && gKivLinks.liftSetVelocity) {
                gKivLinks.liftSetVelocity(lift, 0, 0, 0);
            }
        }
        LeavePlatform();
        currentMotion = motion;
        floorLine = nullptr;
        // Puts him below the line he just met, so that the next step does not land him on it
        // again. With gHeroInvulnerable this block is skipped and the landing stands.
        y += Scaled(*this, 4);
    }
    if (currentMotion != motion || gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    // A crouched hero must also finish his animation; a standing one dies as soon as he is out of
    // the camera.
    if (motion == KivMotion::ShotCrouched && (!AnimEnded(*this) || (creatureFlags & CreatureFlag::MotionChanged))) {
        return;
    }
    y += kFixed(240);
    Kiv_PlayVoice(15, 0, 0, this);
    DieFromDrop();
}

void Kiv::M_ShotOffLedge()
{
    if (motionTimer == 0) {
        if (shadow) {
            shadow->flags &= uint16_t(~CreatureShadow::Flag::FromBoxBottom);
        }
        LeavePlatform();
        currentMotion = KivMotion::ShotOffLedge;
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Looks for a floor within the length of his hanging body, from 75 scaled units below the
        // ledge up to 10 units below it. If there is one he cannot fall, so he is set on it and
        // smashed at once. motionTimer stays 0, which M_Smash reads as no extra wait.
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y + Scaled(*this, 75)), Fx16(x),
                                                        Fx16(y + kFixed(10)), &line, &hx, &hy, FloorMaskOf(*this))) {
            y = hy.raw();
            floorLine = line;
            currentMotion = KivMotion::Smash;
            healFrame = gFrameCounter + 900;
            restoreMotion = KivMotion::Fall;
            return;
        }
        // Moves y from the ledge down to his feet, from where the fall starts. Raising motionTimer
        // keeps this from being done twice.
        y += Scaled(*this, 75);
        lastFloorY = y;
        floorLine = nullptr;
        ++motionTimer;
    }
    AirborneStep();
}
