// The brains a worker is found in: chiselling, scrubbing, turning a wheel, pulling a lever, giving the hero a
// power, and the sick worker; the run to an open bird portal and the search that links it to one.
#include "creatures/tessuk/Tessuk.h"

#include "creatures/tessuk/TessukLinks.h"
#include "effects/ColourFlicker.h"
#include "effects/ExpandingRing.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/WorkWheelRecord.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/LeverBase.h"

#include <cstdlib>
#include <new>

namespace {

// Used by B_PowerGiver when powerDuration is 0. It is added to gFrameCounter, so it counts frames.
constexpr int32_t kDefaultPowerDuration = 200000;
constexpr int16_t kWordLookOut = int16_t(SpokenWord::GrelLookOut);

// Words 11 and 24 pass HeroWord but have no case here, so they get the default voice 5, while word
// 10 gives 21 and word 23 gives 18.
int16_t LeverAnswerVoice(int16_t word)
{
    switch (word) {
    case 9:
    case 23: return 18;
    case 10:
    case 12:
    case 21:
    case 22: return 21;
    default: return 5;
    }
}

// Both ends are included. A negative word, the sign that nothing was heard, falls outside the
// range.
bool HeroWord(int16_t word)
{
    return word >= 9 && word <= 24;
}

// Now, a base and a random stretch of up to 63 frames.
int32_t WorkTime(int32_t base)
{
    // The mask keeps the random part within 0 to 63, so WorkTime(35) lands 35 to 98 frames from
    // now.
    return gFrameCounter + (Tessuk_RandomByte() & 63) + base;
}

} // namespace

// Every call uses up one entry of the shared table, so adding or removing a call shifts the
// numbers that later callers draw.
int16_t Tessuk_RandomByte()
{
    return int16_t(gRandomTable[gRandomIndex++]);
}

bool Tessuk::IsIdle() const
{
    return currentMotion == TessukMotion::Idle;
}

// The scales must match exactly. With no hero the answer is false, so callers treat his words as
// not meant for this worker.
bool Tessuk::HeroAtMyScale() const
{
    const Kiv* hero = Kiv_Get();
    return hero && hero->scale == scale;
}

// Null means either that the board named no sender or that othersOnly threw out this worker's own
// event, which keeps it from reacting to its own cry.
GameObject* Tessuk::EventNear(Event event, bool othersOnly) const
{
    GameObject* sender = EventBoard_GetNear(event, Fx16(x), Fx16(y), -1);
    return othersOnly && sender == this ? nullptr : sender;
}

// The link is held as an id and looked up on each call, so a portal that is no longer registered
// gives null instead of a stale pointer. The type is checked before the cast because the id alone
// does not prove what the object is.
BirdPortal* Tessuk::Portal() const
{
    GameObject* o = (portalId != -1 && gObjectIds) ? gObjectIds->Find(portalId) : nullptr;
    return o && o->type == uint16_t(ObjectType::BirdPortal) ? static_cast<BirdPortal*>(o) : nullptr;
}

// Slot 2 decides whether a worker leaving the wheel goes on to chisel or to scrub. The count is
// tested first so that a short list is not read past its end.
bool Tessuk::HasChisel() const
{
    return resources.count > 2 && resources.items[2] != nullptr;
}

// gTessukAddressed is shared by the workers, and OwnsAddressed marks the one that set it. A worker
// without the flag changes nothing here, so this can be called on every pass without dropping
// another worker's claim.
void Tessuk::ReleaseAddressed()
{
    if (flagsB & TessukFlagB::OwnsAddressed) {
        flagsB &= uint16_t(~TessukFlagB::OwnsAddressed);
        gTessukAddressed = 0;
    }
}

// The claim is taken without a test; AddressedBy is where a hello is refused while another worker
// holds it.
void Tessuk::ClaimAddressed()
{
    gTessukAddressed = 1;
    flagsB |= TessukFlagB::OwnsAddressed;
}

// The row is stored as the mood, so the change outlasts this call. It is set first so that
// TakeResponse already runs under the new mood.
void Tessuk::TakeResponseOf(int16_t row, int16_t column)
{
    mood = row;
    TakeResponse(column);
}

bool Tessuk::AddressedBy(int16_t word) const
{
    if (!HeroAtMyScale()) {
        return false;
    }
    // A call to everyone is accepted even while another worker holds the claim. A hello needs the
    // claim to be free and this worker to be the one addressed.
    return word == int16_t(SpokenWord::KivAllOfYou) ||
           (word == int16_t(SpokenWord::KivHello) && gTessukAddressed == 0 && IsAddressed());
}

// Into the brain's talking sub-state.
int16_t Tessuk::AnswerHero(int16_t talking)
{
    StartListening();
    // The talking sub-state holds the worker until this frame has passed, so the drawn delay plus
    // 10 is the shortest pause before it can move on.
    brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 10;
    nextMotion = TessukMotion::Idle;
    ClaimAddressed();
    return talking;
}

// The search box is a single point, given as both corners. When path data is bound, out is written
// even if nothing was found, and then holds an empty record; without path data it is left
// untouched.
bool Tessuk::WheelRecordAt(int32_t px, int32_t py, MapRecord* out) const
{
    if (!gPathData || !gPathData->IsBound()) {
        return false;
    }
    const MapRecord r = gPathData->FindRecordOfTypeAt(Fx16(px).ToWhole(), Fx16(py).ToWhole(), Fx16(px).ToWhole(),
                                                      Fx16(py).ToWhole(), MapRecordType::WorkWheel);
    if (out) {
        *out = r;
    }
    return bool(r);
}

bool Tessuk::WheelSwitchOn(MapRecord wheelRecord) const
{
    if (!wheelRecord) {
        return false; // no record: read as off
    }
    const WorkWheelRecord w = RecordLayout_Read<WorkWheelRecord>(wheelRecord);
    // Switch id 0 stands for no switch and reads as off without a look at the table.
    return w.switchId != 0 && SwitchTable_Get(w.switchId) != 0;
}

