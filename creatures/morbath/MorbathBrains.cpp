// The executive's six brains, how it notices the intruder, the probe that keeps it from walking into walls,
// shut doors and drops, its reactions to attackers, its possession by the hero's chant and its story movie.
#include "creatures/grel/Grel.h"
#include "creatures/morbath/Morbath.h"

#include "effects/BloodSpray.h"
#include "effects/DebrisBurst.h"
#include "effects/EffectAnimation.h"
#include "effects/Gibs.h"
#include "effects/ScreenFade.h"
#include "effects/SparkBurst.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/input/PadInput.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "engine/world/records/SlamDoorRecord.h"
#include "frontend/movie/MovieObject.h"
#include "hero/Kiv.h"
#include "mechanisms/LiftBase.h"

#include <algorithm>
#include <new>

namespace {

// Decides, once a frame, what the executive does next. RunBrain picks the brain, which reads
// brainSubState and returns the next one for Update to store; it asks for movement through
// nextMotion or Say and mostly waits for Idle before deciding again. Calm leads to Alarmed when
// the intruder is noticed, a slap leads to Alarmed2, and both return to Calm once nothing has been
// noticed for long enough. OnPossessed and TakeDamage set the brain and sub-state from outside,
// and B_Dying leads to FinishDeath, which removes or re-arms the object. Timers hold absolute
// frame numbers and are compared with Now.
int32_t Now()
{
    return gFrameCounter;
}

uint8_t RandomByte()
{
    return gRandomTable[gRandomIndex++];
}

int32_t HeroHealth()
{
    const auto* hero = dynamic_cast<const Creature*>(Hero_Object());
    // With no hero object the answer is full health, so its absence is not taken for the hero's
    // death.
    return hero ? hero->health : kFixedOne;
}

// The smallest size a fading body shrinks to: a half-size one would otherwise shrink past nothing.
constexpr int32_t kSmallestScale = 0x800;

} // namespace

int16_t Morbath::RunBrain()
{
    switch (brain) {
    case MorbathBrain::Calm:
        return B_Calm();
    case MorbathBrain::Alarmed:
        return B_Alarmed();
    case MorbathBrain::Alarmed2:
        return B_Alarmed2();
    case MorbathBrain::Possessed:
        return B_Possessed();
    case MorbathBrain::Dying:
        return B_Dying();
    case MorbathBrain::SpawnedStart:
        return B_SpawnedStart();
    default:
        // A brain index outside the table restarts as Calm, in sub-state 0.
        brain = MorbathBrain::Calm;
        return 0;
    }
}

// ---- Speech ----

void Morbath::Say(uint8_t voice)
{
    // Nothing sounds here: the voice is left in pendingVoice and a matching speaking motion is
    // queued. Brains that must wait for the end therefore test both Idle and an empty
    // pendingVoice.
    pendingVoice = voice;
    switch (voice) {
    case 2:
        nextMotion = MorbathMotion::SpeakC;
        break;
    case 3:
    case 4:
    case 8:
    case 9:
    case 10:
        nextMotion = MorbathMotion::SpeakB;
        break;
    case 7:
        nextMotion = MorbathMotion::Laugh;
        break;
    case 0:
    case 1:
    case 5:
    case 6:
        nextMotion = MorbathMotion::SpeakA;
        break;
    default:
        break;
    }
}

void Morbath::Chatter()
{
    Say((gFrameCounter & 1) ? 5 : 7);
}

int16_t Morbath::TakeNewWord()
{
    // Returns -1 when there is nothing new. Off camera it leaves before noting the position, so a
    // word spoken meanwhile still counts as new once the executive is in view.
    if (!gWordMemory || !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return -1;
    }
    if (gWordMemory->ringPos == lastWordPosition) {
        return -1;
    }
    lastWordPosition = gWordMemory->ringPos;
    return gWordMemory->lastWord;
}

// ---- Senses ----

int16_t Morbath::HasLineOfSight(const AnimatedObject* other) const
{
    // Casts a ray to the middle of the other's box and returns 1 when no line of its own layer is
    // in the way. With no target or no collision lines it sees nothing.
    if (!other || !gCollisionLines) {
        return 0;
    }
    const ObjectBox box = other->GetBoundingBox(1);
    const int32_t tx = kFixed((box.left + box.right) / 2);
    const int32_t ty = kFixed((box.top + box.bottom) / 2);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // From a unit above the feet, so that the floor it stands on does not block its own view.
    return gCollisionLines->Raycast(Fx16(x), Fx16(y - kFixedOne), Fx16(tx), Fx16(ty), &line, &hx, &hy,
                                    layer == 1 ? 15u : 240u)
               ? 0
               : 1;
}

