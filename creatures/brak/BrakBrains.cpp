// The guard dog's four brains, its target and bone finders, its senses, the heel word, the scripted sequences
// a controlled guard's words start, and the bite.
#include "creatures/brak/Brak.h"

#include "creatures/tessuk/Tessuk.h"
#include "effects/BloodSpray.h"
#include "effects/EffectAnimation.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/items/Throwable.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Pixels added to the dog's own bounding box. The narrow search adds the reach on the side it
// faces only, the wide one adds reach on both sides and kSearchHeight above and below.
constexpr int32_t kSearchReach = 368;
constexpr int32_t kSearchHeight = 240;
// Start value of both nearest-distance searches, so a candidate has to be closer than 640 pixels
// sideways to be taken at all.
constexpr int32_t kDisplayWidth = 640;
// Size of the list on FindTarget's stack. Once ten targets are noted, those of further dogs are
// not, and they count as free.
constexpr int kMostHeldTargets = 10;

// Scripted sequences: motions given one every 10 frames, -2 ends a row.
constexpr int16_t kSequences[3][10] = {
    {-2},
    {BrakMotion::Sit, BrakMotion::Run, BrakMotion::RunStop, -2},
    {BrakMotion::Sit, -2},
};

// An id of -1 means no object. The result can be null for a set id too, so callers test it before
// use.
GameObject* ById(int32_t objectId)
{
    return objectId != -1 && gObjectIds ? gObjectIds->Find(objectId) : nullptr;
}

bool IsType(const GameObject* o, ObjectType t)
{
    return o && o->type == uint16_t(t);
}

// The edges are inclusive: boxes that only touch count as overlapping.
bool Overlaps(const ObjectBox& a, const ObjectBox& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Kind 1 is the search a controlled guard orders and kind 0 the dog's own. Only the order lets it
// go for a Grel, or for a Tessuk whose brain is not Listening. FindTarget casts to Creature
// whatever passes here, so a type added to this list must be a Creature.
bool IsCandidate(const GameObject* o, int16_t kind)
{
    switch (ObjectType(o->type)) {
    case ObjectType::CrawlingGrel:
    case ObjectType::FlyingGrel:
    case ObjectType::Morbath:
    case ObjectType::Kiv: return true;
    case ObjectType::Tessuk:
        return kind == 1 || static_cast<const Creature*>(o)->brain == TessukBrain::Listening;
    case ObjectType::Grel: return kind == 1;
    default: return false;
    }
}

// The brains use this as the sign that the last motion has ended and a new one may be chosen. A
// dog with zero speed in another motion, such as Bark, is not standing.
bool Standing(const Brak* b)
{
    return b->currentMotion == BrakMotion::Idle;
}

bool Moving(const Brak* b)
{
    return b->vx != 0;
}

} // namespace

// The index is a byte, so it wraps from 255 to 0 by itself. Draws made here leave gRandomIndex
// where it was.
uint8_t Brak::OwnRandom()
{
    return gRandomTable[gBrakRandomIndex++];
}

// Both timers are absolute frame numbers: the scratch comes due 120 to 151 frames from now, the
// growl 60 to 91. Steps where the dog stands and waits call this on the way in, so an old, long
// past timer does not fire at once.
void Brak::ResetTimers()
{
    scratchTime = gFrameCounter + 120 + (gRandomTable[gRandomIndex++] & 31);
    growlTime = gFrameCounter + 60 + (gRandomTable[gRandomIndex++] & 31);
}

// A point at exactly the dog's own x counts as faced both ways, which keeps a dog standing on its
// goal from turning back and forth.
bool Brak::IsFacingPoint(int32_t px) const
{
    return FacesLeft() ? px <= x : px >= x;
}

// Only prepares the row. The caller must also return step 6 of B_FollowMaster, which plays it once
// the timer has passed.
void Brak::StartSequence(int16_t row)
{
    sequenceStep = 0;
    sequenceRow = row;
    brainTimer = gFrameCounter + 10;
}

