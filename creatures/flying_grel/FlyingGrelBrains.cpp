// The flying guard's brains, the routines that enter them, its senses, the take-over by the hero's chant, the
// burst that ends it and what its attackers do to it.
#include "creatures/flying_grel/FlyingGrel.h"

#include "creatures/grel/Grel.h"
#include "effects/BloodSpray.h"
#include "effects/EffectAnimation.h"
#include "effects/Gibs.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "hero/Kiv.h"
#include "mechanisms/Explosion.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Runs the guard's decisions as a state machine: RunBrain calls the routine for the current brain,
// which checks its surroundings, steers or waits on timer, and enters the next brain through a
// Start routine. Patrol and pause share CheckSenses, which can lead to alert, listening, chant
// search or gloating; an alert leads to the hunt, and the hunt alternates with single attack
// steps. Possession takes a separate path through control, lever flight and release. Speech, turns
// and throws are only requested here as flag bits. Damage and release both end in the dead brain,
// which marks the object for removal when its timer is reached.
uint8_t NextRandomByte()
{
    return gRandomTable[gRandomIndex++];
}

// A null pointer or an object that is not a Creature fails the cast and counts as visible.
bool IsInvisible(const AnimatedObject* o)
{
    const auto* c = dynamic_cast<const Creature*>(o);
    return c && (c->creatureFlags & CreatureFlag::Invisible);
}

// The target is whatever character the player controls, so it may be another creature or this
// guard itself. It is null when nothing is controlled or the cast fails, and callers such as
// B_Hunt test for that.
AnimatedObject* Target()
{
    return dynamic_cast<AnimatedObject*>(gControlledCharacter);
}

using Brain = void (FlyingGrel::*)();
// Entries stand in the order of FlyingGrelBrain. An entry left out at the end would be a null
// member pointer, which RunBrain would then call.
const Brain kBrains[FlyingGrelBrain::Count] = {
    &FlyingGrel::B_WaitToStart, &FlyingGrel::B_Dead,        &FlyingGrel::B_Patrol,      &FlyingGrel::B_Listen,
    &FlyingGrel::B_Hunt,        &FlyingGrel::B_Pause,       &FlyingGrel::B_AfterSpeech, &FlyingGrel::B_ChantSearch,
    &FlyingGrel::B_ChantLook,   &FlyingGrel::B_Alert,       &FlyingGrel::B_Attack,      &FlyingGrel::B_Gloat,
    &FlyingGrel::B_Controlled,  &FlyingGrel::B_Possessed,   &FlyingGrel::B_Release,     &FlyingGrel::B_FlyToLever,
    &FlyingGrel::B_Dead,        &FlyingGrel::B_RiseToLine,
};

// StartAttack asks this so that a turn already under way is not answered with another change of
// direction.
bool IsTurning(int16_t motion)
{
    return motion == FlyingGrelMotion::Turn || motion == FlyingGrelMotion::DescendTurn ||
           motion == FlyingGrelMotion::AscendTurn || motion == FlyingGrelMotion::TurnToFly;
}

} // namespace

void FlyingGrel::RunBrain()
{
    // An index outside the table falls back to patrol before the lookup, so it can never read past
    // kBrains.
    if (brain < 0 || brain >= FlyingGrelBrain::Count) {
        brain = FlyingGrelBrain::Patrol;
    }
    const Brain step = kBrains[brain];
    (this->*step)();
}

void FlyingGrel::Speak(int16_t speech, int16_t pitch)
{
    // A line already being spoken is not interrupted: the new request is dropped, yet the caller
    // still goes on to change its brain or timer.
    if (currentMotion == FlyingGrelMotion::Speak) {
        return;
    }
    flightFlags |= FlightFlag::SpeechPending | FlightFlag::SpeakRequest;
    speechIndex = uint8_t(speech);
    speechPitch = pitch;
}

// ---- Senses ----

bool FlyingGrel::ChantingNear() const
{
    return EventBoard_GetNear(Event::Chanting, Fx16(x), Fx16(y), layer) != nullptr;
}

// Casts a ray from the guard's position to the target's x at the middle height of its box: with
// top 100 and bottom 160 it aims at 130. Only lines in SolidMask block it. A null target is not in
// sight, while a path without collision lines blocks nothing.
int16_t FlyingGrel::HasLineOfSight(const AnimatedObject* target) const
{
    if (!target) {
        return 0;
    }
    if (!gCollisionLines) {
        return 1;
    }
    const ObjectBox box = target->GetBoundingBox(1);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    return gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(target->x), Fx16(Units((box.top + box.bottom) / 2)), &line,
                                    &hx, &hy, SolidMask())
               ? 0
               : 1;
}

