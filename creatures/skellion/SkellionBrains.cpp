// The free beast's brains: the patrol (a lone beast keeps its distance from the hero; with the pack it calls
// and hunts), the hunt, and going for thrown meat. Each returns the next sub-state and asks for motions through
// the next motion.
#include "creatures/skellion/Skellion.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectType.h"
#include "engine/core/SpokenWord.h"
#include "engine/sound/MusicController.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/items/Meat.h"

#include <cstdlib>

namespace {

// A null pointer or an object that is not a Creature gives 0, the same answer as a dead creature,
// so the hunt treats such prey as food and not as an opponent.
int32_t HealthOf(const AnimatedObject* o)
{
    const auto* c = dynamic_cast<const Creature*>(o);
    return c ? c->health : 0;
}

// An object that is not a Creature counts as visible, and so does null; callers test for a missing
// prey separately.
bool IsInvisible(const AnimatedObject* o)
{
    const auto* c = dynamic_cast<const Creature*>(o);
    return c && (c->creatureFlags & CreatureFlag::Invisible);
}

} // namespace

// ---- Terms ----

bool Skellion::Within(int32_t blocks, const AnimatedObject* p) const
{
    // The product is formed in 64 bits and only then narrowed to the 32-bit distance that
    // IsWithinX takes.
    return IsWithinX(int32_t(int64_t(blocks) * Block()), p) != 0;
}

// Null gives false, so a failed Level() test also shields the calls that follow it in the same
// condition, such as WallTo(), which reads the prey's position.
bool Skellion::Level(const AnimatedObject* p) const
{
    return p && IsAtSameHeight(p) && p->scale == scale;
}

// The prey must not be null. The signed distance makes the probe run towards the prey, whichever
// way the beast faces.
bool Skellion::WallTo(const AnimatedObject* p) const
{
    return IsWallAhead(20 * scale, p->x - x) != 0;
}

bool Skellion::Gap(bool left, int16_t blocks) const
{
    return IsGapAhead(left ? 1 : 0, blocks) != 0;
}

bool Skellion::WallWithin(bool left, int32_t blocks) const
{
    // The probe distance carries the direction: negative looks left, positive right.
    const int32_t reach = int32_t(int64_t(blocks) * Block());
    return IsWallAhead(20 * scale, left ? -reach : reach) != 0;
}

void Skellion::RequestMusic(int16_t mood)
{
    // The request is dropped when the map manager gives a negative direction for the beast's own
    // position.
    if (gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) >= 0) {
        Music_Request(mood, this, 0, 0);
    }
}

// The returned 0 is the first sub-state of the Hunt brain, not of the patrol that called this.
// Until chaseUntil, B_Hunt puts up with a prey that is not level; after it, such a prey ends the
// hunt.
int16_t Skellion::CallAndHunt()
{
    Skellion_PlaySound(this, SkellionSound::Greeting, 0);
    nextMotion = SkellionMotion::Stand;
    brain = SkellionBrain::Hunt;
    chaseUntil = gFrameCounter + chaseTime;
    return 0;
}

// Sub-state 12 is PatrolIdle(), which speaks or turns once idleTimer has passed. The motion is
// left alone, so a caller that needs the beast to stand must ask for it.
int16_t Skellion::IdleAgain()
{
    idleTimer = gFrameCounter + Math_Random(45, 135);
    return 12;
}

// The beast looks one way, waits, then looks back. With a draw of 50 at frame 1000, sub-state 10
// holds until frame 1050, turns again and goes to 11; the timer has then already passed, so the
// next run returns to 1 and searches for prey anew.
int16_t Skellion::LosePrey()
{
    targetId = -1;
    nextMotion = SkellionMotion::Turn;
    brainTimer = gFrameCounter + Math_Random(45, 60);
    return 10;
}

// Each call uses up one entry of the shared random table, so conditions test the cheaper, deciding
// terms first and draw only when the result matters.
bool Skellion::Gamble() const
{
    return gRandomTable[gRandomIndex++] < 6;
}