// Picks the candidate nearest sideways whose box meets the search box on the same layer. One that
// no other dog is after wins over one that is, so several dogs spread over several targets. Null
// when nothing fits.
Creature* Brak::FindTarget(int16_t kind, bool wide) const
{
    ObjectBox box = GetBoundingBox(1);
    if (wide) {
        box.left = int16_t(box.left - kSearchReach);
        box.right = int16_t(box.right + kSearchReach);
        box.top = int16_t(box.top - kSearchHeight);
        box.bottom = int16_t(box.bottom + kSearchHeight);
    } else if (FacesLeft()) {
        box.left = int16_t(box.left - kSearchReach);
    } else {
        box.right = int16_t(box.right + kSearchReach);
    }
    int32_t held[kMostHeldTargets];
    int heldCount = 0;
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        const auto* o = static_cast<const GameObject*>(gObjectList->items[i]);
        // First pass: note what the other dogs are after. A dog without a target holds -1 and is
        // left out.
        if (o != this && IsType(o, ObjectType::Brak) && heldCount < kMostHeldTargets) {
            const int32_t t = static_cast<const Brak*>(o)->targetId;
            if (t != -1) {
                held[heldCount++] = t;
            }
        }
    }
    Creature* best = nullptr;
    Creature* bestHeld = nullptr;
    int32_t bestDistance = kDisplayWidth, bestHeldDistance = kDisplayWidth;
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        // The master is skipped, so a dog sent off by its guard cannot pick that guard.
        // IsCandidate has to pass before the cast to Creature below.
        if (o == this || o->id == masterId || o->Has(ObjectFlag::Dead) || !IsCandidate(o, kind)) {
            continue;
        }
        auto* c = static_cast<Creature*>(o);
        if (c->layer != layer || !Overlaps(box, c->GetBoundingBox(1))) {
            continue;
        }
        // Whole pixels, sideways only. Height matters just through the box test above.
        const int32_t distance = std::abs(c->x - x) / kFixedOne;
        const bool isHeld = std::find(held, held + heldCount, c->id) != held + heldCount;
        // Two separate records are kept, one for free and one for held targets. The strict
        // comparison leaves the earlier object in the list as winner when two are equally far.
        if (isHeld ? distance < bestHeldDistance : distance < bestDistance) {
            (isHeld ? bestHeld : best) = c;
            (isHeld ? bestHeldDistance : bestDistance) = distance;
        }
    }
    // A free target 300 pixels away is preferred to a held one at 20. The held one is used only
    // when there is no free one.
    return best ? best : bestHeld;
}

// Returns the first fitting bone in list order, not the nearest. It must have landed and lie on
// the dog's layer.
AnimatedObject* Brak::FindBone() const
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!IsType(o, ObjectType::Bone) || o->Has(ObjectFlag::Dead)) {
            continue;
        }
        Throwable* bone = Throwable_From(o);
        if (!bone || !bone->HasLanded() || bone->layer != layer ||
            gMapManager.DirectionOfPoint(bone->level, bone->path, Fx16(bone->x), Fx16(bone->y)) != 0) {
            continue;
        }
        // A bone more than 50 pixels above or below is accepted only while it is still in play.
        // AttackBoneStep applies the same limit, so a bone chosen here is not dropped there at
        // once for its height.
        if (std::abs(bone->y - y) <= kFixed(50) || bone->IsInPlay()) {
            return bone;
        }
    }
    return nullptr;
}

// The reach shrinks with the dog: at half scale it is 50 pixels sideways and 12.5 up or down. The
// layer is not compared.
bool Brak::SensesThreat() const
{
    const int32_t reachX = Math_FixedMul(kFixed(100), scale), reachY = Math_FixedMul(kFixed(25), scale);
    const auto near = [&](const AnimatedObject* o) {
        return std::abs(o->x - x) <= reachX && std::abs(o->y - y) <= reachY;
    };
    // The hero counts only at full scale, whatever the dog's own scale is, while a CrawlingGrel
    // below must have the same scale as the dog.
    if (gHero != kNoHero && gHero->scale == kFixedOne && near(gHero)) {
        return true;
    }
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        const auto* o = static_cast<const GameObject*>(gObjectList->items[i]);
        if (IsType(o, ObjectType::CrawlingGrel)) {
            const auto* c = static_cast<const AnimatedObject*>(o);
            if (c->scale == scale && near(c)) {
                return true;
            }
        }
    }
    return false;
}

// Only adds anger; the calling step decides how fast it cools. A suspicious noise adds 1 and a
// loud one 15 to 22, and with both in one update they add up to 16 to 23.
void Brak::HearNoise()
{
    if (EventBoard_GetNear(Event::SuspiciousNoise, Fx16(x), Fx16(y), 1)) {
        ++anger;
    }
    if (EventBoard_GetNear(Event::LoudNoise, Fx16(x), Fx16(y), 1)) {
        anger = int16_t(anger + 15 + (OwnRandom() & 7));
    }
}

// True means the brain has already been switched to FollowMaster, and the caller must return 0 so
// that brain begins at its first step.
bool Brak::WordCheck()
{
    if (!gWordMemory || gWordMemory->ringPos == wordCounter) {
        return false;
    }
    // The word is marked as heard before it is looked at, so each is tested once. One that is not
    // the heel word, or comes when no Grel is controlled, is used up and will not call the dog
    // later.
    wordCounter = gWordMemory->ringPos;
    if (gWordMemory->lastWord != int16_t(SpokenWord::GrelHeel) || !IsType(gControlledCharacter, ObjectType::Grel)) {
        return false;
    }
    brainIndex = BrakBrain::FollowMaster;
    targetId = -1;
    masterId = gControlledCharacter->id;
    return true;
}