int16_t FlyingGrel::IsHiddenByDoor(const AnimatedObject* target) const
{
    if (!target || target->type != uint16_t(ObjectType::Kiv)) {
        return 0;
    }
    const auto* hero = static_cast<const Kiv*>(target);
    // The hero is out of sight for the later frames of entering a door and the first frames of
    // leaving one. Entering, frame 7 still shows him and frame 8 hides him; leaving, frame 3 hides
    // him and frame 4 shows him.
    return (hero->currentMotion == KivMotion::DoorEnter && hero->anim.frameIndex > 7) ||
                   (hero->currentMotion == KivMotion::DoorExit && hero->anim.frameIndex < 4)
               ? 1
               : 0;
}

int16_t FlyingGrel::SeesIntruder(const AnimatedObject* target) const
{
    // These tests hold whether or not there is chanting. The camera test uses the guard's own
    // position, so it notices nobody while outside the camera's view, and a target at another
    // scale is on another plane of depth. The test against this keeps a possessed guard from
    // spotting itself. The ray cast comes last, after the cheaper tests.
    if (!target || target == this || !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0) ||
        EventBoard_Get(Event::HeroPlacing) || IsHiddenByDoor(target) || target->scale != scale ||
        !HasLineOfSight(target)) {
        return 0;
    }
    // Chanting gives the target away: facing, hiding zones and invisibility no longer matter once
    // the tests above have passed.
    if (ChantingNear()) {
        return 1;
    }
    return IsFacing(target) && !IsInHidingZone(target) && !IsInvisible(target) ? 1 : 0;
}

int16_t FlyingGrel::HearsIntruder() const
{
    const Kiv* hero = Kiv_Get();
    // Comparing with the hero leaves out noises posted by other objects.
    return (hero && (EventBoard_GetNear(Event::SuspiciousNoise, Fx16(x), Fx16(y), layer) == hero ||
                     EventBoard_GetNear(Event::LoudNoise, Fx16(x), Fx16(y), layer) == hero))
               ? 1
               : 0;
}

// The order sets the priority: sight, then noise, then chanting, then the hero's body. A result of
// 1 means the brain has already been changed, so the caller must return without steering or
// starting anything else.
int16_t FlyingGrel::CheckSenses()
{
    if (SeesIntruder(Target())) {
        StartAlert();
        return 1;
    }
    // Without the brain test, a lasting noise would restart the listening time and its speech at
    // each check.
    if (HearsIntruder() && brain != FlyingGrelBrain::Listen) {
        StartListening();
        return 1;
    }
    if (ChantingNear()) {
        StartChantSearch();
        return 1;
    }
    const Kiv* hero = Kiv_Get();
    // The body must be less than 640 units away across and less than 240 up or down: at 600 and
    // 200 the guard gloats, at 600 and 240 it does not.
    if (hero && hero->health <= 0 && std::abs(hero->x - x) < kFixed(640) && std::abs(hero->y - y) < kFixed(240)) {
        StartGloat();
        return 1;
    }
    return 0;
}

// ---- Entry routines ----

void FlyingGrel::StartPatrol()
{
    Music_Request(MusicMood::Tension, this, 0, 0);
    brain = FlyingGrelBrain::Patrol;
}

void FlyingGrel::StartListening()
{
    Speak(9, 0);
    timer = gFrameCounter + fields.listenTime;
    brain = FlyingGrelBrain::Listen;
}

void FlyingGrel::StartPause()
{
    // The old brain is read before it is overwritten below. Coming from a hunt, the wait is
    // lostPause plus 0 to 7 frames; from elsewhere it is drawn from the pause range.
    if (brain == FlyingGrelBrain::Hunt) {
        timer = gFrameCounter + fields.lostPause + (NextRandomByte() & 7);
    } else {
        timer = gFrameCounter + fields.pauseMin;
        // The test keeps the remainder from dividing by zero when both limits are equal. With
        // limits 30 and 50 the remainder is 0 to 19, so the pause lasts 30 to 49 frames.
        if (fields.pauseMin < fields.pauseMax) {
            timer += NextRandomByte() % (fields.pauseMax - fields.pauseMin);
        }
    }
    brain = FlyingGrelBrain::Pause;
}

