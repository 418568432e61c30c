// The guard's brains: the table the saved brain indexes, the brains that end a guard, the brain of a guard the
// hero took over, the guarding brains (watch, patrol, listen, challenge, shoot, chase, alarm, gloat) and the
// steps that enter them. Each brain sets what the guard wants; its motions carry it out.
#include "creatures/grel/Grel.h"

#include "effects/EffectAnimation.h"
#include "effects/ScreenShake.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "engine/sound/AmbientSounds.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <new>

namespace {

// Brain timers are absolute frame numbers: a wait is stored as Now() plus a count of frames and is
// over once Now() has reached or passed it.
int32_t Now()
{
    return gFrameCounter;
}

// Each call moves the shared random index on, so adding, dropping or reordering a roll changes
// what every later reader of the table gets.
uint8_t NextRandomByte()
{
    return gRandomTable[gRandomIndex++];
}

bool Posted(Event kind)
{
    return EventBoard_Get(kind) != nullptr;
}

bool Placing()
{
    return Posted(Event::HeroPlacing);
}

bool IsType(const GameObject* o, ObjectType t)
{
    return o && o->type == uint16_t(t);
}

// Null and objects that are not creatures count as visible, so a caller that needs a real target
// has to test the pointer separately.
bool IsInvisible(const GameObject* o)
{
    const auto* c = dynamic_cast<const Creature*>(o);
    return c && (c->creatureFlags & CreatureFlag::Invisible);
}

// The hero's health is gone (no hero: alive).
bool HeroDead()
{
    const Kiv* hero = Kiv_Get();
    return hero && hero->health <= 0;
}

// Null and objects without health count as alive.
bool IsDead(const GameObject* o)
{
    const auto* c = dynamic_cast<const Creature*>(o);
    return c && c->health <= 0;
}

// A suspicious noise, else a loud one: the sender found.
GameObject* SuspiciousOrLoud()
{
    GameObject* s = EventBoard_Get(Event::SuspiciousNoise);
    return s ? s : EventBoard_Get(Event::LoudNoise);
}

bool SenderInCamera(const GameObject* o)
{
    const auto* a = dynamic_cast<const AnimatedObject*>(o);
    return a && gMapManager.IsPointInCamera(a->level, a->path, Fx16(a->x), Fx16(a->y), 0);
}

// -1 stands for "no scale", so a null or scaleless sender fails the comparison with the guard's
// own scale.
int32_t ScaleOf(const GameObject* o)
{
    const auto* a = dynamic_cast<const AnimatedObject*>(o);
    return a ? a->scale : -1;
}

} // namespace

// ---- The table ----

int16_t Grel::RunBrain()
{
    // The returned value must end up in brainSubState: B_Possessed, B_FallToDeath and B_RunPast
    // read their current step from there. The brains that return one fixed number keep their
    // progress in brainTimer and the motions instead. A brain index without a case leaves the
    // sub-state as it is.
    switch (brain) {
    case GrelBrain::Dying: return B_Dying();
    case GrelBrain::Destroyed: return B_Destroyed();
    case GrelBrain::Possessed: return B_Possessed();
    case GrelBrain::FallToDeath: return B_FallToDeath();
    case GrelBrain::FollowCommander: return B_FollowCommander();
    case GrelBrain::Spare5: return 301;
    case GrelBrain::Spare6: return 303;
    case GrelBrain::Challenge: return B_Challenge();
    case GrelBrain::Spare8: return 300;
    case GrelBrain::Spare9: return 304;
    case GrelBrain::Gloat: return B_Gloat();
    case GrelBrain::PauseBeforeGloat: return B_PauseBeforeGloat();
    case GrelBrain::TurnThenGo: return B_TurnThenGo();
    case GrelBrain::Charge: return B_Charge();
    case GrelBrain::RaiseAlarm: return B_RaiseAlarm();
    case GrelBrain::PatrolPause: return B_PatrolPause();
    case GrelBrain::Search: return B_Search();
    case GrelBrain::Chase: return B_Chase();
    case GrelBrain::WaitThenChase: return B_WaitThenChase();
    case GrelBrain::TurnAround: return B_TurnAround();
    case GrelBrain::ApproachTessuk: return B_ApproachTessuk();
    case GrelBrain::PatrolWalk: return B_PatrolWalk();
    case GrelBrain::TurnToNoise: return B_TurnToNoise();
    case GrelBrain::Listen: return B_Listen();
    case GrelBrain::BeatTessuk: return B_BeatTessuk();
    case GrelBrain::Reply: return B_Reply();
    case GrelBrain::Spare26: return 129;
    case GrelBrain::Spare27: return 128;
    case GrelBrain::ShootAtForeground: return B_ShootAtForeground();
    case GrelBrain::Shoot: return B_Shoot();
    case GrelBrain::AimAtForeground: return B_AimAtForeground();
    case GrelBrain::Wake: return B_Wake();
    case GrelBrain::StandGuard: return B_StandGuard();
    case GrelBrain::Patrol: return B_Patrol();
    case GrelBrain::Sleep: return B_Sleep();
    case GrelBrain::RunPast: return B_RunPast();
    default: return brainSubState;
    }
}

// ---- Shared steps ----

int16_t Grel::HearWord()
{
    // Returns a word once: the guard remembers the ring position it last read. -1 means nothing to
    // hear, -2 means the memory still holds a word that this guard has already taken. If several
    // words were pushed since the last call, the last one is returned and the others are skipped.
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 6) || !gWordMemory) {
        return -1;
    }
    if (gWordMemory->ringPos == wordCounter) {
        return gWordMemory->lastWord == -1 ? -1 : -2;
    }
    wordCounter = gWordMemory->ringPos;
    return gWordMemory->lastWord;
}

