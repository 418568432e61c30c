// The hero's work with his hands: throwing and taking throwables, bombs, levers and pull rings, riding lifts,
// turning work wheels, the grenade and brew machines, and getting in and out of the mine car. The objects he
// works belong to the level; he only calls their operations (through gKivLinks for the classes linked later).
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/sound/MusicTrigger.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"
#include "mechanisms/LeverBase.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// The throw velocities by throw direction (16.16, before the scale; vx for facing right).
constexpr int32_t kKivThrowVelocity[9][2] = {
    {kFixed(3), -kFixed(14)}, {kFixed(10), -kFixed(10)}, {kFixed(15), -kFixed(8)},
    {kFixed(10), kFixed(3)},  {kFixed(10), -kFixed(4)},  {kFixed(4), -kFixed(3)},
    {0, 0},                   {0, 0},                    {0, 0},
};

// In 16.16 units per update and not multiplied by the hero's scale. The sign gives the direction:
// M_LiftUp passes it negated, because y grows downwards.
constexpr int32_t kLiftSpeed = kFixed(4);

// The frames the motions below act on must be in their animations.
static_assert(kKivMotionFrames[KivMotion::PickUp] > 7 && kKivMotionFrames[KivMotion::HandleBomb] > 6);
// Frame indexes count from zero, so a motion that acts on frame 8 needs at least nine frames. If
// an animation were shorter, the step tied to that frame would not run.
static_assert(kKivMotionFrames[KivMotion::PressButton] > 8 && kKivMotionFrames[KivMotion::LiftUp] > 5);
static_assert(kKivMotionFrames[KivMotion::ThrowStart] > 4 && kKivMotionFrames[KivMotion::CrouchThrow] > 4);

const PadState& Pad()
{
    // The mask keeps the index at 0 or 1, whatever else the active pad number holds.
    return gPadInput.pads[gActivePadIndex & 1];
}

// Turns whole units into a 16.16 distance at the hero's size: 30 units at half scale give 15.0.
int32_t Scaled(const Kiv& hero, int32_t units)
{
    return Math_FixedMul(kFixed(units), hero.scale);
}

// Held items, rings, wheels and pick-up targets are kept as ids and looked up at each use, so an
// object that has gone comes back as null. Callers must test the result.
GameObject* ById(int32_t id)
{
    return gObjectIds ? gObjectIds->Find(id) : nullptr;
}

