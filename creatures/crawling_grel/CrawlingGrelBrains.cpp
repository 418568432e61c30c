// The crawling Grel's brains, the probes they use, its reactions to attackers and its possession by the chant.
// It has no senses: only its switch, its way, blows and the chant button move it.
#include "creatures/crawling_grel/CrawlingGrel.h"

#include "creatures/grel/Grel.h"
#include "effects/EffectAnimation.h"
#include "effects/ScreenShake.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "engine/world/records/SlamDoorRecord.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <new>

namespace {

// Decides what the crawling guard does next and how blows and the chant change that. RunBrain
// calls the current brain, which reads brainSubState as its step and returns the next step for
// Update to store. Brains start motions through nextMotion or SetMotionAnim and wait for them by
// checking currentMotion together with the last frame. TakeDamage and OnPossessed cut in by
// setting brain, step and timer directly. The one timer field is shared by all brains and
// reactions, so whoever enters a timed step must set it first.
constexpr int32_t kBatonBlow = 8519; // 0.13

// Takes the next byte and moves the shared index on, so each call changes what later users of the
// table get.
uint8_t NextRandomByte()
{
    return gRandomTable[gRandomIndex++];
}

constexpr MusicMood kBrainMusic[CrawlingGrelBrain::Count] = {
    MusicMood::None, MusicMood::Tension, MusicMood::Chase, MusicMood::Possession, MusicMood::None, MusicMood::None,
};

} // namespace

// Requests the music listed for a brain, but only for a valid index and when DirectionOfPoint
// gives no negative value for the Grel's place.
void CrawlingGrel::MusicFor(int16_t which)
{
    if (which >= 0 && which < CrawlingGrelBrain::Count &&
        gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) >= 0) {
        Music_Request(kBrainMusic[which], this, 0, 0);
    }
}

int16_t CrawlingGrel::RunBrain()
{
    // A brain index outside the table falls back to crawling from its first step.
    if (brain < 0 || brain >= CrawlingGrelBrain::Count) {
        brain = CrawlingGrelBrain::Crawl;
        brainSubState = 0;
    }
    MusicFor(brain);
    switch (brain) {
    case CrawlingGrelBrain::Sleep: return B_Sleep();
    case CrawlingGrelBrain::WaitForSwitch: return B_WaitForSwitch();
    case CrawlingGrelBrain::Crawl: return B_Crawl();
    case CrawlingGrelBrain::Possessed: return B_Possessed();
    case CrawlingGrelBrain::Dying: return B_Dying();
    default: return B_Transformed();
    }
}

int16_t CrawlingGrel::IsWakeSwitchOn() const
{
    return SwitchTable_Get(fields.wakeSwitch) != 0 ? 1 : 0;
}

// Answers 1 for a wall within one and a half blocks, or for a closed door or an active creature
// stop within one block ahead. It also overwrites currentRecord with the last record it looked up,
// which may be null.
int16_t CrawlingGrel::IsWayBlocked()
{
    const int32_t block = Block();
    const int32_t d = FacesLeft() ? -block : block;
    if (WallAhead(block + block / 2)) {
        return 1;
    }
    currentRecord = MapRecord();
    if (!gPathData || !gPathData->IsBound()) {
        return 0;
    }
    const int32_t x1 = x / kFixedOne, y1 = y / kFixedOne;
    // The search box runs from the Grel's feet one block ahead and one block up. With a block of
    // 20 units, facing left at x 100, it spans 100 to 80, while the wall probe reaches 70.
    const int32_t x2 = (x + d) / kFixedOne, y2 = (y - block) / kFixedOne;
    MapRecord door = gPathData->FindRecordOfTypeAt(Units(x1), Units(y1), Units(x2), Units(y2), MapRecordType::SlamDoor);
    currentRecord = door;
    if (door) {
        const SlamDoorRecord shut = RecordLayout_Read<SlamDoorRecord>(door);
        if (shut.BarsCreatures(SwitchTable_Get(shut.switchId) != 0)) {
            return 1;
        }
    }
    MapRecord stop =
        gPathData->FindRecordOfTypeAt(Units(x1), Units(y1), Units(x2), Units(y2), MapRecordType::CreatureStop);
    currentRecord = stop;
    if (stop) {
        const CreatureStopRecord bar = RecordLayout_Read<CreatureStopRecord>(stop);
        // A stop counts only for the direction the Grel faces and only while its switch is on.
        if (bar.Stops(FacesLeft()) && SwitchTable_Get(bar.switchId) != 0) {
            return 1;
        }
    }
    return 0;
}