int16_t Morbath::SensesIntruder(int16_t anyDirection) const
{
    const auto* intruder = dynamic_cast<const AnimatedObject*>(gControlledCharacter);
    // The intruder is whatever the pad steers, including another possessed creature. An executive
    // that is itself steered notices nobody.
    if (!intruder || intruder == this) {
        return 0;
    }
    const auto* creature = dynamic_cast<const Creature*>(intruder);
    const bool invisible = creature && (creature->creatureFlags & CreatureFlag::Invisible);
    if (HasLineOfSight(intruder) && !invisible && !IsInHidingZone(intruder) && !EventBoard_Get(Event::HeroPlacing) &&
        gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0) &&
        gMapManager.IsPointInCamera(intruder->level, intruder->path, Fx16(intruder->x), Fx16(intruder->y), 0)) {
        if (anyDirection || IsFacing(intruder)) {
            return 1;
        }
    }
    // Hearing needs neither sight nor facing: a chant nearby or the alarm is enough. A loud noise
    // counts only when the intruder made it, so other creatures' noise is ignored.
    if (EventBoard_GetNear(Event::Chanting, Fx16(x), Fx16(y), layer) || EventBoard_Get(Event::Alarm)) {
        return 1;
    }
    const GameObject* noise = EventBoard_GetNear(Event::LoudNoise, Fx16(x), Fx16(y), layer);
    return noise && noise == intruder ? 1 : 0;
}

int16_t Morbath::IsWayBlocked(int16_t checkBounds)
{
    const bool left = FacesLeft();
    // The reach is signed, one block in the facing direction and four in a leap. The wall probe
    // goes half as far again: leaping left gives minus four blocks for the records and minus six
    // for walls.
    const int32_t d = (left ? -1 : 1) * (currentMotion == MorbathMotion::Leap ? 4 : 1) * Block();
    currentRecord = MapRecord();
    if (IsWallAhead(Math_FixedMul(kFixed(50), scale), d + d / 2)) {
        return 1;
    }
    if (!gPathData || !gPathData->IsBound()) {
        return 0;
    }
    // Facing left makes d negative, so the corners are sorted to give the search a left-to-right
    // rectangle. It covers one block of height above the feet.
    const int32_t x1 = Whole(std::min(x, x + d)), x2 = Whole(std::max(x, x + d));
    const int32_t y1 = Whole(y - Block()), y2 = Whole(y);
    MapRecord r = gPathData->FindRecordOfTypeAt(Units(x1), Units(y1), Units(x2), Units(y2), MapRecordType::SlamDoor);
    currentRecord = r;
    if (r) {
        const SlamDoorRecord door = RecordLayout_Read<SlamDoorRecord>(r);
        if (door.BarsCreatures(SwitchTable_Get(door.switchId) != 0)) {
            return 1;
        }
    }
    r = gPathData->FindRecordOfTypeAt(Units(x1), Units(y1), Units(x2), Units(y2), MapRecordType::CreatureStop);
    currentRecord = r;
    if (r) {
        const CreatureStopRecord stop = RecordLayout_Read<CreatureStopRecord>(r);
        // A stop record bars the way only in the direction it names and only while its switch is
        // on.
        if (stop.Stops(left) && SwitchTable_Get(stop.switchId) != 0) {
            return 1;
        }
    }
    // The pacing brains pass 1 and turn at their bounds. The fleeing one passes 0 and may run
    // beyond them, but is still held by walls, doors and stops.
    if (checkBounds) {
        r = gPathData->FindRecordOfTypeAt(Units(x1), Units(y1), Units(x2), Units(y2),
                                          left ? MapRecordType::BoundLeft : MapRecordType::BoundRight);
        currentRecord = r;
        if (r) {
            return 1;
        }
    }
    return 0;
}

bool Morbath::HeardCall() const
{
    const GameObject* sender = EventBoard_GetNear(Event::MorbathCall, Fx16(x), Fx16(y), layer);
    // Its own call is excluded, or it would answer itself.
    return sender && sender != this && sender->type == uint16_t(ObjectType::Morbath);
}

void Morbath::RaiseAlarm()
{
    // A chant nearby cuts the reaction to 10 frames; otherwise the record's delay applies. Callers
    // must return 0, the sub-state in which B_Alarmed waits for this timer.
    brainTimer = Now() + (EventBoard_GetNear(Event::Chanting, Fx16(x), Fx16(y), layer) ? 10 : fields.alarmDelay);
    Say(0);
    brain = MorbathBrain::Alarmed;
}