bool Overlap(const ObjectBox& a, const ObjectBox& b)
{
    // Edges that just touch count as overlapping: a box ending at 10 meets one starting at 10.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

uint32_t WallMaskOf(const Kiv& hero)
{
    return hero.layer == 1 ? kLineMaskWalls : kLineMaskBgWalls;
}

uint32_t FloorMaskOf(const Kiv& hero)
{
    return hero.layer == 1 ? kLineMaskFloor : kLineMaskBgFloor;
}

// A live object of the type on the object list, by index; null past the end.
AnimatedObject* NextOfType(int16_t* index, ObjectType type)
{
    // The caller's index is the cursor. It starts at 0 and must be kept between calls for a loop
    // to see each match once. The walk also stops at the first null entry, even before the count
    // is reached.
    for (; gObjectList && *index < gObjectList->count && gObjectList->items[*index]; ++*index) {
        auto* o = static_cast<GameObject*>(gObjectList->items[*index]);
        // The Animated flag is what makes the downcast below valid, so it must be tested before
        // the object is returned.
        if (o->type == uint16_t(type) && o->Has(ObjectFlag::Animated) && !o->Has(ObjectFlag::Dead)) {
            // Step past the match before returning, or the next call would find the same object
            // again.
            ++*index;
            return static_cast<AnimatedObject*>(o);
        }
    }
    return nullptr;
}

// Whether the hero sitting in a mine car still has one: the live car that drives, or, before it takes the pad
// (and after a load), a live car around him.
bool CarStillThere(const Kiv& hero)
{
    const GameObject* controlled = gControlledCharacter;
    // Once somebody other than the hero has control, that object alone decides: no search for a
    // nearby car is made.
    if (controlled && controlled != Hero_Object()) {
        return GameObject_IsLive(controlled) && controlled->type == uint16_t(ObjectType::MineCar);
    }
    const ObjectBox mine = hero.GetBoundingBox(1);
    int16_t i = 0;
    while (AnimatedObject* car = NextOfType(&i, ObjectType::MineCar)) {
        if (car->scale == hero.scale && Overlap(mine, car->GetBoundingBox(1))) {
            return true;
        }
    }
    return false;
}

void LiftVelocity(GameObject* lift, int32_t vy)
{
    // A null lift or an unfilled link does nothing, so callers may pass the result of
    // Platform_FromId directly.
    if (lift && gKivLinks.liftSetVelocity) {
        gKivLinks.liftSetVelocity(lift, 0, vy, 0);
    }
}

// The callers ask with 1 before going up, 2 before going down and 0 before stepping off. Without a
// lift or a link the answer is false, meaning not at a stop.
bool LiftAt(GameObject* lift, int16_t which)
{
    return lift && gKivLinks.liftAtStop && gKivLinks.liftAtStop(lift, which) != 0;
}

// The throw frame event: two words, dx and dy of the hand.
int32_t ThrowEvent(GameObject* owner, ByteReader args)
{
    // The two reads stand in separate statements because each advances the reader, and C++ does
    // not fix the order in which call arguments are evaluated.
    const int16_t dx = int16_t(args.S16());
    const int16_t dy = int16_t(args.S16());
    if (owner && owner->Has(ObjectFlag::Animated)) {
        Kiv_OnThrowFrame(static_cast<AnimatedObject*>(owner), dx, dy);
    }
    return 1;
}

} // namespace

// Must run before a throw animation plays: slot 2 of the frame event table is how the animation
// reaches Kiv_OnThrowFrame, where the item leaves the hand.
void Kiv_InstallActionEvents()
{
    gFrameEventTable[2] = &ThrowEvent;
}

// Places the held item at the hand and launches it. For example, direction 2 at half scale gives
// (15, -8) * 0.5 = (7.5, -4), and facing left turns this into (-7.5, -4).
int16_t Kiv_OnThrowFrame(AnimatedObject* owner, int16_t dx, int16_t dy)
{
    Kiv* hero = Kiv_Get();
    if (!hero || !owner->Has(ObjectFlag::IsCreature) || owner->type != uint16_t(ObjectType::Kiv)) {
        return 1;
    }
    auto* thrower = static_cast<Kiv*>(owner);
    // A direction outside the table falls back to row 6, whose velocity is zero, so the table is
    // not read out of bounds.
    const int16_t direction = thrower->throwDirection >= 0 && thrower->throwDirection < 9 ? thrower->throwDirection : 6;
    int32_t vx = Math_FixedMul(kKivThrowVelocity[direction][0], thrower->scale);
    const int32_t vy = Math_FixedMul(kKivThrowVelocity[direction][1], thrower->scale);
    // dx is a whole number and the scale is 16.16, so a plain product is already 16.16. With dx 20
    // and half scale, h is 10.0.
    int32_t h = dx * thrower->scale;
    if (hero->FacesLeft()) {
        h = -h;
        vx = -vx;
    }
    const int32_t handY = thrower->y + kFixed(dy);
    CollisionLine* line = nullptr;
    Fixed16 hitX, hitY;
    // The ray runs level from the body to the hand, on the walls of the thrower's own layer, so an
    // item cannot be released on the far side of a wall.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(thrower->x), Fx16(handY), Fx16(thrower->x + h), Fx16(handY),
                                                    &line, &hitX, &hitY, WallMaskOf(*thrower))) {
        // Too close to a wall: the item starts at the wall and flies back off it.
        h = hitX.raw() - thrower->x;
        vx = -vx;
    }
    GameObject* item = ById(hero->heldThrowableId);
    if (!item || !item->Has(ObjectFlag::Animated)) {
        return 1;
    }
    auto* thrown = static_cast<AnimatedObject*>(item);
    thrown->x = hero->x + h;
    thrown->y = hero->y + dy * thrower->scale;
    if (gKivLinks.throwThrowable) {
        gKivLinks.throwThrowable(thrown, vx, vy);
    }
    // The item takes over the thrower's scale and layer, so that it goes on in the same plane as
    // he is in.
    thrown->scale = thrower->scale;
    thrown->layer = thrower->layer;
    // The hand is empty from here on. Clearing the id keeps a later look-up from reaching an item
    // already in flight.
    hero->heldThrowableId = -1;
    return 1;
}