// Returns the first locker of either kind at the Grel's exact point, or a null record. It does not
// look at whether the locker is in use; step 5 of B_Crawl does.
MapRecord CrawlingGrel::FindLocker() const
{
    if (!gPathData || !gPathData->IsBound()) {
        return MapRecord();
    }
    for (MapRecord r = gPathData->FindRecordAt(MapRecord(), Fx16(x), Fx16(y), Fx16(x), Fx16(y)); r;
         r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        if (r.type() == MapRecordType::GrelLocker || r.type() == MapRecordType::FlyingGrelLocker) {
            return r;
        }
    }
    return MapRecord();
}

// Probes one block ahead, at a height of 35 units that does not shrink with the scale, unlike
// WallAhead.
bool CrawlingGrel::WallCloseAhead() const
{
    return IsWallAhead(35 * kFixedOne, FacesLeft() ? -Block() : Block()) != 0;
}

// The timer ends 30 to 45 frames from now and already runs during the turn, so a longer turn
// leaves a shorter crawl. Callers go on to step 7, which waits for the turn to end.
void CrawlingGrel::TurnFor()
{
    timer = gFrameCounter + 30 + (NextRandomByte() & 15);
    nextMotion = CrawlingGrelMotion::Turn;
}

// Step 0 waits for the switch, step 1 lets a random 15 to 45 frames pass, and step 2 waits for the
// Grel to get up.
int16_t CrawlingGrel::B_Sleep()
{
    switch (brainSubState) {
    case 0:
        if (IsWakeSwitchOn()) {
            timer = gFrameCounter + Math_Random(15, 45);
            return 1;
        }
        return 0;
    case 1:
        if (gFrameCounter > timer) {
            nextMotion = CrawlingGrelMotion::GetUp;
            return 2;
        }
        return 1;
    default:
        // The motion is checked along with the frame, since a last frame of the Sleep motion must
        // not count as having got up.
        if (currentMotion == CrawlingGrelMotion::GetUp && LastFrame()) {
            anim.layer = scale == kFixedOne ? 27 : 8;
            Stop();
            brain = CrawlingGrelBrain::Crawl;
            return 0;
        }
        return 2;
    }
}

// Starts crawling as soon as the switch is on, without the sleeper's random delay. The 0 returned
// is also the first step of B_Crawl.
int16_t CrawlingGrel::B_WaitForSwitch()
{
    if (IsWakeSwitchOn()) {
        brain = CrawlingGrelBrain::Crawl;
    }
    return 0;
}

// Shared by the crawling and possessed brains after a baton blow. It holds the hit pose until the
// timer set by TakeDamage runs out, plays Recover, then returns the caller's resume step. Until
// then it returns the current step, which keeps the brain here.
int16_t CrawlingGrel::AfterBlow(int16_t resume)
{
    if (currentMotion != CrawlingGrelMotion::Recover) {
        if (gFrameCounter > timer) {
            SetMotionAnim(CrawlingGrelMotion::Recover, 1);
        }
        return brainSubState;
    }
    if (LastFrame()) {
        // The brain ends the recovery before the motion sees its last frame, so the health comes back here.
        if (health > 0) {
            health = kFixedOne;
        }
        SetMotionAnim(CrawlingGrelMotion::Idle, 1);
        return resume;
    }
    return brainSubState;
}