bool Skellion::NearGrid() const
{
    // Strictly less than 6 whole units: 5 units off the grid position passes, 6 does not. The
    // moving sub-states ask this before a jump over a gap.
    return std::abs(Whole(x) - Grid_SnapX(scale, Whole(x))) < 6;
}

bool Skellion::TurnEnded() const
{
    // Both terms are needed: a turn that was only requested has not begun yet, and the last frame
    // of the previous motion must not pass for the end of the turn.
    return currentMotion == SkellionMotion::Turn && LastFrame();
}

// ---- Patrol ----

// A prey gone, out of reach or unseen ends a patrol's move: the next sub-state, or -1 while it goes on.
int16_t Skellion::PatrolPreyLost()
{
    const AnimatedObject* p = Prey();
    // Height and scale are tested before visibility, so a prey on another level ends the move
    // without the look-around of LosePrey(). The value -1 is free as a marker because sub-states
    // start at 0.
    if (!p || !Level(p)) {
        nextMotion = SkellionMotion::Stand;
        return 1;
    }
    return IsInvisible(p) ? LosePrey() : int16_t(-1);
}

// Walking or running away from the prey (sub-states 2 and 3).
int16_t Skellion::PatrolMoving(int16_t sub, int16_t gapBlocks)
{
    if (const int16_t lost = PatrolPreyLost(); lost != -1) {
        return lost;
    }
    const AnimatedObject* p = Prey();
    const bool left = FacesLeft();
    // With the way blocked the beast turns round, and sub-state 7 then leads to 8, where it stands
    // its ground. Callers pass a gap distance of 2 blocks for walking and 3 for running, so the
    // faster gait reacts earlier.
    if (WallWithin(left, 1) || Gap(left, gapBlocks)) {
        nextMotion = SkellionMotion::Turn;
        return 7;
    }
    if (IsPackMateActive()) {
        return CallAndHunt();
    }
    // The distances leave a band in which the gait is kept. An approaching prey within 4 blocks
    // makes the beast run, one not approaching beyond 7 slows it by one step, and at 5 blocks
    // neither applies.
    const bool approaches = IsApproaching(p) != 0;
    if (approaches && Within(4, p)) {
        nextMotion = SkellionMotion::Run;
        return 3;
    }
    if (!approaches && !Within(7, p)) {
        // A run first drops to a walk in sub-state 2; if the prey is still far on the next run,
        // the walk then drops to standing in 1.
        nextMotion = sub == 2 ? SkellionMotion::Stand : SkellionMotion::Walk;
        return sub == 2 ? 1 : 2;
    }
    return sub;
}

// Walking or running towards a far prey (sub-states 4 and 5).
int16_t Skellion::PatrolAway(int16_t sub, int16_t gapBlocks)
{
    if (const int16_t lost = PatrolPreyLost(); lost != -1) {
        return lost;
    }
    const AnimatedObject* p = Prey();
    if (IsPackMateActive()) {
        return CallAndHunt();
    }
    const bool left = FacesLeft();
    // The bound is looked for 2 blocks ahead, negative to the left. Here an obstacle just stops
    // the beast, unlike the flight in PatrolMoving(), which turns round.
    if (IsBoundAhead(left ? -2 : 2) || WallWithin(left, 1) || Gap(left, gapBlocks)) {
        nextMotion = SkellionMotion::Stand;
        return 1;
    }
    const bool approaches = IsApproaching(p) != 0;
    if (sub == 4) {
        if (!approaches && !Within(10, p)) {
            nextMotion = SkellionMotion::Run;
            return 5;
        }
        if (approaches && Within(8, p)) {
            nextMotion = SkellionMotion::Stand;
            return 1;
        }
        return 4;
    }
    // A prey that is not approaching keeps the beast running whatever the distance; only an
    // approaching one is measured.
    if (!approaches) {
        return 5;
    }
    // The nearer limit must come first, since everything within 8 blocks is also within 10. An
    // approaching prey at 9 blocks slows the run to a walk, and at 7 it stops the beast.
    if (Within(8, p)) {
        nextMotion = SkellionMotion::Stand;
        return 1;
    }
    if (Within(10, p)) {
        nextMotion = SkellionMotion::Walk;
        return 4;
    }
    return 5;
}

