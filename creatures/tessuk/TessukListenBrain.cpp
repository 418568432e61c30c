// The listening brain: once the hero has spoken to it, a worker greets him, follows him at his pace, waits,
// answers words and events through the answer table, slaps back, goes to a wheel or a lever when told to work,
// back to its old work when left alone, and to an open bird portal.
#include "creatures/tessuk/Tessuk.h"

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "hero/Kiv.h"
#include "mechanisms/LeverBase.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Runs a worker's talk with the hero as a numbered state machine. B_Listening collects the portal,
// nearby events, the watched switch and the heard word, then ListenSub runs one sub-state and
// returns the next. An answer is picked into response, waits for brainTimer, is spoken by
// SayResponse and then goes on to resumeSubState, so timer and resume value must be set before a
// waiting sub-state is entered. Sub-states 4, 5 and 6 stand, walk and run after the hero; 7 waits
// without following. A return of 0 accompanies the handover to another brain.
constexpr int16_t W(SpokenWord w)
{
    return int16_t(w);
}

// Kept apart from 0, which TakeResponse gives when there is no answer and which is itself the
// first sub-state.
constexpr int16_t kNoSub = -1;
constexpr int32_t kBelowCameraTop = kFixed(260);
// Counted in calls spent idle, not from a clock; any other motion sets the count back to zero, and
// giddy workers ignore the limit.
constexpr int16_t kIdleLimit = 540;

bool IsTessuk(const GameObject* o)
{
    return o && o->type == uint16_t(ObjectType::Tessuk);
}

} // namespace

// A wheel is free when a wheel record lies at the point, its switch is off and a WorkWheel object
// is found 50 scaled units above. The record is filled in by the first test, so the order matters.
bool Tessuk::IsWheelFree(int32_t px, int32_t py) const
{
    MapRecord wheel;
    if (!WheelRecordAt(px, py, &wheel) || WheelSwitchOn(wheel)) {
        return false;
    }
    return FindObjectOfTypeAt(int16_t(ObjectType::WorkWheel), Fx16(px), Fx16(py - Math_FixedMul(kFixed(50), scale))) !=
           nullptr;
}

bool Tessuk::IsFreeWheelAhead() const
{
    const int32_t block = Block();
    // The wheel is looked for two fifths of a block ahead and other workers up to four fifths.
    // With a block of 100 that is 40 and 80, so the search covers the wheel and some space beyond
    // it.
    const int32_t at = x + Ahead(Math_FixedMul(block, kFixedOne * 2 / 5));
    if (!IsWheelFree(at, y) || !gCreatureList) {
        return false;
    }
    const int32_t far = x + Ahead(Math_FixedMul(block, kFixedOne * 4 / 5));
    // Ahead may point left, so the ends are put in order before the overlap test.
    const int32_t left = Whole(std::min(x, far)), right = Whole(std::max(x, far));
    const int32_t top = Whole(y) - 5, bottom = Whole(y);
    for (int16_t i = 0; i < gCreatureList->count; ++i) {
        auto* other = static_cast<Creature*>(gCreatureList->items[i]);
        // The first empty entry ends the search.
        if (!other) {
            break;
        }
        if (other == this || !IsTessuk(other)) {
            continue;
        }
        const ObjectBox b = other->GetBoundingBox(1);
        if (b.right < left || b.left > right || b.bottom < top || b.top > bottom) {
            continue;
        }
        const auto* t = static_cast<const Tessuk*>(other);
        // The wheel counts as taken if a worker in that span has claimed it or stands still on a
        // wheel record. This keeps two followers from stopping for the same one.
        if ((t->flagsA & TessukFlagA::ClaimedWheel) || (t->vx == 0 && t->WheelRecordAt(t->x, t->y, nullptr))) {
            return false;
        }
    }
    return true;
}

// Only queues the work motion; sub-state 22 waits until that motion is really showing before it
// leaves the listening brain.
int16_t Tessuk::BackToWork()
{
    nextMotion = HasChisel() ? TessukMotion::Chisel : TessukMotion::Crouch;
    flagsA &= uint16_t(~TessukFlagA::Following);
    return 22;
}

bool Tessuk::HeroWithin(int32_t blocks) const
{
    const Kiv* hero = Kiv_Get();
    // With no hero the result is false, so a caller testing for "not within" treats a missing hero
    // as far away.
    return hero && IsWithinX(Math_FixedMul(Block(), kFixed(blocks)), hero);
}

AnimatedObject* Tessuk::OneBlock(int16_t objectType, bool ahead) const
{
    // Looks at a single point exactly one block away and 5 units above the feet, not along the
    // whole stretch between.
    const int32_t step = ahead ? Ahead(Block()) : -Ahead(Block());
    return FindObjectOfTypeAt(objectType, Fx16(x + step), Fx16(y - kFixed(5)));
}