// ---- Throwing ----

// The item in the hand goes back to the count: the throw is called off.
void Kiv::CallOffThrow()
{
    if (GameObject* item = ById(heldThrowableId); item && gKivLinks.consumeThrowable) {
        gKivLinks.consumeThrowable(item);
    }
    heldThrowableId = -1;
    ++throwableCount;
}

// Holds the wind-up until a direction is pressed or the throw button is let go. Directions count
// from frame 4 on, with right before left, and either of them before up and down.
void Kiv::M_ThrowStart()
{
    if (anim.frameIndex >= 4) {
        const bool right = Held(KivAction::Right), left = Held(KivAction::Left);
        if (right || left || Held(KivAction::Up) || Held(KivAction::Down)) {
            if (right) {
                // The direction is relative to his facing, since Kiv_OnThrowFrame mirrors vx: 2 is
                // the long throw forward, 0 the steep one. Pressing left while facing left gives
                // 2, so vx 15 becomes -15.
                throwDirection = FacesLeft() ? 0 : 2;
            } else if (left) {
                throwDirection = FacesLeft() ? 2 : 0;
            } else {
                throwDirection = Held(KivAction::Up) ? 1 : 3;
            }
            currentMotion = KivMotion::Throw;
        }
    }
    // This comes last so that letting go wins even in the frame where a direction was chosen:
    // Throw is overwritten by ThrowEnd.
    if (!Held(KivAction::Throw)) {
        CallOffThrow();
        currentMotion = KivMotion::ThrowEnd;
    }
}

void Kiv::M_Throw()
{
    if (anim.frameIndex == 0) {
        Sfx_Play(23, 0, scale);
    }
    if (LastFrame()) {
        StandStill();
    }
}

void Kiv::M_ThrowEnd()
{
    if (LastFrame()) {
        StandStill();
    }
}

// The crouching throw ignores which direction was pressed; any of the four releases the item.
// Direction 4 flies at (10, -4), while meat uses 5 and goes out slower at (4, -3).
void Kiv::M_CrouchThrow()
{
    if (anim.frameIndex >= 4 &&
        (Held(KivAction::Right) || Held(KivAction::Left) || Held(KivAction::Up) || Held(KivAction::Down))) {
        const GameObject* item = ById(heldThrowableId);
        throwDirection = item && item->type == uint16_t(ObjectType::Meat) ? 5 : 4;
        currentMotion = KivMotion::CrouchThrowEnd;
    }
    // As in M_ThrowStart this check runs last and overrides a throw begun above, but it reacts to
    // the release itself, not to the button being up.
    if (Pad().released & kKivActionMask[KivAction::Throw]) {
        CallOffThrow();
        currentMotion = KivMotion::Crouch;
    }
}

void Kiv::M_CrouchThrowEnd()
{
    if (anim.frameIndex == 0) {
        Sfx_Play(23, 0, scale);
    }
    if (LastFrame()) {
        currentMotion = KivMotion::Crouch;
    }
}

// ---- Taking ----

