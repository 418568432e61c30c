// The beast's other brains: following a beast the hero has taken over, the two descents on a strand, the
// possessed beast, the two deaths, and the warning turn nothing selects; and the brain table.
#include "creatures/skellion/Skellion.h"

#include "creatures/skellion/SkellionLinks.h"
#include "effects/EffectAnimation.h"
#include "effects/ScreenShake.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"

#include <new>

namespace {

// Null whenever the controlled character is not a Skellion, so the type test guards the cast and
// callers must handle a missing leader.
Skellion* Leader()
{
    return gControlledCharacter && gControlledCharacter->type == uint16_t(ObjectType::Skellion)
               ? static_cast<Skellion*>(gControlledCharacter)
               : nullptr;
}

} // namespace

// ---- Following the leader ----

int16_t Skellion::Answer(int16_t motion, int16_t after)
{
    // The motion is not started here. Sub-state 10 holds it until brainTimer is reached, then
    // sub-state 11 waits for Stand and moves on to the sub-state given in after.
    answerMotion = motion;
    afterAnswerState = after;
    brainTimer = gFrameCounter + Skellion_NextAnswerDelay();
    return 10;
}

// Sub-states 1 and 9: the leader's words; -1 when none was heard that this state answers.
int16_t Skellion::FollowWords(int16_t word, bool following)
{
    switch (word) {
    case int16_t(SpokenWord::SkellionHowdy):
    // A greeting leaves the beast as it was: back to 1 when following, back to 9 when waiting.
    case int16_t(SpokenWord::SkellionAllOfYou): return Answer(SkellionMotion::HowdyRequest, following ? 1 : 9);
    case int16_t(SpokenWord::SkellionWait): return Answer(SkellionMotion::SayWait, 9);
    case int16_t(SpokenWord::SkellionDoIt): return Answer(SkellionMotion::SayDoIt, 7);
    // While following, this word is left to B_FollowLeader, which tries an ordinary catch-up step
    // first.
    case int16_t(SpokenWord::SkellionComeOn): return following ? int16_t(-1) : Answer(SkellionMotion::SayComeOn, 1);
    default: return -1;
    }
}

// Sub-state 1 catching up with the leader in the facing direction; -1 when it does not apply.
int16_t Skellion::FollowStep(bool left)
{
    const Skellion* leader = Leader();
    // The caller tries both directions, and this test rejects the one the beast is not facing.
    if (FacesLeft() != left || Within(3, leader) || WallWithin(left, 1)) {
        return -1;
    }
    if (!Gap(left, 1) && currentMotion == SkellionMotion::Stand) {
        brainTimer = gFrameCounter + Skellion_NextAnswerDelay();
        return 4;
    }
    // Reached when there is a gap right ahead or the beast is not standing. The jump needs ground
    // four blocks on and a leader on the same level.
    if (!Gap(left, 4) && Level(leader)) {
        nextMotion = SkellionMotion::Jump;
        return 3;
    }
    return -1;
}