// A pending stimulus taken in a waiting or standing sub-state: -1 when there is none.
int16_t Tessuk::TakePending(int16_t resume)
{
    if (pendingStimulus == TessukStimulus::None) {
        return kNoSub;
    }
    const int16_t sub = TakeResponse(pendingStimulus);
    // Must follow TakeResponse, since the delay depends on the new answer: voice 14 comes after 20
    // frames, others after the usual delay plus 20.
    brainTimer = gFrameCounter + (response && response->voice == 14 ? 20 : Tessuk_NextAnswerDelay() + 20);
    resumeSubState = resume;
    pendingStimulus = TessukStimulus::None;
    // No answer keeps the present sub-state, but the stimulus is used up either way.
    return sub != 0 ? sub : brainSubState;
}

// A hurt or a death near by interrupts an answer; -1 when neither is pending.
int16_t Tessuk::CommonTail()
{
    // Other stimuli stay pending here and are taken later, when the worker stands or waits.
    if (pendingStimulus != TessukStimulus::TessukDied && pendingStimulus != TessukStimulus::TessukHurt) {
        return kNoSub;
    }
    return TakePending(7);
}

// "Stop it" while a slap is coming: the slap is dropped and the hero's word answered; -1 when not heard.
int16_t Tessuk::StopTheSlap(int16_t word)
{
    if (word != W(SpokenWord::KivStopIt)) {
        return kNoSub;
    }
    // The slap may be showing or only queued, so both are checked; clearing nextMotion keeps it
    // from starting after the return to idle.
    if (currentMotion == TessukMotion::Slap || nextMotion == TessukMotion::Slap) {
        ToIdle();
        creatureFlags |= CreatureFlag::MotionChanged;
        nextMotion = -1;
    }
    const int16_t sub = TakeResponse(TessukStimulus::StopIt);
    resumeSubState = 7;
    pendingStimulus = TessukStimulus::None;
    brainTimer = gFrameCounter + 20;
    return sub != 0 ? sub : brainSubState;
}

// The answer said and its gesture begun, with the mood it brings.
void Tessuk::SayResponse(bool specialLaughs)
{
    if (!response) {
        return;
    }
    int16_t voice = response->voice;
    // Voices 10 and 23 are redrawn for variety: a random byte below 80 gives voice 8, otherwise
    // voice 10. Voice 23 is kept when the worker is about to walk away in sub-state 3.
    if (specialLaughs && ((voice == 23 && resumeSubState != 3) || voice == 10)) {
        voice = Tessuk_RandomByte() < 80 ? 8 : 10;
    }
    if (voice != -1) {
        PlayVoice(voice);
    }
    nextMotion = response->motion;
    // An answer that brings sadness changes the mood only if MaySadden is set; other moods are
    // always taken over.
    if (response->mood != TessukMood::Sad || (flagsA & TessukFlagA::MaySadden)) {
        mood = response->mood;
    }
}

int16_t Tessuk::Resume() const
{
    // Limits the result to the sub-states ListenSub handles. The -1 stored at the start of
    // listening therefore leads to waiting.
    return resumeSubState >= 0 && resumeSubState <= 22 ? resumeSubState : int16_t(7);
}

// Another listener stands at its point turned away, or the hero is behind it: it turns. True when it did.
bool Tessuk::TurnToCompany()
{
    const Kiv* hero = Kiv_Get();
    if (gTessuksListening > 1) {
        AnimatedObject* other = FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(x), Fx16(y - kFixed(5)));
        // A worker already turning is left to finish, so that two of them do not both turn and end
        // up back to back.
        if (other && !IsFacing(other) && static_cast<Creature*>(other)->currentMotion != TessukMotion::Turn) {
            nextMotion = TessukMotion::Turn;
            return true;
        }
    }
    if (hero && !IsFacing(hero)) {
        nextMotion = TessukMotion::Turn;
        return true;
    }
    return false;
}