void Grel::HandBack()
{
    // Does nothing unless this guard is the controlled character, so the ending brains can call it
    // freely. The camera asked for is the one OnPossessed stored.
    if (gControlledCharacter != this) {
        return;
    }
    Music_Request(MusicMood::None, this, 0, 0);
    ControlledCharacter_HandBack();
    gMapManager.RequestChange(possessLevel, possessPath, possessCamera, 0, 0, 0);
}

void Grel::ComputeReply()
{
    // Takes the newest word through the same wordCounter as HearWord, so a word answered here is
    // not new to HearWord afterwards. The results are GrelMotion indices, for example 21 SayHi, 25
    // SayNonsense, 29 SayRefuse and 31 SayShout; B_Reply plays the chosen one later.
    int16_t word = -1;
    if (gWordMemory && gWordMemory->ringPos != wordCounter) {
        wordCounter = gWordMemory->ringPos;
        word = gWordMemory->lastWord;
    }
    // Each use draws a fresh random byte and tests one bit of it, which picks between two answers.
    auto bit = [](int b) { return (NextRandomByte() >> b) & 1; };
    switch (word) {
    case 1:
    case 2: replyMotion = bit(2) ? 27 : 25; break;
    case 3:
    case 4:
    case 8:
    case 14:
    case 15:
    case 29:
    case 34: replyMotion = 31; break;
    case 5: replyMotion = 25; break;
    case 6: replyMotion = bit(2) ? 28 : 29; break;
    case 7: replyMotion = 27; break;
    case 9:
    case 27: replyMotion = 21; break;
    case 10:
    case 12: replyMotion = bit(3) ? 25 : 27; break;
    case 21:
    case 22:
    case 23:
    case 24:
    case 28:
    case 33: replyMotion = 29; break;
    // Word 11 has no case of its own and lies within 1 to 35, so it gets 24 (SayLaugh). With no
    // new word the value is -1, which gives 29 (SayRefuse).
    default: replyMotion = word >= 1 && word <= 35 ? 24 : 29; break;
    }
}

// The sender of a suspicious or loud noise of the guard's own scale, not the guard itself.
GameObject* Grel::NoiseOfOwnScale(bool needSenderInCamera) const
{
    // One sender is looked at: when a suspicious noise is posted but fails a test below, a loud
    // noise posted beside it is not tried.
    GameObject* s = SuspiciousOrLoud();
    if (!s || s == this || ScaleOf(s) != scale || (needSenderInCamera && !SenderInCamera(s))) {
        return nullptr;
    }
    return s;
}

// A shot or explosion by the intruder of the guard's scale in view: challenge when facing it, else turn.
bool Grel::ShotByIntruder(int16_t* outReaction)
{
    // True means that a new brain has already been entered, so the caller must return without
    // choosing anything else.
    GameObject* s = EventBoard_Get(Event::ShotOrExplosion);
    const AnimatedObject* i = Intruder();
    if (!s || s != i || i == this || ScaleOf(s) != scale || !SenderInCamera(s) || !InView() || Placing()) {
        return false;
    }
    if (IsFacing(i)) {
        StartChallenge();
    } else {
        StartTurnAround();
    }
    if (outReaction) {
        *outReaction = 1;
    }
    return true;
}

bool Grel::AimAtForegroundCase() const
{
    // Holds for a guard that is not at full scale while the intruder is, with neither of them in
    // cover. The null test has to stay ahead of the read of the intruder's scale.
    const AnimatedObject* i = Intruder();
    return scale != kFixedOne && i && i->scale == kFixedOne && IsFacing(i) && !IsInHidingZone(i) &&
           !IsInvisible(i) && InView() && !IsInCover(i) && !IsInCover(this) && !Placing();
}

// ---- Entering steps ----

void Grel::StartPatrolWalk()
{
    // The walk must be queued before B_PatrolWalk runs, because that brain takes an idle guard
    // with no walk queued as stopped and would pause it at once. B_PatrolWalk runs in this same
    // frame and may already have moved on to another brain when it returns.
    nextMotion = GrelMotion::Walk;
    brain = GrelBrain::PatrolWalk;
    if (NearPatrolBound()) {
        PausePatrol();
    } else {
        B_PatrolWalk();
    }
    Music_Request(MusicMood::Tension, this, 0, 0);
}

void Grel::PausePatrol()
{
    // The wait depends on the side faced. With a minimum of 30 and a maximum of 50 the random part
    // is 0 to 19, so the pause lasts 30 to 49 frames. Equal limits skip the roll, which also
    // avoids a remainder by zero. The random part comes from one byte, so it is at most 255
    // frames.
    const bool left = GrelFacesLeft();
    const int16_t least = left ? fields.pauseLeftMin : fields.pauseRightMin;
    const int16_t most = left ? fields.pauseLeftMax : fields.pauseRightMax;
    brainTimer = Now() + least;
    if (most > least) {
        brainTimer += NextRandomByte() % (most - least);
    }
    nextMotion = GrelMotion::Idle;
    brain = GrelBrain::PatrolPause;
}

void Grel::StartTurnAround()
{
    Turn();
    brain = GrelBrain::TurnAround;
}

void Grel::StartChallenge()
{
    reserved[2] = 0;
    const AnimatedObject* i = Intruder();
    // A challengeWait of 0 means no warning: the guard attacks at once, by the shot along its own
    // plane at equal scale and by the aimed foreground shot otherwise. A null intruder also enters
    // here, since it counts as visible, and ends in a turn.
    if (fields.challengeWait == 0 && !IsInvisible(i)) {
        if (i && IsFacing(i)) {
            if (i->scale == scale) {
                StartShoot();
            } else {
                StartAimAtForeground();
            }
        } else {
            StartTurnAround();
        }
        return;
    }
    // Under rule 3 a fellow Grel is noted in sawGrel and left alone here. B_Patrol reads that
    // note: a Grel already noted is shot on sight there without another challenge.
    if (IsType(i, ObjectType::Grel) && fields.intruderRule == 3) {
        sawGrel = 1;
        ResumePatrol();
        return;
    }
    brain = GrelBrain::Challenge;
    nextMotion = GrelMotion::SayHaltAgain;
    brainTimer = Now() + fields.challengeWait;
}