int16_t Kiv::TakeObjectAt(int32_t atX, int32_t atY, bool atOnce)
{
    // The first object in list order whose take rectangle holds the point wins, even if others
    // overlap it. The rectangle's edges count as inside.
    AnimatedObject* target = nullptr;
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        // The IsCreature test has to come before the cast to Creature, which is where takeRect
        // lives.
        if (!o->Has(ObjectFlag::HeroCanTake) || !o->Has(ObjectFlag::IsCreature) || o->Has(ObjectFlag::Dead)) {
            continue;
        }
        const auto* c = static_cast<Creature*>(o);
        if (atX >= c->takeRect[0] && atX <= c->takeRect[2] && atY >= c->takeRect[1] && atY <= c->takeRect[3]) {
            target = static_cast<AnimatedObject*>(o);
            break;
        }
    }
    if (!target) {
        return 0;
    }
    // The pick-up motions run over many frames, so they get the id and look the object up again
    // when the hand reaches it.
    pickUpTargetId = target->id;
    switch (ObjectType(target->type)) {
    case ObjectType::Bomb:
    case ObjectType::PatternMine:
        currentMotion = KivMotion::HandleBomb;
        if (atOnce) {
            pickUpTargetId = -1; // crouching onto a bomb plays the motion without touching it
        }
        break;
    case ObjectType::Bone:
    case ObjectType::Grenade:
    case ObjectType::Meat:
    case ObjectType::Rock: {
        currentMotion = KivMotion::PickUp;
        const int16_t gained = gKivLinks.throwableCountOf ? gKivLinks.throwableCountOf(target) : 1;
        // The sum is made in int and clamped before it is narrowed, so it cannot wrap: 120 + 10 is
        // stored as 127.
        throwableCount = int8_t(std::clamp(throwableCount + gained, -128, 127));
        if (gKivLinks.floatingNumeral && !(gKivLinks.numeralShown && gKivLinks.numeralShown())) {
            gKivLinks.floatingNumeral(Fx16(x), Fx16(y - Scaled(*this, 30)), throwableCount, anim.layer);
        }
        break;
    }
    case ObjectType::LandMine:
        // Reported as found, but neither the motion nor the count changes, and no target is left
        // for a later motion to touch.
        pickUpTargetId = -1;
        break;
    default:
        return 0;
    }
    // The quick form skips the pick-up animation: the item is taken in this very call and he stays
    // crouched, so the id must be cleared to leave nothing pending.
    if (currentMotion == KivMotion::PickUp && atOnce) {
        Sfx_Play(SfxId::Swipe, 0, scale);
        target->OnPickUp();
        pickUpTargetId = -1;
        currentMotion = KivMotion::Crouch;
    }
    return 1;
}

// The item is taken on the first update at frame 5 or later. Clearing the id makes that happen
// once, and testing for a range instead of one exact frame copes with skipped frames.
void Kiv::M_PickUp()
{
    if (anim.frameIndex == 7) {
        Sfx_Play(SfxId::Swipe, 0, scale);
    }
    if (LastFrame()) {
        currentMotion = KivMotion::Crouch;
    }
    if (anim.frameIndex >= 5) {
        if (GameObject* item = ById(pickUpTargetId); item && item->Has(ObjectFlag::Animated)) {
            static_cast<AnimatedObject*>(item)->OnPickUp();
            pickUpTargetId = -1;
        }
    }
}

void Kiv::M_HandleBomb()
{
    // Same scheme as M_PickUp, with the touch at frame 6. When TakeObjectAt has cleared the
    // target, the look-up has nothing to act on and just the motion plays.
    if (anim.frameIndex >= 6) {
        if (GameObject* bomb = ById(pickUpTargetId); bomb && bomb->Has(ObjectFlag::Animated)) {
            static_cast<AnimatedObject*>(bomb)->OnPickUp();
            pickUpTargetId = -1;
        }
    }
    if (LastFrame()) {
        currentMotion = KivMotion::Crouch;
    }
}

// ---- The action button, levers and pull rings ----