// The tests run in order of priority and the first that applies wins: meat, prey, chanting, noise
// of an unseen hero, a Zubble ahead, the leader's words and attacks, and last the idle habits.
int16_t Skellion::PatrolIdle()
{
    if (Meat* m = FindMeat()) {
        brain = SkellionBrain::EatMeat;
        meatId = m->id;
        return 0;
    }
    // FindPrey() runs only when there is no current prey, so a target already held is not replaced
    // here.
    if (Prey() || FindPrey()) {
        return 1;
    }
    if (EventBoard_Get(Event::Chanting)) {
        nextMotion = SkellionMotion::SayWait;
        return 16;
    }
    // An invisible hero can still be heard. The plain noise is asked for first and the loud one
    // only if there was none; a noise made by anyone else leaves the beast idle.
    if (const Kiv* hero = Kiv_Get(); hero && (hero->creatureFlags & CreatureFlag::Invisible)) {
        const int16_t lay = layer;
        GameObject* noise = EventBoard_GetNear(Event::Noise, Fx16(x), Fx16(y), lay);
        if (!noise) {
            noise = EventBoard_GetNear(Event::LoudNoise, Fx16(x), Fx16(y), lay);
        }
        if (noise == hero) {
            static constexpr int16_t kStartle[5] = {SkellionMotion::SayWait, SkellionMotion::Turn,
                                                    SkellionMotion::SayWait, SkellionMotion::SayWait,
                                                    SkellionMotion::Turn};
            // Three of the five entries are SayWait and two are Turn. Sub-state 15 then asks for
            // Stand and returns to 12 once the beast stands.
            nextMotion = kStartle[Math_Random(0, 4)];
            return 15;
        }
    }
    if (AnimatedObject* z = ZubbleAt(x + Ahead(Block()), y - 10 * scale); z && IsFacing(z)) {
        nextMotion = SkellionMotion::Lunge;
        return 15;
    }
    // The type tag is checked before the cast, because the controlled character may be something
    // other than a Skellion.
    auto* leader = gControlledCharacter && gControlledCharacter->type == uint16_t(ObjectType::Skellion)
                       ? static_cast<Skellion*>(gControlledCharacter)
                       : nullptr;
    const bool leaderHere = leader && leader != this && leader->health > 0 && leader->scale == scale;
    const int16_t word = HearWord();
    // The greeting recruits only the beast that IsChosenFollower() accepts, and marks it Chosen.
    // The call to all of them, below, recruits without the mark.
    if (leaderHere && word == int16_t(SpokenWord::SkellionHowdy) && IsChosenFollower()) {
        skellionFlags |= SkellionFlag::Chosen;
        brain = SkellionBrain::FollowLeader;
        return 0;
    }
    if (leaderHere && word == int16_t(SpokenWord::SkellionAllOfYou)) {
        brain = SkellionBrain::FollowLeader;
        return 0;
    }
    // CopyLeaderAttack() has already switched to the Hunt brain, so 0 is the hunt's first
    // sub-state.
    if (leaderHere && CopyLeaderAttack()) {
        return 0;
    }
    if (gFrameCounter >= idleTimer) {
        if (Gamble()) {
            nextMotion = SkellionMotion::SpeakStart;
            return 13;
        }
        nextMotion = SkellionMotion::Turn;
        return 14;
    }
    // Reached only when nothing above held the beast's attention, so an awakened beast that is
    // busy is not removed merely for being off camera.
    if ((skellionFlags & SkellionFlag::Awakened) && !InCamera()) {
        flags |= ObjectFlag::Dead;
    }
    return 12;
}