void Grel::StartGloat()
{
    nextMotion = GrelMotion::SayLaugh;
    brain = GrelBrain::Gloat;
    // B_Gloat makes no further roll until these 45 frames are over, which leaves time for the
    // laugh.
    brainTimer = Now() + 45;
}

void Grel::StartPauseBeforeGloat()
{
    nextMotion = GrelMotion::Idle;
    brain = GrelBrain::PauseBeforeGloat;
    brainTimer = Now() + 15;
}

void Grel::StartWake()
{
    nextMotion = GrelMotion::WakeUp;
    brain = GrelBrain::Wake;
    Music_Request(MusicMood::Tension, this, 0, 0);
    if (!gPathData || !gPathData->IsBound()) {
        return;
    }
    // The guard holds a copy of its record's bytes, so the live record is looked up in the path
    // data by type and top-left corner. Its state is raised by one and wraps from 255 to 0.
    const MapRecord own(record, kGrelRecordSize);
    const int16_t sx = own.rect().left, sy = own.rect().top;
    if (MapRecord r = gPathData->FindRecordOfTypeAt(Units(sx), Units(sy), Units(sx), Units(sy), MapRecordType::Grel)) {
        r.SetState(uint8_t(r.state() + 1));
    }
}

void Grel::StartTurnThenGo()
{
    // Leaves brainTimer alone on purpose of the next step: B_TurnThenGo compares it after the turn
    // to decide between charging on and patrolling.
    Turn();
    brain = GrelBrain::TurnThenGo;
}

void Grel::StartCharge()
{
    // The run must be queued before B_Charge is called. With an idle guard and no motion queued,
    // B_Charge calls StartCharge again, and the two would call each other without end.
    nextMotion = GrelMotion::Run;
    brain = GrelBrain::Charge;
    B_Charge();
    Music_Request(MusicMood::Chase, this, 0, 0);
}

void Grel::StartRaiseAlarm()
{
    nextMotion = GrelMotion::SayCry;
    brain = GrelBrain::RaiseAlarm;
}

void Grel::StartWaitThenChase()
{
    brainTimer = Now() + fields.chaseWait;
    // Mirrors the sprite directly instead of queuing the turn motion, so the guard faces the
    // intruder from this frame on.
    if (const AnimatedObject* i = Intruder(); i && !IsFacing(i)) {
        anim.flags ^= AnimFlag::FlipX;
    }
    nextMotion = GrelMotion::Idle;
    brain = GrelBrain::WaitThenChase;
    Music_Request(MusicMood::Chase, this, 0, 0);
}

void Grel::ResumePatrol()
{
    // Turns when the patrol bound ahead lies within four blocks. If four blocks are 100 units, a
    // guard at 180 facing left with patrolLeft at 100 gets 80 <= 100 and turns; at 210 it gets 110
    // and walks on.
    const int32_t wx = Whole(x), reach = Whole(4 * Block());
    if ((GrelFacesLeft() && wx - reach <= patrolLeft) || (!GrelFacesLeft() && wx + reach >= patrolRight)) {
        StartTurnAround();
    } else {
        StartPatrolWalk();
    }
}

void Grel::StartTurnToNoise()
{
    // A loud noise together with an intruder who is neither hidden nor invisible is answered with
    // a word instead of a turn. StartListen makes the same exception.
    const AnimatedObject* i = Intruder();
    if (Posted(Event::LoudNoise) && i && !IsInHidingZone(i) && !IsInvisible(i)) {
        ComputeReply();
        StartReply();
        return;
    }
    Turn();
    brain = GrelBrain::TurnToNoise;
}

void Grel::StartListen()
{
    const AnimatedObject* i = Intruder();
    if (Posted(Event::LoudNoise) && i && !IsInHidingZone(i) && !IsInvisible(i)) {
        ComputeReply();
        StartReply();
        return;
    }
    nextMotion = GrelMotion::Idle;
    replyMotion = GrelMotion::SayRefuse;
    brain = GrelBrain::Listen;
    // B_Listen works out the start of the listening from this sum, so the timer and listenTime
    // have to stay in step.
    brainTimer = Now() + fields.listenTime;
}

void Grel::StartReply()
{
    // The reply is spoken on exactly this frame, which gives the turn below 20 frames to finish.
    brainTimer = Now() + 20;
    const AnimatedObject* i = Intruder();
    if (i && IsFacing(i)) {
        nextMotion = GrelMotion::Idle;
    } else {
        Turn();
    }
    brain = GrelBrain::Reply;
}

void Grel::StartShoot()
{
    nextMotion = GrelMotion::FireAhead;
    brain = GrelBrain::Shoot;
    // The burst is counted from zero each time the brain is entered; B_Shoot compares the count
    // with burstShots.
    shotCount = 0;
    Music_Request(MusicMood::Chase, this, 0, 0);
}

void Grel::StartAimAtForeground()
{
    nextMotion = GrelMotion::Idle;
    brainTimer = Now() + fields.foregroundShotWait;
    brain = GrelBrain::AimAtForeground;
    Music_Request(MusicMood::Chase, this, 0, 0);
}

// ---- The brains that end a guard ----