int16_t Tessuk::WorkOrder(bool waiting)
{
    // A giddy worker refuses in sub-state 19 and goes on following, because the flag is cleared
    // only after this test.
    if (mood == TessukMood::Giddy) {
        return 19;
    }
    flagsA &= uint16_t(~TessukFlagA::Following);
    wordInHand = -1;
    if (IsWheelFree(x, y)) {
        // Another worker at the same point may have claimed the wheel already. A waiting worker
        // also gives way to one that is turning it; then it returns to its old work.
        if (auto* other =
                static_cast<Tessuk*>(FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(x), Fx16(y - kFixed(5))));
            other && ((other->flagsA & TessukFlagA::ClaimedWheel) ||
                      (waiting && other->currentMotion == TessukMotion::TurnWheel))) {
            return BackToWork();
        }
        nextMotion = TessukMotion::WheelStart;
        StopListening();
        // The claim is made at once, so other workers that look for a free wheel from now on see
        // this one as taken.
        flagsA |= TessukFlagA::ClaimedWheel;
        brain = TessukBrain::WheelWorker;
        return 0;
    }
    const int32_t block = Block();
    // A lever on either side will do, since sub-state 11 turns the worker until the lever is
    // ahead.
    if (FindObjectOfTypeAt(int16_t(ObjectType::Lever), Fx16(x + block), Fx16(y - kFixed(5))) ||
        FindObjectOfTypeAt(int16_t(ObjectType::Lever), Fx16(x - block), Fx16(y - kFixed(5)))) {
        return 11;
    }
    return BackToWork();
}

// A word heard while standing (4) or waiting (7); kNoSub when it changes nothing.
int16_t Tessuk::AnswerWord(int16_t word, int16_t resume, bool wallToHero)
{
    const Kiv* hero = Kiv_Get();
    const bool near = hero && HeroWithin(1) && IsAtSameHeight(hero);
    // Set before the word is known, so even a word without an answer moves the timer; the
    // sub-states returned below rely on it.
    brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 20;
    resumeSubState = resume;
    int16_t sub = 0;
    switch (word) {
    case W(SpokenWord::Fart):
        if (resume == 7) {
            wordInHand = -1;
        }
        sub = TakeResponse(TessukStimulus::Fart);
        // If the hero is within a block and at the same height, the worker walks away from him
        // after answering.
        if (near) {
            resumeSubState = 3;
        }
        break;
    case W(SpokenWord::KivHello):
    case W(SpokenWord::KivAllOfYou):
        if (resume == 7) {
            wordInHand = -1;
        }
        sub = TakeResponse(TessukStimulus::Hello);
        break;
    case W(SpokenWord::KivFollowMe):
        if (resume == 4) {
            // A wall towards the hero makes following impossible, so a standing worker refuses.
            if (wallToHero) {
                return 19;
            }
            sub = TakeResponse(TessukStimulus::FollowMe);
            resumeSubState = 2;
            break;
        }
        sub = TakeResponse(TessukStimulus::FollowMe);
        // The voice of the chosen answer tells whether the worker agrees: 12 or 10 is a yes. On a
        // yes it walks up only if the hero is between one and two blocks away, otherwise it goes
        // to the standing state, which decides how to move.
        if (response && (response->voice == 12 || response->voice == 10)) {
            flagsA |= TessukFlagA::Following;
            wordInHand = -1;
            resumeSubState = (HeroWithin(2) && !HeroWithin(1)) ? 2 : 4;
        } else {
            // A refused request is remembered; L_Waiting tries it again in a pause once the mood
            // is friendly, and sub-state 15 can also grant it.
            wordInHand = word;
        }
        break;
    case W(SpokenWord::KivAnger):
    // These words have no answer of their own, but they keep the worker from losing patience.
    case W(SpokenWord::KivSympathy): idleCounter = 0; return kNoSub;
    case W(SpokenWord::KivWait):
        if (resume == 4) {
            if (mood == TessukMood::Giddy) {
                return 19;
            }
            flagsA &= uint16_t(~TessukFlagA::Following);
            sub = TakeResponse(TessukStimulus::Wait);
            resumeSubState = 7;
            break;
        }
        flagsA &= uint16_t(~TessukFlagA::Following);
        wordInHand = -1;
        // It is waiting already, so it only shrugs once sub-state 10 has turned it to the hero and
        // the delay has passed.
        motionAfterSpeaking = TessukMotion::Shrug;
        return 10;
    case W(SpokenWord::KivWork): return WorkOrder(resume == 7);
    case W(SpokenWord::KivStopIt):
        sub = TakeResponse(TessukStimulus::StopIt);
        // Being told to stop is answered faster: a delay of 40 gives 40 / 2 + 20 = 40 frames
        // instead of 60.
        brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() / 2 + 20;
        break;
    default: return kNoSub;
    }
    return sub != 0 ? sub : kNoSub;
}