// Steps 2 to 4 are the normal crawl with its turns and speech, 5 and 6 the locker, 7 to 9 a timed
// crawl away from an obstacle, and 10 the recovery from a blow.
int16_t CrawlingGrel::B_Crawl()
{
    int16_t step = brainSubState;
    // Losing the floor drops any step into the wait of step 1, except the recovery, which must run
    // to its end.
    if (!floorLine && step != 10) {
        step = 1;
    }
    auto speakNow = [&]() {
        // A byte below 10 out of 256 makes speech rare. The byte is drawn first, so the random
        // index moves on even during the cooldown.
        return NextRandomByte() < 10 && speakCooldown < gFrameCounter;
    };
    auto startSpeech = [&]() {
        nextMotion = CrawlingGrelMotion::Speak;
        speakCooldown = gFrameCounter + 60;
        pendingSpeech = 10;
    };
    switch (step) {
    case 0:
        // Direction 1 means right and 0 means left; a Grel facing the other way turns before its
        // first crawl.
        if ((direction == 1 && FacesLeft()) || (direction == 0 && !FacesLeft())) {
            nextMotion = CrawlingGrelMotion::Turn;
            return 3;
        }
        nextMotion = CrawlingGrelMotion::Crawl;
        return 2;
    case 1:
        return currentMotion == CrawlingGrelMotion::Idle && floorLine ? 0 : 1;
    case 2:
        // The obstacle is tested first, so a Grel barred from going on turns away even when it
        // stands at a locker.
        if (IsWayBlocked()) {
            TurnFor();
            return 7;
        }
        if (MapRecord locker = FindLocker()) {
            lockerRecord = locker;
            Stop();
            return 5;
        }
        if (speakNow()) {
            startSpeech();
            return 4;
        }
        return 2;
    case 3:
        if (currentMotion == CrawlingGrelMotion::Turn && LastFrame()) {
            nextMotion = CrawlingGrelMotion::Crawl;
            return 2;
        }
        return 3;
    case 4:
        if (currentMotion == CrawlingGrelMotion::Speak && LastFrame()) {
            // The way is probed again after speaking, before the crawl resumes.
            if (WallCloseAhead()) {
                TurnFor();
                return 7;
            }
            nextMotion = CrawlingGrelMotion::Crawl;
            return 2;
        }
        return 4;
    case 5:
        if (!lockerRecord) {
            lockerRecord = FindLocker();
        }
        // State 0 marks a free locker. Setting it to 1 before the Activate motion claims it, so
        // another crawler testing the state will not use it too.
        if (currentMotion == CrawlingGrelMotion::Idle && lockerRecord && lockerRecord.state() == 0) {
            lockerRecord.SetState(1);
            nextMotion = CrawlingGrelMotion::Activate;
            timer = gFrameCounter + 20;
            return 6;
        }
        if (NextRandomByte() & 1) {
            timer = gFrameCounter + 30 + (NextRandomByte() & 15);
            return 8;
        }
        TurnFor();
        return 7;
    // No way out of this step is taken here: the brain stays while the locker is being used, and
    // only finds the locker again if its record is null.
    case 6:
        if (!lockerRecord) {
            lockerRecord = FindLocker();
        }
        return 6;
    case 7:
        if (currentMotion == CrawlingGrelMotion::Turn && LastFrame()) {
            nextMotion = CrawlingGrelMotion::Crawl;
            return 8;
        }
        return 7;
    case 8:
        // This crawl ignores lockers, so a Grel that turned away from an occupied one can get
        // clear of it. When the time is up or the way is blocked, it turns round and returns to
        // step 2.
        if (!IsWayBlocked() && gFrameCounter <= timer) {
            if (speakNow()) {
                startSpeech();
                return 9;
            }
            return 8;
        }
        nextMotion = CrawlingGrelMotion::Turn;
        return 3;
    case 9:
        if (currentMotion == CrawlingGrelMotion::Speak && LastFrame()) {
            if (WallCloseAhead()) {
                nextMotion = CrawlingGrelMotion::Turn;
                return 3;
            }
            nextMotion = CrawlingGrelMotion::Crawl;
            return 8;
        }
        return 9;
    case 10:
        return AfterBlow(0);
    default:
        return 0;
    }
}