// When the controlled beast lunges or pounces at prey level with this one, this one takes that prey and
// hunts it too.
bool Skellion::CopyLeaderAttack()
{
    // The caller must have established that the controlled character is a living Skellion; the
    // cast does not check it.
    auto* leader = static_cast<Skellion*>(gControlledCharacter);
    if (!Level(leader) ||
        (leader->currentMotion != SkellionMotion::Lunge && leader->currentMotion != SkellionMotion::Pounce)) {
        return false;
    }
    // FindPrey() writes its result into the leader's own targetId. The old value is kept and put
    // back, so the search leaves the controlled beast's target unchanged even when it fails.
    const int32_t leaderPrey = leader->targetId;
    const bool found = leader->FindPrey() != 0;
    const int32_t prey = leader->targetId;
    leader->targetId = leaderPrey;
    if (!found) {
        return false;
    }
    targetId = prey;
    brainSubState = CallAndHunt();
    return true;
}

int16_t Skellion::B_Patrol()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // The id can outlast the object it names; clearing it lets later tests of targetId mean a prey
    // that exists.
    if (targetId != -1 && !Prey()) {
        targetId = -1;
    }
    RequestMusic(int16_t(MusicMood::Tension));
    const int16_t sub = brainSubState;
    switch (sub) {
    case 0:
        if (gFreezeCounter > 0) {
            return 0;
        }
        nextMotion = SkellionMotion::Stand;
        return 1;
    case 1: {
        if (Meat* m = FindMeat()) {
            brain = SkellionBrain::EatMeat;
            meatId = m->id;
            return 0;
        }
        const AnimatedObject* p = Prey();
        // A current prey is kept while it is level; otherwise a new one is searched for, and
        // failing that the beast goes idle.
        if (!p || !Level(p)) {
            if (!FindPrey()) {
                nextMotion = SkellionMotion::Stand;
                return IdleAgain();
            }
            p = Prey();
        }
        if (!p) {
            return IdleAgain();
        }
        if (IsInvisible(p)) {
            return LosePrey();
        }
        const bool facing = IsFacing(p) != 0;
        if (EventBoard_Get(Event::Chanting) && facing) {
            nextMotion = SkellionMotion::SayWait;
            return 16;
        }
        if (IsBoundAhead(0)) {
            return 1;
        }
        // A prey without health also starts the hunt, since eating is part of that brain. The
        // scale is tested again because a prey just found by FindPrey() has not passed Level()
        // here.
        if ((IsPackMateActive() || HealthOf(p) <= 0) && p->scale == scale) {
            return CallAndHunt();
        }
        const bool left = FacesLeft();
        // Facing a prey this near, the beast wants to back off. If a gap lies within 2 blocks
        // behind it, it stays and speaks instead. Otherwise, with the prey at 5 blocks, it turns
        // (6), returns to 1 with its back to the prey and walks away (2); within 4 blocks it would
        // run (3).
        if (Within(6, p) && facing) {
            if (Gap(!left, 2)) {
                nextMotion = SkellionMotion::SpeakStart;
                return 8;
            }
            Skellion_PlaySound(this, SkellionSound::Greeting, 0);
            nextMotion = SkellionMotion::Turn;
            return 6;
        }
        if (Within(6, p)) {
            // A gap ahead cuts off the flight, so it turns back to the prey and, through 7, makes
            // its stand in 8.
            if (Gap(left, 2)) {
                nextMotion = SkellionMotion::Turn;
                return 7;
            }
            const bool close = Within(4, p);
            nextMotion = close ? SkellionMotion::Run : SkellionMotion::Walk;
            return close ? 3 : 2;
        }
        // Between 6 and 8 blocks is the distance the beast is content with: it only watches, and
        // beyond that it walks closer.
        if (Within(8, p)) {
            if (facing) {
                return 1;
            }
            nextMotion = SkellionMotion::Turn;
            return 6;
        }
        if (!facing) {
            nextMotion = SkellionMotion::Turn;
            return 6;
        }
        if (!Gap(left, 2)) {
            nextMotion = SkellionMotion::Walk;
            return 4;
        }
        return 1;
    }
    case 2: return PatrolMoving(2, 2);
    case 3: return PatrolMoving(3, 3);
    case 4: return PatrolAway(4, 2);
    case 5: return PatrolAway(5, 3);
    case 6:
    case 7:
        if (TurnEnded()) {
            // Sub-state 6 is a plain turn that leads back to the decision in 1; 7 is the turn of a
            // cornered beast and leads to the stand in 8.
            nextMotion = sub == 6 ? SkellionMotion::Stand : SkellionMotion::SpeakStart;
            return sub == 6 ? 1 : 8;
        }
        return sub;
    case 8: {
        if (Meat* m = FindMeat()) {
            brain = SkellionBrain::EatMeat;
            meatId = m->id;
            return 0;
        }
        if (const int16_t lost = PatrolPreyLost(); lost != -1) {
            return lost;
        }
        const AnimatedObject* p = Prey();
        // The cornered beast attacks only when the prey comes within 3 blocks; beyond 8 with the
        // prey not approaching, it goes back to following.
        if (Within(3, p)) {
            nextMotion = SkellionMotion::Pounce;
            return 9;
        }
        const bool approaches = IsApproaching(p) != 0;
        if (approaches) {
            nextMotion = SkellionMotion::SayWait;
            return 8;
        }
        if (!Within(8, p)) {
            nextMotion = SkellionMotion::Walk;
            return 4;
        }
        if (currentMotion == SkellionMotion::Speak && Gamble()) {
            nextMotion = SkellionMotion::SayWait;
        }
        return 8;
    }
    case 9:
        if (currentMotion == SkellionMotion::Pounce && LastFrame()) {
            nextMotion = SkellionMotion::Stand;
            const AnimatedObject* p = Prey();
            // A kill passes to the Hunt brain, whose first sub-state leads to eating a dead prey.
            if (p && HealthOf(p) <= 0) {
                brain = SkellionBrain::Hunt;
                return 0;
            }
            return 1;
        }
        return 9;
    case 10:
        if (gFrameCounter >= brainTimer) {
            nextMotion = SkellionMotion::Turn;
            return 11;
        }
        return 10;
    // brainTimer still holds the time that ended sub-state 10, so this lasts one run.
    case 11: return gFrameCounter >= brainTimer ? 1 : 11;
    case 12: return PatrolIdle();
    case 13:
        if (currentMotion == SkellionMotion::Speak && LastFrame()) {
            nextMotion = SkellionMotion::Stand;
            return IdleAgain();
        }
        return 13;
    case 14: return TurnEnded() ? IdleAgain() : 14;
    case 15:
        nextMotion = SkellionMotion::Stand;
        return currentMotion == SkellionMotion::Stand ? 12 : 15;
    case 16:
        if (EventBoard_Get(Event::Chanting)) {
            nextMotion = SkellionMotion::SayWait;
            return 16;
        }
        nextMotion = SkellionMotion::Stand;
        return 12;
    default: return 0;
    }
}