int16_t Skellion::B_FollowLeader()
{
    Skellion* leader = Leader();
    // Following ends as soon as the leader is gone, dead, at another scale or this beast itself.
    // Everything below may then use leader without a null test.
    if (!leader || leader == this || leader->health <= 0 || leader->scale != scale) {
        brain = SkellionBrain::Patrol;
        return 0;
    }
    // A copied attack takes precedence over every sub-state; the current one is kept and resumes
    // on a later call.
    if (CopyLeaderAttack()) {
        return brainSubState;
    }
    const bool facing = IsFacing(leader) != 0;
    const int16_t sub = brainSubState;
    switch (sub) {
    case 0:
        skellionFlags &= uint16_t(~SkellionFlag::Chosen);
        // The beast must face the leader before it greets. After the greeting it goes to 9 and
        // stays put until a word sends it on.
        if (facing) {
            nextMotion = SkellionMotion::HowdyRequest;
            afterAnswerState = 9;
            return 11;
        }
        if (currentMotion != SkellionMotion::Turn) {
            nextMotion = SkellionMotion::Turn;
        }
        return 0;
    case 1: {
        if (!facing) {
            if (currentMotion != SkellionMotion::Turn) {
                nextMotion = SkellionMotion::Turn;
            }
            return 1;
        }
        // Looks one block ahead and slightly above the feet. A Zubble there is lunged at before
        // any word is heard or step taken.
        if (AnimatedObject* z = ZubbleAt(x + Ahead(Block()), y - 10 * scale); z && IsFacing(z)) {
            nextMotion = SkellionMotion::Lunge;
            afterAnswerState = 1;
            return 11;
        }
        // Read once and kept, because SkellionComeOn is tested again after the catch-up steps.
        const int16_t word = HearWord();
        if (const int16_t answer = FollowWords(word, true); answer != -1) {
            return answer;
        }
        for (const bool left : {true, false}) {
            if (const int16_t step = FollowStep(left); step != -1) {
                return step;
            }
        }
        // Only reached when FollowStep found no move, for example with the leader already within
        // 3. Sub-state 2 then walks closer, up to a distance of 1.
        if (word == int16_t(SpokenWord::SkellionComeOn)) {
            return Answer(SkellionMotion::SayComeOn, 2);
        }
        // The leader's lunge is echoed after a fixed 10 frames: seen at frame 500, it is started
        // by sub-state 10 at frame 510.
        if (leader->currentMotion == SkellionMotion::Lunge) {
            answerMotion = SkellionMotion::Lunge;
            afterAnswerState = 1;
            brainTimer = gFrameCounter + 10;
            return 10;
        }
        return 1;
    }
    case 2: {
        if (!facing) {
            nextMotion = SkellionMotion::Stand;
            return 1;
        }
        // Walk is requested until it is under way, so the stopping tests below apply only to a
        // beast that is walking.
        if (currentMotion != SkellionMotion::Walk) {
            nextMotion = SkellionMotion::Walk;
            return 2;
        }
        const bool left = FacesLeft();
        if (WallWithin(left, 1) || Gap(left, 2) || Within(1, leader)) {
            nextMotion = SkellionMotion::Stand;
            return 1;
        }
        return 2;
    }
    case 3: return currentMotion == SkellionMotion::Stand ? 1 : 3;
    case 4:
        if (gFrameCounter >= brainTimer) {
            nextMotion = SkellionMotion::Walk;
            return 5;
        }
        return 4;
    case 5:
    case 6: {
        const bool left = FacesLeft();
        // Running looks one block further ahead for a gap than walking does, as it needs more room
        // to stop.
        const int16_t gapBlocks = sub == 5 ? 2 : 3;
        if (!facing || WallWithin(left, 1) || Gap(left, gapBlocks) || Within(3, leader)) {
            nextMotion = SkellionMotion::Stand;
            return 1;
        }
        // The gap test at 3 matches the one that stops a run; without it a beast could start
        // running and be stopped on the next call. A leader beyond 5 is run after, one between 3
        // and 5 is walked after, and within 3 the beast stands.
        if (sub == 5 && !Within(5, leader) && !Gap(left, 3)) {
            nextMotion = SkellionMotion::Run;
            return 6;
        }
        if (sub == 6 && Within(5, leader)) {
            nextMotion = SkellionMotion::Walk;
            return 5;
        }
        return sub;
    }
    // The answer to SkellionDoIt. The jump is requested until it begins, then 8 watches how it
    // ends.
    case 7:
        if (currentMotion == SkellionMotion::JumpUpStart) {
            return 8;
        }
        nextMotion = SkellionMotion::JumpUpStart;
        return 7;
    case 8:
        // A beast that caught a ring lets go at once. Standing again, it stops following and goes
        // on patrol.
        if (currentMotion == SkellionMotion::HangOnRing) {
            nextMotion = SkellionMotion::Fall;
            return 8;
        }
        if (currentMotion == SkellionMotion::Stand) {
            brain = SkellionBrain::Patrol;
            return 0;
        }
        return 8;
    // Waiting: the beast only turns towards the leader and listens. SkellionComeOn leads back to 1
    // and SkellionDoIt to 7.
    case 9: {
        if (!facing) {
            if (currentMotion != SkellionMotion::Turn) {
                nextMotion = SkellionMotion::Turn;
            }
            return 9;
        }
        const int16_t answer = FollowWords(HearWord(), false);
        return answer != -1 ? answer : 9;
    }
    case 10:
        if (gFrameCounter >= brainTimer) {
            nextMotion = answerMotion;
            answerMotion = -1;
            return 11;
        }
        return 10;
    case 11:
        // These three spoken motions are told to return to Stand. Others that come through here,
        // such as Lunge, are simply waited out.
        if (currentMotion == SkellionMotion::SayWait || currentMotion == SkellionMotion::SayComeOn ||
            currentMotion == SkellionMotion::SayDoIt) {
            nextMotion = SkellionMotion::Stand;
            return 11;
        }
        if (currentMotion == SkellionMotion::Stand) {
            return afterAnswerState >= 0 ? afterAnswerState : 1;
        }
        return 11;
    default: return 1;
    }
}

// ---- Descents ----