int16_t Kiv::ChooseAction()
{
    // Walks the map records under his feet and lets the first one with a known type decide; other
    // types are passed over. The motion is returned, not set, and Shrug stands for both nothing
    // here and a mechanism that refused.
    for (MapRecord r = gPathData ? gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y)) : MapRecord();
         r; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        switch (r.type()) {
        case MapRecordType::Well:
            currentRecord = r;
            return KivMotion::WellEnter;
        case MapRecordType::ExpressWell:
            currentRecord = r;
            return KivMotion::WellEnter2;
        case MapRecordType::Lever: {
            // The lever is searched for one grid block ahead in the direction he faces and 5 units
            // above his feet, not at the record itself.
            const int32_t ahead = FacesLeft() ? -Grid_BlockWidth(scale) : Grid_BlockWidth(scale);
            AnimatedObject* found =
                FindObjectOfTypeAt(int16_t(ObjectType::Lever), Fx16(x + ahead), Fx16(y - kFixed(5)));
            auto* lever = dynamic_cast<LeverBase*>(found);
            // The cast gives null for a missing object as well as for one of another class, so one
            // test covers both. Pull gets 1 when he stands to the left of the lever.
            if (lever && lever->Pull(x < lever->x ? 1 : 0)) {
                return KivMotion::PullLever;
            }
            return KivMotion::Shrug;
        }
        case MapRecordType::GrenadeMachine: {
            AnimatedObject* machine =
                FindObjectOfTypeAt(int16_t(ObjectType::GrenadeMachine), Fx16(x), Fx16(y - Scaled(*this, 25)));
            if (machine && gKivLinks.grenadeMachineReady && gKivLinks.grenadeMachineReady(machine)) {
                if (gKivLinks.useGrenadeMachine) {
                    // The machine is started here, before the motion plays; M_UseMachine merely
                    // waits for the animation to end.
                    gKivLinks.useGrenadeMachine(machine);
                }
                return KivMotion::UseMachine;
            }
            return KivMotion::Shrug;
        }
        default:
            break;
        }
    }
    return KivMotion::Shrug;
}

void Kiv::M_PullLever()
{
    if (LastFrame()) {
        // A lever pulled during a teleport ends in a shrug instead of the normal stand.
        if (creatureFlags & CreatureFlag::Teleporting) {
            currentMotion = KivMotion::Shrug;
        } else {
            StandStill();
        }
    }
}

// A ring qualifies at exactly his scale, above him by at most 75 scaled units (37.5 at half
// scale), with his x strictly between the sides of its box.
AnimatedObject* Kiv::FindPullRingAbove() const
{
    int16_t i = 0;
    while (AnimatedObject* ring = NextOfType(&i, ObjectType::PullRing)) {
        if (ring->scale != scale || ring->y < y - Scaled(*this, 75) || ring->y >= y) {
            continue;
        }
        const ObjectBox box = ring->GetBoundingBox(1);
        if (kFixed(box.left) < x && x < kFixed(box.right)) {
            return ring;
        }
    }
    return nullptr;
}

// The jump up under a ring: 1 when it took him.
bool Kiv::GrabPullRing()
{
    AnimatedObject* ring = FindPullRingAbove();
    if (!ring) {
        return false;
    }
    // The ring has the last word: unless its operation accepts him, the motion is left alone and
    // the id is reset to -1.
    if (gKivLinks.pullRing && gKivLinks.pullRing(ring, this)) {
        currentMotion = KivMotion::HangOnRing;
        pullRingId = ring->id;
        nextMotion = 0;
        return true;
    }
    pullRingId = -1;
    return false;
}

// He hangs for as long as the ring reports that it is not free. If the ring has vanished, the wait
// is skipped and he drops at once.
void Kiv::M_HangOnRing()
{
    GameObject* ring = ById(pullRingId);
    if (ring && gKivLinks.pullRingFree && !gKivLinks.pullRingFree(ring)) {
        return;
    }
    if (ring && gKivLinks.releasePullRing) {
        gKivLinks.releasePullRing(ring);
    }
    pullRingId = -1;
    vy = 0;
    currentMotion = KivMotion::LedgeDrop;
}