// Each brain returns the step it wants to be in next, and reads it back from brainSubState. A
// brain that hands over sets brainIndex and returns 0, so the next one starts with its set-up
// step.
int16_t Brak::RunBrain()
{
    switch (brainIndex) {
    case BrakBrain::FollowMaster: return B_FollowMaster();
    case BrakBrain::Idle: return B_Idle();
    case BrakBrain::Attack: return B_Attack();
    case BrakBrain::Dying: return B_Dying();
    default: brainIndex = BrakBrain::Idle; return 0;
    }
}

// Steps: 0 settles, 1 sleeps, 2 wakes, 3 lies down, 4 watches, 5 is alert. Anger drives the
// changes: above wakeLevel a sleeper wakes, above alertLevel a watcher becomes alert, above
// attackLevel an alert dog attacks.
int16_t Brak::B_Idle()
{
    if (const GameObject* t = ById(targetId); t && t->Has(ObjectFlag::Dead)) {
        targetId = -1;
    }
    if (WordCheck()) {
        return 0;
    }
    // A set switch starts the attack whatever the anger. OnCommand is cleared so that B_Attack is
    // free to choose the target anew. The heel word is tested first and wins if both come in one
    // update.
    if (SwitchTable_Get(switchId)) {
        brakFlags = uint16_t(brakFlags & ~BrakFlag::OnCommand);
        brainIndex = BrakBrain::Attack;
        return 0;
    }
    switch (brainSubState) {
    case 0:
        if (Moving(this) && currentMotion != BrakMotion::Sleep && currentMotion != BrakMotion::Idle) {
            nextMotion = BrakMotion::Idle;
            return 0;
        }
        if (brakFlags & BrakFlag::Asleep) {
            anger = 0;
            return 1;
        }
        // Starting level with wakeLevel keeps step 4 from sending the dog to lie down at once,
        // which it does when anger is below that level.
        anger = wakeLevel;
        return 4;
    case 1:
        HearNoise();
        // A sleeper cools by 1 every 16 frames, so scattered suspicious noises fade away and only
        // a quick series of them, or a loud noise, gets past wakeLevel.
        if (gFrameCounter % 16 == 0 && anger > 0) {
            --anger;
        }
        if (anger > wakeLevel) {
            nextMotion = BrakMotion::WakeUp;
            return 2;
        }
        return 1;
    case 2:
        if (currentMotion == BrakMotion::WakeUp) {
            nextMotion = BrakMotion::Bark;
            ResetTimers();
            return 4;
        }
        return 2;
    case 3:
        if (currentMotion != BrakMotion::LieDown) {
            nextMotion = BrakMotion::LieDown;
            return 3;
        }
        nextMotion = BrakMotion::Sleep;
        return 1;
    case 4: {
        HearNoise();
        // Only a dog with the Asleep flag cools in this step. One without it keeps its anger while
        // it watches.
        if (gFrameCounter % 32 == 0 && anger > 0 && (brakFlags & BrakFlag::Asleep)) {
            --anger;
        }
        if (SensesThreat()) {
            // With a threat near, each update adds 2. In the alert step, which cools by 1 every
            // second frame, that is still a gain of 3 over two frames.
            anger = int16_t(anger + 2);
        }
        // The plain bark needs a draw whose low six bits are all zero and no motion waiting.
        // Otherwise a due growl or scratch comes before the anger tests, which then wait for a
        // later update.
        if ((OwnRandom() & 63) != 0 || nextMotion != -1) {
            if (Standing(this) && gFrameCounter > growlTime) {
                growlTime = gFrameCounter + 60 + (gRandomTable[gRandomIndex++] & 31);
                currentMotion = BrakMotion::Growl;
                nextMotion = BrakMotion::Idle;
            } else if (Standing(this) && gFrameCounter > scratchTime) {
                scratchTime = gFrameCounter + 120 + (gRandomTable[gRandomIndex++] & 31);
                currentMotion = BrakMotion::Scratch;
                nextMotion = BrakMotion::Idle;
            } else if (anger > alertLevel) {
                nextMotion = BrakMotion::Alert;
                // The extra 0 to 7 lifts the dog clear of alertLevel, so the cooling in step 5
                // does not send it straight back to watching.
                anger = int16_t(anger + (OwnRandom() & 7));
                return 5;
            } else if (anger < wakeLevel) {
                nextMotion = BrakMotion::LieDown;
                return 3;
            }
            return 4;
        }
        currentMotion = BrakMotion::Bark;
        return 4;
    }
    case 5:
        HearNoise();
        if (gFrameCounter % 2 == 0 && anger > 0) {
            --anger;
        }
        if (SensesThreat()) {
            anger = int16_t(anger + 2);
        }
        // Anger equal to alertLevel keeps the dog alert; it must fall below. Likewise it must rise
        // above attackLevel, not just reach it, to attack.
        if (anger < alertLevel) {
            currentMotion = BrakMotion::Idle;
            ResetTimers();
            return 4;
        }
        if (anger > attackLevel) {
            brakFlags = uint16_t(brakFlags & ~BrakFlag::OnCommand);
            brainIndex = BrakBrain::Attack;
            return 0;
        }
        return 5;
    default: return brainSubState;
    }
}