int16_t Tessuk::L_Standing(int16_t word)
{
    const Kiv* hero = Kiv_Get();
    const bool giddy = mood == TessukMood::Giddy;
    // Only calm, giddy and Reserved5 workers follow; any other mood ends the following and drops
    // to waiting.
    if (mood != TessukMood::Calm && !giddy && mood != TessukMood::Reserved5) {
        flagsA &= uint16_t(~TessukFlagA::Following);
        return 7;
    }
    if (currentMotion == TessukMotion::Run) {
        nextMotion = TessukMotion::Idle;
    }
    if (y - gMapManager.cameraY > kBelowCameraTop && !giddy) {
        return BackToWork();
    }
    // The wall test looks towards the hero, whichever way the worker faces; with no hero it looks
    // to the right.
    const int32_t toHero = hero && hero->x < x ? -Block() : Block();
    const bool wall = IsWallAhead(Math_FixedMul(kFixed(50), scale), toHero) != 0;
    if (!IsIdle()) {
        idleCounter = 0;
        // Giddy laughter is held back until 30 to 60 frames after the last motion that was not
        // idle.
        workTimer = gFrameCounter + Math_Random(30, 60);
        return 4;
    }
    flagsA &= uint16_t(~TessukFlagA::ClaimedWheel);
    if (++idleCounter > kIdleLimit && !giddy) {
        return BackToWork();
    }
    if (TurnToCompany()) {
        return 4;
    }
    const bool blind = flagsA & TessukFlagA::Blind;
    // The worker sets off when the hero is more than two blocks away, or whenever it is blind,
    // unless a wall is in the way or it stands at a free wheel. It does not move yet: sub-state 10
    // faces the hero, lets the delay pass and then starts the motion chosen here.
    if ((!HeroWithin(2) || blind) && !wall && !IsWheelFree(x, y)) {
        brainTimer = gFrameCounter + Tessuk_NextAnswerDelay();
        if (giddy) {
            motionAfterSpeaking = TessukMotion::Run;
            resumeSubState = 6;
        } else if (!blind && IsHeroSneaking()) {
            motionAfterSpeaking = TessukMotion::Sneak;
            resumeSubState = 5;
        } else {
            motionAfterSpeaking = TessukMotion::Walk;
            resumeSubState = 5;
        }
        return 10;
    }
    if (const int16_t r = TakePending(4); r != kNoSub) {
        return r;
    }
    if (word < 0) {
        // Giddy laughter needs a real pause in the talk (-1); other negative values just keep the
        // worker standing.
        if (word == -1 && giddy && gFrameCounter > workTimer) {
            brainTimer = gFrameCounter + Math_Random(22, 30);
            resumeSubState = 4;
            return 21;
        }
        return 4;
    }
    const int16_t r = AnswerWord(word, 4, wall);
    return r != kNoSub ? r : int16_t(4);
}

// Knocked down while following: it ran into something.
int16_t Tessuk::RanIntoWall()
{
    PlayVoice(16);
    const int16_t sub = TakeResponse(TessukStimulus::RanIntoWall);
    pendingStimulus = TessukStimulus::None;
    brainTimer = gFrameCounter + 20;
    // A blind worker gives up following after a collision, while one that sees returns to standing
    // and may set off again.
    if (flagsA & TessukFlagA::Blind) {
        resumeSubState = 7;
        flagsA &= uint16_t(~TessukFlagA::Following);
    } else {
        resumeSubState = 4;
    }
    return sub != 0 ? sub : brainSubState;
}

int16_t Tessuk::L_Walking(int16_t word)
{
    const Kiv* hero = Kiv_Get();
    const bool blind = flagsA & TessukFlagA::Blind;
    const int16_t m = currentMotion;
    // A blind worker that has stopped walks on, since it cannot see whether it has arrived; others
    // go back to standing and judge the distance anew.
    if (m == TessukMotion::Idle && nextMotion != TessukMotion::Walk) {
        if (!blind) {
            return 4;
        }
        nextMotion = TessukMotion::Walk;
    }
    if (m == TessukMotion::KnockedDown) {
        return RanIntoWall();
    }
    if (m == TessukMotion::Walk || m == TessukMotion::Sneak) {
        if (blind && !InCamera() && hero && !IsFacing(hero)) {
            const int32_t into = Whole(x) % 375;
            // A blind worker that is off camera and has its back to the hero stops only well
            // inside a 375-unit stretch. At 760 the remainder is 10 and it walks on; at 761 it is
            // 11 and it stops.
            if (into > 10 && into < 362) {
                flagsA &= uint16_t(~TessukFlagA::Following);
                nextMotion = TessukMotion::Idle;
                return 7;
            }
        }
        if (!blind && IsWallAhead(Math_FixedMul(kFixed(50), scale), Ahead(Block()))) {
            nextMotion = TessukMotion::Idle;
            return 4;
        }
        if (IsFreeWheelAhead()) {
            // The claim lasts until L_Standing finds the worker idle; from then on its place at
            // the wheel is what others notice.
            flagsA |= TessukFlagA::ClaimedWheel;
            nextMotion = TessukMotion::Idle;
            return 4;
        }
        // This is the same two-block limit at which L_Standing sets off, so the worker stops close
        // to the hero and starts again when he moves away.
        if (!blind && hero && (!IsFacing(hero) || HeroWithin(2))) {
            nextMotion = TessukMotion::Idle;
            return 4;
        }
        if (word == W(SpokenWord::KivWait)) {
            flagsA &= uint16_t(~TessukFlagA::Following);
            nextMotion = TessukMotion::Idle;
            return 9;
        }
    }
    if (!hero) {
        return 5;
    }
    const int16_t hm = hero->currentMotion;
    if (hm == KivMotion::Run || hm == KivMotion::Roll || mood == TessukMood::Giddy) {
        // A sneaking or blind worker never goes straight into a run; it changes to walking first,
        // and a blind one stays at that pace.
        if (!blind && m != TessukMotion::Sneak) {
            nextMotion = TessukMotion::Run;
            return 6;
        }
        nextMotion = TessukMotion::Walk;
    } else if (hm == KivMotion::Sneak && m == TessukMotion::Walk && !blind) {
        nextMotion = TessukMotion::Sneak;
    } else if (hm == KivMotion::Walk && m == TessukMotion::Sneak) {
        nextMotion = TessukMotion::Walk;
    }
    return 5;
}

