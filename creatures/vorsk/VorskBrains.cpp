// The Vorsk's brains: patrol with pauses, calls and chance-driven walking or running; the hunt of prey it sees,
// with the pounce, the kill and the meal; the fight with another Vorsk; dying; and the possessed brain. Each
// returns the next sub-state.
#include "creatures/vorsk/Vorsk.h"

#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SpokenWord.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "hero/Kiv.h"
#include "mechanisms/LiftBase.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A draw below the entry means walk, so the odds of walking fall as the index rises: for draws
// from 0 to 255, entry 0 lets all of them walk, entry 2 those under 128, and entry 4 none, which
// leaves running.
constexpr int16_t kWalkThreshold[5] = {256, 192, 128, 64, 0};

// The table index is shared through a global, so each draw moves it on for the next caller. A draw
// added or taken away here shifts the numbers that follow.
int16_t RandomByte()
{
    return gRandomTable[gRandomIndex++];
}

bool IsVorskWord(int16_t word)
{
    return word == int16_t(SpokenWord::VorskSpin) || word == int16_t(SpokenWord::VorskHowl);
}

// Tests the motion as well as the frame, so the last frame of some other motion, still playing
// before the requested one begins, does not count as the end.
bool Ended(const Vorsk* v, int16_t motion)
{
    return v->currentMotion == motion && v->LastFrame();
}

// Waits in the sub-state until the motion ends, then asks for nothing and goes on to the next.
int16_t AfterMotion(Vorsk* v, int16_t motion, int16_t stay, int16_t then)
{
    if (!Ended(v, motion)) {
        return stay;
    }
    // 0 asks for Idle, while -1 means no request at all. TakeNextMotion leaves the 0 in place
    // after stopping, so the Vorsk keeps standing until a brain asks for something else.
    v->nextMotion = 0;
    return then;
}

// Standing, it answers the word it heard with the same word: the howl's and the spin's sub-states.
int16_t AnswerWord(Vorsk* v, int16_t stay, int16_t howlSub, int16_t spinSub, int16_t otherwise)
{
    if (!v->IsIdle()) {
        return stay;
    }
    ++v->wordsAnswered;
    if (v->heardWord == int16_t(SpokenWord::VorskHowl)) {
        v->nextMotion = VorskMotion::SayHowl;
        // A howled answer also restarts the pause between the Vorsk's own chance calls, so it does
        // not howl again of its own accord straight after.
        v->lastCallTime = gFrameCounter;
        return howlSub;
    }
    if (v->heardWord == int16_t(SpokenWord::VorskSpin)) {
        v->nextMotion = VorskMotion::SaySpin;
        return spinSub;
    }
    return otherwise;
}

} // namespace

// A brain may change the brain field before it returns, and the number it returns then belongs to
// the new brain. When B_Patrol sets Hunt and returns 1, that is Hunt's sub-state 1, so renumbering
// one brain's sub-states means checking the others' returns too.
int16_t Vorsk::RunBrain()
{
    switch (brain) {
    case VorskBrain::Patrol: return B_Patrol();
    case VorskBrain::Hunt: return B_Hunt();
    case VorskBrain::Fight: return B_Fight();
    case VorskBrain::DieFade: return B_DieFade();
    case VorskBrain::DieShrink: return B_DieShrink();
    case VorskBrain::Possessed: return B_Possessed();
    default: ToPatrol(); return 0;
    }
}

bool Vorsk::RidingMovingLift() const
{
    const Platform* p = Platform_FromId(platformId);
    // The type test must come before the cast, since the id can name a platform that is not a
    // lift. An id that finds no platform counts as not riding.
    return p && p->type == uint16_t(ObjectType::Lift) && !static_cast<const LiftBase*>(p)->IsAtStop();
}

bool Vorsk::IsWalkChance() const
{
    return RandomByte() < kWalkThreshold[std::clamp<int16_t>(walkChance, 0, 4)];
}