// ---- Hunt ----

int16_t Skellion::HuntEat()
{
    // Eating repeats through 13 and 14. Begun at frame 200, it lasts until 228, the beast stands
    // until 243, and then this runs again. Neither sub-state ends the meal; only the checks at the
    // top of B_Hunt() do.
    nextMotion = SkellionMotion::Eat;
    brainTimer = gFrameCounter + 28;
    return 13;
}

int16_t Skellion::HuntGoFor(bool running, int16_t)
{
    // A gap right ahead is jumped from standing, and sub-state 8 waits for the landing.
    if (Gap(FacesLeft(), 1)) {
        nextMotion = SkellionMotion::Jump;
        return 8;
    }
    nextMotion = running ? SkellionMotion::Run : SkellionMotion::Walk;
    return running ? 7 : 11;
}

int16_t Skellion::HuntStrike()
{
    const AnimatedObject* p = Prey();
    // With a wall in between, the beast waits in 5 instead of pouncing at it.
    if (p && WallTo(p)) {
        nextMotion = SkellionMotion::Stand;
        return 5;
    }
    nextMotion = SkellionMotion::Pounce;
    return 1;
}

int16_t Skellion::HuntFacingLiving()
{
    // A taunting beast waits up to 6 frames, says its word (2 and 3), and only then starts
    // attackPause. Others go straight to 5, where the timer holds back only beasts with this flag.
    if (skellionFlags & SkellionFlag::TauntsPrey) {
        brainTimer = gFrameCounter + Math_Random(0, 6);
        return 2;
    }
    brainTimer = gFrameCounter + attackPause;
    return 5;
}