// True only on the pass that makes a new link. A worker that already has a live portal gets false,
// so its brain is not restarted. Success also raises the shared count and tells the hero that his
// chant was answered.
bool Tessuk::FindPortal()
{
    if (Portal()) {
        return false;
    }
    // PortalOpen1 is tried first, so it wins when both events name a usable portal. A portal that
    // fails a test only moves the search on to the next event.
    for (Event event : {Event::PortalOpen1, Event::PortalOpen2}) {
        GameObject* sender = EventBoard_Get(event);
        if (!sender || sender->type != uint16_t(ObjectType::BirdPortal) || (sender->flags & ObjectFlag::Dead)) {
            continue;
        }
        auto* portal = static_cast<BirdPortal*>(sender);
        // A portal 367 whole units to the side and 9 above or below is accepted; 368 to the side
        // or 10 in height is too far.
        if (std::abs(Whole(portal->x - x)) >= 368 || std::abs(Whole(portal->floorY - y)) >= 10) {
            continue;
        }
        // The probe runs at 50 units times the worker's scale and covers the signed distance to
        // the portal, so a wall between the two rules it out.
        if (IsWallAhead(Math_FixedMul(kFixed(50), scale), portal->x - x)) {
            continue;
        }
        if (portal->kind != 1 && portal->kind != 2) {
            continue;
        }
        // The hero's chant is answered: he makes his remark and the chant cannot take over a creature now.
        if (Kiv* hero = Kiv_Get()) {
            hero->ChantAnswered(1);
        }
        portalId = portal->id;
        // The count and the flag are raised together, so the flag records that this worker is part
        // of the shared count. Keep the two in step.
        ++gTessuksAtPortal;
        flagsB |= TessukFlagB::AtPortal;
        return true;
    }
    return false;
}

// The start every working brain (1-3) shares; -1 to go on with the brain's own table, else the sub-state.
int16_t Tessuk::WorkStart(int16_t talking, int16_t* word)
{
    const int16_t sub = brainSubState;
    if (FindPortal()) {
        StartListening();
        // B_ToPortal has no step that leads out of TurnWheel, so a wheel worker is sent to idle
        // before the handover.
        if (brain == TessukBrain::WheelWorker) {
            nextMotion = TessukMotion::Idle;
        }
        // The brain changes before the return, so the 0 is the first sub-state of ToPortal and not
        // of the brain that called.
        brain = TessukBrain::ToPortal;
        ReleaseAddressed();
        return 0;
    }
    // A claim lasts only as long as the talking sub-state: the first pass in any other sub-state
    // gives it up.
    if (sub != talking) {
        ReleaseAddressed();
    }
    *word = HeardWord();
    const bool wheel = brain == TessukBrain::WheelWorker;
    // A talking worker is not disturbed by these events, nor is a scrubber in sub-state 7, which
    // is still getting over a hit.
    const bool moodTalk = sub != talking && !(brain == TessukBrain::Scrubbing && sub == 7);
    if (moodTalk && InCamera()) {
        bool stirred = false;
        // Each event heard in this pass goes through TakeResponse in turn, and the mood is judged
        // once, after the last of them.
        if (EventNear(Event::TessukHurt, true)) {
            TakeResponse(TessukStimulus::TessukHurt);
            stirred = true;
        }
        // A wheel worker does not react to a death.
        if (!wheel && EventNear(Event::TessukDied, true)) {
            TakeResponse(TessukStimulus::TessukDied);
            stirred = true;
        }
        // Only a scare sent by a Morbath counts. ScaredOnce is set after the first one, so later
        // scares use the other response.
        if (GameObject* s = EventNear(Event::Scare, true); s && s->type == uint16_t(ObjectType::Morbath)) {
            TakeResponse((flagsA & TessukFlagA::ScaredOnce) ? TessukStimulus::ScaredAgain
                                                             : TessukStimulus::ScaredFirst);
            flagsA |= TessukFlagA::ScaredOnce;
            stirred = true;
        }
        // A worker stops working only if it ends up sad or distraught. In other moods the response
        // has been taken, but the work goes on.
        if (stirred && (mood == TessukMood::Sad || mood == TessukMood::Distraught)) {
            StartListening();
            if (mood == TessukMood::Sad) {
                flagsA |= TessukFlagA::Talking;
            }
            brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 10;
            if (wheel) {
                nextMotion = TessukMotion::Idle;
                // Talking is sub-state 2 for the wheel worker and 3 for the other two, and the
                // same split is made for the giddy case below.
                return 2;
            }
            return 3;
        }
    }
    // Testing the mood first keeps this from firing again on every pass in a giddy place. Unlike
    // the events above, it also cuts into a talk already under way.
    if (mood != TessukMood::Giddy && IsGiddyHere()) {
        mood = TessukMood::Giddy;
        StartListening();
        brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 10;
        if (wheel) {
            nextMotion = TessukMotion::Idle;
            return 2;
        }
        return 3;
    }
    if (!wheel) {
        // switchTimer is 0 until the switch is first seen on. Seen at frame 1000, it becomes 1020,
        // and the anger comes at frame 1021. SwitchChecked then keeps this from happening twice.
        if (mood != TessukMood::Angry && switchTimer == 0 && switchId != 0 && SwitchTable_Get(switchId) != 0) {
            switchTimer = gFrameCounter + 20;
        }
        if (!(flagsA & TessukFlagA::SwitchChecked) && switchTimer != 0 && gFrameCounter > switchTimer) {
            mood = TessukMood::Angry;
            flagsA |= TessukFlagA::SwitchChecked;
            // Setting the timer to the current frame means there is no answer delay: WorkTalk can
            // act on the next frame, provided the worker is idle.
            brainTimer = gFrameCounter;
            return 3;
        }
    }
    return -1;
}