int16_t Vorsk::TurnTowardsPrey()
{
    // On camera the turn is only requested, so a run first winds down through RunStop. Off camera
    // it starts at once and the request is cleared. Both ways lead to Hunt's sub-state 3, which
    // repeats the request until Turn is playing.
    if (InCamera()) {
        nextMotion = VorskMotion::Turn;
    } else {
        currentMotion = VorskMotion::Turn;
        nextMotion = -1;
        CheckCameraEdge(1);
    }
    return 3;
}

// ---- Patrol ----

int16_t Vorsk::B_Patrol()
{
    // The order of these tests is the priority: a rival comes before prey, and both come before
    // chants, lifts and words.
    if (FindRival()) {
        brain = VorskBrain::Fight;
        nextMotion = 0;
        return 0;
    }
    if (FindPrey()) {
        brain = VorskBrain::Hunt;
        const Creature* prey = Prey();
        if (prey && prey->type == uint16_t(ObjectType::Vorsk)) {
            nextMotion = VorskMotion::SaySpin;
            pounceTime = gFrameCounter + 90;
            // Returning 1 skips Hunt's sub-state 0, which would replace these 90 frames with
            // pounceDelay. The same 90 is used when B_Fight turns a possessed rival into prey.
            return 1;
        }
        nextMotion = 0;
        return 0;
    }
    int16_t sub = brainSubState;
    const Kiv* hero = Kiv_Get();
    // Runs on each step while the chant lasts, so it puts the patrol back into sub-state 4
    // whatever it was doing. Without a hero, or with an invisible one, the chant is ignored.
    if (EventBoard_GetNear(Event::Chanting, Fx16(x), Fx16(y), -1) && hero &&
        !(hero->creatureFlags & CreatureFlag::Invisible)) {
        nextMotion = VorskMotion::SaySpin;
        sub = 4;
    } else if (sub != 6 && RidingMovingLift()) {
        nextMotion = 0;
        sub = 6;
    }
    if (NearCamera()) {
        Music_Request(MusicMood::Tension, this, 0, 0);
    }
    if (currentMotion == VorskMotion::Fall) {
        // A fall overrides the chant and lift choices above; sub-state 11 then waits for the Vorsk
        // to stand again.
        sub = 11;
    }
    // A run looks three blocks ahead for a gap because it can only begin to stop on two of its
    // frames and then still covers ground in RunStop. A walk looks one block ahead.
    const int16_t gapBlocks = currentMotion == VorskMotion::Run ? 3 : 1;
    auto wayBarred = [&] { return IsGapAhead(FacesLeft() ? 1 : 0, gapBlocks) || IsBlockedAhead(vx, true); };
    // Stores the word even when the answer is no, so heardWord is the latest one heard each time
    // this is asked.
    auto wordToAnswer = [&] {
        heardWord = HeardWord();
        return wordsAnswered < maxAnswers && IsVorskWord(heardWord);
    };
    switch (sub) {
    case 0:
        if (!IsIdle()) {
            return 0;
        }
        if (wordToAnswer()) {
            return 8;
        }
        if (wayBarred()) {
            nextMotion = VorskMotion::Turn;
            return 2;
        }
        nextMotion = IsWalkChance() ? VorskMotion::Walk : VorskMotion::Run;
        return 1;
    case 1:
        if (wordToAnswer()) {
            nextMotion = 0;
            return 8;
        }
        if (FindZubble()) {
            nextMotion = VorskMotion::Swipe;
            return 7;
        }
        if (wayBarred()) {
            nextMotion = VorskMotion::Turn;
            return 2;
        }
        // The draw is made before the time test, so it uses up a random number on each walking
        // step even during the 150 frames in which no call can follow.
        if (RandomByte() < 3 && gFrameCounter - lastCallTime > 150) {
            nextMotion = VorskMotion::SayHowl;
            lastCallTime = gFrameCounter;
            return 5;
        }
        return 1;
    case 2:
        if (Ended(this, VorskMotion::Turn)) {
            nextMotion = 0;
            // The motion flips it after this; the pause is that of the side it will face.
            const int at = FacesLeft() ? 2 : 0;
            brainTimer = gFrameCounter + Math_Random(pauseBounds[at], pauseBounds[at + 1]);
            return 3;
        }
        return 2;
    case 3:
        if (wordToAnswer()) {
            nextMotion = 0;
            return 8;
        }
        if (FindZubble()) {
            nextMotion = VorskMotion::Swipe;
            return 7;
        }
        // Once the pause is over the Vorsk either calls or goes back to sub-state 0, where the
        // next walk or run is chosen. A call made less than 150 frames ago rules out another.
        if (gFrameCounter > brainTimer) {
            if (RandomByte() < 30 && gFrameCounter - lastCallTime > 150) {
                nextMotion = VorskMotion::SaySpin;
                lastCallTime = gFrameCounter;
                return 4;
            }
            return 0;
        }
        return 3;
    case 4:
        return AfterMotion(this, VorskMotion::SaySpin, 4, 0);
    case 5:
        return AfterMotion(this, VorskMotion::SayHowl, 5, 0);
    case 6:
        // If the platform is gone, the stale id is dropped here, so the patrol does not wait for a
        // lift that can no longer be found.
        if (platformId == -1 || !Platform_FromId(platformId)) {
            platformId = -1;
            return 0;
        }
        return RidingMovingLift() ? 6 : 0;
    case 7:
        return AfterMotion(this, VorskMotion::Swipe, 7, 0);
    case 8: return AnswerWord(this, 8, 5, 4, 0);
    // B_Hunt comes here by returning 9 when its prey turns invisible: the Vorsk speaks, then
    // stamps in sub-state 10.
    case 9:
        if (Ended(this, VorskMotion::SaySpin)) {
            nextMotion = VorskMotion::Stomp;
            brainTimer = gFrameCounter + 30;
            return 10;
        }
        return 9;
    case 10:
        // With no new request M_Stomp keeps stamping, so both tests are needed: the 30 frames must
        // be over, and the stamp in progress must reach its last frame.
        if (LastFrame() && gFrameCounter > brainTimer) {
            nextMotion = 0;
            return 0;
        }
        return 10;
    case 11: return IsIdle() ? 0 : 11;
    default: return 0;
    }
}