bool Morbath::NamedMovieOn() const
{
    // The kind test comes first and also guards B_Possessed, which uses kind - 1 as an index into
    // three entries.
    return kind >= 1 && kind <= 3 && SwitchTable_Get(fields.movieSwitch) != 0;
}

bool Morbath::CommonStart(int16_t liftSub, int16_t airSub, int16_t* outSub)
{
    const bool calm = brain == MorbathBrain::Calm;
    if (gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) >= 0) {
        Music_Request(calm ? MusicMood::Tension : MusicMood::Chase, this, 0, 0);
    }
    // This brain looks only for the Fall motion and ignores both sub-state arguments, which is why
    // B_Alarmed2 passes -1. Sub-state 3 there simply waits for Idle.
    if (brain == MorbathBrain::Alarmed2) {
        if (currentMotion == MorbathMotion::Fall) {
            *outSub = 3;
            return true;
        }
    } else {
        auto* lift = dynamic_cast<LiftBase*>(Platform_FromId(platformId));
        // The test against liftSub lets the brain through once it is already riding, so that
        // RideLift can see the lift stop. Without it, control would never get past this return
        // while the lift moved.
        if (lift && lift->type == uint16_t(ObjectType::Lift) && !lift->IsAtStop() && brainSubState != liftSub) {
            nextMotion = MorbathMotion::Idle;
            *outSub = liftSub;
            return true;
        }
        if (!floorLine && brainSubState != liftSub) {
            *outSub = airSub;
            return true;
        }
    }
    // When the hero is dead it laughs and moves to sub-state 6 of B_Dying, which has no case of
    // its own and so holds.
    if (HeroHealth() < 0) {
        Say(7);
        brain = MorbathBrain::Dying;
        *outSub = 6;
        return true;
    }
    return false;
}

// The calm brain's watch: the intruder raises the alarm (0), another's call is answered (9); -1 when neither.
int16_t Morbath::AlarmOrCall()
{
    if (SensesIntruder(0)) {
        RaiseAlarm();
        return 0;
    }
    if (HeardCall()) {
        // Waits 20 frames before answering, so that a reply does not fall on top of the call.
        brainTimer = Now() + 20;
        return 9;
    }
    return -1;
}

// Waits on the lift until it is at a stop, or the platform is gone.
int16_t Morbath::RideLift(int16_t liftSub, int16_t after)
{
    auto* lift = dynamic_cast<LiftBase*>(Platform_FromId(platformId));
    if (!lift) {
        platformId = -1;
        return after;
    }
    return lift->IsAtStop() ? after : liftSub;
}

// An alarmed one keeps the time it last noticed the intruder; true once that is longer ago than its calm-down time.
bool Morbath::CalmedDown()
{
    // Passing 1 means that, once alarmed, it notices the intruder behind it too. With a calm-down
    // time of 100 and a last sighting at frame 500, it is still alarmed at 600 and calm at 601.
    if (SensesIntruder(1)) {
        lastSeenFrame = Now();
        return false;
    }
    return Now() - lastSeenFrame > fields.calmDownTime;
}

void Morbath::StandDown()
{
    // Only the switch and the brain change here; the caller supplies the calm brain's sub-state by
    // what it returns.
    SwitchTable_Operate(fields.alarmSwitch, int16_t(SwitchOp::Off));
    brain = MorbathBrain::Calm;
}

// ---- The waking brains ----