// Sub-state 3 of the chiseller and the scrubber: talking to the hero until the timer, then into Listening.
int16_t Tessuk::WorkTalk(int16_t word)
{
    // Being addressed again cancels a planned sigh, so the talk ends in Listening instead.
    if (AddressedBy(word)) {
        StartListening();
        ClaimAddressed();
        flagsA &= uint16_t(~(TessukFlagA::AboutToSigh | TessukFlagA::Talking));
    }
    // The timer alone is not enough: the motion must be back at idle, which the callers bring
    // about while this returns -1.
    if (gFrameCounter > brainTimer && IsIdle()) {
        // MoodyPause sets AboutToSigh for any mood but calm, yet only a sad worker sighs. Clearing
        // the flag here limits it to one sigh per pause.
        if (mood == TessukMood::Sad && (flagsA & TessukFlagA::AboutToSigh)) {
            flagsA &= uint16_t(~(TessukFlagA::AboutToSigh | TessukFlagA::SpeechNoise));
            nextMotion = TessukMotion::Speak4;
            PlayVoice(28);
            return 4;
        }
        ReleaseAddressed();
        // With the brain switched, the 14 and the 0 returned below are sub-states of Listening.
        brain = TessukBrain::Listening;
        // This is the anger raised by the switch in WorkStart. It borrows the response for a slap
        // and starts Listening at 14 instead of 0.
        if (mood == TessukMood::Angry && (flagsA & TessukFlagA::SwitchChecked)) {
            TakeResponseOf(TessukMood::Angry, TessukStimulus::Slapped);
            resumeSubState = 7;
            return 14;
        }
        return 0;
    }
    return -1;
}

// Crouched after a while at work: a moody worker may sigh and speak up. -1 when it stays.
int16_t Tessuk::MoodyPause()
{
    // A calm worker never pauses. For the others a draw of 119 passes and 120 does not.
    if (mood != TessukMood::Calm && Tessuk_RandomByte() < 120) {
        StartListening();
        // Both flags are read or cleared in WorkTalk, which decides whether the pause becomes a
        // sigh.
        flagsA |= TessukFlagA::AboutToSigh | TessukFlagA::Talking;
        nextMotion = TessukMotion::Idle;
        brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 10;
        return 3;
    }
    return -1;
}

// Straight into the work motion, without the way down to it.
void Tessuk::AtWorkNow(int16_t motion)
{
    // Writing currentMotion directly skips the usual request through nextMotion, so the change has
    // to be flagged by hand. A motion already queued is dropped, or it would replace the one just
    // started.
    currentMotion = motion;
    creatureFlags |= CreatureFlag::MotionChanged;
    nextMotion = -1;
}

// Back from a hit: once the timer has passed it cowers, then ducks a while (sub-state 6).
int16_t Tessuk::AfterHit(int16_t sub)
{
    // Until the timer passes, the caller's own sub-state is handed back so that it waits. The
    // fixed 6 has to remain the ducking sub-state of the chiseller, the scrubber and the lever
    // worker.
    if (gFrameCounter > brainTimer) {
        nextMotion = TessukMotion::Cower;
        brainTimer = gFrameCounter + 60;
        return 6;
    }
    return sub;
}

// Ducking from a warning or a shot.
int16_t Tessuk::DuckAWhile(int16_t then)
{
    // With 60 frames on the timer, a duck begun at frame 1000 ends at 1061 at the earliest, when
    // AfterDuck finds the timer passed.
    nextMotion = TessukMotion::Duck;
    brainTimer = gFrameCounter + 60;
    return then;
}

// Ducked long enough: back to the crouch.
int16_t Tessuk::AfterDuck(int16_t sub, int16_t then)
{
    if (gFrameCounter > brainTimer) {
        nextMotion = TessukMotion::Crouch;
        return then;
    }
    return sub;
}

// After the sigh: down to work again.
int16_t Tessuk::SighDone(int16_t then)
{
    // The 4 is the sigh sub-state of both the chiseller and the scrubber; changing it in either
    // brain would break the wait.
    if (!IsIdle()) {
        return 4;
    }
    flagsA &= uint16_t(~TessukFlagA::Talking);
    nextMotion = TessukMotion::StandToCrouch;
    return then;
}