// ---- Hunt ----

int16_t Vorsk::B_Hunt()
{
    if (FindRival()) {
        brain = VorskBrain::Fight;
        nextMotion = 0;
        return 0;
    }
    Creature* p = Prey();
    // The hunt ends only when the deadline has passed and the prey is out of sight. With a
    // huntMemory of 100 and the prey last seen on frame 500, the deadline is 600 and the Vorsk
    // gives up on frame 601.
    if (!p || (gFrameCounter > giveUpTime && !CanSee(p))) {
        preyId = -1;
        nextMotion = 0;
        ToPatrol();
        return 0;
    }
    if (p->creatureFlags & CreatureFlag::Invisible) {
        preyId = -1;
        nextMotion = VorskMotion::SaySpin;
        ToPatrol();
        return 9;
    }
    if (CanSee(p)) {
        giveUpTime = gFrameCounter + huntMemory;
    }
    int16_t sub = brainSubState;
    // Sub-state 4 serves both the chant and the lift. It is set again on each step of a near
    // chant, and once that is over it goes back to 1, unless the lift is still moving.
    if (EventBoard_GetNear(Event::Chanting, Fx16(x), Fx16(y), -1)) {
        nextMotion = VorskMotion::SaySpin;
        sub = 4;
    } else if (sub != 4 && RidingMovingLift()) {
        nextMotion = 0;
        sub = 4;
    }
    if (NearCamera()) {
        Music_Request(MusicMood::Chase, this, 0, 0);
    }
    const int32_t distance = DistanceTo(p);
    const bool sameHeight = IsAtSameHeight(p) != 0;
    auto wordToAnswer = [&] {
        heardWord = HeardWord();
        return wordsAnswered < maxAnswers && IsVorskWord(heardWord);
    };
    switch (sub) {
    case 0:
        pounceTime = gFrameCounter + pounceDelay;
        return 1;
    case 1:
        if (!IsIdle()) {
            return 1;
        }
        if (wordToAnswer()) {
            return 15;
        }
        if (!IsFacingObject(p)) {
            return TurnTowardsPrey();
        }
        // At the same height the distance picks the attack: up to one block it swipes, and from
        // there to one and a half blocks it pounces.
        if (distance <= Block() + Block() / 2 && sameHeight) {
            nextMotion = distance <= Block() ? VorskMotion::Swipe : VorskMotion::Pounce;
            return 8;
        }
        // pounceTime holds back the first charge. Until then the Vorsk can still turn, strike at
        // close range, answer words or howl.
        if (CanSee(p) && gFrameCounter > pounceTime) {
            if (IsBlockedAhead(vx, false)) {
                return 1;
            }
            nextMotion = VorskMotion::Run;
            return 2;
        }
        if (RandomByte() < 16 && gFrameCounter - lastCallTime > 60) {
            nextMotion = VorskMotion::SayHowl;
            lastCallTime = gFrameCounter;
            return 14;
        }
        return 1;
    case 2: {
        if (wordToAnswer()) {
            nextMotion = 0;
            return 15;
        }
        if (IsBlockedAhead(vx, false)) {
            nextMotion = 0;
            return 1;
        }
        const int32_t wx = x >> 16;
        const bool nearGridLine = std::abs(wx - Grid_SnapX(scale, wx)) <= 6;
        const int16_t dir = FacesLeft() ? 1 : 0;
        // Gaps are tested only within 6 units of a grid line, so the jump starts from about the
        // same place in each block.
        if (nearGridLine && IsGapAhead(dir, 1)) {
            // y grows downwards, so this is true when the prey is higher, level, or less than 5
            // units lower. For prey further down the Vorsk jumps only where a JumpPoint record
            // lies a block ahead; otherwise it runs on over the edge.
            bool jump = p->y < y + kFixed(5);
            if (!jump && gPathData && gPathData->IsBound()) {
                const int32_t jx = (x + Ahead(Block())) >> 16, jy = (y >> 16) + 10;
                jump = bool(gPathData->FindRecordOfTypeAt(Units(jx), Units(jy), Units(jx), Units(jy),
                                                          MapRecordType::JumpPoint));
            }
            // A gap that also shows up in the three-block test is taken as too wide, and no jump
            // is made.
            if (jump && !IsGapAhead(dir, 3)) {
                JumpFromRun();
                nextMotion = -1;
                return 7;
            }
        }
        if (!IsFacingObject(p)) {
            return TurnTowardsPrey();
        }
        if (p->type == uint16_t(ObjectType::Vorsk) && distance <= 7 * Block()) {
            // SaySpin sets charged on its last frame, so a Vorsk facing another one speaks first.
            // After that each step has one chance in sixteen, low four bits zero, to ask for the
            // spin.
            if (!charged) {
                nextMotion = VorskMotion::SaySpin;
                return 13;
            }
            if ((RandomByte() & 15) == 0) {
                nextMotion = VorskMotion::SpinAttack;
                return 16;
            }
        }
        if (distance <= 3 * Block() && currentMotion == VorskMotion::Run && sameHeight) {
            nextMotion = WallBetween(p) ? int16_t(0) : int16_t(VorskMotion::Pounce);
            return WallBetween(p) ? 1 : 8;
        }
        return currentMotion == VorskMotion::Fall ? 5 : 2;
    }
    case 3:
        if (currentMotion != VorskMotion::Turn) {
            // Asks again until the turn is playing, because a motion on the way there may drop the
            // request. On the last frame the request becomes Idle, so one turn is made and not
            // two.
            nextMotion = VorskMotion::Turn;
            return 3;
        }
        if (LastFrame()) {
            nextMotion = 0;
            return 1;
        }
        return 3;
    case 4:
        if (distance <= Block() && sameHeight) {
            nextMotion = VorskMotion::Swipe;
            return 8;
        }
        if (!Platform_FromId(platformId)) {
            platformId = -1;
            return 1;
        }
        return RidingMovingLift() ? 4 : 1;
    case 5:
    case 6: return IsIdle() ? 1 : sub;
    case 7: return currentMotion == VorskMotion::RunJumpLand ? 1 : 7;
    case 8:
        if (!Ended(this, VorskMotion::Pounce) && !Ended(this, VorskMotion::Swipe)) {
            return 8;
        }
        // Live prey sends the hunt back to 1 for another try. Dead prey starts the meal: turn if
        // needed, walk to within a block, stamp, then eat.
        if (p->health > 0) {
            return 1;
        }
        if (IsFacingObject(p)) {
            if (distance > Block() && !IsBlockedAhead(vx, false)) {
                nextMotion = VorskMotion::Walk;
            }
            return 9;
        }
        nextMotion = VorskMotion::Turn;
        return 10;
    case 9:
        if (distance <= Block()) {
            // Stomp is among the requests that end a walk, so the approach stops by itself on one
            // of the walk's stopping frames.
            nextMotion = VorskMotion::Stomp;
            brainTimer = gFrameCounter + 30;
            return 11;
        }
        return 9;
    case 10:
        if (Ended(this, VorskMotion::Turn)) {
            if (distance > Block()) {
                nextMotion = VorskMotion::Walk;
            }
            return 9;
        }
        return 10;
    case 11:
        if (gFrameCounter > brainTimer) {
            // A body more than 5 units higher or lower cannot be eaten from here, so the Vorsk
            // howls over it instead.
            if (std::abs(p->y - y) > kFixed(5)) {
                nextMotion = VorskMotion::SayHowl;
                return 14;
            }
            nextMotion = VorskMotion::EatStart;
            return 12;
        }
        return 11;
    case 12:
        // The meal goes round through EatStart, Eat and EatPause for as long as this request is
        // renewed. The sub-state has no exit of its own; the checks at the top of B_Hunt end it.
        if (Ended(this, VorskMotion::EatPause)) {
            nextMotion = VorskMotion::EatStart;
        }
        return 12;
    case 13:
        return AfterMotion(this, VorskMotion::SaySpin, 13, 1);
    case 14:
        return AfterMotion(this, VorskMotion::SayHowl, 14, 1);
    case 15: return AnswerWord(this, 15, 14, 13, 1);
    case 16:
        if (currentMotion == VorskMotion::Fall) {
            return 5;
        }
        return currentMotion == VorskMotion::SpinAttack ? 16 : 1;
    default: return 1;
    }
}