// The bobbing on the strand (sub and subUp speed up and slow down) until it has landed and stood up.
int16_t Skellion::Descend(int16_t sub, int16_t subUp, int16_t brainAfter, int16_t subAfter)
{
    // The strand is looked up by id on each call, so one that no longer exists gives null instead
    // of a stale pointer.
    GameObject* strand = webStrandId != -1 && gObjectIds ? gObjectIds->Find(webStrandId) : nullptr;
    if (strand && gSkellionLinks.strandBottom) {
        gSkellionLinks.strandBottom(strand, Units(Whole(y) - 10));
    }
    // Standing marks the landing. The strand is dropped before the next brain takes over.
    if (currentMotion == SkellionMotion::Stand) {
        DropStrand(true);
        brain = brainAfter;
        return subAfter;
    }
    // Positive vy is downward. At a scale of 1.0, sub adds 0.5 a call, taking 16 calls from 0 to
    // 8.0; subUp then takes off 1.0 a call, reaching -1.0 after 9, and sub starts again. The beast
    // thus sinks quickly and rises only briefly.
    if (brainSubState == sub) {
        if (vy >= 8 * scale) {
            return subUp;
        }
        vy += scale / 2;
        return sub;
    }
    if (vy <= -scale) {
        return sub;
    }
    vy -= scale;
    return subUp;
}

int16_t Skellion::B_DescendOnSwitch()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    switch (brainSubState) {
    case 0:
        // The beast is not set up while gFreezeCounter is positive.
        if (gFreezeCounter < 1) {
            currentMotion = SkellionMotion::Stand;
            CheckCameraEdge(1);
            return 1;
        }
        return 0;
    case 1:
        // A switchId of 0 means no switch, and such a beast stays in this sub-state.
        if (switchId != 0 && SwitchTable_Get(switchId) != 0) {
            creatureFlags |= CreatureFlag::Possessable;
            anim.flags &= uint16_t(~AnimFlag::FlipX);
            // The strand is spun now, but the beast itself starts down only after descendDelay
            // frames.
            brainTimer = gFrameCounter + descendDelay;
            SpinStrand();
            return 2;
        }
        return 1;
    case 2:
        if (gFrameCounter >= brainTimer) {
            vy = 0;
            currentMotion = SkellionMotion::WebDescend;
            return 3;
        }
        return 2;
    case 3:
    case 4: return Descend(3, 4, SkellionBrain::Patrol, 0);
    default: return 0;
    }
}

int16_t Skellion::B_DescendOnWeb()
{
    const auto startDescent = [this]() -> int16_t {
        vy = 0;
        currentMotion = SkellionMotion::WebDescend;
        SpinStrand();
        return 4;
    };
    // A changed ringPos means a new word. The position is stored whatever the word was, so each
    // one is judged once and an old greeting cannot wake the beast later.
    const auto heardHowdy = [this]() {
        if (!gWordMemory || gWordMemory->ringPos == lastWordPosition) {
            return false;
        }
        lastWordPosition = gWordMemory->ringPos;
        return gWordMemory->lastWord == int16_t(SpokenWord::SkellionHowdy);
    };
    switch (brainSubState) {
    // Picks what wakes the beast: its switch if it has one, otherwise a greeting. Without a
    // switch, 2 is for a beast already on a floor and 3 for one that must descend first.
    case 0:
        if (switchId != 0) {
            return 1;
        }
        return floorLine ? 2 : 3;
    case 1:
        if (SwitchTable_Get(switchId) == 0) {
            return 1;
        }
        skellionFlags |= SkellionFlag::Awakened;
        Sfx_Play(110, 0, kFixedOne);
        creatureFlags |= CreatureFlag::Possessable;
        anim.flags |= AnimFlag::Visible;
        // A beast on a floor has nothing to descend, so it follows at once, entering at sub-state
        // 1 and skipping the greeting in 0.
        if (floorLine) {
            brain = SkellionBrain::FollowLeader;
            return 1;
        }
        return startDescent();
    case 2:
    case 3:
        if (!heardHowdy()) {
            return brainSubState;
        }
        anim.flags |= AnimFlag::Visible;
        if (brainSubState == 2) {
            brain = SkellionBrain::FollowLeader;
            return 1;
        }
        return startDescent();
    // Same bobbing as in B_DescendOnSwitch, but the beast lands as a follower instead of going on
    // patrol.
    case 4:
    case 5: return Descend(4, 5, SkellionBrain::FollowLeader, 1);
    default: return 0;
    }
}

// ---- Possessed and dying ----