// Sub-state 0 starts the work, 1 chisels, 2 rests in a crouch, 3 talks, 4 sighs, 5 to 7 duck and
// return, and 8 recovers from a hit. The value returned is the next sub-state, so returning the
// current one means waiting.
int16_t Tessuk::B_Chiselling()
{
    int16_t word = -1;
    if (const int16_t r = WorkStart(3, &word); r != -1) {
        return r;
    }
    const int16_t sub = brainSubState;
    // Sub-states 5 and 6 are already taking cover, 3 is talking and 8 is recovering, so a warning
    // does not restart them. Sub-state 7 is not excepted: a new shot on the way back to work sends
    // the worker down again.
    if ((word == kWordLookOut || EventNear(Event::ShotOrExplosion, false)) && sub != 3 && sub != 5 && sub != 6 &&
        sub != 8) {
        return 5;
    }
    if ((sub == 1 || sub == 2) && AddressedBy(word)) {
        return AnswerHero();
    }
    const int16_t m = currentMotion;
    switch (sub) {
    case 0:
        // A crouch already under way is left to finish, since AtWorkNow would cut it off.
        if (m == TessukMotion::StandToCrouch) {
            return 0;
        }
        AtWorkNow(TessukMotion::Chisel);
        brainTimer = WorkTime(35);
        return 1;
    case 1:
        if (m == TessukMotion::Idle) {
            nextMotion = TessukMotion::Chisel;
        } else if (m == TessukMotion::Chisel && gFrameCounter > brainTimer) {
            // Passing the timer only asks for the crouch. The rest begins once the crouch is
            // actually seen, and lasts 35 to 98 frames.
            nextMotion = TessukMotion::Crouch;
        } else if (m == TessukMotion::Crouch) {
            if (const int16_t r = MoodyPause(); r != -1) {
                return r;
            }
            brainTimer = WorkTime(35);
            return 2;
        }
        return 1;
    case 2:
        if (m == TessukMotion::Idle) {
            nextMotion = TessukMotion::StandToCrouch;
        } else if (gFrameCounter > brainTimer) {
            brainTimer = WorkTime(35);
            nextMotion = TessukMotion::Chisel;
            return 1;
        }
        return 2;
    case 3: {
        if (const int16_t r = WorkTalk(word); r != -1) {
            return r;
        }
        // WorkTalk needs an idle worker, so it is brought upright here, from a duck by way of the
        // crouch. A motion already queued is left alone.
        if (nextMotion == -1) {
            if (m == TessukMotion::Chisel || m == TessukMotion::Crouch) {
                nextMotion = TessukMotion::Idle;
            } else if (m == TessukMotion::Duck) {
                nextMotion = TessukMotion::Crouch;
            }
        }
        return 3;
    }
    case 4: return SighDone(0);
    case 5:
        // The duck is entered only from a crouch, so the other motions are first led there.
        if (m == TessukMotion::Idle) {
            nextMotion = TessukMotion::StandToCrouch;
        } else if (m == TessukMotion::Chisel) {
            nextMotion = TessukMotion::Crouch;
        } else if (m == TessukMotion::Crouch) {
            return DuckAWhile(6);
        }
        return 5;
    case 6: return AfterDuck(6, 7);
    case 7:
        // The return to 0 waits until chiselling is seen again, and 0 then draws a fresh work
        // time.
        if (m == TessukMotion::Chisel) {
            return 0;
        }
        if (m == TessukMotion::Crouch) {
            nextMotion = TessukMotion::Chisel;
        }
        return 7;
    case 8: return AfterHit(8);
    default: return 0;
    }
}

// The scrubber looks for a portal and for danger before WorkStart, so both come ahead of moods and
// the hero's words. Sub-state 1 pauses, 2 scrubs, 3 talks, 4 sighs, 5 listens to a noise, 6 ducks
// and 7 recovers from a hit.
int16_t Tessuk::B_Scrubbing()
{
    // WorkStart makes the same search, but only after the duck checks below. Doing it here lets an
    // open portal win over a warning in the same pass.
    if (FindPortal()) {
        StartListening();
        brain = TessukBrain::ToPortal;
        ReleaseAddressed();
        return 0;
    }
    // A ring position different from lastWordPos marks the word as unread, so an old warning still
    // in memory does not cause a duck on every pass.
    if (gWordMemory && gWordMemory->lastWord == kWordLookOut && gWordMemory->ringPos != lastWordPos) {
        // The warning is taken here; the common start then reads nothing new.
        lastWordPos = gWordMemory->ringPos;
        return DuckAWhile(6);
    }
    // No sub-state is excepted here, so even a talking scrubber ducks, and each further shot
    // starts the 60 frames again.
    if (EventNear(Event::ShotOrExplosion, false)) {
        return DuckAWhile(6);
    }
    int16_t word = -1;
    if (const int16_t r = WorkStart(3, &word); r != -1) {
        return r;
    }
    const int16_t sub = brainSubState;
    if ((sub == 1 || sub == 2 || sub == 5) && AddressedBy(word)) {
        return AnswerHero();
    }
    const int16_t m = currentMotion;
    switch (sub) {
    case 0:
        AtWorkNow(TessukMotion::Scrub);
        // Two timers run side by side: brainTimer ends a spell of scrubbing after 15 to 78 frames,
        // and workTimer allows a turn to the other side after 240 to 303.
        brainTimer = WorkTime(15);
        workTimer = WorkTime(240);
        return 2;
    case 1:
        if (m == TessukMotion::Idle) {
            nextMotion = TessukMotion::Scrub;
        } else if (m == TessukMotion::Crouch && gFrameCounter > workTimer) {
            workTimer = WorkTime(240);
            nextMotion = TessukMotion::CrouchTurn;
        } else if (m == TessukMotion::Crouch && gFrameCounter > brainTimer) {
            if (const int16_t r = MoodyPause(); r != -1) {
                return r;
            }
            brainTimer = WorkTime(35);
            nextMotion = TessukMotion::Scrub;
        } else if (m == TessukMotion::Scrub) {
            return 2;
        }
        return 1;
    case 2:
        if (m == TessukMotion::Idle) {
            nextMotion = TessukMotion::Scrub;
        } else if (m == TessukMotion::Crouch) {
            if (gFrameCounter > brainTimer) {
                brainTimer = WorkTime(15);
                return 1;
            }
            // A crouch seen before the timer has passed does not end the spell: the scrub is
            // started again at once. Only a later crouch leads to the pause.
            AtWorkNow(TessukMotion::Scrub);
        }
        // A loud noise holds the worker in sub-state 5 for 15 to 78 frames, where it can still
        // answer the hero.
        if (EventNear(Event::LoudNoise, false)) {
            brainTimer = WorkTime(15);
            return 5;
        }
        return 2;
    case 3:
        if (const int16_t r = WorkTalk(word); r != -1) {
            return r;
        }
        if (gFrameCounter <= brainTimer && nextMotion == -1) {
            if (m == TessukMotion::Duck) {
                nextMotion = TessukMotion::Crouch;
            } else if (m == TessukMotion::Crouch) {
                nextMotion = TessukMotion::CrouchToStand;
            }
        }
        return 3;
    case 4: return SighDone(1);
    case 5: return gFrameCounter > brainTimer ? 1 : 5;
    case 6:
        if (gFrameCounter > brainTimer) {
            nextMotion = TessukMotion::Crouch;
            brainTimer = WorkTime(15);
            workTimer = WorkTime(240);
            // Coming out of a duck sets health to exactly one, but a worker at zero or below is
            // left as it is and not revived.
            if (health > 0) {
                health = kFixedOne;
            }
            return 2;
        }
        return 6;
    case 7: return AfterHit(7);
    default: return 0;
    }
}