int16_t Grel::B_Dying()
{
    // The fade begins in the last 30 frames of the timer and runs on past it. If B_Possessed sets
    // the timer to 1060 at frame 1000, the shrinking starts at frame 1031. Taking 655 off a full
    // scale of 65536 brings it below zero after 101 frames.
    const bool visible = (anim.flags & AnimFlag::Visible) != 0;
    if (visible && brainTimer < Now() + 30) {
        scale -= 655;
        red = int16_t(std::max(0, red - 2));
        green = int16_t(std::max(0, green - 2));
        blue = int16_t(std::max(0, blue - 2));
        // Sparks and sound come every fifth frame and stop once the guard is down to about 30% of
        // full scale.
        if (scale > 19659 && Now() % 5 == 0) {
            Effect_SpawnSparkSpray(x + Math_Random(-24, 24) * scale, y - kFixed(6), scale / 2, 2, 128, 128, 128);
            // The pitch follows the size: 2200 at full scale, 1100 at half.
            Sfx_PlayPitched(SfxId::DeathFade, 25, int16_t(Math_FixedMul(kFixed(2200), scale) / kFixedOne),
                            kFixedOne);
        }
    }
    if (!visible) {
        flags |= ObjectFlag::Dead;
        return 116;
    }
    // While the player still controls this guard, leaving the camera does not remove it; shrinking
    // below zero does. Control goes back once the timer has passed.
    if (gControlledCharacter == this) {
        if (Now() > brainTimer) {
            HandBack();
        }
        // Tested again because HandBack may just have passed control on. In that case the ordinary
        // removal test below applies in the same frame.
        if (gControlledCharacter == this) {
            if (scale < 0) {
                flags |= ObjectFlag::Dead;
            }
            return 116;
        }
    }
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0) || scale < 0) {
        flags |= ObjectFlag::Dead;
    }
    return 116;
}

int16_t Grel::B_Destroyed()
{
    // Control is given back before the guard is marked dead, so that the player is not left
    // holding an object that is going away.
    HandBack();
    flags |= ObjectFlag::Dead;
    return 117;
}

int16_t Grel::B_FallToDeath()
{
    // Step 0 starts the cry, step 1 lets it fade over 60 frames and ends with the impact, and the
    // last step waits more than 30 frames before control goes back and the guard is removed.
    switch (brainSubState) {
    case 0:
        Grel_PlaySpeech(10, 0, voicePitch, this);
        brainTimer = Now() + 60;
        return 1;
    case 1: {
        const int32_t left = brainTimer - Now();
        if (left > 0) {
            // The cry repeats with 45, 30 and 15 frames left, at volumes 90, 60 and 30.
            if (left % 15 == 0) {
                Grel_PlaySpeech(10, int16_t(2 * left), voicePitch, this);
            }
            if (left == 6) {
                Sound_PlaySequenceStereo(SeqId::Gun, 1, 65, 65);
            }
            return 1;
        }
        Kiv_PlayMoveSound(15, 0, 0, this);
        new (std::nothrow) ScreenShake(0, 0);
        brainTimer = Now() + 30;
        return 2;
    }
    default:
        if (Now() > brainTimer) {
            HandBack();
            flags |= ObjectFlag::Dead;
        }
        return 2;
    }
}

// ---- The guard the hero took over ----

int16_t Grel::B_Possessed()
{
    // Steps 0 to 3 play the take-over: 30 frames of the shot motion, 20 frames idle, then a word
    // and 20 more frames. Step 4 is the lasting state, in which the guard can be used and can die.
    const int16_t step = brainSubState;
    const bool controlled = gControlledCharacter == this;
    // During steps 1 to 3 health is zero by design, so this flag is tested here on its own; the
    // last step tests it again after the health check.
    if (step >= 1 && step <= 3 && (creatureFlags & CreatureFlag::ClassBit1)) {
        Explode();
        return step;
    }
    // Once control is gone, the next reset removes the guard. Until then it stays in this brain.
    if (step >= 3 && Posted(Event::Reset) && !controlled) {
        flags |= ObjectFlag::Dead;
        return step;
    }
    switch (step) {
    case 0:
        Grel_PlaySpeech(10, 0, voicePitch, this);
        health = 0;
        currentMotion = GrelMotion::Shot;
        brainTimer = Now() + 30;
        burstFrame = Now() + 1000;
        if (fallOverFrame == 0) {
            fallOverFrame = Now() + 1000;
        }
        return 1;
    case 1:
        if (Now() >= brainTimer) {
            brainTimer = Now() + 20;
            currentMotion = GrelMotion::Idle;
            return 2;
        }
        return 1;
    case 2:
        if (Now() >= brainTimer) {
            if (NextRandomByte() & 1) {
                currentMotion = GrelMotion::SayHi;
                Grel_PlaySpeech(0, 0, voicePitch, this);
            } else {
                currentMotion = GrelMotion::SayLaugh;
                Grel_PlaySpeech(3, 0, voicePitch, this);
            }
            brainTimer = Now() + 20;
            return 3;
        }
        return 2;
    case 3:
        if (Now() >= brainTimer) {
            // Health must be back above zero before step 4 begins, since that step takes zero as
            // death and would enter the dying brain at once.
            health = kFixedOne;
            return 4;
        }
        return 3;
    default:
        if (health <= 0) {
            brain = GrelBrain::Dying;
            brainTimer = Now() + 60;
        } else if (creatureFlags & CreatureFlag::ClassBit1) {
            Explode();
        }
        return 4;
    }
}