// Goes back to the wait before a run without passing through step 0, so biteLanded and leapBudget
// keep their values. While biteLanded is set B_Attack does not look for another target.
int16_t Brak::AttackEnd()
{
    brainTimer = gFrameCounter + Math_Random(1, 3) + chaseDelay;
    return 1;
}

// Steps: 0 and 1 set up and wait, 2 chases, 3 waits for a target that is not at full scale, 4
// follows a leap, 7 and 8 eat, 9 falls, 10 watches a throw, 11 to 13 go for a bone, 15 to 18 deal
// with a target overhead, 19 and 20 hold at a wall or a stop.
int16_t Brak::B_Attack()
{
    // A dog without AnswersHeel cannot be called off once it attacks. The words it ignores here
    // stay unread.
    if ((brakFlags & BrakFlag::AnswersHeel) && WordCheck()) {
        return 0;
    }
    auto* target = dynamic_cast<Creature*>(ById(targetId));
    // A set id whose object is gone skips the search and gives up just below, so the dog calms
    // down instead of picking someone else.
    if (target || targetId == -1) {
        // The target is chosen again on each update until a bite lands. A target given by command
        // is kept as long as it is at full scale.
        if (!biteLanded &&
            (targetId == -1 || !(brakFlags & BrakFlag::OnCommand) || (target && target->scale != kFixedOne))) {
            Creature* found = FindTarget(0, false);
            if (!found) {
                found = FindTarget(0, true);
            }
            auto* controlled = dynamic_cast<Creature*>(gControlledCharacter);
            // Last resort: the controlled character at full scale, with no test of distance, layer
            // or type.
            if (!found && controlled && controlled->scale == kFixedOne) {
                found = controlled;
            }
            if (!found) {
                targetId = -1;
                anger = 0;
                brainIndex = BrakBrain::Idle;
                return 0;
            }
            target = found;
            targetId = found->id;
        }
    }
    if (!target) {
        targetId = -1;
        anger = 0;
        brainIndex = BrakBrain::Idle;
        return 0;
    }
    const int32_t block = Block();
    const int32_t dx = std::abs(target->x - x);
    const bool facing = IsFacingPoint(target->x);
    const bool alive = target->health > 0;
    const bool fullScale = target->scale == kFixedOne;
    const int16_t step = brainSubState;
    // The bone steps run only after the target is settled, so a dog left without a target gives up
    // its bone as well.
    if (step >= 11 && step <= 13) {
        return AttackBoneStep(step, dynamic_cast<AnimatedObject*>(ById(boneId)));
    }
    switch (step) {
    case 0:
        biteLanded = 0;
        leapBudget = 0;
        boneId = -1;
        brainTimer = gFrameCounter + Math_Random(1, 3) + chaseDelay;
        Brak_PlaySound(this, 8);
        return 1;
    case 1:
        if (gFrameCounter >= brainTimer) {
            nextMotion = BrakMotion::Run;
            return 2;
        }
        return 1;
    case 2: {
        // The stop is tested before the wall, as the two lead to different waits: step 19 ends by
        // itself when the wall is gone, step 20 does not look at walls.
        if (Moving(this) && IsBlockedByStop()) {
            nextMotion = BrakMotion::RunStop;
            // The side is noted now because it is read from vx, which is lost once the dog has
            // stopped. Step 20 needs it to tell when the target is back on the open side.
            brakFlags = uint16_t(vx < 0 ? brakFlags | BrakFlag::StoppedLeft : brakFlags & ~BrakFlag::StoppedLeft);
            ResetTimers();
            return 20;
        }
        if (Moving(this) && WallAt(4 * vx)) {
            nextMotion = BrakMotion::RunStop;
            brakFlags = uint16_t(vx < 0 ? brakFlags | BrakFlag::StoppedLeft : brakFlags & ~BrakFlag::StoppedLeft);
            ResetTimers();
            return 19;
        }
        if (currentMotion == BrakMotion::Run) {
            if (!facing) {
                // The leap needs the target ahead within three blocks, at the same height, with no
                // wall between and the lowest bit of electrified clear. For a dead target the dog
                // stops instead, so that the standing case below can start the meal.
                nextMotion = BrakMotion::RunTurn;
            } else if (dx <= 3 * block && IsAtSameHeight(target) && !WallAt(target->x - x) && !(electrified & 1)) {
                nextMotion = alive ? int16_t(BrakMotion::Leap) : int16_t(BrakMotion::Idle);
            }
        }
        if (currentMotion == BrakMotion::RunTurn) {
            nextMotion = BrakMotion::Run;
        }
        // A bone beats the target, even one the dog was just about to leap at: the step changes at
        // once.
        if (AnimatedObject* bone = FindBone()) {
            boneId = bone->id;
            return 11;
        }
        // A standing dog has either run up against something or reached its goal. A wall within
        // two blocks holds it at step 19, a live target restarts the run, and a dead one within
        // two blocks both ways is eaten for 90 frames.
        if (Standing(this)) {
            if (facing) {
                if (WallAt(Ahead(2 * block))) {
                    brakFlags = uint16_t(FacesLeft() ? brakFlags | BrakFlag::StoppedLeft
                                                     : brakFlags & ~BrakFlag::StoppedLeft);
                    ResetTimers();
                    return 19;
                }
                if (alive) {
                    return AttackEnd();
                }
                if (dx <= 2 * block && std::abs(target->y - y) <= 2 * block) {
                    brainTimer = gFrameCounter + 90;
                    return 7;
                }
            } else {
                currentMotion = BrakMotion::Turn;
            }
        }
        // The hero's throwing motion on the same layer makes the dog stop and look for a bone for
        // up to 90 frames. The flag is cleared when that time runs out, so the same dog is not
        // fooled twice.
        if ((brakFlags & BrakFlag::WatchesThrow) && target == Hero_Object() && target->layer == layer &&
            (target->currentMotion == KivMotion::ThrowStart || target->currentMotion == KivMotion::CrouchThrow)) {
            nextMotion = BrakMotion::RunStop;
            brainTimer = gFrameCounter + 90;
            return 10;
        }
        if (currentMotion == BrakMotion::Fall) {
            return 9;
        }
        if (currentMotion == BrakMotion::Leap) {
            return 4;
        }
        // y grows downwards, so this is a target more than 50 pixels above the dog.
        if (target->y < y - kFixed(50)) {
            return 15;
        }
        if (!fullScale) {
            ResetTimers();
            return 3;
        }
        return 2;
    }
    // The return to the chase is the last choice, so a bark, growl or scratch that is due is
    // played first even if the target is already back at full scale.
    case 3:
        if (Moving(this)) {
            nextMotion = BrakMotion::Idle;
        } else if (Standing(this)) {
            if ((OwnRandom() & 63) == 0) {
                currentMotion = BrakMotion::Bark;
            } else if (gFrameCounter > growlTime) {
                growlTime = gFrameCounter + 60 + (gRandomTable[gRandomIndex++] & 31);
                currentMotion = BrakMotion::Growl;
            } else if (gFrameCounter > scratchTime) {
                scratchTime = gFrameCounter + 120 + (gRandomTable[gRandomIndex++] & 31);
                currentMotion = BrakMotion::Scratch;
            } else if (fullScale) {
                return 2;
            }
        }
        return 3;
    // The leap is over when the dog is running again. If the target died and is within two blocks
    // the dog eats it, turning first if it must; otherwise the chase restarts.
    case 4:
        if (currentMotion == BrakMotion::Run) {
            if (alive) {
                return AttackEnd();
            }
            if (dx <= 2 * block) {
                if (facing) {
                    currentMotion = BrakMotion::Eat;
                    nextMotion = -1;
                } else {
                    currentMotion = BrakMotion::Turn;
                    nextMotion = BrakMotion::Eat;
                }
                brainTimer = gFrameCounter + 90;
                return 7;
            }
            return AttackEnd();
        }
        return currentMotion == BrakMotion::Fall ? int16_t(9) : int16_t(4);
    case 7:
        // The meal ends when the time is up or the target is no longer visible. Eat is started
        // again each time it falls back to Idle.
        if (gFrameCounter <= brainTimer && (target->anim.flags & AnimFlag::Visible)) {
            if (Standing(this)) {
                currentMotion = BrakMotion::Eat;
            }
            return 7;
        }
        nextMotion = BrakMotion::Idle;
        return 8;
    case 8:
        if (Standing(this)) {
            anger = 0;
            brainIndex = BrakBrain::Idle;
            biteLanded = 0;
            return 0;
        }
        return 8;
    case 9:
        if (Standing(this)) {
            currentMotion = BrakMotion::Run;
            return 2;
        }
        return 9;
    // The throw has been seen. Time running out is tested before the bone, so a bone that lands on
    // that very update is left for the chase step to find.
    case 10:
        if (Standing(this)) {
            nextMotion = BrakMotion::Snap;
        }
        if (gFrameCounter > brainTimer) {
            brakFlags = uint16_t(brakFlags & ~BrakFlag::WatchesThrow);
            return 2;
        }
        if (AnimatedObject* bone = FindBone()) {
            boneId = bone->id;
            nextMotion = BrakMotion::Run;
            return 11;
        }
        if (Standing(this) && (OwnRandom() & 15) == 0) {
            nextMotion = BrakMotion::Bark;
        }
        return 10;
    case 15:
        if (Moving(this) && IsBlockedByStop()) {
            nextMotion = BrakMotion::RunStop;
            brakFlags = uint16_t(vx < 0 ? brakFlags | BrakFlag::StoppedLeft : brakFlags & ~BrakFlag::StoppedLeft);
            ResetTimers();
            return 20;
        }
        if (dx <= 3 * block && fullScale && currentMotion == BrakMotion::Run && facing) {
            nextMotion = BrakMotion::RunStop;
        }
        // The target came down to within 50 pixels of the dog's height. The dog waits chaseDelay
        // frames in step 17 before it runs again.
        if (target->y >= y - kFixed(50)) {
            brainTimer = gFrameCounter + chaseDelay;
            return 17;
        }
        if (AnimatedObject* bone = FindBone()) {
            boneId = bone->id;
            return 11;
        }
        if (currentMotion == BrakMotion::Fall) {
            return 9;
        }
        if (Standing(this)) {
            if (!facing) {
                nextMotion = BrakMotion::Turn;
                return 15;
            }
            // leapBudget limits the snapping at a target overhead. Each snap adds 0 to 63, and
            // from 100 on the dog barks instead, each bark taking 20 off: at 120 it barks twice,
            // 120 to 100 to 80, and may then snap again.
            if (leapBudget < 100 && dx <= 3 * block) {
                nextMotion = BrakMotion::Snap;
                return 16;
            }
            if (Math_Random(0, 100) < 20) {
                currentMotion = BrakMotion::Growl;
            }
            nextMotion = BrakMotion::Bark;
            return 18;
        }
        return 15;
    case 16:
        if (Standing(this)) {
            leapBudget = int16_t(leapBudget + (OwnRandom() & 63));
            return 15;
        }
        return 16;
    case 17:
        if (Standing(this)) {
            nextMotion = facing ? int16_t(BrakMotion::Bark) : int16_t(BrakMotion::Turn);
            // Returning here keeps the wait from ending while the dog still faces away.
            if (!facing) {
                return 17;
            }
        }
        if (gFrameCounter > brainTimer) {
            if (dx > 3 * block) {
                nextMotion = BrakMotion::Run;
            }
            return 2;
        }
        return 17;
    case 18:
        if (Standing(this)) {
            leapBudget = int16_t(leapBudget - 20);
            if (dx <= 3 * block) {
                return 15;
            }
            nextMotion = BrakMotion::Run;
            return 2;
        }
        return 18;
    case 19:
        if (!WallAt(Ahead(2 * block))) {
            return 2;
        }
        if (dx <= block && alive && IsAtSameHeight(target)) {
            nextMotion = BrakMotion::Leap;
            return 4;
        }
        if ((OwnRandom() & 63) == 0) {
            currentMotion = BrakMotion::Bark;
        }
        // Waiting at a wall and at a stop share the rest. The return of step at the end keeps the
        // dog in whichever of the two it came from.
        [[fallthrough]];
    case 20:
        if (AnimatedObject* bone = FindBone()) {
            boneId = bone->id;
            return 11;
        }
        if (Standing(this)) {
            const bool stoppedLeft = (brakFlags & BrakFlag::StoppedLeft) != 0;
            // The dog is let go when the target crosses to the side it came from: stopped while
            // going left, it waits until the target is to its right.
            if (stoppedLeft ? target->x > x : target->x < x) {
                return 2;
            }
            if (gFrameCounter > growlTime) {
                growlTime = gFrameCounter + 60 + (gRandomTable[gRandomIndex++] & 31);
                currentMotion = BrakMotion::Growl;
            } else if (gFrameCounter > scratchTime) {
                scratchTime = gFrameCounter + 120 + (gRandomTable[gRandomIndex++] & 31);
                currentMotion = BrakMotion::Scratch;
            }
        }
        return step;
    default: return step;
    }
}