// Sub-state 0 turns the wheel, 1 leaves it for other work, 2 talks, and 3 to 5 duck and come back.
int16_t Tessuk::B_WheelWorker()
{
    int16_t word = -1;
    if (const int16_t r = WorkStart(2, &word); r != -1) {
        return r;
    }
    const int16_t sub = brainSubState;
    const int16_t m = currentMotion;
    // Only the two ducking sub-states are excepted, so a warning breaks off a talk here, unlike
    // with the chiseller. WorkStart then drops the claim on the next pass.
    if ((word == kWordLookOut || EventNear(Event::ShotOrExplosion, false)) && sub != 3 && sub != 4) {
        return 3;
    }
    switch (sub) {
    case 0:
        if (AddressedBy(word)) {
            return AnswerHero(2);
        }
        if (flagsA & TessukFlagA::LeavesWheelOnSwitch) {
            MapRecord wheel;
            WheelRecordAt(x, y, &wheel);
            // A delay of 0 means the countdown has not begun. With the switch seen on at frame
            // 500, it is set to 520 and the worker leaves at 521; sub-state 1 then holds until
            // after frame 566.
            if (wheelSwitchDelay == 0 && WheelSwitchOn(wheel)) {
                wheelSwitchDelay = gFrameCounter + 20;
            }
            if (wheelSwitchDelay != 0 && gFrameCounter > wheelSwitchDelay) {
                // Set back to 0 so that a later spell at the wheel can start its own countdown.
                wheelSwitchDelay = 0;
                flagsA &= uint16_t(~TessukFlagA::ClaimedWheel);
                brainTimer = gFrameCounter + 45;
                return 1;
            }
        }
        return 0;
    case 1:
        if (m == TessukMotion::Crouch && gFrameCounter > brainTimer) {
            brain = HasChisel() ? TessukBrain::Chiselling : TessukBrain::Scrubbing;
            return 0;
        }
        // Any other motion goes to idle first and then down to the crouch, where the new brain
        // takes over once the timer has passed too.
        if (m == TessukMotion::Idle) {
            nextMotion = TessukMotion::StandToCrouch;
        } else if (m != TessukMotion::Crouch && m != TessukMotion::StandToCrouch) {
            nextMotion = TessukMotion::Idle;
        }
        return 1;
    case 2:
        flagsA &= uint16_t(~TessukFlagA::ClaimedWheel);
        if (gFrameCounter > brainTimer && m == TessukMotion::Idle) {
            brain = TessukBrain::Listening;
            ReleaseAddressed();
            return 0;
        }
        if (m == TessukMotion::TurnWheel && nextMotion == -1) {
            nextMotion = TessukMotion::Idle;
        }
        return 2;
    case 3:
        // The way down goes from turning to idle to crouch, one motion at a time, and the duck
        // starts from the crouch.
        if (m == TessukMotion::Idle) {
            nextMotion = TessukMotion::Crouch;
        } else if (m == TessukMotion::Crouch) {
            return DuckAWhile(4);
        } else if (m == TessukMotion::TurnWheel) {
            nextMotion = TessukMotion::Idle;
        }
        return 3;
    case 4: return AfterDuck(4, 5);
    case 5:
        // The same way back up. Sub-state 0 resumes only when the wheel is really being turned
        // again.
        if (m == TessukMotion::Idle) {
            nextMotion = TessukMotion::WheelStart;
        } else if (m == TessukMotion::Crouch) {
            nextMotion = TessukMotion::Idle;
        } else if (m == TessukMotion::TurnWheel) {
            return 0;
        }
        return 5;
    default: return 0;
    }
}

// The lever worker's answer to the hero's word, or to his consoling, a while later (sub-state 3).
int16_t Tessuk::LeverAnswer(int16_t word)
{
    // The voice is picked now because sub-state 3 speaks on a later frame and no longer has this
    // word.
    answerVoice = LeverAnswerVoice(word);
    brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 20;
    return 3;
}

// Shares sub-state 3 with LeverAnswer but leaves pendingStimulus set, and that is how sub-state 3
// tells consoling from a word.
int16_t Tessuk::LeverConsoled()
{
    brainTimer = gFrameCounter + 20;
    return 3;
}