void Grel::OnPossessed()
{
    creatureFlags |= CreatureFlag::Possessed;
    chantLatch = 1;
    // A guard that has a knock-back or its getting up queued keeps that motion; anything else
    // queued is replaced by idling.
    if (nextMotion != GrelMotion::KnockedBack && nextMotion != GrelMotion::GetUp) {
        nextMotion = GrelMotion::Idle;
    }
    brain = GrelBrain::Possessed;
    brainSubState = 0;
    // The player's present camera is kept so that HandBack can return to it.
    possessLevel = gMapManager.level;
    possessPath = gMapManager.path;
    possessCamera = gMapManager.camera;
    Music_Request(MusicMood::Possession, this, 1, 0);
}

void Grel::OnReleased()
{
    // The brain stays Possessed. With control gone, B_Possessed removes the guard at the next
    // reset.
    nextMotion = GrelMotion::Idle;
    brainTimer = Now() + 180;
    Music_Request(MusicMood::None, this, 0, 0);
}

// ---- Guarding ----

int16_t Grel::B_Patrol()
{
    // True means that the commander's call has put the guard into another brain, so nothing below
    // may override it. Most of the guarding brains stop here in the same way.
    if (HearsCommander()) {
        return 101;
    }
    const AnimatedObject* i = Intruder();
    const bool knownGrel = IsType(i, ObjectType::Grel) && sawGrel;
    if (Sighting(false) && !knownGrel) {
        StartChallenge();
    } else if (Sighting(false)) {
        StartShoot();
    } else if (HeroDead()) {
        // The timer holds back the reaction to noises, not the reaction to a sighting.
        StartGloat();
    } else if (NoiseOfOwnScale(false) && Now() >= brainTimer && !Placing()) {
        StartTurnAround();
    } else if (AimAtForegroundCase()) {
        StartAimAtForeground();
    } else {
        RemoveIfOutOfView();
    }
    return 101;
}

int16_t Grel::B_StandGuard()
{
    if (HearsCommander()) {
        return 103;
    }
    const AnimatedObject* i = Intruder();
    // The timer comes first: when the watch is over the guard goes on patrol even if a target
    // stands before it, and the patrol brain does its own looking. During the watch it shoots at a
    // target within one block, with no challenge.
    if (Now() >= brainTimer) {
        StartPatrolWalk();
    } else if (HeroDead()) {
        StartGloat();
    } else if (i && i != this && IsAtSameHeight(i) && IsFacing(i) && IsWithinX(Block(), i) && !IsInHidingZone(i) &&
               !IsInvisible(i) && !IsViewBlocked(i) && !Placing() && !IsType(i, ObjectType::Morbath)) {
        StartShoot();
    } else {
        RemoveIfOutOfView();
    }
    return 103;
}

int16_t Grel::B_Sleep()
{
    // Three grades of sound wake the guard. A near noise must lie within hearingRange blocks; a
    // loud noise or a scare works at any distance; both also need the timer to be over and the
    // guard in view. An alarm wakes it regardless of those two. While the hero is being placed
    // nothing does.
    if (!Placing()) {
        const int32_t reach = fields.hearingRange * Block();
        GameObject* near = EventBoard_GetNear(Event::SuspiciousNoise, Fx16(x), Fx16(y), layer);
        // A plain noise is looked up just when no suspicious one was found. A suspicious noise out
        // of reach therefore hides it.
        if (!near) {
            near = EventBoard_GetNear(Event::Noise, Fx16(x), Fx16(y), layer);
        }
        const auto* sender = dynamic_cast<const AnimatedObject*>(near);
        const bool ready = Now() >= brainTimer && InView();
        if ((sender && IsWithinX(reach, sender) && ready) ||
            ((Posted(Event::LoudNoise) || Posted(Event::Scare)) && ready) || Posted(Event::Alarm)) {
            StartWake();
            return 102;
        }
    }
    RemoveIfOutOfView();
    // RemoveIfOutOfView may have marked the guard dead just now, so the flag is read after it and
    // the ambient sound starts on the side where the guard lay.
    if (Has(ObjectFlag::Dead)) {
        const int16_t side = gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y));
        AmbientSounds_Start(side, 0);
    }
    return 102;
}

int16_t Grel::B_Wake()
{
    // Waking is not interrupted: the brain neither looks nor listens until the last frame.
    if (LastFrame()) {
        StartPatrolWalk();
    }
    return 0;
}

int16_t Grel::B_WaitThenChase()
{
    const AnimatedObject* i = Intruder();
    // During the wait the guard shoots as soon as it is in view with a visible intruder. After it,
    // the guard follows if the player is still on the same path and level, and is removed
    // otherwise.
    if (Now() < brainTimer) {
        if (InView() && i && !IsInvisible(i) && !IsType(i, ObjectType::Morbath)) {
            keepInView = 0;
            StartShoot();
        }
        return 122;
    }
    if (path != gMapManager.path || level != gMapManager.level) {
        flags |= ObjectFlag::Dead;
        return 122;
    }
    if (i && !IsFacing(i)) {
        anim.flags ^= AnimFlag::FlipX;
    }
    // Raised for the chase; a sighting in B_Chase or the end of B_Search lowers it again.
    keepInView = 1;
    nextMotion = GrelMotion::Run;
    brain = GrelBrain::Chase;
    return 122;
}

int16_t Grel::B_Chase()
{
    const AnimatedObject* i = Intruder();
    // A sighting wins over an obstacle ahead, and an obstacle over leaving the path. Being in view
    // without a sighting turns the chase into a search.
    if (InView() && Sighting(true) && i && i->anim.layer != 3 && i->anim.layer != 22) {
        keepInView = 0;
        StartChallenge();
    } else if (IsBlockedByStop(4)) {
        nextMotion = GrelMotion::Idle;
        brain = GrelBrain::PatrolPause;
        // One frame is enough: B_PatrolPause turns the guard round as soon as it stands still and
        // the timer has run out.
        brainTimer = Now() + 1;
    } else if (path != gMapManager.path || level != gMapManager.level || (!InView() && Posted(Event::Reset))) {
        flags |= ObjectFlag::Dead;
    } else if (InView()) {
        brain = GrelBrain::Search;
        brainTimer = Now() + fields.searchWait;
    }
    return 118;
}