// Step 0 is the trembling after the takeover, step 1 the time under the pad, step 2 the held chant
// that gives the Grel up, and step 3 the recovery from a blow, which leads back to step 1.
int16_t CrawlingGrel::B_Possessed()
{
    switch (brainSubState) {
    case 0:
        if (gFrameCounter > timer) {
            SetMotionAnim(CrawlingGrelMotion::Recover, 1);
            return 1;
        }
        return 0;
    case 1:
        if (Controlled() && Input_IsChantHeld() && chantLatch == 0) {
            timer = gFrameCounter + 30;
            Sfx_Play(SfxId::PossessZap, 0, kFixedOne);
            SetMotionAnim(CrawlingGrelMotion::Tremble, 1);
            return 2;
        }
        return 1;
    case 2: {
        // Letting go of the button before the 30 frames are over cancels the release and keeps
        // control.
        if (!Input_IsChantHeld()) {
            SetMotionAnim(CrawlingGrelMotion::Recover, 1);
            return 1;
        }
        if (gFrameCounter % 4 == 0) {
            const int dx = Math_Random(-20, 20), dy = Math_Random(0, 30); // in this order, not the compiler's
            // The offsets are whole units times the scale, so a flare appears up to 20 units to
            // the side at full size and up to 10 at half size.
            Effect_SpawnFlare(x + dx * scale, y - dy * scale, scale, 0);
        }
        const Kiv* hero = Kiv_Get();
        if (gFrameCounter > timer || !hero || hero->health <= 0) {
            // Control is given back here, so the destructor, which runs later, finds nothing left
            // to hand back.
            if (Controlled()) {
                ControlledCharacter_HandBack();
            }
            creatureFlags &= uint16_t(~CreatureFlag::Possessed);
            gMapManager.RequestChange(possessLevel, possessPath, possessCamera, 0, 0, 0);
            // The 2 returned below becomes the first step of B_Dying, so the abandoned body bursts
            // on the next update.
            brain = CrawlingGrelBrain::Dying;
            Music_Request(MusicMood::None, this, 0, 0);
        }
        return 2;
    }
    case 3:
        return AfterBlow(1);
    default:
        return 1;
    }
}

// There are three ways in: step 2 bursts the body, step 4 lets a bitten Grel lie before it fades
// in step 1, and step 5 is the deadly drop. Steps 2 and 5 both end in the short wait of step 3.
int16_t CrawlingGrel::B_Dying()
{
    switch (brainSubState) {
    case 1:
        // Step 4 sets 90 frames, so the fade begins after about 10. Some 80 steps of 524 take
        // about 42000 off a full scale of 65536, leaving over a third, while a colour of 127
        // reaches 0 after 64 steps.
        if (gFrameCounter > timer - 80) {
            scale = std::max(0, scale - 524);
            red = int16_t(std::max(0, red - 2));
            green = int16_t(std::max(0, green - 2));
            blue = int16_t(std::max(0, blue - 2));
        }
        // The sparks stop 24 frames before the end, and their sound drops in pitch as the body
        // shrinks.
        if (gFrameCounter < timer - 24 && gFrameCounter % 5 == 0) {
            Effect_SpawnSparkSpray(x + Math_Random(-24, 24) * scale, y - 6 * kFixedOne, scale / 2, 2, 128, 128, 128);
            Sfx_PlayPitched(SfxId::DeathFade, 25, int16_t(2200 * scale / kFixedOne), kFixedOne);
        }
        if (gFrameCounter > timer) {
            flags |= ObjectFlag::Dead;
        }
        return 1;
    case 2:
        // The pieces are given the body's speed, so this must come before vx and vy are cleared.
        if (gGrelLinks.gibs) {
            gGrelLinks.gibs(Fx16(x), Fx16(y), vx, vy, scale);
        }
        Grel_BurstApart(this);
        SetMotionAnim(CrawlingGrelMotion::Tremble, 1);
        vx = vy = 0;
        health = 0;
        timer = gFrameCounter + 40;
        return 3;
    case 3:
        if (gFrameCounter > timer) {
            flags |= ObjectFlag::Dead;
        }
        return 3;
    case 4:
        if (gFrameCounter > timer) {
            timer = gFrameCounter + 90;
            return 1;
        }
        return 4;
    case 5: {
        // Counts down the 60 frames set by OnMapRecords. The cry repeats at 45, 30 and 15 frames
        // left, with 90, 60 and 30 passed on, and the sequence sound comes at 6.
        const int32_t left = timer - gFrameCounter;
        if (left > 0) {
            if (left % 15 == 0) {
                Grel_PlaySpeech(10, int16_t(2 * left), voicePitch, this);
            }
            if (left == 6) {
                Sound_PlaySequenceStereo(SeqId::Gun, 1, 65, 65);
            }
            return 5;
        }
        // The countdown is over: the impact sound and the screen shake come together, then step 3
        // keeps the object for 30 more frames.
        Kiv_PlayMoveSound(15, 0, 0x7FFF, this);
        new (std::nothrow) ScreenShake(0, 0);
        timer = gFrameCounter + 30;
        return 3;
    }
    default:
        // A sub-state no dying step has (a bad saved one): the Grel goes at once.
        flags |= ObjectFlag::Dead;
        return brainSubState;
    }
}