void FlyingGrel::StartSpeech(int16_t speech)
{
    Speak(speech, 0);
    brain = FlyingGrelBrain::AfterSpeech;
}

void FlyingGrel::StartChantSearch()
{
    Music_Request(MusicMood::Chase, this, 0, 0);
    timer = gFrameCounter + 12 + (NextRandomByte() & 7);
    brain = FlyingGrelBrain::ChantSearch;
}

void FlyingGrel::StartChantLook()
{
    Speak(10, 0);
    timer = gFrameCounter + fields.chantLookTime + (NextRandomByte() & 7);
    brain = FlyingGrelBrain::ChantLook;
}

void FlyingGrel::StartHunt()
{
    Music_Request(MusicMood::Chase, this, 0, 0);
    brain = FlyingGrelBrain::Hunt;
}

void FlyingGrel::StartAlert()
{
    // With no delay the line is played directly, without asking for the speaking motion, and the
    // hunt starts at once. Otherwise the guard speaks and B_Alert waits out the delay plus 0 to 7
    // frames.
    if (fields.alertDelay == 0) {
        Grel_PlaySpeech(8, 0, voicePitch, this);
        StartHunt();
        return;
    }
    Speak(8, 0);
    timer = gFrameCounter + fields.alertDelay + (NextRandomByte() & 7);
    brain = FlyingGrelBrain::Alert;
}

void FlyingGrel::StartAttack()
{
    // A guard facing away reverses its direction of flight. One at rest also needs an explicit
    // turn request; one still moving gets only the changed direction bit.
    if (!IsFacing(Target()) && !IsTurning(currentMotion)) {
        if (speed == 0) {
            flightFlags |= FlightFlag::TurnRequest;
        }
        flightFlags ^= FlightFlag::Forward;
    }
    brain = FlyingGrelBrain::Attack;
}

void FlyingGrel::StartGloat()
{
    timer = gFrameCounter + 70;
    brain = FlyingGrelBrain::Gloat;
}

// The common way into pad control: after the possession delay, after a release broken off and
// after a pulled lever.
void FlyingGrel::StartControl()
{
    SetMotion(FlyingGrelMotion::Hover);
    brain = FlyingGrelBrain::Controlled;
}

void FlyingGrel::StartPossession()
{
    Grel_PlaySpeech(10, 0, voicePitch, this);
    SetMotion(FlyingGrelMotion::Still);
    timer = gFrameCounter + 35;
    brain = FlyingGrelBrain::Possessed;
}

void FlyingGrel::StartRelease()
{
    Sfx_Play(SfxId::PossessZap, 0, kFixedOne);
    SetMotion(FlyingGrelMotion::Still);
    timer = gFrameCounter + 45;
    brain = FlyingGrelBrain::Release;
}

void FlyingGrel::StartLeverFlight()
{
    // B_FlyToLever changes x and y itself, so leftover velocity must not be added to its steps.
    vx = vy = dirX = dirY = 0;
    // A guard already at the spot must start the pull here. B_FlyToLever, once in range, only
    // waits for Hover and would give control back without the lever being pulled.
    if (std::abs(x - leverSpotX) <= kFixedOne && std::abs(y - leverSpotY) <= kFixedOne) {
        SetMotion(FlyingGrelMotion::PullLever);
    }
    brain = FlyingGrelBrain::FlyToLever;
}

// ---- Brains ----

void FlyingGrel::B_WaitToStart()
{
    if (gFrameCounter >= timer) {
        StartPatrol();
    }
}

// Burst leaves 40 frames before this takes effect, while a palette flash sets the timer to the
// current frame so it is due at once.
void FlyingGrel::B_Dead()
{
    if (gFrameCounter >= timer) {
        flags |= ObjectFlag::Dead;
        EventBoard_Post(Event::GuardDied, this);
    }
}

void FlyingGrel::B_Patrol()
{
    if (CheckSenses()) {
        return;
    }
    // A nonzero result from Steer ends this leg. The direction is reversed before the pause, so
    // the next patrol sets off the other way.
    if (Steer(1)) {
        flightFlags ^= FlightFlag::Forward;
        StartPause();
    }
}