int16_t Grel::B_Search()
{
    // No motion is queued here, so the guard goes on with its run from the chase until searchWait
    // is over, and then turns back.
    if (Now() < brainTimer) {
        if (IsBlockedByStop(4)) {
            nextMotion = GrelMotion::Idle;
            brain = GrelBrain::PatrolPause;
            brainTimer = Now() + 1;
        }
        return 119;
    }
    keepInView = 0;
    StartTurnAround();
    return 119;
}

int16_t Grel::B_PatrolPause()
{
    // The order of the tests is the order of importance: alarm, commander, sighting, dead hero,
    // shot, noise, foreground target. An alarmReaction of 0 switches the alarm off for this guard.
    const bool alarm = Posted(Event::Chanting) || Posted(Event::Alarm);
    if (alarm && !Placing() && fields.alarmReaction != 0) {
        StartRaiseAlarm();
        return 104;
    }
    if (HearsCommander()) {
        return 104;
    }
    if (Sighting(true)) {
        StartChallenge();
        return 104;
    }
    if (HeroDead()) {
        StartGloat();
        return 104;
    }
    if (ShotByIntruder(nullptr)) {
        return 104;
    }
    if (GameObject* s = NoiseOfOwnScale(true); s && InView() && !Placing()) {
        // Noises not made by the controlled character are ignored for bytes 192 to 255, a quarter
        // of the values. For the controlled character no byte is drawn.
        const bool ignored = s != gControlledCharacter && NextRandomByte() > 191;
        if (!ignored) {
            const AnimatedObject* i = Intruder();
            if (i && IsFacing(i)) {
                StartListen();
            } else {
                StartTurnToNoise();
            }
            return 104;
        }
    }
    if (AimAtForegroundCase()) {
        StartAimAtForeground();
        return 104;
    }
    // The turn waits until the guard really stands: idle, without speed and with the pause over.
    if (currentMotion != GrelMotion::Idle || vx != 0 || Now() < brainTimer) {
        RemoveIfOutOfView();
    } else {
        StartTurnAround();
    }
    return 104;
}

int16_t Grel::B_TurnAround()
{
    if (Posted(Event::Reset) && !InView()) {
        flags |= ObjectFlag::Dead;
        return 106;
    }
    if (HearsCommander()) {
        return 106;
    }
    // The second case catches a turn that ended outside this brain: standing idle with nothing
    // queued. Without it the guard would wait for a last turn frame that is not coming.
    const bool turned = currentMotion == GrelMotion::Turn && LastFrame();
    if (turned || (currentMotion == GrelMotion::Idle && nextMotion == -1)) {
        StartPatrolWalk();
        return 106;
    }
    GlanceBack(19);
    RemoveIfOutOfView();
    return 106;
}

int16_t Grel::B_PatrolWalk()
{
    const bool walking = currentMotion == GrelMotion::Walk || currentMotion == GrelMotion::WalkStart;
    if (Posted(Event::Alarm) && fields.alarmReaction != 0) {
        StartRaiseAlarm();
        return 108;
    }
    if (walking && NearPatrolBound()) {
        PausePatrol();
        return 108;
    }
    // Standing idle without a walk queued means the walk has ended, for whatever reason, and
    // counts as a pause just like a stop within two blocks ahead.
    if ((currentMotion == GrelMotion::Idle && nextMotion != GrelMotion::Walk) || IsBlockedByStop(2)) {
        PausePatrol();
        return 108;
    }
    if (HearsCommander()) {
        return 108;
    }
    if (Sighting(true)) {
        StartChallenge();
        return 108;
    }
    if (ShotByIntruder(nullptr)) {
        return 108;
    }
    const AnimatedObject* i = Intruder();
    // Tested before the alarm for chanting below, so a guard that has the chanter in front of it
    // shoots rather than calling for help.
    if (i && i != this && IsAtSameHeight(i) && IsFacing(i) && !IsViewBlocked(i) && Posted(Event::Chanting) &&
        InView() && !Placing()) {
        StartShoot();
        return 108;
    }
    if (Posted(Event::Chanting) && !Placing() && fields.alarmReaction != 0) {
        StartRaiseAlarm();
        return 108;
    }
    if (HeroDead()) {
        StartGloat();
        return 108;
    }
    if (NoiseOfOwnScale(true) && InView() && !Placing()) {
        if (i && IsFacing(i)) {
            StartListen();
        } else {
            StartTurnToNoise();
        }
    } else if (AimAtForegroundCase()) {
        StartAimAtForeground();
    } else if (currentMotion != GrelMotion::Idle && NextRandomByte() < uint8_t(fields.beatChance) &&
               FindTessukAhead(2)) {
        // Reached by a roll made each frame of walking: a beatChance of 64 passes for bytes 0 to
        // 63, one value in four, and 0 switches it off. The scan for a Tessuk runs after a passed
        // roll.
        nextMotion = GrelMotion::Idle;
        brain = GrelBrain::ApproachTessuk;
        brainTimer = Now() + 30;
    } else {
        RemoveIfOutOfView();
    }
    return 108;
}

int16_t Grel::B_TurnThenGo()
{
    if (Posted(Event::Reset) && !InView()) {
        flags |= ObjectFlag::Dead;
        return 107;
    }
    if (HearsCommander()) {
        return 107;
    }
    if (currentMotion == GrelMotion::Turn) {
        if (LastFrame()) {
            // The timer set by B_RaiseAlarm still counts: if time is left the guard goes on
            // charging, otherwise it returns to its patrol.
            if (Now() < brainTimer) {
                StartCharge();
            } else {
                StartPatrolWalk();
            }
            return 107;
        }
    } else if (LastFrame()) {
        Turn();
        return 107;
    }
    GlanceBack(12);
    RemoveIfOutOfView();
    return 107;
}