int16_t Skellion::HuntStart()
{
    const AnimatedObject* p = Prey();
    // Returning 0 keeps the hunt in this sub-state until the prey is level and in the open, or
    // until the checks in B_Hunt() give it up.
    if (!Level(p) || WallTo(p)) {
        return 0;
    }
    const bool facing = IsFacing(p) != 0;
    if (HealthOf(p) > 0) {
        if (!facing) {
            nextMotion = SkellionMotion::Turn;
            return 4;
        }
        return HuntFacingLiving();
    }
    if (!facing) {
        nextMotion = SkellionMotion::Turn;
        return 10;
    }
    return Within(1, p) ? HuntEat() : HuntGoFor(false, 0);
}

int16_t Skellion::B_Hunt()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    const AnimatedObject* p = Prey();
    // A dead Zubble ends the hunt at once, whereas other dead prey stays a target and is eaten.
    if (!p || IsInvisible(p) || (p->type == uint16_t(ObjectType::Zubble) && HealthOf(p) <= 0)) {
        targetId = -1;
        nextMotion = SkellionMotion::Stand;
        brain = SkellionBrain::Patrol;
        return 0;
    }
    // Both must hold: a level prey is hunted past the time limit, and before it a prey that
    // changes level is still waited for. With chaseTime 100 and a call at frame 500, losing the
    // level counts from frame 600. The target is kept for the patrol.
    if (gFrameCounter >= chaseUntil && !Level(p)) {
        nextMotion = SkellionMotion::Stand;
        brain = SkellionBrain::Patrol;
        return 0;
    }
    RequestMusic(int16_t(MusicMood::Chase));
    // Chanting interrupts every sub-state. The old one is not remembered: 15 restarts the hunt
    // from 0 when the chant is over.
    if (EventBoard_Get(Event::Chanting)) {
        nextMotion = SkellionMotion::SayWait;
        return 15;
    }
    const bool alive = HealthOf(p) > 0;
    const bool facing = IsFacing(p) != 0;
    const int16_t sub = brainSubState;
    switch (sub) {
    case 0: return HuntStart();
    case 1:
        // The pounce may still be waiting in nextMotion, so both are checked; if it is in neither,
        // something replaced it and the beast decides again in 5.
        if (currentMotion != SkellionMotion::Pounce && nextMotion != SkellionMotion::Pounce) {
            return 5;
        }
        if (currentMotion == SkellionMotion::Pounce && LastFrame()) {
            if (alive) {
                if (!facing) {
                    nextMotion = SkellionMotion::Turn;
                    return 6;
                }
                return Within(4, p) ? HuntStrike() : HuntGoFor(true, 1);
            }
            if (facing) {
                return Within(1, p) ? HuntEat() : HuntGoFor(false, 1);
            }
            nextMotion = SkellionMotion::Turn;
            return 10;
        }
        return 1;
    case 2:
        if (gFrameCounter >= brainTimer) {
            nextMotion = SkellionMotion::SayWait;
            brainTimer = gFrameCounter + attackPause;
            return 3;
        }
        return 2;
    // This waits for the word to begin, not to end.
    case 3: return currentMotion == SkellionMotion::SayWait ? 5 : 3;
    case 4: return TurnEnded() ? HuntFacingLiving() : 4;
    case 5:
        if (!Level(p)) {
            return 0;
        }
        if (!facing) {
            nextMotion = SkellionMotion::Turn;
            return 6;
        }
        if (IsBoundAhead(FacesLeft() ? -2 : 2)) {
            return 5;
        }
        // The bite range lies inside the pounce range, so it has to be tested first.
        if (Within(1, p)) {
            nextMotion = SkellionMotion::Bite;
            return 0;
        }
        if (Within(4, p)) {
            return HuntStrike();
        }
        // The pause delays only the chase of a prey beyond 4 blocks; bites and pounces above are
        // not held back.
        if (gFrameCounter < brainTimer && (skellionFlags & SkellionFlag::TauntsPrey)) {
            return 5;
        }
        return HuntGoFor(true, 5);
    case 6:
        if (TurnEnded()) {
            if (skellionFlags & SkellionFlag::TauntsPrey) {
                nextMotion = SkellionMotion::SayWait;
            }
            return 5;
        }
        return 6;
    case 7:
        // Read as an outer guard: a prey out of reach or behind a wall ends the run.
        if (!Level(p) || WallTo(p)) {
            nextMotion = SkellionMotion::Stand;
            return 0;
        }
        if (!facing) {
            nextMotion = SkellionMotion::Turn;
            return 9;
        }
        if (IsBoundAhead(FacesLeft() ? -2 : 2)) {
            nextMotion = SkellionMotion::Stand;
            return 5;
        }
        // A running beast jumps only near a grid position; between two of them it runs on and
        // tests again on the next run.
        if (NearGrid() && Gap(FacesLeft(), 1)) {
            StartJump();
            return 8;
        }
        return Within(4, p) ? HuntStrike() : 7;
    // The beast is taken to have finished the jump when its motion is back to Stand.
    case 8: return currentMotion == SkellionMotion::Stand ? 5 : 8;
    case 9:
        if (TurnEnded()) {
            nextMotion = SkellionMotion::Stand;
            return 5;
        }
        return 9;
    case 10:
        if (TurnEnded()) {
            return Within(1, p) ? HuntEat() : HuntGoFor(false, 10);
        }
        return 10;
    case 11:
        if (!facing) {
            nextMotion = SkellionMotion::Turn;
            return 10;
        }
        if (!Level(p)) {
            nextMotion = SkellionMotion::Stand;
            return 11;
        }
        if (Within(1, p)) {
            return HuntEat();
        }
        if (NearGrid() && Gap(FacesLeft(), 1)) {
            StartJump();
            return 12;
        }
        return 11;
    case 12:
        if (currentMotion != SkellionMotion::Stand) {
            return 12;
        }
        if (facing && Within(1, p)) {
            return HuntEat();
        }
        nextMotion = facing ? SkellionMotion::Walk : SkellionMotion::Turn;
        return facing ? 11 : 10;
    case 13:
        if (gFrameCounter >= brainTimer) {
            nextMotion = SkellionMotion::Stand;
            brainTimer = gFrameCounter + 15;
            return 14;
        }
        return 13;
    case 14:
        if (gFrameCounter >= brainTimer) {
            return HuntEat();
        }
        return 14;
    case 15:
        nextMotion = SkellionMotion::Stand;
        return 0;
    default: return 0;
    }
}