// ---- Lifts ----

void Kiv::M_LiftStart()
{
    // The lift is held still on every update of the step-on animation, not just the first.
    LiftVelocity(Platform_FromId(platformId), 0);
    vy = 0;
    if (LastFrame()) {
        currentMotion = KivMotion::LiftStand;
    }
}

// The resting state between rides. A held key takes precedence over leaving, so with Up held at
// the top stop he stays here; he steps off when neither key is held and the lift is at a stop.
void Kiv::M_LiftStand()
{
    Platform* lift = Platform_FromId(platformId);
    if (!lift) {
        StandStill(); // the lift is gone from under him
        return;
    }
    RideLift();
    LiftVelocity(lift, 0);
    vy = 0;
    if (Held(KivAction::Up)) {
        if (!LiftAt(lift, 1)) {
            currentMotion = KivMotion::LiftUp;
        }
    } else if (Held(KivAction::Down)) {
        if (!LiftAt(lift, 2)) {
            currentMotion = KivMotion::LiftDown;
        }
    } else if (LiftAt(lift, 0)) {
        currentMotion = KivMotion::LiftLeave;
    }
}

void Kiv::M_LiftUp()
{
    currentMotion = MoveLift(-kLiftSpeed);
}

void Kiv::M_LiftDown()
{
    currentMotion = MoveLift(kLiftSpeed);
}

// Drives the lift for one update and returns the motion to go on with. Negative speed is up.
int16_t Kiv::MoveLift(int32_t speed)
{
    Platform* lift = Platform_FromId(platformId);
    if (!lift) {
        return KivMotion::LiftStand;
    }
    LiftVelocity(lift, speed);
    RideLift();
    // While he has control, stops and keys are looked at just on frame 5 and the last frame, so
    // the hauling animation is not cut at an odd pose. Without control they are checked on each
    // update.
    if (gControlledCharacter == this && anim.frameIndex != 5 && !LastFrame()) {
        return currentMotion;
    }
    const bool up = Held(KivAction::Up), down = Held(KivAction::Down);
    if (speed < 0) {
        // The stop comes first, so a held key cannot push the lift past it. The speed is not
        // cleared here; M_LiftStand does that on its next update.
        if (LiftAt(lift, 1)) {
            return KivMotion::LiftStand;
        }
        if (up) {
            return KivMotion::LiftUp;
        }
        if (down) {
            return KivMotion::LiftDown;
        }
    } else {
        if (LiftAt(lift, 2)) {
            return KivMotion::LiftStand;
        }
        if (down) {
            return KivMotion::LiftDown;
        }
        if (up) {
            return KivMotion::LiftUp;
        }
    }
    LiftVelocity(lift, 0);
    return KivMotion::LiftStand;
}

void Kiv::M_LiftLeave()
{
    vy = 0;
    if (LastFrame()) {
        StandStill();
    }
}

// ---- Work wheels ----

void Kiv::M_WheelStart()
{
    if (LastFrame()) {
        if (GameObject* wheel = ById(workWheelId); wheel && gKivLinks.startWorkWheel) {
            gKivLinks.startWorkWheel(wheel);
        }
        currentMotion = KivMotion::TurnWheel;
        // M_TurnWheel reads subState 0 as its first update, so it must be reset together with the
        // motion.
        subState = 0;
    }
}

void Kiv::LetGoOfWheel()
{
    if (GameObject* wheel = ById(workWheelId); wheel && gKivLinks.workWheel) {
        gKivLinks.workWheel(wheel, 1);
    }
    workWheelId = -1;
}