int16_t Grel::B_Charge()
{
    // A fast run turns four blocks before the patrol bound. If four blocks are 100 units and
    // patrolRight is 500, the guard turns from 401 on. The speed limit of 4 keeps a guard that is
    // just starting or braking out of this test.
    const int32_t wx = Whole(x), reach = Whole(4 * Block());
    const bool running = currentMotion == GrelMotion::Run;
    if ((running && vx > kFixed(4) && wx + reach > patrolRight) ||
        (running && vx < -kFixed(4) && wx - reach < patrolLeft) || IsBlockedByStop(4)) {
        StartTurnThenGo();
        return 109;
    }
    if (HearsCommander()) {
        return 109;
    }
    if (currentMotion != GrelMotion::Idle || nextMotion != -1) {
        if (Sighting(false)) {
            StartShoot();
        } else if (HeroDead()) {
            StartGloat();
        } else if (Now() < brainTimer) {
            RemoveIfOutOfView();
        } else {
            StartPatrolWalk();
        }
        return 109;
    }
    // Standing idle with nothing queued means the run was broken off, so it is started afresh.
    StartCharge();
    return 109;
}

int16_t Grel::B_RaiseAlarm()
{
    HearsCommander();
    if (currentMotion != GrelMotion::SayCry) {
        nextMotion = GrelMotion::SayCry;
        RemoveIfOutOfView();
    } else if (LastFrame()) {
        // The alarm is posted on the cry's last frame, so a guard stopped before that has warned
        // nobody. alarmReaction then serves as the length of the charge in frames.
        EventBoard_Post(Event::Alarm, this);
        brainTimer = Now() + fields.alarmReaction;
        const int32_t middle = (patrolLeft + patrolRight) / 2;
        // The charge should cross the patrol range. With bounds 100 and 500 the middle is 300: a
        // guard at 200 facing left looks away from it and turns first.
        const bool facesAway = GrelFacesLeft() ? Whole(x) < middle : Whole(x) > middle;
        if (facesAway) {
            StartTurnThenGo();
        } else {
            StartCharge();
        }
    } else {
        RemoveIfOutOfView();
    }
    return 115;
}

int16_t Grel::B_TurnToNoise()
{
    if (currentMotion == GrelMotion::Turn && LastFrame()) {
        StartListen();
        return 123;
    }
    if (HearsCommander()) {
        return 123;
    }
    GlanceBack(0);
    if (currentMotion != GrelMotion::Idle) {
        RemoveIfOutOfView();
    } else {
        Turn();
    }
    return 123;
}

int16_t Grel::B_Listen()
{
    // True on one frame, two after the start: listening from frame 1000 with a listenTime of 60
    // sets the timer to 1060, and the test holds at 1002. The grumble is therefore rolled once for
    // each listening and not every frame.
    if (Now() + fields.listenTime == brainTimer + 2 && Math_Random(0, 100) < fields.grumbleChance) {
        nextMotion = GrelMotion::SayRefuse;
    } else if (HearsCommander()) {
        return 124;
    }
    if (Sighting(true)) {
        StartChallenge();
        return 124;
    }
    if ((Posted(Event::Chanting) || Posted(Event::Alarm)) && fields.alarmReaction != 0 && !Placing()) {
        StartRaiseAlarm();
        return 124;
    }
    if (ShotByIntruder(nullptr)) {
        return 124;
    }
    GameObject* s = SuspiciousOrLoud();
    const auto* sender = dynamic_cast<const AnimatedObject*>(s);
    const bool fromIntruder = s && s == gControlledCharacter;
    if (sender && SenderInCamera(s) && InView() && !Placing()) {
        // A noise from the controlled character or a Tessuk in front at the same height is shot
        // at; an invisible controlled character is spared.
        if ((fromIntruder || IsType(s, ObjectType::Tessuk)) && IsAtSameHeight(sender) && IsFacing(sender) &&
            !(fromIntruder && IsInvisible(s))) {
            StartShoot();
            return 124;
        }
        // Noises from behind make the guard turn, except those of other Grels that the player does
        // not control.
        if ((fromIntruder || !IsType(s, ObjectType::Grel)) && !IsFacing(sender) && s != this) {
            StartTurnToNoise();
            return 124;
        }
    }
    if (Now() < brainTimer) {
        RemoveIfOutOfView();
    } else {
        StartPatrolWalk();
    }
    return 124;
}

int16_t Grel::B_Reply()
{
    HearsCommander();
    // The word is queued on this one frame if the guard is idle; one still turning then says
    // nothing. With the timer at 1020 it speaks at 1020 and goes back to its patrol from 1026.
    if (currentMotion == GrelMotion::Idle && Now() == brainTimer) {
        nextMotion = int16_t(replyMotion);
    }
    if (brainTimer < Now() - 5) {
        StartPatrolWalk();
    }
    return 128;
}

int16_t Grel::B_ApproachTessuk()
{
    if (currentMotion != GrelMotion::Idle) {
        return 128;
    }
    if (FindTessukAhead(1)) {
        // Bytes 100 to 255, about 61% of the values, give a word, chosen by a second byte; the
        // rest start the beating.
        if (NextRandomByte() > 99) {
            nextMotion = (NextRandomByte() & 1) ? GrelMotion::SayMoreNonsense : GrelMotion::SayNonsense;
        } else {
            nextMotion = GrelMotion::Beat;
            brain = GrelBrain::BeatTessuk;
        }
    } else {
        StartPatrolWalk();
    }
    return 128;
}