int16_t Tessuk::L_Running(int16_t word)
{
    const Kiv* hero = Kiv_Get();
    const bool blind = flagsA & TessukFlagA::Blind;
    const bool giddy = mood == TessukMood::Giddy;
    const int16_t m = currentMotion;
    if (m == TessukMotion::Idle) {
        if (!blind) {
            return 4;
        }
        nextMotion = TessukMotion::Run;
    }
    if (m == TessukMotion::KnockedDown) {
        return RanIntoWall();
    }
    if (m == TessukMotion::Run && !blind &&
        IsWallAhead(Math_FixedMul(kFixed(50), scale), Ahead(Math_FixedMul(Block(), kFixed(3))))) {
        nextMotion = TessukMotion::Idle;
        if (!giddy) {
            return 4;
        }
        brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 20;
        // A giddy worker held up by a wall usually laughs through sub-state 21; a random byte
        // below 20 skips that.
        if (Tessuk_RandomByte() < 20) {
            return 4;
        }
        resumeSubState = 4;
        return 21;
    }
    if (!hero) {
        return 6;
    }
    const int16_t hm = hero->currentMotion;
    if (hm == KivMotion::Sneak && !giddy) {
        nextMotion = TessukMotion::Walk;
        return 5;
    }
    // When the hero stops, a giddy worker stops too, and laughs unless the random byte is below
    // 40.
    if (giddy && (hm == KivMotion::Idle || hm == KivMotion::RunStop || hm == KivMotion::KnockBack ||
                  hm == KivMotion::Crouch)) {
        nextMotion = TessukMotion::Idle;
        brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 20;
        if (Tessuk_RandomByte() < 40) {
            return 4;
        }
        resumeSubState = 4;
        return 21;
    }
    if (!giddy && hm != KivMotion::Run) {
        // Once the hero no longer runs, the worker slows to a walk within four blocks, and
        // L_Walking then brings it to a halt at two.
        if (HeroWithin(4)) {
            nextMotion = TessukMotion::Walk;
            return 5;
        }
        if (word == W(SpokenWord::KivWait)) {
            flagsA &= uint16_t(~TessukFlagA::Following);
            nextMotion = TessukMotion::Idle;
            return 9;
        }
    }
    // The worker has run past the hero or is about to, so it makes a running turn; sub-state 8
    // waits until it runs again or stands idle. A blind worker runs straight on.
    if (((HeroWithin(1) && IsApproaching(hero)) || !IsFacing(hero)) && !blind) {
        nextMotion = TessukMotion::RunTurn;
        return 8;
    }
    return 6;
}