// This brain does not go through WorkStart, so it has no portal search, mood events or switch
// anger. Sub-states 1 and 2 pull the lever, 3 answers, 4 and 5 work a wheel, and 6 and 7 follow a
// hit.
int16_t Tessuk::B_LeverWorker()
{
    const int16_t word = HeardWord();
    const bool consoled = pendingStimulus == TessukStimulus::Consoled;
    const bool spoken = HeroWord(word) && HeroAtMyScale();
    const int16_t sub = brainSubState;
    switch (sub) {
    case 0:
        if (!IsIdle()) {
            nextMotion = TessukMotion::Idle;
            return 0;
        }
        // The worker stays in sub-state 0 until the hero says a word from 9 to 24, at whatever
        // scale. The flag is then cleared, so the wait happens once.
        if (flagsA & TessukFlagA::WaitsForWord) {
            if (!HeroWord(word)) {
                return 0;
            }
            flagsA &= uint16_t(~TessukFlagA::WaitsForWord);
        }
        brainTimer = gFrameCounter + Math_Random(30, 45);
        StartListening();
        // A wheel record at the worker's own position sends it to the wheel; otherwise it works
        // the lever.
        return WheelRecordAt(x, y, nullptr) ? 4 : 1;
    case 1:
        if (consoled) {
            return LeverConsoled();
        }
        if (spoken) {
            return LeverAnswer(word);
        }
        if (gFrameCounter > brainTimer) {
            // The lever is looked for one block ahead and one block up. If none is there, the
            // worker still passes through sub-state 2 and tries again after another wait.
            const int32_t block = Block();
            if (AnimatedObject* lever =
                    FindObjectOfTypeAt(int16_t(ObjectType::Lever), Fx16(x + Ahead(block)), Fx16(y - block))) {
                nextMotion = TessukMotion::PullLever;
                static_cast<LeverBase*>(lever)->Pull(x < lever->x ? 1 : 0);
            }
            return 2;
        }
        return 1;
    case 2:
        if (currentMotion == TessukMotion::Idle) {
            // Level 10 uses a fixed wait of 90 frames between pulls in place of the random one.
            brainTimer = gFrameCounter + (gMapManager.level == 10 ? 90 : Math_Random(30, 45));
            return 1;
        }
        return 2;
    case 3:
        if (gFrameCounter <= brainTimer) {
            return 3;
        }
        // Consoling wins over a word. TakeResponse comes first because it provides the response
        // read below, and the stimulus is cleared so it is answered once. A negative voice means
        // silence.
        if (consoled) {
            TakeResponse(TessukStimulus::Consoled);
            pendingStimulus = TessukStimulus::None;
            if (response->voice >= 0) {
                PlayVoice(response->voice);
            }
            nextMotion = response->motion;
            brain = TessukBrain::Listening;
            return 7;
        }
        nextMotion = TessukMotion::Speak4;
        PlayVoice(answerVoice);
        brainTimer = gFrameCounter + Math_Random(30, 45);
        return WheelRecordAt(x, y, nullptr) ? 4 : 1;
    case 4:
        if (gFrameCounter > brainTimer) {
            nextMotion = TessukMotion::WheelStart;
            return 5;
        }
        return 4;
    case 5:
        // At the wheel it stops first, then answers as in sub-state 1 (the word before the consoling here).
        if (spoken || consoled) {
            nextMotion = TessukMotion::Idle;
            return spoken ? LeverAnswer(word) : LeverConsoled();
        }
        return 5;
    case 6:
        // After the 60 frames set by AfterHit, the worker rises from duck to crouch to idle, and
        // only then starts over at 0.
        if (gFrameCounter > brainTimer) {
            if (currentMotion == TessukMotion::Idle) {
                return 0;
            }
            if (currentMotion == TessukMotion::Crouch) {
                nextMotion = TessukMotion::Idle;
            } else if (currentMotion == TessukMotion::Duck) {
                nextMotion = TessukMotion::Crouch;
            }
        }
        return 6;
    case 7: return AfterHit(7);
    default: return 0;
    }
}

// The power giver's time to speak, once idle: it turns to the hero first.
bool Tessuk::ReadyToSpeak(bool idle, bool facing)
{
    // The frame equal to the timer already counts as due here, while most waits in these brains
    // need a later one.
    if (gFrameCounter < brainTimer || !idle) {
        return false;
    }
    if (!facing) {
        // The turn is only queued; the caller stays in its sub-state and asks again until the
        // worker faces the hero.
        nextMotion = TessukMotion::Turn;
        return false;
    }
    return true;
}