// Step 11 runs to within four blocks, 12 walks the rest and 13 eats. Each way of losing the bone
// clears boneId, and all but a fall lead back to the chase.
int16_t Brak::AttackBoneStep(int16_t step, AnimatedObject* bone)
{
    Throwable* item = Throwable_From(bone);
    if (!item || item->Has(ObjectFlag::Dead) || item->IsDroppingOut()) {
        boneId = -1;
        nextMotion = BrakMotion::Idle;
        return 2;
    }
    // Here the bone still exists but is out of reach, so the dog's motion is left alone; above,
    // where it is gone, the dog is told to stop.
    if (std::abs(item->y - y) > kFixed(50) && !item->IsInPlay()) {
        boneId = -1;
        return 2;
    }
    const bool facing = IsFacingPoint(item->x);
    const int32_t dx = std::abs(item->x - x);
    const int32_t block = Block();
    switch (step) {
    case 11:
        if (currentMotion == BrakMotion::Run) {
            if (!facing) {
                nextMotion = BrakMotion::RunTurn;
            } else if (dx <= 4 * block && std::abs(item->y - y) <= kFixed(50)) {
                nextMotion = BrakMotion::RunStop;
                return 12;
            }
        }
        if (currentMotion == BrakMotion::RunTurn || currentMotion == BrakMotion::Walk) {
            nextMotion = BrakMotion::Run;
        }
        if (currentMotion == BrakMotion::Fall) {
            boneId = -1;
            return 9;
        }
        // The free space ahead sets the pace: four blocks allow a run, one block a walk, and with
        // less the dog stays and barks now and then.
        if (Standing(this)) {
            if (!facing) {
                nextMotion = BrakMotion::Turn;
            } else if (!WallAt(Ahead(4 * block))) {
                nextMotion = BrakMotion::Run;
            } else if (!WallAt(Ahead(block))) {
                nextMotion = BrakMotion::Walk;
                return 12;
            } else if ((OwnRandom() & 31) == 0) {
                currentMotion = BrakMotion::Bark;
            }
        }
        return 11;
    case 12:
        // Waits for RunStop or Turn to end, so these are not cut short by the choices below.
        if (!Standing(this) && currentMotion != BrakMotion::Walk) {
            return 12;
        }
        if (!facing) {
            nextMotion = BrakMotion::Turn;
        } else if (dx > block + block / 2) {
            // Within one and a half blocks the dog can eat, but only once the bone is no longer in
            // play; until then a standing dog keeps walking. brainTimer then holds the end of the
            // meal.
            nextMotion = BrakMotion::Walk;
        } else if (!item->IsInPlay()) {
            nextMotion = BrakMotion::Idle;
            brainTimer = gFrameCounter + boneWait;
            return 13;
        } else if (Standing(this)) {
            nextMotion = BrakMotion::Walk;
        }
        return 12;
    // Only step 13 gets here, as B_Attack passes on 11 to 13. If the dog has to turn it goes back
    // to 12, and the full boneWait starts over.
    default:
        if (!facing) {
            nextMotion = BrakMotion::Turn;
            return 12;
        }
        if (Standing(this)) {
            nextMotion = BrakMotion::Eat;
        }
        if (gFrameCounter > brainTimer) {
            // Marking the bone dead is what removes it from FindBone, which would otherwise choose
            // it again on the next chase step.
            item->flags |= ObjectFlag::Dead;
            nextMotion = BrakMotion::Idle;
            boneId = -1;
            return 2;
        }
        return 13;
    }
}