int16_t Morbath::B_Calm()
{
    // Sub-state 0 decides, 1 walks or stands on watch, 2 turns, 3 and 6 speak, 4 and 5 pause, 7
    // rides a lift, 8 is in the air and 9 is about to answer a call. Sub-states 0, 1, 4 and 5
    // watch for the intruder; the others finish what they started.
    int16_t sub = 0;
    if (CommonStart(7, 8, &sub)) {
        return sub;
    }
    const int32_t now = Now();
    const bool idle = currentMotion == MorbathMotion::Idle;
    const bool pacer = fields.paces == 1;
    switch (brainSubState) {
    case 0:
        if (!idle) {
            return 0;
        }
        if (const int16_t alerted = AlarmOrCall(); alerted >= 0) {
            return alerted;
        }
        if (fields.paces == 0) {
            nextMotion = MorbathMotion::Idle;
            return 1;
        }
        if (!IsGapAhead(FacesLeft() ? 1 : 0, 1) && !IsWayBlocked(1)) {
            nextMotion = MorbathMotion::WalkStart;
            return 1;
        }
        nextMotion = MorbathMotion::Turn;
        return 2;
    case 1:
        if (const int16_t alerted = AlarmOrCall(); alerted >= 0) {
            return alerted;
        }
        if (pacer) {
            // At the end of its beat the pacer chatters if the cooldown has passed, otherwise it
            // stands for 30 to 120 frames. Both ways lead through sub-state 4, which turns it
            // round.
            if (IsWayBlocked(1) || IsGapAhead(FacesLeft() ? 1 : 0, 1)) {
                if (now > chatCooldown) {
                    chatCooldown = now + 120;
                    Chatter();
                    return 3;
                }
                brainTimer = now + Math_Random(30, 120);
                nextMotion = MorbathMotion::Idle;
                return 4;
            }
        } else if (RandomByte() < 5 && now > turnCooldown) {
            turnCooldown = now + 120;
            nextMotion = MorbathMotion::Turn;
            return 2;
        }
        // Below 5 are 5 of the 256 byte values, tried every frame. The byte is drawn before the
        // cooldown is checked, so the random index moves on even while it may not speak.
        if (RandomByte() < 5 && now > chatCooldown) {
            chatCooldown = now + 120;
            Chatter();
            return 6;
        }
        return 1;
    case 2:
        return idle ? 0 : 2;
    case 3:
        // Just after Say the motion can still be Idle because the speech is only queued. Testing
        // Idle alone could end this step before a word was spoken.
        if (idle && pendingVoice == kMorbathNoVoice) {
            brainTimer = now + Math_Random(30, 120);
            return 4;
        }
        return 3;
    case 4:
    case 5:
        if (const int16_t alerted = AlarmOrCall(); alerted >= 0) {
            return alerted;
        }
        if (now > brainTimer) {
            // The two pauses differ only in how they end: 4 turns round, 5 goes back to deciding.
            if (brainSubState == 4) {
                nextMotion = MorbathMotion::Turn;
                return 2;
            }
            return 0;
        }
        return brainSubState;
    case 6:
        if (idle) {
            brainTimer = now + Math_Random(30, 120);
            return 5;
        }
        return 6;
    case 7:
        return RideLift(7, 0);
    case 8:
        return idle ? 0 : 8;
    case 9:
        if (now > brainTimer) {
            callFlag = 1;
            Say(5);
            return 6;
        }
        return 9;
    default:
        return 0;
    }
}

int16_t Morbath::B_Alarmed()
{
    // Sub-state 0 waits out the reaction time, 1 decides, 2 walks or stands, 3 turns, 4 speaks, 5
    // speaks before a turn, 6 rides a lift and 7 is in the air.
    int16_t sub = 0;
    if (CommonStart(6, 7, &sub)) {
        return sub;
    }
    const int32_t now = Now();
    const bool idle = currentMotion == MorbathMotion::Idle;
    const bool pacer = fields.paces == 1;
    switch (brainSubState) {
    case 0:
        if (now > brainTimer && idle) {
            // The calm-down time counts from here. With an old value left in place, it could stand
            // down straight after its first shout.
            lastSeenFrame = now;
            Say(6);
            return 4;
        }
        return 0;
    case 1:
        if (!idle) {
            return 1;
        }
        // Asked only in this sub-state, so a pacer stands down between walks, not in the middle of
        // one.
        if (CalmedDown()) {
            StandDown();
            return 0;
        }
        if (!pacer) {
            nextMotion = MorbathMotion::Idle;
            return 2;
        }
        if (IsGapAhead(FacesLeft() ? 1 : 0, 1) || IsWayBlocked(1)) {
            nextMotion = MorbathMotion::Turn;
            return 3;
        }
        nextMotion = MorbathMotion::WalkStart;
        return 2;
    case 2:
        // The calm walk's tests (its sub-state 1) with the alarmed answers: voice 6 for the chatter and the turn.
        if (pacer) {
            if (IsWayBlocked(1) || IsGapAhead(FacesLeft() ? 1 : 0, 1)) {
                // The turn waits in sub-state 5 until the voice is done; queuing Turn here would
                // overwrite the speaking motion that Say has just queued.
                Say(6);
                return 5;
            }
        } else if (RandomByte() < 5 && now > turnCooldown) {
            turnCooldown = now + 120;
            Say(6);
            return 5;
        }
        if (RandomByte() < 10 && now > chatCooldown) {
            Say(6);
            return 4;
        }
        return 2;
    case 3:
        return idle ? 1 : 3;
    case 4:
        if (idle) {
            // Set when the speech ends, not when it starts, so at least 60 quiet frames follow.
            chatCooldown = now + 60;
            return 1;
        }
        return 4;
    case 5:
        if (idle && pendingVoice == kMorbathNoVoice) {
            nextMotion = MorbathMotion::Turn;
            return 3;
        }
        return 5;
    case 6:
        return RideLift(6, 1);
    case 7:
        return idle ? 1 : 7;
    default:
        return 1;
    }
}