// Sub-state 1 calls to the hero, 2 waits for a word, 3 answers a hello, 4 and 5 shrug, 6 to 9
// chant and hand over the power, and 10 marks the offer as done.
int16_t Tessuk::B_PowerGiver()
{
    Kiv* hero = Kiv_Get();
    const bool heroHere = hero && gMapManager.IsPointInCamera(hero->level, hero->path, Fx16(hero->x), Fx16(hero->y), 0);
    const bool heroPowered = hero && hero->powerExpiry != 0;
    const bool idle = IsIdle();
    const bool facing = hero && IsFacing(hero);
    switch (brainSubState) {
    case 0:
        if (!heroHere) {
            return 0;
        }
        // The offer is opened afresh on each visit to sub-state 0, but a hero who already has a
        // power closes it at once.
        flagsB &= uint16_t(~TessukFlagB::OfferDone);
        brainTimer = gFrameCounter + 60;
        nextMotion = TessukMotion::Idle;
        if (heroPowered) {
            flagsB |= TessukFlagB::OfferDone;
            return 2;
        }
        return 1;
    case 1:
        if (!ReadyToSpeak(idle, facing)) {
            return 1;
        }
        PlayVoice(3);
        nextMotion = TessukMotion::Speak3;
        brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 150;
        return 2;
    case 2: {
        // With OffersPower set, the power is given without waiting for a word.
        if ((flagsA & TessukFlagA::OffersPower) && InCamera() && heroHere && !heroPowered) {
            brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 20;
            return 6;
        }
        const int16_t word = HeardWord();
        if (word >= 0) {
            brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 20;
            return word == int16_t(SpokenWord::KivHello) ? 3 : 4;
        }
        // With no word by the deadline, sub-state 5 shrugs and goes back to 1 to call again.
        // OfferDone stops this round.
        if (!(flagsB & TessukFlagB::OfferDone) && gFrameCounter > brainTimer) {
            return 5;
        }
        return 2;
    }
    case 3:
        if (!ReadyToSpeak(idle, facing)) {
            return 3;
        }
        // A hero who already has a power gets voice 3, and sub-state 6 then returns to 2 without a
        // chant.
        PlayVoice(heroPowered ? 3 : 12);
        nextMotion = TessukMotion::Speak3;
        return 6;
    case 4:
    case 5:
        if (!ReadyToSpeak(idle, facing)) {
            return brainSubState;
        }
        nextMotion = TessukMotion::Shrug;
        if (brainSubState == 5) {
            brainTimer = gFrameCounter + Tessuk_NextAnswerDelay() + 20;
            return 1;
        }
        return 2;
    case 6:
        if (!idle) {
            return 6;
        }
        // The power is tested again because it may have changed since the hello was heard.
        if (heroPowered) {
            return 2;
        }
        nextMotion = TessukMotion::Chant;
        brainTimer = gFrameCounter + 30;
        return 7;
    case 7:
        // A chant asked for at frame 100 flickers at 131, sends out the rings at 147 and gives the
        // power at 178, if the brain runs on every frame.
        if (gFrameCounter > brainTimer) {
            if (powerRingKind == 11) {
                // If the allocation fails there is simply no flicker, and the giving of the power
                // goes on.
                new (std::nothrow) ColourFlicker(this, 10, 255, 255, 32);
            } else {
                new (std::nothrow) ColourFlicker(this, 10, 255, 128, 128);
            }
            brainTimer = gFrameCounter + 15;
            return 8;
        }
        return 7;
    case 8:
        if (gFrameCounter > brainTimer) {
            // Without this link there are no rings, but the power is still given in sub-state 9.
            // One ring starts at the middle of the worker's box, the other at the middle of the
            // hero's.
            if (gKivLinks.expandingRing) {
                const ObjectBox mine = GetBoundingBox(1);
                gKivLinks.expandingRing(Fx16(Units((mine.left + mine.right) / 2)),
                                        Fx16(Units((mine.top + mine.bottom) / 2)), powerRingKind, scale);
                if (hero) {
                    const ObjectBox his = hero->GetBoundingBox(1);
                    GameObject* ring = gKivLinks.expandingRing(Fx16(Units((his.left + his.right) / 2)),
                                                               Fx16(Units((his.top + his.bottom) / 2)),
                                                               int16_t(powerRingKind == 11 ? 13 : 3), hero->scale);
                    // The cast gives null for a missing ring or one of another type, so Follow is
                    // called only on a ring that supports it.
                    if (auto* follower = dynamic_cast<ExpandingRingBase*>(ring)) {
                        follower->Follow(hero);
                    }
                }
            }
            brainTimer = gFrameCounter + 30;
            return 9;
        }
        return 8;
    case 9:
        if (gFrameCounter > brainTimer) {
            if (hero) {
                // powerExpiry is a frame number, not a length, and a duration of 0 selects the
                // default. Any other test for a powered hero in this brain relies on it being
                // nonzero.
                hero->powerExpiry = gFrameCounter + (powerDuration ? powerDuration : kDefaultPowerDuration);
                hero->destroyerPower = 0;
                if (powerRingKind == 11) {
                    hero->kivFlags |= KivFlag::TessukPower;
                }
            }
            nextMotion = TessukMotion::Idle;
            return 10;
        }
        return 9;
    case 10:
        flagsB |= TessukFlagB::OfferDone;
        return 2;
    default: return 0;
    }
}

// At equal x the answer is false for both facings. B_ToPortal sends a worker that starts within a
// block of the portal to sub-state 4 first.
bool Tessuk::IsPortalAhead(const BirdPortal* portal) const
{
    return FacesLeft() ? portal->x < x : portal->x > x;
}

// Sub-state 0 waits for the portal to open, 1 adds a short delay, 2 runs to it, 3 jumps, and 4
// first runs clear when the worker stands too close.
int16_t Tessuk::B_ToPortal()
{
    BirdPortal* p = Portal();
    // The portal's floor is where a worker stands to go in; the reach up and down is measured from it.
    if (!p || (p->flags & ObjectFlag::Dead) ||
        std::abs(int64_t(p->floorY) - y) > int64_t(Math_FixedMul(kFixed(60), scale))) {
        // The whole link is undone here: the count is left and the id goes back to -1, so
        // FindPortal can search again later.
        LeavePortalCount();
        portalId = -1;
        nextMotion = TessukMotion::Idle;
        brain = TessukBrain::Listening;
        return 7;
    }
    const int16_t m = currentMotion;
    const int32_t block = Block();
    // Leads the worker towards standing one motion at a time, for example from duck to crouch to
    // upright. True means a step was queued and the caller should wait.
    auto settle = [&]() {
        if (m == TessukMotion::Crouch) {
            nextMotion = TessukMotion::CrouchToStand;
        } else if (m == TessukMotion::Chisel) {
            nextMotion = TessukMotion::Idle;
        } else if (m == TessukMotion::Duck) {
            nextMotion = TessukMotion::Crouch;
        } else {
            return false;
        }
        return true;
    };
    switch (brainSubState) {
    case 0:
        if (p->IsOpen()) {
            // The extra 0 to 7 frames let workers called by the same portal set off at different
            // moments.
            brainTimer = gFrameCounter + (Tessuk_RandomByte() & 7);
            return 1;
        }
        return 0;
    case 1:
        if (gFrameCounter > brainTimer) {
            // Within one block there is no room for the run-up, so the worker goes to 4 to gain
            // distance.
            return std::abs(int64_t(p->x) - x) <= block ? 4 : 2;
        }
        return 1;
    case 2:
        if (settle()) {
            return 2;
        }
        if (m == TessukMotion::Idle || m == TessukMotion::Walk) {
            nextMotion = IsPortalAhead(p) ? TessukMotion::Run : TessukMotion::Turn;
        } else if (m == TessukMotion::Run) {
            // A worker that has run past the portal turns while running. The jump is made only
            // when the portal found ahead is the linked one, not another nearby.
            if (!IsPortalAhead(p)) {
                nextMotion = TessukMotion::RunTurn;
            } else if (FindPortalAhead(3) == p) {
                nextMotion = TessukMotion::RunJump;
                return 3;
            }
        }
        return 2;
    // Nothing in this table leads out of the jump; only the portal check at the top can end it.
    case 3: return 3;
    case 4:
        if (settle()) {
            return 4;
        }
        if (m == TessukMotion::Idle || m == TessukMotion::Walk) {
            // For side 0 outward means facing right, for other sides facing left. The worker runs
            // that way until it is more than a block off, then sub-state 2 turns it round.
            const bool outward = (p->side == 0 && !FacesLeft()) || (p->side != 0 && FacesLeft());
            nextMotion = outward ? TessukMotion::Run : TessukMotion::Turn;
        } else if (m == TessukMotion::Run && std::abs(int64_t(p->x) - x) > block) {
            return 2;
        }
        return 4;
    default: return 0;
    }
}