int16_t Tessuk::L_Waiting(int16_t word)
{
    const Kiv* hero = Kiv_Get();
    const bool giddy = mood == TessukMood::Giddy;
    if (y - gMapManager.cameraY > kBelowCameraTop && !giddy) {
        return BackToWork();
    }
    if (!IsIdle()) {
        idleCounter = 0;
        workTimer = gFrameCounter + Math_Random(30, 60);
        return 7;
    }
    // A distraught worker stops following and hurts itself in sub-state 16 until it is told to
    // stop or is consoled.
    if (mood == TessukMood::Distraught) {
        flagsA &= uint16_t(~TessukFlagA::Following);
        return 16;
    }
    // A giddy worker never stays here: it begins to follow without being asked.
    if (giddy) {
        flagsA |= TessukFlagA::Following;
        return 4;
    }
    // Being off screen ends the wait at once, without the idle limit having to run out.
    if ((++idleCounter > kIdleLimit || GetOffscreenSide() != CameraSide(0))) {
        return BackToWork();
    }
    if (TurnToCompany()) {
        return 7;
    }
    if (const int16_t r = TakePending(7); r != kNoSub) {
        return r;
    }
    // Only a pause in the talk (-1) brings back the word in hand; while the last word still stands (-2) the
    // worker only sets its answer timer, as for any word it has no answer to.
    if (word == -1 && wordInHand >= 0 &&
        (mood == TessukMood::Calm || mood == TessukMood::Giddy || mood == TessukMood::Reserved5)) {
        word = wordInHand;
    }
    if (word == -1) {
        return 7;
    }
    (void)hero;
    const int16_t r = AnswerWord(word, 7, false);
    // A word without an answer leaves the worker waiting.
    return r != kNoSub ? r : int16_t(7);
}

int16_t Tessuk::B_Listening()
{
    // An open portal comes before everything else, including an answer that is half finished.
    if (FindPortal()) {
        brain = TessukBrain::ToPortal;
        nextMotion = TessukMotion::Idle;
        return 0;
    }
    const struct {
        Event kind;
        int16_t column;
    } stimuli[] = {{Event::TessukHurt, TessukStimulus::TessukHurt},
                   {Event::TessukDied, TessukStimulus::TessukDied},
                   {Event::GuardDied, TessukStimulus::GuardDied},
                   {Event::HeroExclaims, TessukStimulus::HeroExclaims},
                   {Event::HeroDied, TessukStimulus::HeroDied}};
    // One stimulus is kept at a time. If several events are near in the same call the later row
    // wins, so the hero's death outranks a hurt worker, and a Morbath's scare replaces them all.
    for (const auto& s : stimuli) {
        if (EventNear(s.kind, false)) {
            pendingStimulus = s.column;
        }
    }
    if (GameObject* s = EventNear(Event::Scare, false); s && s->type == uint16_t(ObjectType::Morbath)) {
        pendingStimulus = (flagsA & TessukFlagA::ScaredOnce) ? TessukStimulus::ScaredAgain : TessukStimulus::ScaredFirst;
        flagsA |= TessukFlagA::ScaredOnce;
    }
    if (mood != TessukMood::Giddy && IsGiddyHere()) {
        mood = TessukMood::Giddy;
    }
    int16_t sub = brainSubState;
    if (mood != TessukMood::Angry && switchTimer == 0 && switchId != 0 && SwitchTable_Get(switchId) != 0) {
        // Once the watched switch is on, the check waits 15 frames: seen at frame 100, it is made
        // at frame 115.
        switchTimer = gFrameCounter + 15;
    }
    if (!(flagsA & TessukFlagA::SwitchChecked) && switchTimer != 0 && gFrameCounter >= switchTimer) {
        // Set before the test, so the check is made only once, whether or not it finds a drip. A
        // worker under a drip turns angry and takes the answer that an angry one has for a slap.
        flagsA |= TessukFlagA::SwitchChecked;
        if (gPathData && gPathData->IsBound() &&
            gPathData->FindRecordOfTypeAt(Fx16(x).ToWhole(), Units(Whole(y) - 5), Fx16(x).ToWhole(),
                                          Units(Whole(y) - 5), MapRecordType::WaterDrip)) {
            mood = TessukMood::Angry;
            TakeResponseOf(TessukMood::Angry, TessukStimulus::Slapped);
            resumeSubState = 7;
            sub = 14;
        }
    }
    const int16_t word = HeardWord();
    return ListenSub(sub, word);
}