// The dog aims at a point one block in front of the master, not at the master. With a block of 25
// and the master at 300 that is 275 when he faces left and 325 when he faces right, so a mere turn
// can make the dog move.
int16_t Brak::B_FollowMaster()
{
    auto* master = dynamic_cast<AnimatedObject*>(ById(masterId));
    if (!master || master->Has(ObjectFlag::Dead)) {
        anger = 0;
        masterId = targetId = -1;
        brainIndex = BrakBrain::Idle;
        return 0;
    }
    const int32_t block = Block();
    const int32_t px = master->x + (master->FacesLeft() ? -block : block);
    const bool facing = IsFacingPoint(px);
    const int32_t dx = std::abs(px - x);
    switch (brainSubState) {
    case 0:
        nextMotion = BrakMotion::Idle;
        barksPending = 0;
        brainTimer = gFrameCounter + 15;
        return 1;
    case 1:
        if (Standing(this)) {
            if (!facing) {
                nextMotion = BrakMotion::Turn;
            } else if (gFrameCounter > brainTimer) {
                nextMotion = BrakMotion::Bark;
                return 2;
            }
        }
        return 1;
    case 2: {
        if (!Standing(this)) {
            return 2;
        }
        // Words are read only here, while the dog stands. Several spoken during a run or a bark
        // count as one, since only the last is kept in lastWord.
        if (gWordMemory && gWordMemory->ringPos != wordCounter) {
            wordCounter = gWordMemory->ringPos;
            switch (SpokenWord(gWordMemory->lastWord)) {
            case SpokenWord::GrelLookOut: StartSequence(2); return 6;
            case SpokenWord::GrelHi:
                barksPending = int16_t(barksPending + (gFrameCounter % 2 == 0 ? 2 : 3));
                brainTimer = gFrameCounter + 15 - (gRandomTable[gRandomIndex++] & 7);
                break;
            case SpokenWord::GrelHeel:
                ++barksPending;
                brainTimer = gFrameCounter + 15 - (gRandomTable[gRandomIndex++] & 7);
                break;
            case SpokenWord::GrelGetHim:
                if (Creature* found = FindTarget(1, false)) {
                    // Cleared only after the search, which needs masterId to leave the master out.
                    // OnCommand then makes B_Attack stay with this target.
                    masterId = -1;
                    brakFlags |= BrakFlag::OnCommand;
                    targetId = found->id;
                    brainIndex = BrakBrain::Attack;
                    return 0;
                }
                // With nobody to attack the dog acts out a short charge instead, and only if there
                // is room for its run.
                if (!WallAt(Ahead(2 * block))) {
                    StartSequence(1);
                    return 6;
                }
                break;
            default: break;
            }
            if ((gRandomTable[gRandomIndex++] & 0x7F) == 0) {
                ++barksPending;
            }
        }
        if (barksPending > 0) {
            // Added to the timer's old value, not to the present frame. If that already lies far
            // enough back the bark comes at once, otherwise after a short, uneven pause.
            brainTimer += gRandomTable[gRandomIndex++] & 15;
            return 5;
        }
        // Beyond four blocks the dog runs, beyond one it walks, and closer it only turns to look
        // the same way as the master.
        if (dx > 4 * block) {
            if (!facing) {
                nextMotion = BrakMotion::Turn;
            } else if (!WallAt(Ahead(2 * block))) {
                nextMotion = BrakMotion::Run;
                return 4;
            }
        } else if (dx > block) {
            if (!facing) {
                nextMotion = BrakMotion::Turn;
            } else if (!WallAt(Ahead(2 * block))) {
                nextMotion = BrakMotion::Walk;
                return 3;
            }
        } else if (FacesLeft() != master->FacesLeft()) {
            nextMotion = BrakMotion::Turn;
        }
        return 2;
    }
    case 3:
        if (Standing(this)) {
            return 2;
        }
        if (currentMotion == BrakMotion::Walk) {
            if (!facing) {
                nextMotion = BrakMotion::Turn;
                return 2;
            }
            if (dx > 4 * block) {
                nextMotion = BrakMotion::Run;
                return 4;
            }
            if (dx <= block) {
                nextMotion = BrakMotion::Idle;
                return 2;
            }
        }
        return 3;
    case 4:
        if (Standing(this)) {
            return 2;
        }
        if (currentMotion == BrakMotion::Run) {
            if (!facing) {
                nextMotion = BrakMotion::RunTurn;
            } else if (dx <= 3 * block) {
                nextMotion = BrakMotion::Idle;
                return 2;
            }
        }
        return 4;
    case 5:
        if (gFrameCounter > brainTimer) {
            --barksPending;
            nextMotion = BrakMotion::Bark;
            return 2;
        }
        return 5;
    case 6:
        if (gFrameCounter > brainTimer) {
            brainTimer = gFrameCounter + 10;
            // The clamps keep the read inside the 3 by 10 table whatever the two fields hold.
            const int16_t row = std::clamp<int16_t>(sequenceRow, 0, 2);
            const int16_t at = std::clamp<int16_t>(sequenceStep, 0, 9);
            const int16_t entry = kSequences[row][at];
            sequenceStep = int16_t(at + 1);
            // Row 1 gives Sit, Run and RunStop on three turns of the timer, and the -2 on the
            // fourth ends it with Idle. The test for 10 ends a row that has no -2.
            if (entry == -2 || sequenceStep >= 10) {
                nextMotion = BrakMotion::Idle;
                return 2;
            }
            nextMotion = entry;
        }
        return 6;
    default: return brainSubState;
    }
}