// ---- Meat ----

bool Skellion::HasLanded(const Meat* m) const
{
    // The meat has no line under it while it is in the air.
    return m->LyingOn() != nullptr;
}

int16_t Skellion::ForgetMeat(bool sound)
{
    if (sound) {
        Skellion_PlaySound(this, SkellionSound::Eating, 0);
    }
    meatId = -1;
    nextMotion = SkellionMotion::Stand;
    brain = SkellionBrain::Patrol;
    return 0;
}

int16_t Skellion::EatTurnAway()
{
    Skellion_PlaySound(this, SkellionSound::Eating, 0);
    nextMotion = SkellionMotion::Turn;
    return 4;
}

int16_t Skellion::EatHop()
{
    // Sub-state 3 waits for Stand and then goes to 0, so the way to the meat is judged afresh from
    // the landing place.
    StartJump();
    return 3;
}

int16_t Skellion::EatStart()
{
    nextMotion = SkellionMotion::Eat;
    // Sub-state 6 compares brainTimer with the frame counter; if the beast has to leave the meat
    // and come back, the full eatTime starts again.
    brainTimer = gFrameCounter + eatTime;
    return 6;
}

// Sub-states 0 and 5: deciding how to reach the meat.
int16_t Skellion::EatApproach(int16_t sub)
{
    const Meat* m = MeatObject();
    // Within 5 whole units the meat counts as faced on either side, so a beast standing over it
    // does not keep turning. Positions are 16.16, hence kFixedOne.
    const bool faces = IsFacing(m) || std::abs(m->x - x) <= 5 * kFixedOne;
    if (!faces) {
        return EatTurnAway();
    }
    // Meat that is coming closer is waited for in 5, not run after.
    if (IsApproaching(m)) {
        if (sub == 0) {
            nextMotion = SkellionMotion::Stand;
        }
        return 5;
    }
    if (Gap(FacesLeft(), 1)) {
        return EatHop();
    }
    if (!Within(3, m)) {
        nextMotion = SkellionMotion::Run;
        return 1;
    }
    const bool at = IsWithinX(40 * scale, m) != 0;
    if (at && (sub == 5 || m->x != x)) {
        // Eating needs both on the ground: the meat lying on a line and the beast on a floor.
        // Until then it waits in 5.
        if (HasLanded(m) && floorLine) {
            return EatStart();
        }
        if (sub == 0) {
            nextMotion = SkellionMotion::Stand;
        }
        return 5;
    }
    nextMotion = SkellionMotion::Walk;
    return 2;
}