// subState 0 is the first update, 1 is ordinary turning while Up is held, and 2 is waiting for a
// level change. State 0 runs on into 1 in the same update unless the camera holds a level change
// trigger whose switch is set.
void Kiv::M_TurnWheel()
{
    if (subState == 0) {
        const MapRecord trigger =
            gPathData ? gPathData->FindRecordOfTypeInCamera(MapRecordType::LevelChangeTrigger, 0) : MapRecord();
        subState = 1;
        if (trigger && SwitchTable_Get(trigger.S16(16)) != 0) {
            subState = 2;
            Sound_PlaySequenceStereo(SeqId::Positive1, 1, 127, 127);
            new (std::nothrow) MusicTrigger(5, 0, 0, 0);
            return;
        }
    }
    if (subState == 1) {
        if (!Held(KivAction::Up)) {
            LetGoOfWheel();
            currentMotion = KivMotion::WheelEnd;
        }
        return;
    }
    // In state 2 the Up key is no longer read: he waits until his position lies outside the
    // current camera.
    if (gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    // The level change has moved the camera: he comes down at the new camera's start.
    LetGoOfWheel();
    const MapRecord start =
        gPathData ? gPathData->FindRecordOfTypeInCamera(MapRecordType::HeroStart, 0) : MapRecord();
    if (start) {
        const MapRect r = start.rect();
        // The middle of the start rectangle: left 100 and right 300 give 200. His feet go to its
        // bottom edge.
        x = kFixed(r.left + (r.right - r.left) / 2);
        y = lastFloorY = kFixed(r.bottom);
    } else {
        lastFloorY = y; // no start record: he falls softly from where the change left him
    }
    anim.flags &= uint16_t(~AnimFlag::FlipX);
    // The old floor line belongs to the place he has left, so it is dropped before he falls.
    floorLine = nullptr;
    kivFlags |= KivFlag::SoftLanding;
    currentMotion = KivMotion::FreeFall;
}

void Kiv::M_WheelEnd()
{
    if (LastFrame()) {
        StandStill();
    }
}

// ---- Machines ----

void Kiv::M_UseMachine()
{
    if ((anim.flags & AnimFlag::Ended) || LastFrame()) {
        StandStill();
    }
}

// With take 0 this just asks whether a brew can be had; with 1 it also takes it. A brew already in
// hand (brewReady set) rules out each machine.
int16_t Kiv::TakeBrew(int16_t take)
{
    const ObjectBox mine = GetBoundingBox(1);
    int16_t i = 0;
    while (AnimatedObject* machine = NextOfType(&i, ObjectType::BrewMachine)) {
        if (machine->scale != scale || !Overlap(mine, machine->GetBoundingBox(1)) || brewReady != 0 ||
            !gKivLinks.brewCount || gKivLinks.brewCount(machine, 0) <= 0) {
            continue;
        }
        if (take) {
            static constexpr uint32_t kAnim = ResourceType_Make("Anim");
            static constexpr uint32_t kBrewAnims[3] = {6017, 25, 301};
            // The handles go to slots 22 to 24, hence the test for more than 24 entries. A slot
            // already filled is kept, and a reference is added just for a handle that is stored.
            for (int16_t n = 0; n < 3 && resources.count > 24; ++n) {
                if (ResourceHandle h = ResourceHeap_Find(kAnim, kBrewAnims[n], 0, 0)) {
                    if (!resources.items[22 + n]) {
                        ResourceHeap_AddRef(h);
                        resources.items[22 + n] = h;
                    }
                }
            }
            gKivLinks.brewCount(machine, 1);
            brewReady = 1;
        }
        return 1;
    }
    return 0;
}

// subState 0 is the press itself: frame 8 asks TakeBrew which sound fits, and the last frame does
// the taking. After that subState is a frame counter running from 1 to 37.
void Kiv::M_PressButton()
{
    if (subState == 0) {
        if (anim.frameIndex == 8) {
            Sfx_Play(TakeBrew(0) ? 116 : 118, 0, kFixedOne);
        }
        if (LastFrame()) {
            if (TakeBrew(1)) {
                Sfx_Play(117, 0, kFixedOne);
                subState = 1;
            } else {
                currentMotion = KivMotion::PressButtonEnd;
            }
        }
        return;
    }
    if (subState >= 37) {
        currentMotion = KivMotion::PressButtonEnd;
        return;
    }
    // Sounds at counts 12, 18, 24, 30 and 36, with a rising pitch: 32 * 12 = 384 up to 32 * 36 =
    // 1152.
    if (subState % 6 == 0 && subState >= 12) {
        Sfx_PlayPitched(119, 0, int16_t(32 * subState), kFixedOne);
    }
    ++subState;
}

void Kiv::M_PressButtonEnd()
{
    if ((anim.flags & AnimFlag::Ended) || LastFrame()) {
        creatureFlags |= CreatureFlag::MotionChanged;
        currentMotion = KivMotion::Idle;
        motionTimer = 1;
    }
}

// ---- The mine car ----

bool Kiv::TryBoardMineCar()
{
    // A car must be visible, at his scale, overlapping his box and less than half a grid block
    // away from him in x.
    const ObjectBox mine = GetBoundingBox(1);
    const int32_t half = Grid_BlockWidth(scale) / 2;
    int16_t i = 0;
    while (AnimatedObject* car = NextOfType(&i, ObjectType::MineCar)) {
        if (!(car->anim.flags & AnimFlag::Visible) || car->scale != scale) {
            continue;
        }
        const ObjectBox box = car->GetBoundingBox(1);
        if (!Overlap(mine, box) || std::abs(car->x - x) >= half) {
            continue;
        }
        subState = 0;
        currentMotion = KivMotion::MineCarEnter;
        // He is moved to the middle of the car's box, and the camera edge is checked afterwards
        // because that move may have carried him across it.
        x = kFixed((box.left + box.right) / 2);
        CheckCameraEdge(1);
        return true;
    }
    return false;
}

// Relies on TryBoardMineCar having reset subState. He is hidden at the end of the climb, and both
// M_MineCarDrive and the exit have to set Visible again.
void Kiv::M_MineCarEnter()
{
    if (subState == 0 && LastFrame()) {
        anim.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));
        subState = 1;
        currentMotion = KivMotion::MineCarDrive;
    }
}