int16_t Brak::B_Dying()
{
    targetId = masterId = -1;
    // The fade starts when fewer than 80 frames are left on brainTimer. Losing 1572 per update, a
    // full 16.16 scale of 65536 drops below zero on the 42nd, which marks the dog dead below. The
    // colours stop at 0.
    if (brainTimer < gFrameCounter + 80) {
        scale -= 1572;
        red = int16_t(std::max(0, red - 2));
        green = int16_t(std::max(0, green - 2));
        blue = int16_t(std::max(0, blue - 2));
    }
    if (gFrameCounter < brainTimer - 24 && gFrameCounter % 5 == 0) {
        // The random pixels are multiplied by the 16.16 scale, which gives a 16.16 offset that
        // narrows as the dog shrinks.
        Effect_SpawnSparkSpray(x + Math_Random(-24, 24) * scale, y - kFixed(6), scale / 2, 2, 128, 128, 128);
        Sfx_PlayPitched(SfxId::DeathFade, 25, int16_t(Math_FixedMul(2200, scale)), scale);
    }
    if (scale < 0) {
        flags |= ObjectFlag::Dead;
    }
    return 100;
}

int32_t Brak_OnBiteFrame(GameObject* owner, ByteReader args)
{
    auto* b = dynamic_cast<Brak*>(owner);
    const int16_t dx = args.S16();
    const int16_t dy = args.S16();
    if (!b || (b->creatureFlags & CreatureFlag::Dead)) {
        return 1;
    }
    auto* target = dynamic_cast<Creature*>(ById(b->targetId));
    // A hero hanging from a ledge is not bitten.
    if (!target || (target == Hero_Object() && target->currentMotion == KivMotion::GrabLedge)) {
        return 1;
    }
    // TakeDamage stands last because it acts on the target, so it must run only when the rest has
    // passed. If it refuses, biteLanded stays 0 and a later bite frame can try again; once set, it
    // blocks further bites until the attack brain clears it.
    if (!Overlaps(b->GetBoundingBox(1), target->GetBoundingBox(1)) || target->scale != kFixedOne || b->biteLanded ||
        !target->TakeDamage(b)) {
        return 1;
    }
    // Ahead mirrors the jaw offset for a dog facing left. Without memory the spray is left out,
    // but the bite still counts.
    new (std::nothrow) BloodSpray(b->x + b->Ahead(dx * b->scale), b->y + dy * b->scale - kFixed(8), 2 * b->vx, 0,
                                  b->scale, 50);
    b->biteLanded = 1;
    Sfx_Play(34, 0, b->scale);
    return 1;
}