int16_t Skellion::B_EatMeat()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    Meat* m = MeatObject();
    // This must come first, since everything below, EatApproach() included, uses the meat without
    // checking for null.
    if (!m || m->IsDroppingOut()) {
        return ForgetMeat(true);
    }
    // Height is judged only once the meat lies still; in flight it may yet come down to the
    // beast's level. More than 20 whole units up or down gives it up.
    if (HasLanded(m) && std::abs(m->y - y) > 20 * kFixedOne) {
        return ForgetMeat(false);
    }
    if (InCamera()) {
        Music_Request(MusicMood::Tension, this, 0, 0);
    }
    const bool faces = IsFacing(m) || std::abs(m->x - x) <= 5 * kFixedOne;
    const bool at = IsWithinX(40 * scale, m) != 0;
    const bool hop = NearGrid() && Gap(FacesLeft(), 1);
    const int16_t sub = brainSubState;
    switch (sub) {
    case 0:
    case 5: return EatApproach(sub);
    case 1:
        if (hop) {
            return EatHop();
        }
        if (!faces) {
            return EatTurnAway();
        }
        // Running, the beast is not stopped by reaching meat still in the air; it stays in this
        // sub-state until the meat has landed or another test applies.
        if (at) {
            return HasLanded(m) ? EatStart() : 1;
        }
        if (Within(3, m)) {
            nextMotion = SkellionMotion::Walk;
            return 2;
        }
        return 1;
    case 2:
        if (hop) {
            return EatHop();
        }
        if (faces && at && HasLanded(m)) {
            return EatStart();
        }
        return faces ? 2 : EatTurnAway();
    case 3: return currentMotion == SkellionMotion::Stand ? 0 : 3;
    case 4:
        if (!TurnEnded()) {
            return 4;
        }
        if (IsFacing(m) && std::abs(m->x - x) > 5 * kFixedOne) {
            return EatTurnAway();
        }
        nextMotion = SkellionMotion::Stand;
        return 0;
    case 6:
        // Meat moved out of reach during the meal is walked after, and the meal begins anew
        // through EatStart().
        if (!at) {
            nextMotion = SkellionMotion::Walk;
            return 2;
        }
        if (!faces) {
            return EatTurnAway();
        }
        if (gFrameCounter >= brainTimer) {
            // The meat is consumed only here, at the end of the full time; an interrupted meal
            // leaves it in the world.
            m->flags |= ObjectFlag::Dead;
            return ForgetMeat(false);
        }
        return 6;
    default: return 0;
    }
}