int16_t Morbath::B_Alarmed2()
{
    // A slap brings it here through TakeDamage. It flees in leaps, turning where the way is
    // blocked, until it has noticed nothing for its calm-down time.
    int16_t sub = 0;
    if (CommonStart(-1, -1, &sub)) {
        return sub;
    }
    const int32_t now = Now();
    const bool idle = currentMotion == MorbathMotion::Idle;
    // Gaps are looked for four blocks ahead, as far as IsWayBlocked reaches in a leap. In the air
    // there is no floor line and the way never counts as blocked, so it does not turn in mid-leap.
    const auto fleeBlocked = [this] { return floorLine && (IsGapAhead(FacesLeft() ? 1 : 0, 4) || IsWayBlocked(0)); };
    switch (brainSubState) {
    case 0:
        if (!idle) {
            return 0;
        }
        if (CalmedDown()) {
            StandDown();
            const int32_t edge = kFixed(recordRect.left);
            const bool facesEdge = (edge >= x && !FacesLeft()) || (edge < x && FacesLeft());
            return facesEdge ? 2 : 0;
        }
        if (fleeBlocked()) {
            nextMotion = MorbathMotion::Turn;
            return 2;
        }
        nextMotion = MorbathMotion::Leap;
        return 1;
    case 1:
        // Only queues Idle and goes back to sub-state 0, which stands down once the leap has
        // really ended.
        if (CalmedDown()) {
            nextMotion = MorbathMotion::Idle;
            return 0;
        }
        if (fleeBlocked()) {
            nextMotion = MorbathMotion::Turn;
            return 2;
        }
        if (RandomByte() < 10 && now > chatCooldown) {
            // Played directly, because Say would queue a speaking motion and break off the run.
            Morbath_PlayVoice(6, 0, 0, nullptr);
            chatCooldown = now + 40;
        }
        return 1;
    default:
        return idle ? 0 : brainSubState;
    }
}

// ---- Possession ----

void Morbath::OnPossessed()
{
    SwitchTable_Operate(fields.alarmSwitch, int16_t(SwitchOp::Off));
    creatureFlags |= CreatureFlag::Possessed;
    // The chant that took it over may still be held; without the latch, B_Possessed could read it
    // as the wish to let go.
    chantLatch = 1;
    // Set at once rather than queued, and any motion the old brain had asked for is dropped. It
    // trembles for 35 frames before it obeys.
    SetMotionAnim(MorbathMotion::Tremble, 1);
    brain = MorbathBrain::Possessed;
    brainSubState = 0;
    brainTimer = Now() + 35;
    // Remembers where the view was at the takeover. FinishDeath and the destructor return the map
    // there if the body ends while steered.
    possessLevel = gMapManager.level;
    possessPath = gMapManager.path;
    possessCamera = gMapManager.camera;
}