// ---- Fight ----

void Vorsk::EndFight()
{
    nextMotion = 0;
    rivalId = -1;
    ToPatrol();
}

int16_t Vorsk::B_Fight()
{
    const int16_t sub = brainSubState;
    Vorsk* r = Rival();
    // From the brawl on, the rival may vanish without ending the fight, since the winner still has
    // its stamping to do. In these sub-states r can be null; in the others the next test ensures
    // it is not.
    const bool settling = sub >= 10 && sub <= 13;
    if (!settling && (!r || WallBetween(r) || !IsAtSameHeight(r))) {
        EndFight();
        return 0;
    }
    // A possessed rival is no longer fought but hunted: it moves from rivalId to preyId, and the
    // returned 1 is Hunt's sub-state.
    if (r && (r->creatureFlags & CreatureFlag::Possessed) && r->health > 0 && health > 0) {
        preyId = r->id;
        rivalId = -1;
        brain = VorskBrain::Hunt;
        pounceTime = gFrameCounter + 90;
        nextMotion = VorskMotion::SaySpin;
        return 1;
    }
    if (EventBoard_Get(Event::Chanting) && sub != 9 && sub != 10) {
        if (settling) {
            if ((!r || r->brainSubState != 9) && nextMotion == -1) {
                nextMotion = VorskMotion::SaySpin;
                return 14;
            }
        } else {
            nextMotion = VorskMotion::SaySpin;
            rivalId = -1;
            ToPatrol();
            return 4;
        }
    }
    if (NearCamera()) {
        Music_Request(MusicMood::Chase, this, 0, 0);
    }
    const int32_t distance = r ? DistanceTo(r) : 0;
    switch (sub) {
    case 0:
        if (!IsIdle()) {
            nextMotion = 0;
            return 0;
        }
        vorskFlags &= uint16_t(~VorskFlag::ReadyToFight);
        nextMotion = -1;
        // The rival must be free or already matched with this Vorsk. If it is busy with a third
        // one, this Vorsk lets it go.
        if (r->rivalId == -1 || r->rivalId == id) {
            if (IsFacingObject(r)) {
                // The two need room to charge. Closer than 8 blocks the Vorsk turns its back and
                // walks off until it is more than 10 blocks away, meets an obstacle, or would
                // leave the camera 50 units ahead; then it turns round again.
                if (distance <= 8 * Block()) {
                    nextMotion = VorskMotion::Turn;
                    return 2;
                }
                if (r->currentMotion == VorskMotion::SaySpin) {
                    return 0;
                }
                nextMotion = VorskMotion::SaySpin;
                return 6;
            }
            nextMotion = VorskMotion::Turn;
            return 1;
        }
        rivalId = -1;
        nextMotion = VorskMotion::SaySpin;
        return 15;
    case 1:
        if (Ended(this, VorskMotion::Turn)) {
            nextMotion = distance <= 8 * Block() ? VorskMotion::Turn : VorskMotion::SaySpin;
            return distance <= 8 * Block() ? 2 : 6;
        }
        return 1;
    case 2:
        if (Ended(this, VorskMotion::Turn)) {
            nextMotion = VorskMotion::Walk;
            return 3;
        }
        return 2;
    case 3: {
        if (IsBlockedAhead(vx, false) || IsGapAhead(FacesLeft() ? 1 : 0, 1)) {
            nextMotion = VorskMotion::Turn;
            return 4;
        }
        const int32_t ahead = x + Ahead(kFixed(50));
        if (distance <= 10 * Block() && gMapManager.IsPointInCamera(level, path, Fx16(ahead), Fx16(y), 0)) {
            return 3;
        }
        nextMotion = VorskMotion::Turn;
        return 4;
    }
    case 4:
        if (Ended(this, VorskMotion::Turn)) {
            nextMotion = VorskMotion::SaySpin;
            return 6;
        }
        return 4;
    case 5:
        if (gFrameCounter > brainTimer) {
            nextMotion = VorskMotion::SayHowl;
            return 7;
        }
        return 5;
    case 6:
        if (Ended(this, VorskMotion::SaySpin)) {
            nextMotion = 0;
            brainTimer = gFrameCounter + 20;
            return 5;
        }
        return 6;
    case 7:
        if (Ended(this, VorskMotion::SayHowl)) {
            vorskFlags |= VorskFlag::ReadyToFight;
            nextMotion = 0;
            return 8;
        }
        return 7;
    case 8:
        // Each fighter raises its own flag after its howl and waits here for the other's, so
        // neither charges a rival that is still calling.
        if (r->vorskFlags & VorskFlag::ReadyToFight) {
            nextMotion = VorskMotion::Run;
            return 9;
        }
        return 8;
    case 9:
        if (distance <= Block() && floorLine && r->floorLine) {
            // Whoever acts first on contact still sees the other one visible, so it hides itself
            // and loses its health. The second then finds its rival hidden and stays as it is. One
            // visible sprite thus plays the brawl for both, and visibility later tells winner from
            // loser.
            if (r->anim.flags & AnimFlag::Visible) {
                anim.flags &= uint16_t(~AnimFlag::Visible);
                health = 0;
            }
            CheckCameraEdge(1);
            vx = 0;
            currentMotion = VorskMotion::Brawl;
            brainTimer = gFrameCounter + 40;
            return 10;
        }
        return 9;
    case 10:
        if (gFrameCounter <= brainTimer) {
            return 10;
        }
        Sound_StopVoices(uint32_t(voiceHandle));
        voiceHandle = 0;
        StereoSound(1, 0);
        Vorsk_PlaySound(this, 8, 0, -1571, true);
        Kiv_PlayMoveSound(6, 0, -383, this);
        // The visible one has won and goes on to its stamps. The hidden one moves to the winner's
        // place, is shown again and fades under DieFade, which has 90 frames to finish.
        if (anim.flags & AnimFlag::Visible) {
            currentMotion = VorskMotion::Idle;
            brainTimer = gFrameCounter + 5;
            return 11;
        }
        brain = VorskBrain::DieFade;
        if (r) {
            x = r->x;
        }
        currentMotion = VorskMotion::Die;
        brainTimer = gFrameCounter + 90;
        anim.flags |= AnimFlag::Visible;
        return 10;
    case 11:
        if (gFrameCounter > brainTimer) {
            stampCount = 5;
            nextMotion = VorskMotion::Stomp;
            return 12;
        }
        return 11;
    case 12:
        // Stomp repeats by itself while nothing is requested, so each end counts one stamp: 5 goes
        // to 4, 3, 2, 1, and the fifth end reaches 0 and asks for SaySpin.
        if (Ended(this, VorskMotion::Stomp) && --stampCount <= 0) {
            nextMotion = VorskMotion::SaySpin;
            return 13;
        }
        return 12;
    case 13:
        if (Ended(this, VorskMotion::SaySpin)) {
            EndFight();
            return 0;
        }
        return 13;
    case 14:
        if (!EventBoard_Get(Event::Chanting)) {
            nextMotion = 0;
            return 0;
        }
        return 14;
    case 15:
        if (Ended(this, VorskMotion::SaySpin) && FindRival()) {
            nextMotion = 0;
            return 0;
        }
        return 15;
    default: EndFight(); return 0;
    }
}