void FlyingGrel::B_Listen()
{
    if (currentMotion != FlyingGrelMotion::Hover) {
        // Moving the deadline on by one frame per step stops the clock until the guard hovers. The
        // same is done below while it still has to turn, so the listening time counts only when it
        // hovers facing the target.
        ++timer;
        return;
    }
    if (IsFacing(Target())) {
        if (CheckSenses()) {
            return;
        }
        if (gFrameCounter >= timer) {
            StartPatrol();
        }
    } else {
        flightFlags |= FlightFlag::TurnRequest;
        ++timer;
    }
}

void FlyingGrel::B_Hunt()
{
    const int32_t d = Scaled(kFixed(15));
    // Cleared at every step and set again only when a firing spot on the current line still has to
    // be reached, so an old target cannot outlive its line.
    flightFlags &= uint16_t(~FlightFlag::HasTarget);
    AnimatedObject* target = Target();
    if (EventBoard_Get(Event::HeroDying) && gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        StartGloat();
        return;
    }
    // Losing the target ends the hunt in a pause, and since the brain is still Hunt there,
    // StartPause uses lostPause.
    if (!target || EventBoard_Get(Event::HeroPlacing) || target->scale != scale || IsInHidingZone(target) ||
        IsInvisible(target)) {
        StartPause();
        return;
    }
    // A hero climbing up or a target that is a mine car is still hunted when the ray is blocked.
    const bool climbing = target->type == uint16_t(ObjectType::Kiv) &&
                          static_cast<const Kiv*>(target)->currentMotion == KivMotion::ClimbUp;
    if (!HasLineOfSight(target) && !climbing && target->type != uint16_t(ObjectType::MineCar)) {
        StartPause();
        return;
    }
    if (FindFiringSpot(floorLine, 1)) {
        // Within 15 scaled units the spot counts as reached. At full scale, distance 100 and
        // targetDistance 110 start the attack; a targetDistance of 200 sets Forward and flies on.
        if (std::abs(distance - targetDistance) < d) {
            StartAttack();
            return;
        }
        if (targetDistance > distance) {
            flightFlags |= FlightFlag::Forward;
        } else {
            flightFlags &= uint16_t(~FlightFlag::Forward);
        }
        flightFlags |= FlightFlag::HasTarget;
        // Lets the guard throw on the way to its spot, with a chance of 1 in 16 per step. The
        // random byte is drawn last, so it is used up only when the cooldown, motion and facing
        // allow a throw.
        if (gFrameCounter > grenadeCooldown && CanThrowInMotion() && IsFacing(target) &&
            (NextRandomByte() & 15) == 0) {
            StartAttack();
            return;
        }
    } else if (!FindLineWithSpot()) {
        // The last resort, when neither the current line nor FindLineWithSpot offers a firing
        // spot. Both ways then go on to Steer below.
        HeadTowardTarget();
    }
    Steer(0);
}

void FlyingGrel::B_Pause()
{
    if (CheckSenses()) {
        return;
    }
    if (gFrameCounter >= timer) {
        StartPatrol();
    }
}

void FlyingGrel::B_AfterSpeech()
{
    if (currentMotion != FlyingGrelMotion::Speak) {
        StartPatrol();
    }
}

void FlyingGrel::B_ChantSearch()
{
    if (SeesIntruder(Target())) {
        StartHunt();
        return;
    }
    if (!ChantingNear()) {
        StartPatrol();
        return;
    }
    // Searching lasts 12 to 19 frames. If Steer reports a stop earlier, the direction is reversed
    // and the guard starts looking at once.
    if (gFrameCounter < timer) {
        if (Steer(0)) {
            flightFlags ^= FlightFlag::Forward;
            StartChantLook();
        }
        return;
    }
    StartChantLook();
}

void FlyingGrel::B_ChantLook()
{
    if (SeesIntruder(Target())) {
        StartHunt();
        return;
    }
    if (!ChantingNear()) {
        StartPatrol();
        return;
    }
    // The look waits for both its timer and the end of the speaking motion, then goes back to
    // searching. The two brains alternate until the target is seen or the chanting stops.
    if (gFrameCounter >= timer && currentMotion != FlyingGrelMotion::Speak) {
        StartChantSearch();
    }
}

void FlyingGrel::B_Alert()
{
    if (gFrameCounter >= timer) {
        StartHunt();
    }
}