int16_t Morbath::B_Possessed()
{
    const int32_t now = Now();
    if (gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) >= 0) {
        Music_Request(MusicMood::Possession, this, 0, 0);
    }
    // Looked up by id each frame instead of keeping a pointer, since the fade may be gone by then.
    // A missing one gives null, which sub-state 3 takes as finished.
    auto* fade = dynamic_cast<ScreenFade*>(gObjectIds && fadeId != -1 ? gObjectIds->Find(fadeId) : nullptr);
    switch (brainSubState) {
    case 0:
        if (now > brainTimer) {
            Stop();
            return 1;
        }
        return 0;
    case 1:
        // The movie route runs through sub-states 3 to 6 and needs no chant. NamedMovieOn has
        // already limited kind to 1-3, so the index is 0 to 2.
        if (NamedMovieOn()) {
            int16_t* visited[3] = {&gVisitedYalloEnder, &gVisitedBarracks, &gVisitedOssuvale};
            *visited[kind - 1] = 1;
            auto* out = new (std::nothrow) ScreenFade(40, 1, 0, 8, 2);
            fadeId = out ? out->id : -1;
            return 3;
        }
        // Only the player who steers it can let it go.
        if (gControlledCharacter == this && Input_IsChantHeld() && currentMotion != MorbathMotion::Leap &&
            chantLatch == 0) {
            // The chant has to be held for 30 frames from here; letting go earlier returns to
            // sub-state 1 and the body survives.
            brainTimer = now + 30;
            Sfx_Play(SfxId::PossessZap, 0, kFixedOne);
            SetMotionAnim(MorbathMotion::Tremble, 1);
            return 2;
        }
        return 1;
    case 2:
        // After the movie the named switch is still on, so an unheld chant does not call off the
        // ending.
        if (!Input_IsChantHeld() && !NamedMovieOn()) {
            Stop();
            return 1;
        }
        if (now % 4 == 0) {
            const int dx = Math_Random(-20, 20), dy = Math_Random(20, 50); // in this order, not the compiler's
            Effect_SpawnFlare(x + dx * scale, y - dy * scale, scale, 0);
        }
        // The 2 returned here belongs to B_Dying and makes the body burst, while the 2 below stays
        // in this brain.
        if (now > brainTimer || HeroHealth() <= 0) {
            creatureFlags &= uint16_t(~CreatureFlag::Possessed);
            brain = MorbathBrain::Dying;
            Music_Request(MusicMood::None, this, 0, 0);
            return 2;
        }
        return 2;
    case 3:
        if (fade && !fade->done) {
            return 3;
        }
        // The Grels are removed before the movie starts. The list is read only up to its first
        // empty entry.
        for (int16_t i = 0; gCreatureList && i < gCreatureList->count && gCreatureList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gCreatureList->items[i]);
            if (o->type == uint16_t(ObjectType::Grel)) {
                o->flags |= ObjectFlag::Dead;
            }
        }
        updateDelay = 2;
        return 4;
    case 4: {
        if (gCameraBackground) {
            // The background stays inactive through the movie; sub-state 6 turns it on again, so a
            // new way out of this sequence has to do the same.
            gCameraBackground->active = 0;
        }
        // A movie number the level's table does not have is skipped.
        const MovieEntry* entry = LevelInfo_GetMovie(gMapManager.level, fields.movie);
        if (entry && entry->fileName) {
            gMovieDiscLevel = gMapManager.level;
            uint32_t token = 0;
            Movie_LocateFiles(entry->fileName, nullptr, nullptr, &token, nullptr, nullptr);
            new (std::nothrow) MovieObject(entry->discPosition, token, entry->flags, entry->extraFlags, entry->volume);
        }
        return 5;
    }
    case 5:
        // If no movie was started and none is running, the count is zero and the sequence simply
        // goes on.
        if (gMovieObjectCount != 0) {
            return 5;
        }
        gDisplayBuffers.ShowDisplay();
        if (gCameraBackground && gMapManager.cameras[0] && gMapManager.cameras[0]->bits) {
            gCameraBackground->LoadPicture(gMapManager.cameras[0]->bits);
        }
        if (fade) {
            fade->Start(40, 0, 1, 8);
        }
        return 6;
    case 6:
        Sound_ResumeAll();
        if (gCameraBackground) {
            gCameraBackground->active = 1;
        }
        // Joins the ordinary release in sub-state 2, so the movie also ends with the body bursting
        // after about 30 frames.
        brainTimer = now + 30;
        Sfx_Play(SfxId::PossessZap, 0, kFixedOne);
        SetMotionAnim(MorbathMotion::Tremble, 1);
        return 2;
    default:
        return 1;
    }
}

// ---- The ending brains ----