// ---- Dying and possessed ----

int16_t Vorsk::B_DieFade()
{
    // With the timer set 90 frames ahead on frame 1000, fading starts on 1011 and the object is
    // marked Dead on 1091. Those 81 steps take 42444 off the scale, so one that began at 65536 is
    // still at 23092, while one that began at 32768 is already hidden.
    if (gFrameCounter > brainTimer - 80) {
        scale = std::max(0, scale - 524);
        red = int16_t(std::max(0, red - 2));
        green = int16_t(std::max(0, green - 2));
        blue = int16_t(std::max(0, blue - 2));
    }
    if (gFrameCounter < brainTimer - 24 && gFrameCounter % 5 == 0) {
        Effect_SpawnSparkSpray(x + Scaled(kFixed(Math_Random(-24, 24))), y - kFixed(6), scale / 2, 2, 128, 128, 128);
        Sfx_PlayPitched(79, 25, int16_t(int64_t(2200) * scale >> 16), kFixedOne);
    }
    if (scale == 0) {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    if (gFrameCounter > brainTimer) {
        flags |= ObjectFlag::Dead;
    }
    return brainSubState;
}

int16_t Vorsk::B_DieShrink()
{
    // In layer 1 it shrinks twice as fast: a scale of 65536 is used up in 17 steps there and in 34
    // elsewhere. The clamp at 0 makes the test below exact.
    scale = std::max(0, scale - (layer == 1 ? 3932 : 1966));
    if (scale == 0) {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    if (gFrameCounter > brainTimer) {
        flags |= ObjectFlag::Dead;
    }
    return brainSubState;
}

int16_t Vorsk::B_Possessed()
{
    const Kiv* hero = Kiv_Get();
    // Without a living hero nobody is left to steer, so control is given up before anything else
    // is looked at.
    if (!hero || hero->health <= 0) {
        Release();
        return 0;
    }
    if (brainSubState == 0) {
        // Sub-state 0 is a delay before control begins: TakeNextMotion does not read the pad while
        // it lasts, and M_Idle waits for sub-state 1.
        if (gFrameCounter > brainTimer) {
            nextMotion = 0;
            return 1;
        }
        return 0;
    }
    if (NearCamera()) {
        Music_Request(MusicMood::Possession, this, 0, 0);
    }
    return 1;
}