int16_t Grel::B_BeatTessuk()
{
    if (currentMotion != GrelMotion::Idle || Now() <= brainTimer) {
        return 129;
    }
    // Each test draws a new byte, so the chances multiply. With evenly spread bytes the guard
    // beats again in about 39% of cases, speaks one of the two words in 15% and 11%, and leaves in
    // 34%.
    if (NextRandomByte() <= 99) {
        nextMotion = GrelMotion::Beat;
    } else if (NextRandomByte() <= 63) {
        nextMotion = GrelMotion::SayNonsense;
    } else if (NextRandomByte() <= 63) {
        nextMotion = GrelMotion::SayMoreNonsense;
    } else {
        StartPatrolWalk();
    }
    return 129;
}

int16_t Grel::B_Challenge()
{
    // The warning can end early: an intruder who comes within three blocks at the same height, or
    // chants in front of the guard, is shot at without waiting. Once the time is up, a visible
    // target ahead is shot at and anything else makes the guard turn.
    const AnimatedObject* i = Intruder();
    if (!InView() && fields.chaseWhenOutOfView != 0) {
        StartWaitThenChase();
    } else if (i && i != this && IsAtSameHeight(i) && IsApproaching(i) && IsWithinX(3 * Block(), i) && !Placing() &&
               !IsInvisible(i)) {
        StartShoot();
    } else if (i && i != this && IsAtSameHeight(i) && Posted(Event::Chanting) && IsFacing(i)) {
        StartShoot();
    } else if (Now() < brainTimer) {
        if (HeroDead()) {
            StartGloat();
        } else {
            RemoveIfOutOfView();
        }
    } else if (i && IsFacing(i) && !IsInvisible(i) && !IsInHidingZone(i)) {
        StartShoot();
    } else {
        StartTurnAround();
    }
    return 302;
}

int16_t Grel::B_Shoot()
{
    // Decisions fall on the last frame of a shot, so each shot is counted once.
    if (currentMotion != GrelMotion::FireAhead || !LastFrame()) {
        RemoveIfOutOfView();
        return 111;
    }
    ++shotCount;
    // With burstShots at 3, counts 1 and 2 queue another shot without looking at the target. From
    // the third on, the target is judged anew after every shot.
    if (shotCount < fields.burstShots) {
        nextMotion = GrelMotion::FireAhead;
        return 111;
    }
    const AnimatedObject* i = Intruder();
    if (HeroDead() || IsDead(i)) {
        StartPauseBeforeGloat();
    } else if (!(i && i != this && IsAtSameHeight(i) && IsFacing(i) && !IsInHidingZone(i) && !IsInvisible(i) &&
                 !IsViewBlocked(i) && InView() && !Placing())) {
        PausePatrol();
    } else if (IsFacing(i)) {
        RemoveIfOutOfView();
    } else {
        StartTurnAround();
    }
    return 111;
}

int16_t Grel::B_AimAtForeground()
{
    // The timer alone decides: a target that moves away while the guard aims does not stop the
    // shot.
    if (Now() >= brainTimer) {
        nextMotion = GrelMotion::Shoot;
        brain = GrelBrain::ShootAtForeground;
    }
    return 126;
}

int16_t Grel::B_ShootAtForeground()
{
    if (currentMotion != GrelMotion::Shoot || !LastFrame()) {
        RemoveIfOutOfView();
        return 127;
    }
    ++shotCount;
    if (shotCount < fields.burstShots) {
        return 127;
    }
    // Cleared here because StartAimAtForeground does not reset the count.
    shotCount = 0;
    if (HeroDead()) {
        StartGloat();
    } else if (!IsDead(Intruder())) {
        StartPatrolWalk();
    } else {
        StartPauseBeforeGloat();
    }
    return 127;
}

int16_t Grel::B_Gloat()
{
    if (Posted(Event::Reset) && !InView()) {
        flags |= ObjectFlag::Dead;
        return 113;
    }
    if (Now() <= brainTimer) {
        RemoveIfOutOfView();
        return 113;
    }
    // Rolled every frame after the wait: 25 of 256 values give each of the two words. On the
    // others the guard stays as it is while the hero is dead, and takes up its patrol again once
    // the hero is alive.
    const uint8_t r = NextRandomByte();
    if (r <= 24) {
        nextMotion = GrelMotion::SayNonsense;
        brainTimer = Now() + 15;
    } else if (r <= 49) {
        nextMotion = GrelMotion::SayMoreNonsense;
        brainTimer = Now() + 15;
    } else if (!HeroDead()) {
        ResumePatrol();
    }
    return 113;
}

int16_t Grel::B_PauseBeforeGloat()
{
    if (Now() < brainTimer) {
        RemoveIfOutOfView();
    } else {
        StartGloat();
    }
    return 114;
}

int16_t Grel::B_RunPast()
{
    // A reset ends this brain in any step. Otherwise the guard waits until nothing is frozen and
    // the hero is not dying, stands for startWait frames, then runs until it is out of view and is
    // removed.
    if (Posted(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return brainSubState;
    }
    const Kiv* hero = Kiv_Get();
    switch (brainSubState) {
    case 0:
        if (gFreezeCounter <= 0 && !(hero && (hero->kivFlags & KivFlag::Dying))) {
            currentMotion = GrelMotion::Idle;
            brainTimer = Now() + fields.startWait;
            return 1;
        }
        return 0;
    case 1:
        if (Now() >= brainTimer) {
            nextMotion = GrelMotion::Run;
            return 2;
        }
        return 1;
    default:
        if (!InView()) {
            health = 0;
            flags |= ObjectFlag::Dead;
        }
        return 2;
    }
}