// Runs exactly one sub-state and returns the one for the next call; returning the same number
// means the worker is still waiting for its motion or timer.
int16_t Tessuk::ListenSub(int16_t sub, int16_t word)
{
    const Kiv* hero = Kiv_Get();
    const bool facing = hero && IsFacing(hero);
    const bool giddy = mood == TessukMood::Giddy;
    const int16_t m = currentMotion;
    switch (sub) {
    case 0:
        nextMotion = -1;
        ToIdle();
        resumeSubState = -1;
        return 1;
    case 1: {
        // The greeting waits until the worker stands idle and faces the hero, so its speech motion
        // does not cut off another.
        if (!IsIdle()) {
            return 1;
        }
        if (!facing) {
            nextMotion = TessukMotion::Turn;
            return 1;
        }
        const bool talking = flagsA & TessukFlagA::Talking;
        int16_t voice = 3;
        switch (mood) {
        case TessukMood::Sad:
        case TessukMood::Sick: voice = talking ? 22 : 20; break;
        case TessukMood::Distraught: voice = 22; break;
        case TessukMood::Giddy:
        case TessukMood::Reserved5: voice = 10; break;
        case TessukMood::Angry:
        case TessukMood::Furious: voice = talking ? 5 : 18; break;
        default: break;
        }
        PlayVoice(voice);
        nextMotion = TessukMotion::Speak3;
        // If the Talking flag was already set, the worker speaks once and returns to work through
        // sub-states 10 and 22; a giddy one stays to listen.
        if (talking && !giddy) {
            flagsA &= uint16_t(~(TessukFlagA::Talking | TessukFlagA::SpeechNoise));
            motionAfterSpeaking = HasChisel() ? TessukMotion::Chisel : TessukMotion::Crouch;
            resumeSubState = 22;
            flagsA &= uint16_t(~TessukFlagA::Following);
            return 10;
        }
        return 7;
    }
    case 2:
        if (m == TessukMotion::KnockedDown) {
            nextMotion = TessukMotion::Idle;
            return 4;
        }
        if (!facing) {
            nextMotion = TessukMotion::Turn;
            return 2;
        }
        if (m == TessukMotion::Idle) {
            nextMotion = TessukMotion::Walk;
        } else if (m == TessukMotion::Walk) {
            if (flagsA & TessukFlagA::Blind) {
                return 5;
            }
            if (HeroWithin(1)) {
                nextMotion = TessukMotion::Idle;
                return 4;
            }
            return 5;
        }
        return 2;
    // Walks away from the hero: it turns until its back is to him, starts to walk and asks for
    // idle as soon as the walk shows, so it goes only a short way.
    case 3:
        if (m == TessukMotion::Idle) {
            nextMotion = facing ? TessukMotion::Turn : TessukMotion::Walk;
        } else if (m == TessukMotion::Walk) {
            nextMotion = TessukMotion::Idle;
            return (flagsA & TessukFlagA::Following) ? 4 : 7;
        }
        return 3;
    case 4: return L_Standing(word);
    case 5: return L_Walking(word);
    case 6: return L_Running(word);
    case 7: return L_Waiting(word);
    case 8:
        if (m == TessukMotion::Run) {
            return 6;
        }
        return m == TessukMotion::Idle ? 4 : 8;
    case 9:
        if (m == TessukMotion::Idle) {
            brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 20;
            resumeSubState = 7;
            return 20;
        }
        return 9;
    case 10:
        if (!facing) {
            nextMotion = TessukMotion::Turn;
            return 10;
        }
        // Holds back any queued motion until the delay is over, when motionAfterSpeaking takes its
        // place.
        nextMotion = -1;
        if (gFrameCounter > brainTimer) {
            nextMotion = motionAfterSpeaking;
            return Resume();
        }
        return 10;
    case 11: {
        AnimatedObject* lever = OneBlock(int16_t(ObjectType::Lever), true);
        if (!lever) {
            nextMotion = TessukMotion::Turn;
            return 11;
        }
        // The pull motion has to be showing before the lever is worked, so this takes at least two
        // calls. The argument is 1 when the lever is to the worker's right.
        if (m != TessukMotion::PullLever) {
            nextMotion = TessukMotion::PullLever;
            return 11;
        }
        static_cast<LeverBase*>(lever)->Pull(x < lever->x ? 1 : 0);
        flagsA &= uint16_t(~TessukFlagA::Following);
        return BackToWork();
    }
    case 12: {
        if (const int16_t r = CommonTail(); r != kNoSub) {
            return r;
        }
        if (response && response->motion == TessukMotion::Slap) {
            if (const int16_t r = StopTheSlap(word); r != kNoSub) {
                return r;
            }
        }
        if (gFrameCounter <= brainTimer) {
            return 12;
        }
        SayResponse(true);
        // The spoken answer may have made the worker sick; that mood has a brain of its own, which
        // starts at sub-state 0.
        if (mood == TessukMood::Sick) {
            brain = TessukBrain::Sick;
            return 0;
        }
        if (response && response->motion == TessukMotion::Slap) {
            // Someone stands behind the worker, so it goes through 18 to turn and then 17 to slap.
            if (OneBlock(int16_t(ObjectType::Kiv), false) || OneBlock(int16_t(ObjectType::Tessuk), false)) {
                return 18;
            }
        }
        return Resume();
    }
    case 13:
        KnockBack();
        anim.state &= uint16_t(~AnimState::LastFrame);
        nextMotion = -1;
        if (giddy) {
            return 21;
        }
        // A slap goes by way of 14, which picks a victim and turns the worker first; other answers
        // go straight to being spoken.
        return response && response->motion == TessukMotion::Slap ? 14 : 12;
    case 14: {
        if (const int16_t r = CommonTail(); r != kNoSub) {
            return r;
        }
        if (const int16_t r = StopTheSlap(word); r != kNoSub) {
            return r;
        }
        if (gFrameCounter <= brainTimer) {
            return 14;
        }
        // The hero is the first choice, ahead or behind; another worker behind is turned to only
        // if none stands ahead. Each turn gets 15 more frames before the answer in sub-state 12.
        if (OneBlock(int16_t(ObjectType::Kiv), true)) {
            return 12;
        }
        if (OneBlock(int16_t(ObjectType::Kiv), false)) {
            nextMotion = TessukMotion::Turn;
            brainTimer = gFrameCounter + 15;
            return 12;
        }
        if (!OneBlock(int16_t(ObjectType::Tessuk), true) && OneBlock(int16_t(ObjectType::Tessuk), false)) {
            nextMotion = TessukMotion::Turn;
            brainTimer = gFrameCounter + 15;
        }
        return 12;
    }
    case 15:
        if (gFrameCounter <= brainTimer) {
            return 15;
        }
        SayResponse(false);
        // The request to follow that was refused earlier is granted now that the worker has had
        // its say.
        if (wordInHand == W(SpokenWord::KivFollowMe)) {
            flagsA |= TessukFlagA::Following;
            wordInHand = -1;
            return 4;
        }
        return Resume();
    case 16:
        if (m != TessukMotion::HurtSelf) {
            nextMotion = TessukMotion::HurtSelf;
        }
        if (word == W(SpokenWord::KivStopIt) || pendingStimulus == TessukStimulus::Consoled) {
            const int16_t r = TakeResponse(TessukStimulus::StopIt);
            resumeSubState = 7;
            pendingStimulus = TessukStimulus::None;
            brainTimer = gFrameCounter + 20;
            return r != 0 ? r : int16_t(16);
        }
        return 16;
    case 17:
    case 18: {
        if (const int16_t r = CommonTail(); r != kNoSub) {
            return r;
        }
        if (const int16_t r = StopTheSlap(word); r != kNoSub) {
            return r;
        }
        // Each step waits for idle: 18 queues the turn and passes to 17, which queues the slap and
        // returns to waiting. Until then "stop it" can still call it off.
        if (m == TessukMotion::Idle) {
            nextMotion = sub == 17 ? TessukMotion::Slap : TessukMotion::Turn;
            return sub == 17 ? 7 : 17;
        }
        return sub;
    }
    case 19:
        // The refusal is spoken in a voice that suits the mood. It always returns to standing,
        // which sends workers in an unfriendly mood on to waiting.
        if (gFrameCounter > brainTimer) {
            PlayVoice(mood == TessukMood::Angry || mood == TessukMood::Furious ? 21
                      : mood == TessukMood::Sad || mood == TessukMood::Distraught ? 22
                                                                                   : 13);
            nextMotion = TessukMotion::Speak4;
            return 4;
        }
        return 19;
    case 20:
        if (gFrameCounter > brainTimer) {
            PlayVoice(12);
            nextMotion = TessukMotion::Speak1;
            return Resume();
        }
        return 20;
    case 21:
        if (m != TessukMotion::Idle && m != TessukMotion::Crouch) {
            return 21;
        }
        if (gFrameCounter > brainTimer) {
            flagsA &= uint16_t(~TessukFlagA::SpeechNoise);
            // A random byte of 90 or more gives voice 10 and a lower one gives voice 8, so roughly
            // a third of the laughs use voice 8.
            PlayVoice(Tessuk_RandomByte() > 89 ? 10 : 8);
            nextMotion = TessukMotion::Speak4;
            return Resume();
        }
        return 21;
    case 22:
        nextMotion = HasChisel() ? TessukMotion::Chisel : TessukMotion::Crouch;
        // The brain is handed back only once the work motion shows; the word in hand is dropped so
        // that it does not come up in a later talk.
        if (m == TessukMotion::Chisel || m == TessukMotion::Crouch) {
            StopListening();
            brain = HasChisel() ? TessukBrain::Chiselling : TessukBrain::Scrubbing;
            wordInHand = -1;
            nextMotion = -1;
            return 0;
        }
        return 22;
    default: return 0;
    }
}

bool Tessuk::IsHeroSneaking() const
{
    const Kiv* hero = Kiv_Get();
    if (!hero) {
        return false;
    }
    const int16_t hm = hero->currentMotion;
    // The changes into sneaking count as well, so a worker that sets off while the hero is just
    // going down starts by sneaking too.
    return hm == KivMotion::Sneak || hm == KivMotion::IdleToSneak || hm == KivMotion::WalkToSneak ||
           hm == KivMotion::WalkToSneak2;
}