void Kiv::M_MineCarDrive()
{
    anim.flags &= uint16_t(~AnimFlag::Animate); // the update sets it each frame; he sits still in the car
    auto* car = gControlledCharacter;
    // Tested before the button, so that he is not left hidden and still when the car is gone.
    if (!CarStillThere(*this)) {
        // The car went away with him inside (a reset, or its path left): he drops out where he is.
        anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
        creatureFlags |= CreatureFlag::MotionChanged;
        currentMotion = KivMotion::FreeFall;
        return;
    }
    // Getting out needs the controlled object to be a mine car standing on a floor. The null test
    // comes before the type is read, and a missing link keeps him inside.
    if (!Held(KivAction::Action) || !car || car->type != uint16_t(ObjectType::MineCar) || !gKivLinks.mineCarOnFloor ||
        !gKivLinks.mineCarOnFloor(car) || !gCollisionLines) {
        return;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // A short upright probe, from 2 units above his feet to 2 below, must meet a floor line of his
    // layer; otherwise he stays in the car.
    if (gCollisionLines->Raycast(Fx16(x), Fx16(y - kFixed(2)), Fx16(x), Fx16(y + kFixed(2)), &line, &hx, &hy,
                                 FloorMaskOf(*this))) {
        anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
        currentMotion = KivMotion::MineCarExit;
    }
}

void Kiv::M_MineCarExit()
{
    if ((anim.flags & AnimFlag::Ended) || LastFrame()) {
        creatureFlags |= CreatureFlag::MotionChanged;
        currentMotion = KivMotion::Idle;
        motionTimer = 1;
    }
}