int16_t Tessuk::B_Sick()
{
    const int16_t word = HeardWord();
    // While this reports torture at a point 50 scaled units above the worker's feet position, the
    // brain stands still and gathers no stimuli.
    if (gTessukLinks.torturedAt && gTessukLinks.torturedAt(Fx16(x), Fx16(y - Math_FixedMul(kFixed(50), scale)))) {
        return brainSubState;
    }
    const bool inside = InCamera();
    if (inside) {
        const struct {
            Event kind;
            int16_t column;
        } stimuli[] = {{Event::TessukHurt, TessukStimulus::TessukHurt},
                       {Event::GuardDied, TessukStimulus::GuardDied},
                       {Event::HeroExclaims, TessukStimulus::HeroExclaims},
                       {Event::HeroDied, TessukStimulus::HeroDied},
                       {Event::ShotOrExplosion, 2}};
        // There is room for one stimulus, and later rows overwrite earlier ones: a hurt worker and
        // the hero's death in the same pass leave HeroDied.
        for (const auto& s : stimuli) {
            if (EventNear(s.kind, false)) {
                pendingStimulus = s.column;
            }
        }
        if (!(flagsA & TessukFlagA::HeroExclaimed)) {
            // The flag is set only when the hero has no voice waiting, so nothing queued is
            // replaced and the try is repeated until it succeeds once.
            if (Kiv* hero = Kiv_Get(); hero && hero->pendingVoice == -1) {
                flagsA |= TessukFlagA::HeroExclaimed;
                hero->pendingVoice = 28;
                hero->pendingVoiceFrame = gFrameCounter + 10;
            }
        }
    }
    const int16_t m = currentMotion;
    switch (brainSubState) {
    case 0:
        if (m == TessukMotion::Crouch) {
            StartListening();
            // A sick worker can be possessed only from the time it has crouched, and the flag is
            // taken away again when it recovers.
            creatureFlags |= CreatureFlag::Possessable;
            return 1;
        }
        nextMotion = TessukMotion::StandToCrouch;
        return 0;
    case 1: {
        if (m == TessukMotion::Fall) {
            return 0;
        }
        if (m == TessukMotion::Duck) {
            nextMotion = TessukMotion::Crouch;
            return 1;
        }
        if (m != TessukMotion::Crouch) {
            return 1;
        }
        // This brain does not change the mood itself before this point except through
        // TakeResponse; a mood other than Sick is read as the cure and starts the recovery in
        // sub-state 3.
        if (mood != TessukMood::Sick) {
            creatureFlags &= uint16_t(~CreatureFlag::Possessable);
            nextMotion = TessukMotion::Idle;
            new (std::nothrow) ColourFlicker(this, 8, 155, 255, 32);
            return 3;
        }
        int16_t column = -1;
        // A stored stimulus goes before a word and is cleared as it is taken. Words outside the
        // lists, such as 11 or 24, leave the column at -1 and are ignored.
        if (pendingStimulus != TessukStimulus::None) {
            column = pendingStimulus;
            pendingStimulus = TessukStimulus::None;
        } else if (word == 3) {
            column = TessukStimulus::Fart;
        } else if ((word >= 5 && word <= 10) || word == 12 || (word >= 21 && word <= 23) ||
                   (word >= 27 && word <= 29) || word == 31) {
            column = TessukStimulus::Wait;
        }
        if (column < 0) {
            return 1;
        }
        const int16_t sub = TakeResponse(column);
        // The response is read only after TakeResponse has set it. Voice 14 comes after a flat 20
        // frames, the others after the drawn delay as well.
        brainTimer = gFrameCounter + (response->voice == 14 ? 20 : Tessuk_NextAnswerDelay() + 20);
        resumeSubState = 1;
        // A result of 0 means there is nothing to say, so the worker stays in 1 and the timer goes
        // unused.
        return sub != 0 ? 2 : 1;
    }
    case 2:
        if (gFrameCounter > brainTimer) {
            // A missing response or voice -1 skips the sound, but the duck still follows, and
            // sub-state 1 brings the worker back to the crouch.
            if (response && response->voice != -1) {
                PlayVoice(response->voice);
            }
            nextMotion = TessukMotion::Duck;
            return resumeSubState;
        }
        return 2;
    case 3:
        if (m == TessukMotion::Idle) {
            PlayVoice(7);
            nextMotion = TessukMotion::Speak4;
            if (gKivLinks.sparkSpray) {
                // The offset points away from the facing: a worker looking left gets the sparks 12
                // scaled units to its right.
                const int32_t behind = FacesLeft() ? Math_FixedMul(kFixed(12), scale)
                                                   : -Math_FixedMul(kFixed(12), scale);
                gKivLinks.sparkSpray(Fx16(x + behind), Fx16(y - Math_FixedMul(kFixed(24), scale)), scale / 2, 3, 32, 128,
                                     32);
            }
            return 4;
        }
        return 3;
    case 4:
        if (m == TessukMotion::Idle) {
            // Once the recovery remark is over, the worker leaves this brain and starts Listening
            // from its first sub-state.
            brain = TessukBrain::Listening;
            return 0;
        }
        return 4;
    default: return 0;
    }
}