// Lasts a single step: it requests the throw if the guard faces its target and returns to the hunt
// either way. A guard that had to turn in StartAttack therefore throws only if it is already
// facing by now.
void FlyingGrel::B_Attack()
{
    if (IsFacing(Target())) {
        flightFlags |= FlightFlag::ThrowRequest;
    }
    StartHunt();
}

void FlyingGrel::B_Gloat()
{
    // StartGloat sets the timer 70 frames ahead, so speech 12 comes at frame 25 and speech 3 at
    // frame 70. Testing for equality makes each line fire on one frame only.
    if (timer - 45 == gFrameCounter) {
        Speak(12, 0);
    } else if (timer == gFrameCounter) {
        Speak(3, 0);
    }
}

void FlyingGrel::B_Controlled()
{
    // Only the guard the pad drives reads it: after the hero's death it hangs in the air.
    if (!Controlled()) {
        return;
    }
    Music_Request(MusicMood::Possession, this, 0, 0);
    if (Input_IsChantHeld()) {
        // The chant that took the guard over may still be held when control begins. It has to be
        // let go once, which clears the latch, before holding it again starts the release.
        if (!(flightFlags & FlightFlag::ChantLatch)) {
            StartRelease();
            return;
        }
    } else {
        flightFlags &= uint16_t(~FlightFlag::ChantLatch);
    }
    ReadPossessedInput();
}

void FlyingGrel::B_Possessed()
{
    if (gFrameCounter > timer) {
        // The line is only requested here, and StartControl then puts the guard into Hover.
        Speak(0, 511);
        StartControl();
    }
}

void FlyingGrel::B_Release()
{
    // Letting go of the chant before the time is up breaks the release off and gives control back.
    // Held from frame 1000, the timer is 1045 and the burst comes on frame 1046.
    if (!Input_IsChantHeld()) {
        StartControl();
        return;
    }
    if (gFrameCounter > timer) {
        Burst();
        return;
    }
    if (gFrameCounter % 4 == 0) {
        // Flares scatter around a point 10 units to the side the guard faces: facing left, the
        // extra 20 is taken off and turns +10 into -10.
        const int32_t dx = Math_Random(-20, 20) - (FacesLeft() ? 20 : 0) + 10;
        Effect_SpawnFlare(x + Scaled(kFixed(dx)), y + Scaled(kFixed(Math_Random(-20, 10))), scale, 0);
    }
}

void FlyingGrel::B_FlyToLever()
{
    if (Controlled()) {
        Music_Request(MusicMood::Possession, this, 0, 0);
    }
    // In range, the routine waits for the pull to finish: control returns only when the motion is
    // Hover again.
    if (std::abs(x - leverSpotX) <= kFixedOne && std::abs(y - leverSpotY) <= kFixedOne) {
        if (currentMotion == FlyingGrelMotion::Hover) {
            StartControl();
        }
        return;
    }
    // Each axis closes by at most 2 units a step and does not overshoot. A gap of 5 becomes 3,
    // then 1, which is within range and starts the pull.
    x += std::clamp(leverSpotX - x, -2 * kFixedOne, 2 * kFixedOne);
    y += std::clamp(leverSpotY - y, -2 * kFixedOne, 2 * kFixedOne);
    if (std::abs(x - leverSpotX) <= kFixedOne && std::abs(y - leverSpotY) <= kFixedOne) {
        SetMotion(FlyingGrelMotion::PullLever);
    }
}

void FlyingGrel::B_RiseToLine()
{
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // The ray reaches 5 units up while the climb below is 4.5 units a step, so the guard cannot
    // pass a track line between two checks. On a hit it is moved exactly onto the line before
    // attaching.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y - kFixed(5)), &line, &hx, &hy,
                                                    LineType_Mask(uint32_t(LineType::Track)))) {
        x = hx.raw();
        y = hy.raw();
        floorLine = line;
        AttachToLine();
        vx = vy = dirX = dirY = 0;
        StartPause();
        return;
    }
    // With no flight line above, the rise ends at the top of the path and the guard waits there.
    if (gPathData && gPathData->IsBound() && y <= 0) {
        y = 0;
        vx = vy = dirX = dirY = 0;
        StartPause();
        brain = FlyingGrelBrain::Pause;
        return;
    }
    vx = 0;
    // This is 4.5 units upwards in 16.16, since y grows downwards; dirY asks for the same
    // direction at half strength.
    vy = -0x48000;
    dirX = 0;
    dirY = -kFixedOne / 2;
}