// The crawler stays in being while the guard it turned into lives, and goes once that guard is
// dead or cannot be found. Its destructor writes the map record's state, so that normally waits
// until then too.
int16_t CrawlingGrel::B_Transformed()
{
    const GameObject* made = gObjectIds && createdId != -1 ? gObjectIds->Find(createdId) : nullptr;
    if (!made || made->Has(ObjectFlag::Dead)) {
        flags |= ObjectFlag::Dead;
    }
    return 0;
}

void CrawlingGrel::OnPossessed()
{
    creatureFlags |= CreatureFlag::Possessed;
    chantLatch = 1;
    SetMotionAnim(CrawlingGrelMotion::Tremble, 1);
    brain = CrawlingGrelBrain::Possessed;
    brainSubState = 0;
    // Step 0 of B_Possessed lets the Grel tremble for these 35 frames before it recovers.
    timer = gFrameCounter + 35;
    possessLevel = gMapManager.level;
    possessPath = gMapManager.path;
    possessCamera = gMapManager.camera;
}

// Only changes state; the brain acts on it at its next run. The result is 0 for the baton blow
// that kills and 1 in every other case.
int16_t CrawlingGrel::TakeDamage(GameObject* attacker)
{
    if (brain == CrawlingGrelBrain::Transformed || !attacker) {
        return 1;
    }
    // A Grel already dying must not have its death started over, which would reset the step and
    // timer.
    const bool dying = brain == CrawlingGrelBrain::Dying;
    switch (ObjectType(attacker->type)) {
    case ObjectType::Bullet:
    case ObjectType::Drill:
    case ObjectType::BombExplosion:
    case ObjectType::FallingRock:
    case ObjectType::Unused86:
    case ObjectType::MineCar:
    case ObjectType::RollingBall:
    case ObjectType::Explosion:
        if (!dying) {
            brain = CrawlingGrelBrain::Dying;
            // Step 2 of B_Dying does the bursting and sets the health to 0.
            brainSubState = 2;
            EventBoard_Post(Event::GuardDied, this);
        }
        return 1;
    case ObjectType::ElectricWall:
        Grel_PlaySpeech(10, 0, 0, this);
        return 1;
    case ObjectType::Grel:
        if (dying) {
            return 1;
        }
        timer = gFrameCounter + 20;
        // From full health seven blows leave 65536 - 7 * 8519 = 5903 and the eighth kills.
        // AfterBlow restores full health at the end of a recovery, so only blows landing before
        // that add up.
        health -= kBatonBlow;
        if (health <= 0) {
            brain = CrawlingGrelBrain::Dying;
            brainSubState = 2;
            return 0;
        }
        SetMotionAnim(CrawlingGrelMotion::Hit, 1);
        Grel_PlaySpeech(10, 0, 0, this);
        // A possessed Grel recovers within its own brain and stays under the pad. Any other is
        // sent to the crawling brain, so a blow also wakes one that was asleep or waiting for its
        // switch.
        if (brain == CrawlingGrelBrain::Possessed) {
            brainSubState = 3;
        } else {
            brain = CrawlingGrelBrain::Crawl;
            brainSubState = 10;
        }
        return 1;
    case ObjectType::Brak:
        if (!dying) {
            brain = CrawlingGrelBrain::Dying;
            // The bite pose lasts 15 frames, then step 4 sets the 90 frames of the fade.
            brainSubState = 4;
            vx = vy = 0;
            health = 0;
            CheckCameraEdge(1);
            timer = gFrameCounter + 15;
            SetMotionAnim(CrawlingGrelMotion::Bitten, 1);
            EventBoard_Post(Event::GuardDied, this);
        }
        return 1;
    case ObjectType::PaletteFlash:
        if (!dying) {
            // Hidden at once, so Render skips it, and removed by step 3 as soon as the one-frame
            // timer has passed.
            anim.flags &= uint16_t(~AnimFlag::Visible);
            health = 0;
            timer = gFrameCounter + 1;
            brain = CrawlingGrelBrain::Dying;
            brainSubState = 3;
            EventBoard_Post(Event::GuardDied, this);
        }
        return 1;
    default:
        return 1;
    }
}