int16_t Morbath::B_Dying()
{
    // The sub-state chosen by whoever sets this brain decides the death: 0 is crushed, 2 bursts, 3
    // only waits, 4 and 5 stagger first, and 6 lives on after the hero's death. 0, 4 and 5 lead
    // into the fade in 1.
    const int32_t now = Now();
    if (gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) >= 0) {
        Music_Request(MusicMood::None, this, 0, 0);
    }
    switch (brainSubState) {
    case 0:
        // Whoever starts in sub-state 0 must also see to the LandFatal motion, or this condition
        // is not met and the death does not finish.
        if (currentMotion == MorbathMotion::LandFatal && LastFrame()) {
            health = 0;
            brainTimer = now + 90;
            return 1;
        }
        return 0;
    case 1:
        if (now <= brainTimer) {
            // Over 90 frames this takes off 47160, leaving 18376 of a full size of 65536. A
            // half-size body, 32768, would pass zero at the 63rd step, so it is held at the
            // minimum.
            scale = std::max(kSmallestScale, scale - 524);
            // The tint of 137 reaches zero after 69 steps, before the 90 frames are up. Render
            // sees the change each time and repaints the palette.
            red = int16_t(std::max(0, red - 2));
            green = int16_t(std::max(0, green - 2));
            blue = int16_t(std::max(0, blue - 2));
            if (now % 5 == 0) {
                Effect_SpawnSparkSpray(x + Math_Random(-24, 24) * scale, y - kFixed(6), scale / 2, 2, 128, 128, 128);
                Sfx_PlayPitched(SfxId::DeathFade, 25, int16_t(Math_FixedMul(kFixed(2200), scale) / kFixedOne),
                                kFixedOne);
            }
            return 1;
        }
        // If FinishDeath re-armed the body, the brain is now SpawnedStart, and the 0 returned here
        // is its wait for the switch.
        FinishDeath();
        return 0;
    case 2: {
        const auto gibs = GibsKind(6 + (kind >= 1 && kind <= 3 ? kind : 0));
        new (std::nothrow) Gibs(gibs, x, y, vx, vy, scale, 0);
        Grel_BurstApart(this);
        SetMotionAnim(MorbathMotion::Tremble, 1);
        // Cleared only after the gibs have been made, since they are given the body's speed.
        vx = vy = 0;
        health = 0;
        brainTimer = now + 40;
        return 3;
    }
    case 3:
        if (now > brainTimer) {
            FinishDeath();
            return 0;
        }
        return 3;
    case 4:
    case 5:
        // The fade does not begin in the air: the stagger must reach its last frame on a floor.
        if (floorLine && currentMotion == MorbathMotion::Stagger && LastFrame()) {
            brainTimer = now + 90;
            return 1;
        }
        return brainSubState;
    default:
        return brainSubState;
    }
}

int16_t Morbath::B_SpawnedStart()
{
    // Waits for the appear switch, then for the record's delay, shows the body with its effects
    // and speaks once before turning calm.
    const int32_t now = Now();
    if (gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) >= 0) {
        Music_Request(MusicMood::None, this, 0, 0);
    }
    switch (brainSubState) {
    case 0:
        if (SwitchTable_Get(fields.appearSwitch) != 0) {
            brainTimer = now + fields.appearDelay;
            return 1;
        }
        return 0;
    case 1:
        if (now <= brainTimer) {
            return 1;
        }
        // Undoes the three things Init hid. All of them are needed: drawn but without its type, it
        // would not be recognised by HeardCall.
        flags |= ObjectFlag::Drawable;
        creatureFlags |= CreatureFlag::Possessable;
        type = uint16_t(ObjectType::Morbath);
        if (fields.appearSide == 3) {
            Sfx_PlayPitched(SfxId::Zap, 60, -300, kFixedOne);
            // Offsets in whole units from the feet, shifted by 13 across and 11 up: the first pair
            // lands 12 to the left and 16 above.
            static constexpr int16_t kSparks[7][2] = {{-25, -5}, {-30, -22}, {-25, -39}, {-10, -51},
                                                      {6, -39},  {9, -23},   {5, -6}};
            for (const auto& s : kSparks) {
                new (std::nothrow)
                    SparkBurst(kFixed(Whole(x) + s[0] + 13), kFixed(Whole(y) + s[1] - 11), kFixedOne, 9, -31, 159, 1);
            }
            const ObjectBox box = GetBoundingBox(1);
            Effect_SpawnFlash(kFixed((box.left + box.right) / 2),
                              kFixed((box.top + box.bottom) / 2) + Math_FixedMul(kFixed(60), scale), scale);
            new (std::nothrow) DebrisBurst(x, y - kFixed(18), 6, kFixedOne, DebrisKind(3), 9);
        } else {
            Sfx_Play(112, 0, kFixedOne);
        }
        Say(5);
        return 2;
    case 2:
        // Stays out of the calm brain until the greeting is over, so that brain's first decision
        // cannot overwrite the queued speech.
        if (currentMotion == MorbathMotion::Idle && pendingVoice == kMorbathNoVoice) {
            brain = MorbathBrain::Calm;
            return 0;
        }
        return 2;
    default:
        return 0;
    }
}

// ---- Damage ----