// ---- Possession, burst and damage ----

void FlyingGrel::OnPossessed()
{
    creatureFlags |= CreatureFlag::Possessed;
    flightFlags |= FlightFlag::ChantLatch;
    possessLevel = gMapManager.level;
    possessPath = gMapManager.path;
    possessCamera = gMapManager.camera;
    // In 16.16 before scaling these are a top speed of 5.5, a drag of 0.25 and an acceleration of
    // about 0.7 units.
    maxSpeed = Scaled(0x58000);
    drag = Scaled(0x4000);
    accelRate = Scaled(0xB333);
    StartPossession();
}

void FlyingGrel::Burst()
{
    Music_Request(MusicMood::None, this, 0, 0);
    // The gibs take over the guard's velocity, so they must be made before vx and vy are zeroed
    // below.
    new (std::nothrow) Gibs(GibsKind::Grel, x, y, vx, vy, scale, 0);
    new (std::nothrow) BloodSpray(x, y - Scaled(kFixed(30)), 0, 0, scale, 20);
    Effect_SpawnSparkSpray(x, y - Scaled(kFixed(30)), scale, 3, 128, 128, 128);
    Sfx_Play(SfxId::BodyHit, 128, scale);
    Sfx_Play(SfxId::Crunch, 90, scale);
    // The guard disappears now, but the object stays until B_Dead sees the timer pass and sets the
    // Dead flag.
    anim.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));
    speed = vx = vy = accel = dirX = dirY = 0;
    health = 0;
    brain = FlyingGrelBrain::Dead;
    timer = gFrameCounter + 40;
}

// Returns 0 only for a null attacker or a bullet stopped by cover; all other cases return 1, even
// when the guard is already dead or takes no harm. The dead test keeps a second hit from bursting
// it again and restarting its timer.
int16_t FlyingGrel::TakeDamage(GameObject* attacker)
{
    if (!attacker) {
        return 0;
    }
    const bool dead = brain == FlyingGrelBrain::Dead || brain == FlyingGrelBrain::Dead2;
    switch (ObjectType(attacker->type)) {
    case ObjectType::Bullet:
        // Cover matters only for bullets of kind 3. With no bulletKind link the kind is taken as 0
        // and the zones are not searched.
        if ((gGrelLinks.bulletKind ? gGrelLinks.bulletKind(attacker) : 0) == 3 && gPathData && gPathData->IsBound()) {
            const ObjectBox box = GetBoundingBox(1);
            for (MapRecord r = gPathData->FindRecordOfTypeAt(Fx16(x).ToWhole(), Units(box.top), Fx16(x).ToWhole(),
                                                             Units(box.top), MapRecordType::CoverZone);
                 r; r = gPathData->FindNextRecordOfType(r, MapRecordType::CoverZone)) {
                const MapRect z = r.rect();
                // The whole box must lie inside one zone, edges included: a box from 10 to 40 is
                // covered by a zone from 10 to 50, but not by one from 12 to 50.
                if (box.left >= z.left && box.right <= z.right && box.top >= z.top && box.bottom <= z.bottom) {
                    return 0;
                }
            }
        }
        [[fallthrough]];
    case ObjectType::Drill:
    case ObjectType::FallingRock:
    case ObjectType::Kiv:
    case ObjectType::Unused86:
    case ObjectType::MineCar:
    case ObjectType::RollingBall:
    case ObjectType::Brak:
        if (!dead) {
            Burst();
            new (std::nothrow) Explosion(x, y - Scaled(kFixed(5)), scale, 1);
        }
        return 1;
    // An electric wall only makes the guard cry out; its health and brain stay as they were.
    case ObjectType::ElectricWall:
        Grel_PlaySpeech(10, 0, voicePitch, this);
        return 1;
    case ObjectType::BombExplosion:
    case ObjectType::Explosion:
        if (!dead) {
            Burst();
        }
        return 1;
    // The guard vanishes without gibs, blood or sound, and with the timer at the current frame
    // B_Dead can finish on its next run.
    case ObjectType::PaletteFlash:
        if (!dead) {
            anim.flags &= uint16_t(~AnimFlag::Visible);
            health = 0;
            brain = FlyingGrelBrain::Dead;
            timer = gFrameCounter;
        }
        return 1;
    default: return 1;
    }
}