int16_t Skellion::B_Possessed()
{
    if (brainSubState == 0) {
        // Health is filled once, when the timer set before entry runs out. From then on the brain
        // stays in sub-state 1.
        if (gFrameCounter < brainTimer) {
            return 0;
        }
        health = kFixedOne;
        return 1;
    }
    RequestMusic(int16_t(MusicMood::Possession));
    // A reset does not remove the beast while the player is still controlling it.
    if (EventBoard_Get(Event::Reset) && !Controlled()) {
        flags |= ObjectFlag::Dead;
    }
    if (health <= 0) {
        brain = SkellionBrain::Dying;
        // B_Dying measures its whole course against this deadline.
        brainTimer = gFrameCounter + 90;
    }
    return 1;
}

int16_t Skellion::B_Dying()
{
    // A beast that dies in the air, or on a track line, keeps falling while it fades. Only the
    // four line types listed stop it, and it is then placed at the point of contact.
    if (!floorLine || floorLine->type == uint8_t(LineType::Track)) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (FallStep(&line, &hx, &hy, 117964) && line &&
            (line->type == 0 || line->type == 4 || line->type == 32 || line->type == 36)) {
            floorLine = line;
            x = hx.raw();
            y = hy.raw();
            BoardPlatformUnder();
        }
    }
    // With the 90 frames from B_Possessed, the fade begins on frame 11, when 79 remain. A scale of
    // 1.0 (65536) loses 655 a frame and would need 101 frames to reach 0, so the deadline ends it
    // first; a smaller beast may vanish sooner.
    if (brainTimer - gFrameCounter < 80) {
        scale = std::max(0, scale - 655);
        red = int16_t(std::max(0, red - 2));
        green = int16_t(std::max(0, green - 2));
        blue = int16_t(std::max(0, blue - 2));
        if (scale >= 19660 && gFrameCounter % 5 == 0) {
            Effect_SpawnSparkSpray(x + Math_Random(-24, 24) * scale, y - 6 * kFixedOne, scale / 2, 2, 128, 128,
                                   128);
            Sfx_PlayPitched(SfxId::DeathFade, 25, int16_t(Whole(2200 * scale)), kFixedOne);
        }
    } else if (!(anim.flags & AnimFlag::Visible)) {
        // Before the fade starts, a beast that is not visible is removed without one.
        flags |= ObjectFlag::Dead;
    }
    // Past the deadline, control goes back before the test below marks the beast Dead in the same
    // call.
    if (Controlled() && gFrameCounter > brainTimer) {
        HandBackControl();
    }
    if (!Controlled() && !InCamera()) {
        flags |= ObjectFlag::Dead;
    }
    if (scale <= 0 || gFrameCounter > brainTimer) {
        flags |= ObjectFlag::Dead;
    }
    return 100;
}

int16_t Skellion::B_FallToDeath()
{
    switch (brainSubState) {
    case 0: brainTimer = gFrameCounter + 60; return 1;
    case 1:
        // Tested for equality so the sound plays once. Entered at frame 1000, the sound comes at
        // 1054, the shake at 1060, and control returns at 1091.
        if (gFrameCounter == brainTimer - 6) {
            Sound_PlaySequenceStereo(int16_t(SeqId::Gun), 1, 65, 65);
        }
        if (gFrameCounter >= brainTimer) {
            // If the allocation fails there is just no shake; the sequence goes on regardless.
            new (std::nothrow) ScreenShake(0, 0);
            brainTimer = gFrameCounter + 30;
            return 2;
        }
        return 1;
    default:
        if (gFrameCounter > brainTimer) {
            HandBackControl();
            flags |= ObjectFlag::Dead;
        }
        return 2;
    }
}

int16_t Skellion::B_WarnAndTurn()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // A turn in progress is allowed to finish into Stand. Any other motion is cut off at once and
    // its queued successor cleared. Either way the brain lasts one call.
    if (currentMotion == SkellionMotion::Turn) {
        nextMotion = SkellionMotion::Stand;
    } else {
        currentMotion = SkellionMotion::Stand;
        nextMotion = -1;
    }
    brain = SkellionBrain::Patrol;
    return 0;
}

// A function's place must match its SkellionBrain value, so a new brain has to be added at the
// same position in both. The extra slot at the end holds nullptr.
const SkellionBrainFn kSkellionBrainTable[SkellionBrain::Count + 1] = {
    &Skellion::B_Patrol,     &Skellion::B_Dying,      &Skellion::B_Hunt,        &Skellion::B_DescendOnSwitch,
    &Skellion::B_WarnAndTurn, &Skellion::B_EatMeat,   &Skellion::B_Possessed,   &Skellion::B_FallToDeath,
    &Skellion::B_FollowLeader, &Skellion::B_DescendOnWeb, nullptr,
};