int16_t Morbath::TakeDamage(GameObject* attacker)
{
    // A body that is already dying takes no further hits, so its sub-state is not restarted and
    // its death is not announced again. Brain and sub-state are written together below, since each
    // number means something else in another brain.
    if (!attacker || brain == MorbathBrain::Dying) {
        return 1;
    }
    const int32_t now = Now();
    bool dies = false;
    switch (ObjectType(attacker->type)) {
    case ObjectType::Bullet: {
        // Without the Grel links a bullet counts as kind 0 flying right.
        const int16_t bulletKind = gGrelLinks.bulletKind ? gGrelLinks.bulletKind(attacker) : int16_t(0);
        const int32_t direction = gGrelLinks.bulletRange ? gGrelLinks.bulletRange(attacker) : 1;
        const int32_t sign = direction <= 0 ? -1 : 1;
        const int32_t by = y - Math_FixedMul(kFixed(25), scale);
        if (bulletKind == 0 || bulletKind == 2) {
            // Drawn in separate statements so their order is fixed. The spray flies 16 to 31 units
            // along the bullet's direction and -8 to 7 vertically.
            const int32_t r1 = RandomByte() & 15, r2 = RandomByte() & 15;
            new (std::nothrow) BloodSpray(x + sign * Math_FixedMul(kFixed(6), scale), by, sign * kFixed(16 + r1),
                                          kFixed(r2 - 8), scale, 12);
            new (std::nothrow)
                BloodSpray(x + sign * Math_FixedMul(kFixed(12), scale), by, sign * kFixed(6), 0, scale, 8);
        } else if (bulletKind == 1 || bulletKind == 3) {
            new (std::nothrow) BloodSpray(x, by, 0, 0, scale, 25);
        }
        hitTimer = now + 5;
        if (currentMotion == MorbathMotion::KnockedBack) {
            health = 0;
        } else if (currentMotion == MorbathMotion::Stagger) {
            // Already staggering, perhaps from a slap: the motion is left to run on, and sub-state
            // 4 waits for its last frame.
            if (health > 0) {
                brain = MorbathBrain::Dying;
                brainSubState = 4;
            }
            health = 0;
        } else {
            knockTimer = now + 20;
            SetMotionAnim(MorbathMotion::KnockedBack, 1);
            brain = MorbathBrain::Dying;
            brainSubState = 4;
            vx = direction < 0 ? -65 : 65;
            health = 0;
        }
        dies = true;
        break;
    }
    case ObjectType::Drill:
    case ObjectType::BombExplosion:
    case ObjectType::Unused86:
    case ObjectType::Explosion:
        // Health is not touched here; sub-state 2 sets it to zero on the brain's next run, when it
        // makes the gibs.
        brain = MorbathBrain::Dying;
        brainSubState = 2;
        dies = true;
        break;
    case ObjectType::ElectricWall:
        Morbath_PlayVoice(9, 0, 0, this);
        break;
    case ObjectType::FallingRock:
    case ObjectType::MineCar:
    case ObjectType::RollingBall:
        // Motion and sub-state go together: sub-state 0 of B_Dying waits for the last frame of
        // LandFatal.
        SetMotionAnim(MorbathMotion::LandFatal, 1);
        brain = MorbathBrain::Dying;
        brainSubState = 0;
        dies = true;
        break;
    case ObjectType::Kiv: {
        const auto* hero = dynamic_cast<const Creature*>(attacker);
        if (hero && hero->currentMotion == KivMotion::Slap) {
            // A byte of at most 32, 33 values of 256, picks voice 9; the rest pick voice 0. A slap
            // costs no health.
            Morbath_PlayVoice(RandomByte() <= 32 ? 9 : 0, 0, 0, nullptr);
            // Counts the slap as a sighting, so the flight does not end at once for want of a
            // recent one.
            lastSeenFrame = now;
            SetMotionAnim(MorbathMotion::Stagger, 1);
            brain = MorbathBrain::Alarmed2;
            brainSubState = 0;
        }
        break;
    }
    case ObjectType::Brak: {
        if (currentMotion == MorbathMotion::Stagger) {
            break;
        }
        health = 0;
        brain = MorbathBrain::Dying;
        brainSubState = 5;
        Kiv_PlayMoveSound(13, 0, 0x7fff, this);
        // Posted here because this branch leaves dies false; setting it as well would announce the
        // death twice.
        EventBoard_Post(Event::GuardDied, this);
        // Turns the body towards the attacker before the stagger starts.
        if (const auto* brak = dynamic_cast<const AnimatedObject*>(attacker); brak && !IsFacing(brak)) {
            anim.flags ^= AnimFlag::FlipX;
        }
        vx = 0;
        SetMotionAnim(MorbathMotion::Stagger, 1);
        break;
    }
    case ObjectType::PaletteFlash:
        // Vanishes without gibs or fade: sub-state 3 only waits for the timer and then calls
        // FinishDeath.
        anim.flags &= uint16_t(~AnimFlag::Visible);
        health = 0;
        brain = MorbathBrain::Dying;
        brainSubState = 3;
        brainTimer = now + 1;
        dies = true;
        break;
    default:
        break;
    }
    if (dies) {
        EventBoard_Post(Event::GuardDied, this);
    }
    return 1;
}
