// The guard's motion table and its motions, with the steps they share.
#include "creatures/grel/Grel.h"
#include "creatures/CreatureLines.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "effects/BloodSpray.h"
#include "effects/EffectAnimation.h"
#include "effects/SnoreZ.h"
#include "effects/Bird.h"
#include "engine/core/ObjectType.h"
#include "hero/KivLinks.h"
#include "mechanisms/LeverBase.h"
#include "engine/core/WordMemory.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The raw values are 16.16 fixed point, where 65536 is one unit: 19660 / 65536 is 0.3. The braking
// and skid amounts are multiplied by the guard's scale where they are used, so a half-scale guard
// slows by 0.15 where a full-size one slows by 0.3. Gravity and the two fall heights are used
// unscaled.
constexpr int32_t kEdgeDeceleration = 19660;  // 0.3
constexpr int32_t kGravity = 117964;          // 1.8
constexpr int32_t kSkidSpeed = 865075;        // 13.2
constexpr int32_t kSkidBraking = 0x22000;     // 2.125
constexpr int32_t kKnockBackBraking = 25283;  // 0.386
constexpr int32_t kDeadlyFall = kFixed(180);
constexpr int32_t kEndlessFall = kFixed(10240);

// The mask keeps the index at 0 or 1, whatever gActivePadIndex holds.
const PadState& Pad()
{
    return gPadInput.pads[gActivePadIndex & 1];
}

using creature_lines::IsFloorType;
using creature_lines::IsPlatformType;
using creature_lines::IsWallType;

// Asks for the mood only when DirectionOfPoint gives no negative answer for the guard's position
// and the music state is 4 or lower, so a higher state is not replaced by a walking or turning
// guard.
void RequestMusicInView(const Grel* grel, MusicMood mood)
{
    if (gMapManager.DirectionOfPoint(grel->level, grel->path, Fx16(grel->x), Fx16(grel->y)) < 0) {
        return;
    }
    if (Music_GetState(nullptr, nullptr, nullptr) <= 4) {
        Music_Request(mood, const_cast<Grel*>(grel), 0, 0);
    }
}

// The lookup uses a box with no width or height, the guard's own point in whole units. With no
// path data bound, the ground counts as hard.
bool OnSoftLanding(const Grel* grel)
{
    if (!gPathData || !gPathData->IsBound()) {
        return false;
    }
    const int32_t wx = Whole(grel->x), wy = Whole(grel->y);
    return gPathData->FindRecordOfTypeAt(Units(wx), Units(wy), Units(wx), Units(wy), MapRecordType::SoftLanding) !=
           nullptr;
}

} // namespace

// The entries stand in the order of the motion numbers, so a new motion has to go in at its own
// number. SayHeel, for example, is entry 20, the number SayWord works from. Where several motions
// share a function that must tell them apart, it reads currentMotion, as M_Skid, M_TurnTo and
// M_LiftRide do.
const GrelMotionFn kGrelMotionTable[kGrelMotionCount] = {
    &Grel::M_Idle,        // Idle
    &Grel::M_WalkStart,   // WalkStart
    &Grel::M_Walk,        // Walk
    &Grel::M_RunStart,    // RunStart
    &Grel::M_Run,         // Run
    &Grel::M_Turn,        // Turn
    &Grel::M_FireAhead,   // FireAhead
    &Grel::M_Fall,        // Fall
    &Grel::M_Skid,        // SkidStop
    &Grel::M_Skid,        // SkidTurn
    &Grel::M_TurnTo,      // TurnToWalk
    &Grel::M_TurnTo,      // TurnToRun
    &Grel::M_Fidget,      // Fidget
    &Grel::M_LowerGun,    // LowerGun
    &Grel::M_StopStep,    // StopStep
    &Grel::M_StepStart,   // StepStart
    &Grel::M_ToIdleAtEnd, // ChantEnd
    &Grel::M_Speak,       // SpeakStart
    &Grel::M_WalkStop,    // WalkStop
    &Grel::M_AimStep,     // AimStep
    &Grel::M_Speak,       // SayHeel
    &Grel::M_Speak,       // SayHi
    &Grel::M_Speak,       // SayHalt
    &Grel::M_Speak,       // SayGetHim
    &Grel::M_Speak,       // SayLaugh
    &Grel::M_Speak,       // SayNonsense
    &Grel::M_Speak,       // SayLookOut
    &Grel::M_Speak,       // SayMoreNonsense
    &Grel::M_Speak,       // SayCry
    &Grel::M_Speak,       // SayRefuse
    &Grel::M_Speak,       // SayHaltAgain
    &Grel::M_Speak,       // SayShout
    &Grel::M_Sleep,       // Sleep
    &Grel::M_WakeUp,      // WakeUp
    &Grel::M_KnockedBack, // KnockedBack
    &Grel::M_GetUp,       // GetUp
    &Grel::M_PossessedChant, // PossessedChant
    &Grel::M_Shot,        // Shot
    &Grel::M_EdgeFall,    // EdgeFall
    &Grel::M_EdgeStart,   // EdgeStart
    &Grel::M_Land,        // Land
    &Grel::M_Smash,       // Smash
    &Grel::M_Shoot,       // Shoot
    &Grel::M_ToIdleAtEnd, // ShootEnd
    &Grel::M_KnockedForward, // KnockedForward
    &Grel::M_PullLever,   // PullLever
    &Grel::M_LiftStart,   // LiftStart
    &Grel::M_LiftLeave,   // LiftLeave
    &Grel::M_LiftStand,   // LiftStand
    &Grel::M_LiftRide,    // LiftUp
    &Grel::M_LiftRide,    // LiftDown
    &Grel::M_Beat,        // Beat
};

// ---- Shared steps ----

bool Grel::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

// The distance is signed along x. Callers pass Ahead(...) to look in front and its negative to
// look behind, and the 45 units shrink with the guard's scale.
int16_t Grel::WallAt(int32_t distance) const
{
    return IsWallAhead(Math_FixedMul(kFixed(45), scale), distance);
}

// Speeds are written as a block divided by the number of moves that cross it: at BlockPart(9) a
// walking guard needs nine moves for a block, at BlockPart(4) a running one needs four.
int32_t Grel::BlockPart(int32_t divisor) const
{
    return Math_FixedDiv(Block(), kFixed(divisor));
}

// Turns a forward amount into a signed x amount. It goes by FacesLeft, which a turning motion
// flips only on its last frame, so until then "ahead" is still the old direction.
int32_t Grel::Ahead(int32_t speed) const
{
    return FacesLeft() ? -speed : speed;
}

// Presses are gathered over the whole motion, because a button tapped in the middle of an
// animation would be gone by the last frame, where M_Speak hands the collected bits to SayWord.
void Grel::CollectPressed()
{
    if (Controlled()) {
        pendingInput |= Pad().pressed;
    }
}

// This only notes the motion and the frame to resume at; currentMotion is left alone. The caller
// has to set the speed of the new motion itself, as M_Walk does when it breaks into a run.
void Grel::ContinueAs(int16_t motion, int16_t frame)
{
    switchPending = 1;
    restoreMotion = motion;
    restoreFrame = frame;
}

// Brings the guard to a halt. It also clears pendingInput, so collected presses must be used
// before the call, and it overwrites currentMotion, so a caller that wants another motion sets it
// afterwards, as FallStep does with Land. A request in nextMotion survives.
void Grel::ToIdle()
{
    deceleration = 0;
    vx = vy = 0;
    currentMotion = GrelMotion::Idle;
    motionTimer = gFrameCounter + 120 + Math_Random(0, 60);
    pendingInput = 0;
    CheckCameraEdge(1);
}

// Picks a motion from the pad and returns 1 if one was started, 0 if the guard stays put. The
// order of the tests is the priority: a direction beats every other button, then come Action,
// Throw, Fart, Down, Up and Jump.
int16_t Grel::PadMotion()
{
    const uint32_t held = Pad().held;
    const bool right = (held & PadBit::Right) != 0;
    const bool left = (held & PadBit::Left) != 0;
    if (right || left) {
        // The two flags are equal exactly when the button points away from the facing: right held
        // while facing left (both true), or only left held while facing right (both false). With
        // both buttons held, right counts.
        if (right == FacesLeft()) {
            currentMotion = GrelMotion::Turn;
            return 1;
        }
        // No wall is looked for here, since M_RunStart tests for one on each update and bumps into
        // it.
        if (held & PadBit::Run) {
            vx = Ahead(BlockPart(4));
            currentMotion = GrelMotion::RunStart;
            return 1;
        }
        // A wall within one block leaves no room to move. A wall between one and two blocks off
        // allows a single short step, which ends in idle, instead of the start of a walk.
        if (WallAt(Ahead(2 * Block()))) {
            if (WallAt(Ahead(Block()))) {
                return 0;
            }
            vx = Ahead(BlockPart(6));
            currentMotion = GrelMotion::StopStep;
            return 1;
        }
        // M_StepStart does not move the guard, but the speed is needed already: M_WalkStart moves
        // with whatever vx it finds.
        vx = Ahead(BlockPart(9));
        currentMotion = GrelMotion::StepStart;
        return 1;
    }
    const uint32_t pressed = Pad().pressed;
    if (pressed & PadBit::Action) {
        AnimatedObject* lever = LeverAt(0);
        if (lever && !(creatureFlags & CreatureFlag::Teleporting)) {
            // The pull motion plays for whatever LeverAt returned, but only a LeverBase is really
            // pulled. The argument is 1 when the guard stands to the left of the lever and 0
            // otherwise.
            if (auto* l = dynamic_cast<LeverBase*>(lever)) {
                l->Pull(x < lever->x ? 1 : 0);
            }
            currentMotion = GrelMotion::PullLever;
            return 1;
        }
        Grel_PlaySpeech(9, 0, voicePitch, this);
        currentMotion = GrelMotion::SayRefuse;
        return 1;
    }
    if (held & PadBit::Throw) {
        // Down with Throw fires into the foreground, which a full-size guard cannot do; he aims
        // ahead instead, as does a teleporting one.
        const bool down = (held & PadBit::Down) && scale != kFixedOne && !(creatureFlags & CreatureFlag::Teleporting);
        currentMotion = down ? GrelMotion::Shoot : GrelMotion::FireAhead;
        // An old request left in nextMotion would be taken by M_Shoot as the sign to stop firing.
        nextMotion = -1;
        motionTimer = gFrameCounter + 60;
        return 1;
    }
    if (held & PadBit::Fart) {
        currentMotion = GrelMotion::Beat;
        motionTimer = gFrameCounter + 60;
        return 1;
    }
    if (held & PadBit::Down) {
        if (OnLiftMiddle()) {
            currentMotion = GrelMotion::LiftStart;
            return 1;
        }
        ToIdle();
        return 0;
    }
    if (held & PadBit::Up) {
        if (OnLiftMiddle()) {
            currentMotion = GrelMotion::LiftStart;
            return 1;
        }
        // Away from a lift, only a fresh press of Up brings the refusal. Holding it does not
        // repeat the words, and the Jump test below still gets its turn.
        if (pressed & PadBit::Up) {
            Grel_PlaySpeech(9, 0, voicePitch, this);
            currentMotion = GrelMotion::SayRefuse;
            return 1;
        }
    }
    if (pressed & PadBit::Jump) {
        Grel_PlaySpeech(11, 0, voicePitch, this);
        currentMotion = GrelMotion::SayShout;
        return 1;
    }
    ToIdle();
    return 0;
}

// Returns the motion of the word being said, or -1 if there is nothing to say. For a controlled
// guard the pressed bits are first turned into nextMotion; otherwise nextMotion already holds the
// brain's wish and the argument is ignored. For a word, currentMotion is set here, but for
// PossessedChant only the number is returned and the caller has to set the motion.
int16_t Grel::SayWord(uint32_t pressed)
{
    if (Controlled()) {
        if (Input_IsChantHeld()) {
            // While the latch is set, a held chant starts nothing. M_Idle makes the same test
            // before it starts the chant.
            if (chantLatch) {
                return -1;
            }
            // M_PossessedChant blows the guard up once the frame counter has passed this time, so
            // the chant lasts about 30 frames.
            motionTimer = gFrameCounter + 30;
            Sfx_Play(SfxId::PossessZap, 0, kFixedOne);
            return GrelMotion::PossessedChant;
        }
        // While a demo plays, Word3 and Word4 trade places: Word3 gives 23 instead of 22, and
        // Word4 gives 22 instead of 23.
        const bool demo = gPadInput.IsDemoPlaying() != 0;
        struct Pick
        {
            uint32_t bit;
            int16_t motion;
        };
        const Pick picks[] = {{PadBit::Word2, 20}, {PadBit::Word1, 21}, {PadBit::Word3, int16_t(demo ? 23 : 22)},
                              {PadBit::Word4, int16_t(demo ? 22 : 23)}, {PadBit::Word8, 24}, {PadBit::Word6, 25},
                              {PadBit::Word7, 26}, {PadBit::Word5, 27}};
        // Any earlier request is dropped, so without a matching press the function falls through
        // to -1 and M_Speak ends in idle.
        nextMotion = -1;
        // The first match wins, so with several words pressed at once the order of the table
        // decides: Word2 comes before Word1.
        for (const Pick& p : picks) {
            if (pressed & p.bit) {
                nextMotion = p.motion;
                break;
            }
        }
        // Indexed by motion number less 20. Word1 gives motion 21, so entry 1, the value 27, is
        // pushed to the word memory. The range check keeps the index within the eight entries.
        static constexpr uint8_t kPushed[8] = {28, 27, 31, 29, 8, 5, 6, 7};
        if (nextMotion >= 20 && nextMotion <= 27 && gWordMemory) {
            gWordMemory->PushWord(kPushed[nextMotion - 20]);
        }
    }
    // The speech row for each motion from SayHeel to SayShout. SayHalt (22) and SayHaltAgain (30)
    // share row 8, and SayRefuse and SayShout give 9 and 11, the rows PadMotion plays directly for
    // those motions. The table needs a new entry if the range grows.
    static constexpr int16_t kRows[12] = {1, 0, 8, 2, 3, 5, 6, 7, 10, 9, 8, 11};
    if (nextMotion >= GrelMotion::SayHeel && nextMotion <= GrelMotion::SayShout) {
        Grel_PlaySpeech(kRows[nextMotion - GrelMotion::SayHeel], 0, voicePitch, this);
        currentMotion = nextMotion;
        // The request is cleared once it has become the current motion, so that the word is said
        // once.
        nextMotion = -1;
        return currentMotion;
    }
    return -1;
}

// Starts what the pad or, for a guard that is not controlled, the brain's nextMotion asks for. It
// returns 1 if something was started. A request that was started is cleared on the way out; the
// paths that return 0 leave nextMotion as it is.
int16_t Grel::TakeNextMotion()
{
    if (Controlled()) {
        return PadMotion();
    }
    switch (nextMotion) {
    case GrelMotion::Walk:
        // With a wall within a block the walk is not started, but the request stays in nextMotion
        // and can be tried again on a later call.
        if (WallAt(Ahead(Block()))) {
            return 0;
        }
        vx = Ahead(BlockPart(9));
        currentMotion = GrelMotion::WalkStart;
        break;
    case GrelMotion::Run:
        vx = Ahead(BlockPart(4));
        currentMotion = GrelMotion::RunStart;
        break;
    case GrelMotion::Turn:
    case GrelMotion::Fidget:
    case GrelMotion::StopStep:
    case GrelMotion::PullLever:
    case GrelMotion::LiftStart:
    case GrelMotion::Beat:
        currentMotion = nextMotion;
        break;
    case GrelMotion::FireAhead:
    case GrelMotion::Shoot:
        currentMotion = nextMotion;
        motionTimer = gFrameCounter + 60;
        deceleration = 0;
        // M_FireAhead and M_Shoot never move the guard themselves, so leftover speed is removed
        // before the gun comes up.
        vx = vy = 0;
        break;
    case GrelMotion::WakeUp: currentMotion = nextMotion; break;
    default:
        if (nextMotion >= GrelMotion::SayHeel && nextMotion <= GrelMotion::SayShout) {
            if (SayWord(0) < 0) {
                return 0;
            }
            // A guard who follows a commander speaks without posting the noise event. M_Speak
            // makes the same exception for words that follow on from one another.
            if (brain != GrelBrain::FollowCommander) {
                EventBoard_Post(Event::LoudNoise, this);
            }
            return 1;
        }
        ToIdle();
        return 0;
    }
    nextMotion = -1;
    return 1;
}

// The box reaches five whole units to each side of the guard's point, so a platform that lies
// slightly off it is still offered to TryBoardPlatform.
void Grel::BoardPlatform()
{
    const ObjectBox area{int16_t(Whole(x) - 5), int16_t(Whole(y) - 5), int16_t(Whole(x) + 5), int16_t(Whole(y) + 5)};
    ForEachOverlapping(area, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
}

// Moves the guard by vx along his floor line and keeps his platform in step with the line he
// stands on. It may change currentMotion: to EdgeFall if there was no line to begin with, to
// EdgeStart if the step ran off the end. Callers therefore compare currentMotion after the call
// before they go on with their own frame work.
void Grel::MoveAlongFloor()
{
    if (!floorLine) {
        if (Platform* platform = Platform_FromId(platformId)) {
            platform->RemoveRider(this);
        }
        platformId = -1;
        // The height the fall is measured from. SmashIfDeadlyLanding and M_EdgeFall subtract it
        // from y, so it must be set whenever the guard leaves the ground.
        lastFloorY = y;
        SetMotion(GrelMotion::EdgeFall);
        return;
    }
    const int32_t oldX = x;
    CollisionLine* line = MoveAlongLine(floorLine, Fx16(vx));
    if (line) {
        floorLine = line;
        // A platformId of -1 means no platform. Stepping from ground onto a platform's line boards
        // it; stepping from a platform onto any other line takes the guard off its riders. The id
        // is cleared last, because the platform is looked up by it.
        if (platformId == -1) {
            if (IsPlatformType(line)) {
                BoardPlatform();
            }
        } else if (!IsPlatformType(line)) {
            if (Platform* platform = Platform_FromId(platformId)) {
                platform->RemoveRider(this);
            }
            platformId = -1;
        }
        return;
    }
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    platformId = -1;
    floorLine = nullptr;
    // The full step is taken from the old position, which carries the guard past the end of the
    // line.
    x = oldX + vx;
    lastFloorY = y;
    currentMotion = GrelMotion::EdgeStart;
    deceleration = kEdgeDeceleration;
    // Speed over the edge is capped at 6 units either way, or 3 at half scale, and FallStep then
    // wears it down by the deceleration set above.
    const int32_t limit = Math_FixedMul(kFixed(6), scale);
    vx = vx > limit ? limit : (vx < -limit ? -limit : vx);
}

// One update of falling, shared by the airborne motions. Sideways speed is braked and capped, then
// the base class applies gravity and reports a hit. A floor leaves currentMotion at Land and a
// wall at KnockedBack; callers that need a different outcome replace it after the call.
void Grel::FallStep()
{
    const int32_t step = Math_FixedMul(deceleration, scale);
    // Braking ends at zero and cannot reverse the movement: with 0.2 left and a step of 0.3, vx
    // becomes 0 and not -0.1.
    if (vx > 0) {
        vx = vx > step ? vx - step : 0;
    } else if (vx < 0) {
        vx = -vx > step ? vx + step : 0;
    }
    const int32_t limit = BlockPart(4);
    vx = vx > limit ? limit : (vx < -limit ? -limit : vx);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int16_t hit = Creature::FallStep(&line, &hx, &hy, kGravity);
    FollowCamera();
    if (!hit) {
        return;
    }
    if (IsFloorType(line)) {
        floorLine = line;
        x = hx.raw();
        y = hy.raw();
        CheckCameraEdge(1);
        // ToIdle stops the guard but also sets Idle, so Land has to be set after it. lastFloorY is
        // left untouched here, because SmashIfDeadlyLanding still needs the height where the fall
        // began.
        ToIdle();
        BoardPlatform();
        currentMotion = GrelMotion::Land;
    } else if (IsWallType(line)) {
        x = hx.raw();
        y = hy.raw();
        BumpWall();
    }
}

void Grel::BumpWall()
{
    Kiv_PlayMoveSound(13, 0, 0, this);
    // Takes back one update's movement. This must come before vx is replaced by the rebound speed
    // below.
    x -= vx;
    if (!floorLine) {
        vx = 0;
    } else {
        // On the floor the guard is thrown back at running speed, unless a wall stands within two
        // blocks behind him; then he stays where he is. In the air he loses all sideways speed and
        // drops straight down.
        vx = WallAt(-Ahead(2 * Block())) ? 0 : -Ahead(BlockPart(4));
    }
    if (nextMotion == GrelMotion::KnockedForward) {
        vx = -vx;
    }
    CheckCameraEdge(0);
    // A rise is cut off at the wall, while a fall keeps its speed.
    if (vy < 0) {
        vy = 0;
    }
    currentMotion = GrelMotion::KnockedBack;
    // M_KnockedBack does not let the guard get up before these 10 frames are over.
    motionTimer = gFrameCounter + 10;
}

// The smash of a fall from more than 180 units onto hard ground.
bool Grel::SmashIfDeadlyLanding()
{
    // A drop of exactly 180 units is survived, and so is any drop onto a SoftLanding record. The
    // height is not scaled, so the limit is the same for a half-scale guard. Call this right after
    // the landing, while lastFloorY still holds the height of the edge.
    if (y - lastFloorY <= kDeadlyFall || OnSoftLanding(this)) {
        return false;
    }
    currentMotion = GrelMotion::Smash;
    motionTimer = gFrameCounter + 30;
    health = 0;
    EventBoard_Post(Event::GuardDied, this);
    return true;
}

// ---- Motions ----

void Grel::M_ToIdleAtEnd()
{
    if (LastFrame()) {
        ToIdle();
    }
}

void Grel::M_Idle()
{
    // The floor is probed ten scaled units behind the guard, to the right when he faces left, from
    // ten units above his feet to ten below. If nothing is hit, the ground has gone and he starts
    // to fall.
    const int32_t behind = FacesLeft() ? Math_FixedMul(kFixed(10), scale) : -Math_FixedMul(kFixed(10), scale);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (!gCollisionLines || !gCollisionLines->Raycast(Fx16(x + behind), Fx16(y - kFixed(10)), Fx16(x + behind),
                                                      Fx16(y + kFixed(10)), &line, &hx, &hy, FloorMask())) {
        LeavePlatform();
        currentMotion = GrelMotion::EdgeStart;
        lastFloorY = y;
        deceleration = kEdgeDeceleration;
        return;
    }
    const int16_t started = TakeNextMotion();
    if (!started && Controlled()) {
        const uint32_t pressed = Pad().pressed;
        if (Input_IsChantHeld() && !chantLatch) {
            currentMotion = GrelMotion::PossessedChant;
            motionTimer = gFrameCounter + 30;
            Sfx_Play(SfxId::PossessZap, 0, kFixedOne);
            return;
        }
        if (!Input_IsChantHeld() && (pressed & 0x7FC00u)) {
            // The press is kept because the word is chosen only on the last frame of SpeakStart,
            // when the button may long be up.
            pendingInput = pressed;
            currentMotion = GrelMotion::SpeakStart;
            return;
        }
    }
    // TakeNextMotion may have started something above, so the motion is checked again before the
    // fidget replaces it.
    if (currentMotion == GrelMotion::Idle && gFrameCounter >= motionTimer) {
        currentMotion = GrelMotion::Fidget;
    }
}

void Grel::M_WalkStart()
{
    CollectPressed();
    if (LastFrame()) {
        currentMotion = GrelMotion::Walk;
    }
    // Moving comes after the switch to Walk, so that running off an edge on the last frame still
    // ends in EdgeStart.
    MoveAlongFloor();
}

void Grel::M_Walk()
{
    RequestMusicInView(this, MusicMood::Tension);
    CollectPressed();
    vx = Ahead(BlockPart(9));
    // The probe reaches two steps ahead, two ninths of a block, and stops the guard before he
    // touches the wall.
    if (WallAt(2 * vx)) {
        ToIdle();
        return;
    }
    MoveAlongFloor();
    // Once the move has sent the guard over an edge, the frame logic below must not overwrite the
    // new motion.
    if (currentMotion != GrelMotion::Walk) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    const bool controlled = Controlled();
    if (frame == 5 || frame == 14) {
        Grel_PlaySound(2, this);
        // A frame can last longer than one update. The latch limits the camera check to once per
        // footfall and is released on the frames in between.
        if (!stepLatch) {
            stepLatch = 1;
            CheckCameraEdge(0);
        }
        if (controlled && (Pad().held & PadBit::Run)) {
            // A walk turns into a run only on a footfall, and the run is entered at a matching
            // frame: 5 goes to 5, 14 goes to 13. M_Run has the reverse pairs, 4 to 6 and 12 to 15.
            ContinueAs(GrelMotion::Run, frame == 5 ? 5 : 13);
            vx = Ahead(BlockPart(4));
            pendingInput = 0;
        }
    } else if (frame == 11) {
        // Stopping is decided on frame 11 alone, so a direction released earlier takes effect
        // here. The guard stops for a wall within two and a half blocks, for a direction no longer
        // held, or for any request of the brain, which M_WalkStop then carries out.
        const int32_t reach = Ahead(Block() * 5 / 2);
        if (WallAt(reach)) {
            currentMotion = GrelMotion::WalkStop;
        } else if (controlled) {
            const uint32_t held = Pad().held;
            const bool forward = (held & (FacesLeft() ? PadBit::Left : PadBit::Right)) != 0;
            const bool backward = (held & (FacesLeft() ? PadBit::Right : PadBit::Left)) != 0;
            if (backward || !forward) {
                currentMotion = GrelMotion::WalkStop;
            }
            pendingInput = 0;
        } else if (nextMotion != -1) {
            if (nextMotion == GrelMotion::FireAhead) {
                motionTimer = gFrameCounter + 60;
            }
            currentMotion = GrelMotion::WalkStop;
        }
    } else {
        stepLatch = 0;
    }
}

void Grel::M_RunStart()
{
    CollectPressed();
    if (LastFrame()) {
        currentMotion = GrelMotion::Run;
    }
    EventBoard_Post(Event::Noise, this);
    // The wall test follows the switch to Run, so that on the last frame the knock-back wins.
    if (WallAt(vx)) {
        BumpWall();
    } else {
        MoveAlongFloor();
    }
}

void Grel::M_Run()
{
    // The speed is set afresh on each update, so it follows the present scale and facing.
    vx = Ahead(BlockPart(4));
    if (gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)) >= 0 &&
        Music_GetState(nullptr, nullptr, nullptr) != int16_t(MusicMood::Possession)) {
        Music_Request(MusicMood::Chase, this, 0, 0);
    }
    CollectPressed();
    EventBoard_Post(Event::Noise, this);
    if (WallAt(vx)) {
        BumpWall();
        return;
    }
    MoveAlongFloor();
    if (currentMotion != GrelMotion::Run) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    // A run can change only on its two footfalls, frames 4 and 12; on other frames the pad and
    // nextMotion are left waiting.
    if (frame != 4 && frame != 12) {
        stepLatch = 0;
        return;
    }
    Grel_PlaySound(3, this);
    if (!stepLatch) {
        stepLatch = 1;
        CheckCameraEdge(0);
    }
    const int32_t skid = Ahead(Math_FixedMul(kSkidSpeed, scale));
    if (Controlled()) {
        const uint32_t held = Pad().held;
        const bool forward = (held & (FacesLeft() ? PadBit::Left : PadBit::Right)) != 0;
        const bool backward = (held & (FacesLeft() ? PadBit::Right : PadBit::Left)) != 0;
        if (backward) {
            vx = skid;
            currentMotion = GrelMotion::SkidTurn;
        } else if (!forward) {
            vx = skid;
            currentMotion = GrelMotion::SkidStop;
        } else if (!(held & PadBit::Run)) {
            ContinueAs(GrelMotion::Walk, frame == 4 ? 6 : 15);
            vx = Ahead(BlockPart(9));
        }
        pendingInput = 0;
        return;
    }
    switch (nextMotion) {
    case -1: break;
    case GrelMotion::Walk:
        currentMotion = GrelMotion::Walk;
        vx = Ahead(BlockPart(9));
        nextMotion = -1;
        break;
    case GrelMotion::FireAhead:
        currentMotion = GrelMotion::FireAhead;
        motionTimer = gFrameCounter + 60;
        nextMotion = -1;
        break;
    // Other requests need the guard to stop first. nextMotion is kept through the skid, and M_Skid
    // passes it to TakeNextMotion at the end.
    default:
        vx = skid;
        currentMotion = GrelMotion::SkidStop;
        break;
    }
}

void Grel::M_Turn()
{
    RequestMusicInView(this, MusicMood::Tension);
    if (anim.frameIndex == 0) {
        Grel_PlaySound(1, this);
    }
    // The flip waits for the last frame, so FacesLeft gives the old direction during the whole
    // turn. FacesLeftNow is there for callers that need the new one earlier.
    if (LastFrame()) {
        anim.flags ^= AnimFlag::FlipX;
        ToIdle();
    }
}

void Grel::M_Fall()
{
    FallStep();
}

void Grel::M_Skid()
{
    EventBoard_Post(Event::Noise, this);
    if (WallAt(vx)) {
        BumpWall();
        return;
    }
    // Braking comes before the move. At full scale a skid begins at 13.2 and loses 2.125 per
    // update, so the guard moves 11.075, 8.95, 6.825, 4.7 and 2.575 units, about 34 in all. The
    // next value, 0.45, is below one unit and no longer moves him; he waits for the animation to
    // end.
    const int32_t step = Math_FixedMul(kSkidBraking, scale);
    if (vx > 0) {
        vx = vx > step ? vx - step : 0;
    } else if (vx < 0) {
        vx = -vx > step ? vx + step : 0;
    }
    if (std::abs(vx) >= kFixedOne) {
        MoveAlongFloor();
    }
    if (currentMotion != GrelMotion::SkidStop && currentMotion != GrelMotion::SkidTurn) {
        return;
    }
    const bool controlled = Controlled();
    if (currentMotion == GrelMotion::SkidStop) {
        const bool backward = (Pad().held & (FacesLeft() ? PadBit::Right : PadBit::Left)) != 0;
        // In the first six frames of a skid, pressing backward turns the stop into a skid turn. It
        // goes on at the same frame, so the picture does not jump.
        if (controlled && anim.frameIndex < 6 && backward) {
            ContinueAs(GrelMotion::SkidTurn, anim.frameIndex);
            return;
        }
        if (LastFrame()) {
            Kiv_PlayMoveSound(0, 0, 0, this);
            CheckCameraEdge(1);
            TakeNextMotion();
        }
        return;
    }
    if (!LastFrame()) {
        return;
    }
    CheckCameraEdge(1);
    if (controlled) {
        nextMotion = (Pad().held & PadBit::Run) ? GrelMotion::Run : GrelMotion::Walk;
    }
    const bool run = nextMotion == GrelMotion::Run;
    // The guard still faces the old way, so the negated Ahead moves him in the new direction.
    // M_TurnTo flips him at its end, and then speed and facing agree again.
    vx = -Ahead(BlockPart(run ? 4 : 9));
    currentMotion = run ? GrelMotion::TurnToRun : GrelMotion::TurnToWalk;
}

void Grel::M_TurnTo()
{
    EventBoard_Post(Event::Noise, this);
    const int16_t motion = currentMotion;
    MoveAlongFloor();
    // If the move ended in a fall, the guard is not flipped and the fall is kept.
    if (currentMotion == motion && LastFrame()) {
        anim.flags ^= AnimFlag::FlipX;
        currentMotion = motion == GrelMotion::TurnToRun ? GrelMotion::Run : GrelMotion::Walk;
        if (!Controlled()) {
            nextMotion = -1;
        }
    }
}

void Grel::M_Fidget()
{
    if (anim.frameIndex == 1) {
        Grel_PlaySound(6, this);
    } else if (anim.frameIndex == 4) {
        Grel_PlaySound(7, this);
    }
    if (LastFrame()) {
        ToIdle();
    }
}

void Grel::M_LowerGun()
{
    // M_FireAhead leaves the brain's request in nextMotion while the gun comes down, and it is
    // carried out here.
    if (LastFrame()) {
        TakeNextMotion();
    }
}

void Grel::M_StopStep()
{
    if (anim.frameIndex == 0) {
        Grel_PlaySound(2, this);
    }
    if (WallAt(vx)) {
        BumpWall();
        return;
    }
    MoveAlongFloor();
    // Without the motion test, ToIdle would cancel a fall that MoveAlongFloor has just begun.
    if (currentMotion == GrelMotion::StopStep && LastFrame()) {
        CheckCameraEdge(1);
        ToIdle();
    }
}

void Grel::M_StepStart()
{
    if (!LastFrame()) {
        return;
    }
    // The direction is read again at the end of the first step. Still held, it leads into the
    // walk; after a short tap the guard takes only one closing step.
    if (Controlled() && (Pad().held & (PadBit::Left | PadBit::Right))) {
        currentMotion = GrelMotion::WalkStart;
    } else {
        vx = Ahead(BlockPart(6));
        currentMotion = GrelMotion::StopStep;
    }
}

void Grel::M_WalkStop()
{
    MoveAlongFloor();
    if (currentMotion == GrelMotion::WalkStop && LastFrame()) {
        CheckCameraEdge(1);
        TakeNextMotion();
    }
}

void Grel::M_KnockedBack()
{
    // On the floor the guard slides and slows down; in the air he falls. FallStep's Land is turned
    // back into KnockedBack, with a new 10 frame wait, unless the drop was deadly and has become
    // Smash.
    if (floorLine) {
        if (std::abs(vx) >= kFixedOne) {
            MoveAlongFloor();
            const int32_t step = Math_FixedMul(kKnockBackBraking, scale);
            vx = vx > 0 ? (vx > step ? vx - step : 0) : (-vx > step ? vx + step : 0);
        }
    } else {
        FallStep();
        if (currentMotion == GrelMotion::Land) {
            if (!SmashIfDeadlyLanding()) {
                currentMotion = GrelMotion::KnockedBack;
                motionTimer = gFrameCounter + 10;
            }
            return;
        }
        currentMotion = GrelMotion::KnockedBack;
    }
    EventBoard_Post(Event::Noise, this);
    if (anim.frameIndex == 4) {
        Kiv_PlayMoveSound(6, 80, -200, this);
    }
    // Getting up needs the last frame, ground underfoot, health left and the timer run out. A
    // guard with no health stays down in this motion.
    if (LastFrame() && floorLine) {
        vx = 0;
        if (health > 0 && gFrameCounter >= motionTimer) {
            currentMotion = GrelMotion::GetUp;
        }
    }
}

void Grel::M_GetUp()
{
    EventBoard_Post(Event::Noise, this);
    const int16_t frame = anim.frameIndex;
    if (frame >= 2 && frame <= 10) {
        Grel_PlaySound(0, this);
    }
    if (frame == 9) {
        Grel_PlaySound(2, this);
    }
    // These shifts change x directly and bypass MoveAlongFloor, so the way ahead is checked first.
    // They shrink with the square of the scale: 13 units at full size become 13 * 0.25 = 3.25 at
    // half.
    if (!WallAt(Ahead(Block()))) {
        const int32_t square = Math_FixedMul(scale, scale);
        if (frame == 9) {
            x += Ahead(Math_FixedMul(kFixed(3), square));
        } else if (frame == 10) {
            x += Ahead(Math_FixedMul(kFixed(13), square));
        } else if (frame == 11) {
            x += Ahead(Math_FixedMul(kFixed(9), square));
        }
    }
    if (LastFrame()) {
        ToIdle();
    }
}

void Grel::M_EdgeStart()
{
    EventBoard_Post(Event::Noise, this);
    // The switch comes before the fall step, so that a landing or a wall met in the same update is
    // not overwritten.
    if (LastFrame()) {
        currentMotion = GrelMotion::EdgeFall;
    }
    FallStep();
}

void Grel::M_EdgeFall()
{
    FallStep();
    // A guard who has found no floor after 10240 units is marked dead instead of falling on.
    if (y - lastFloorY > kEndlessFall) {
        flags |= ObjectFlag::Dead;
        return;
    }
    if (currentMotion == GrelMotion::Land) {
        SmashIfDeadlyLanding();
    }
}

void Grel::M_Land()
{
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(6, 0, 0, this);
    }
    if (LastFrame()) {
        ToIdle();
    }
}

void Grel::M_Smash()
{
    if (anim.frameIndex == 0) {
        Sound_PlaySequenceStereo(SeqId::Gun, 1, 65, 65);
        Sfx_Play(SfxId::BodyHit, 80, kFixedOne);
    }
    // The brain test lets this run once; otherwise brainTimer would be pushed back on each update
    // and the dying brain would keep waiting.
    if (LastFrame() && gFrameCounter >= motionTimer && brain != GrelBrain::Dying) {
        health = 0;
        brain = GrelBrain::Dying;
        brainTimer = gFrameCounter + 60;
    }
}

// ---- Patrol helpers ----

bool Grel::FacesLeftNow() const
{
    // From frame 6 of a turn the guard counts as facing the other way.
    const bool turning = currentMotion == GrelMotion::Turn && anim.frameIndex >= 6;
    // Comparing the two flags reverses the facing late in a turn: left and turning gives false,
    // right and turning gives true.
    return FacesLeft() != turning;
}

bool Grel::NearPatrolBound() const
{
    const int32_t wx = Whole(x), reach = Whole(2 * Block());
    // Only the bound on the side he faces counts. With a reach of 50 and patrolLeft at 100, a
    // guard facing left is near it from x 150 downwards.
    return FacesLeftNow() ? wx - reach <= patrolLeft : wx + reach >= patrolRight;
}

// ---- Shooting, being shot, the possession chant, words, sleep ----

void Grel::M_FireAhead()
{
    // The guard holds his aim on the last frame until Throw is released or, without a pad, until
    // nextMotion asks for something else.
    if (!LastFrame()) {
        return;
    }
    if (Controlled()) {
        const uint32_t held = Pad().held;
        if (held & PadBit::Throw) {
            // Adding Down at half scale lowers the gun, and PadMotion can then start the shot into
            // the foreground from the same held buttons.
            const bool down = (held & PadBit::Down) && scale != kFixedOne;
            if (!down) {
                const uint32_t awayBit = FacesLeft() ? PadBit::Right : PadBit::Left;
                const int32_t step = BlockPart(8);
                // A step back needs both probes free, the one at 0 and the one at 45 scaled units.
                auto clear = [this](int32_t distance) {
                    return !IsWallAhead(0, distance) && !IsWallAhead(Math_FixedMul(kFixed(45), scale), distance);
                };
                if (held & awayBit) {
                    if (clear(-Ahead(Block()))) {
                        vx = -Ahead(step);
                        currentMotion = GrelMotion::AimStep;
                    }
                    return;
                }
                // Without the away button the step back waits for motionTimer, which was set 60
                // frames ahead when the aim began; with the button it comes at once.
                if (gFrameCounter < motionTimer) {
                    return;
                }
                if (clear(-Ahead(Block()))) {
                    vx = -Ahead(step);
                    currentMotion = GrelMotion::AimStep;
                } else {
                    vx = 0;
                }
                return;
            }
        }
        Sound_PlaySequence(SeqId::Gun, 1, 0);
        currentMotion = GrelMotion::LowerGun;
        return;
    }
    if (nextMotion == GrelMotion::FireAhead || nextMotion == -1) {
        return;
    }
    // TakeNextMotion would go idle but leave the Idle request standing, and M_Walk takes any value
    // other than -1 as a reason to stop.
    if (nextMotion == GrelMotion::Idle) {
        nextMotion = -1;
    }
    Sound_PlaySequence(SeqId::Gun, 1, 0);
    currentMotion = GrelMotion::LowerGun;
}

void Grel::M_AimStep()
{
    const int16_t motion = currentMotion;
    MoveAlongFloor();
    if (currentMotion != motion) {
        Sfx_Play(5, scale == kFixedOne ? 0 : 85, kFixedOne);
        return;
    }
    if (!LastFrame()) {
        return;
    }
    CheckCameraEdge(1);
    if (Controlled()) {
        if (Pad().held & PadBit::Throw) {
            vx = 0;
            motionTimer = gFrameCounter + 60;
            currentMotion = GrelMotion::FireAhead;
            // Aiming resumes at frame 2, so frames 0 and 1 are not played again after each step.
            ContinueAs(GrelMotion::FireAhead, 2);
        } else {
            Sound_PlaySequence(SeqId::Gun, 1, 0);
            currentMotion = GrelMotion::LowerGun;
        }
    } else if (nextMotion != -1) {
        Sound_PlaySequence(SeqId::Gun, 1, 0);
        currentMotion = GrelMotion::LowerGun;
        nextMotion = -1;
    }
}

// Blown apart: body parts, blood, sparks and the crunch; the dying brain then ends the guard unseen.
void Grel_BurstApart(Creature* c)
{
    const int32_t at = c->y - Math_FixedMul(kFixed(30), c->scale);
    // The spray is not kept or freed here. If the allocation fails, there is simply no blood.
    new (std::nothrow) BloodSpray(c->x, at, 0, 0, c->scale, 20);
    Effect_SpawnSparkSpray(c->x, at, c->scale, 3, 128, 128, 128);
    Sfx_Play(SfxId::BodyHit, 128, c->scale);
    Sfx_Play(SfxId::Crunch, 90, c->scale);
    c->anim.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));
}

// Ends the possessed guard. He is only hidden and handed to the dying brain with 60 frames on its
// timer; the object itself is not deleted here. The gibs fly with his own speed, so they must be
// made before vx and vy are cleared. The link may be null, and then no gibs appear.
void Grel::Explode()
{
    if (gGrelLinks.gibs) {
        gGrelLinks.gibs(Fx16(x), Fx16(y), vx, vy, scale);
    }
    new (std::nothrow) BloodSpray(x, y - Math_FixedMul(kFixed(30), scale), 0, 0, scale, 20);
    Effect_SpawnSparkSpray(x, y - Math_FixedMul(kFixed(30), scale), scale, 3, 128, 128, 128);
    const bool half = scale != kFixedOne;
    Sfx_Play(SfxId::BodyHit, half ? 80 : 127, kFixedOne);
    Sfx_Play(SfxId::Crunch, half ? 60 : 90, kFixedOne);
    anim.flags &= uint16_t(~AnimFlag::Visible);
    currentMotion = GrelMotion::Idle;
    vx = vy = 0;
    health = 0;
    Music_Request(MusicMood::None, this, 0, 0);
    brain = GrelBrain::Dying;
    brainTimer = gFrameCounter + 60;
    updateDelay = 40;
    creatureFlags &= uint16_t(~CreatureFlag::ClassBit1);
    EventBoard_Post(Event::GuardDied, this);
}

// Differs from Explode in that the gibs fly sideways at 20 scaled units whatever the guard's speed
// was, and in that no blood spray is made and no GuardDied event is posted. The sign comes from
// vx, with zero counting as right, so vx is cleared only afterwards.
void Grel::EndBurst()
{
    if (gGrelLinks.gibs) {
        gGrelLinks.gibs(Fx16(x), Fx16(y), vx >= 0 ? Math_FixedMul(kFixed(20), scale) : -Math_FixedMul(kFixed(20), scale),
                        0, scale);
    }
    Effect_SpawnSparkSpray(x, y - Math_FixedMul(kFixed(30), scale), scale, 3, 128, 128, 128);
    const bool half = scale != kFixedOne;
    Sfx_Play(SfxId::BodyHit, half ? 80 : 127, kFixedOne);
    Sfx_Play(SfxId::Crunch, half ? 60 : 90, kFixedOne);
    anim.flags &= uint16_t(~AnimFlag::Visible);
    currentMotion = GrelMotion::Idle;
    vx = vy = 0;
    health = 0;
    Music_Request(MusicMood::None, this, 0, 0);
    updateDelay = 40;
    brainTimer = gFrameCounter + 60;
    brain = GrelBrain::Dying;
}

void Grel::M_Shot()
{
    if (!floorLine) {
        FallStep();
        // Landing or hitting a wall must not end this motion, or the burst and fall-over times
        // below would no longer be tested.
        if (currentMotion == GrelMotion::Land || currentMotion == GrelMotion::KnockedBack) {
            currentMotion = GrelMotion::Shot;
        }
    }
    // EndBurst hides the guard, so the test of the visible flag keeps him from bursting twice.
    if (gFrameCounter >= burstFrame && (anim.flags & AnimFlag::Visible)) {
        EndBurst();
        return;
    }
    if (gFrameCounter > fallOverFrame) {
        // A guard moving the way he faces falls on his front, one moving against it on his back.
        // Facing left with vx -3 gives KnockedForward; facing right with vx -3 gives KnockedBack.
        const bool movesAsFacing = FacesLeft() ? vx < 0 : vx >= 0;
        currentMotion = movesAsFacing ? GrelMotion::KnockedForward : GrelMotion::KnockedBack;
    }
}

void Grel::M_PossessedChant()
{
    // Letting go counts only on a last frame. If motionTimer passes first, the guard explodes.
    if (LastFrame() && !Input_IsChantHeld()) {
        currentMotion = GrelMotion::ChantEnd;
        return;
    }
    if (gFrameCounter % 4 == 0) {
        const int dx = Math_Random(-20, 20), dy = Math_Random(20, 50); // in this order, not the compiler's
        // The random numbers are whole units, and multiplying by the scale makes them fixed point:
        // 20 at half scale is 10 units.
        Effect_SpawnFlare(x + dx * scale, y - dy * scale, scale, layer);
    }
    if (gFrameCounter > motionTimer) {
        Explode();
    }
}

void Grel::M_Speak()
{
    CollectPressed();
    if (!LastFrame()) {
        return;
    }
    // The collected presses pick the next word, so words can follow one another without a return
    // to idle. SayWord sets the motion for a word itself, and only the chant is left to be set
    // here.
    const int16_t said = SayWord(pendingInput);
    if (said == GrelMotion::PossessedChant) {
        currentMotion = GrelMotion::PossessedChant;
    } else if (said < 0) {
        ToIdle();
    } else if (brain != GrelBrain::FollowCommander) {
        EventBoard_Post(Event::LoudNoise, this);
    }
    // Cleared after use, so the same press is not spoken again at the end of the next word.
    pendingInput = 0;
}

void Grel::M_Sleep()
{
    if (nextMotion == GrelMotion::WakeUp) {
        currentMotion = GrelMotion::WakeUp;
        nextMotion = -1;
        return;
    }
    // One breath takes 60 frames, with one sound at 0 and the other at 20. A Z appears with each
    // of them, behind the guard's back, but only while he is on the camera.
    const int32_t phase = gFrameCounter % 60;
    if (phase != 0 && phase != 20) {
        return;
    }
    Grel_PlaySound(phase == 0 ? 4 : 5, this);
    if (gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        const int32_t side = Math_FixedMul(kFixed(20), scale);
        new (std::nothrow) SnoreZ(FacesLeft() ? x + side : x - side, y - Math_FixedMul(kFixed(10), scale),
                                  anim.layer, scale);
    }
}

void Grel::M_WakeUp()
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        // This reaches each SnoreZ in the object list, not just those of this guard. The loop also
        // ends at the first empty slot.
        if (o->type == uint16_t(ObjectType::SnoreZ)) {
            static_cast<SnoreZ*>(o)->state = 2;
        }
    }
    const int16_t frame = anim.frameIndex;
    if (frame >= 2 && frame <= 10) {
        Grel_PlaySound(0, this);
    }
    if (frame == 9) {
        Grel_PlaySound(2, this);
    }
    if (frame == 9 || frame == 10 || frame == 11) {
        // The steps for frames 9, 10 and 11. They shrink in line with the scale, so 12 units
        // become 6 at half size, unlike the squared shifts in M_GetUp.
        static constexpr int32_t kSteps[3] = {7, 12, 6};
        x += Ahead(Math_FixedMul(kFixed(kSteps[frame - 9]), scale));
    }
    if (LastFrame()) {
        Music_Request(MusicMood::Tension, this, 0, 0);
        TakeNextMotion();
    }
}

void Grel::M_KnockedForward()
{
    if (!floorLine) {
        FallStep();
        // Landing and wall hits are turned back into this motion. Unlike M_KnockedBack, nothing
        // here leads on to GetUp.
        if (currentMotion == GrelMotion::Land || currentMotion == GrelMotion::KnockedBack) {
            currentMotion = GrelMotion::KnockedForward;
        }
        return;
    }
    if (anim.frameIndex == 4) {
        Kiv_PlayMoveSound(6, 80, -200, this);
    }
}

// ---- The shot towards the screen, the lever, the lifts, the baton ----

// Half-scale guards only: the shot goes from the background into the foreground.
void Grel::M_Shoot()
{
    const bool controlled = Controlled();
    if (anim.frameIndex == 7) {
        const int32_t muzzleY = y - kFixed(12);
        // The shots still to come walk the aim in; none left counts as the last.
        const int32_t toCome = std::max<int32_t>(0, int32_t(fields.burstShots) - shotCount - 1);
        if (gGrelLinks.makeBullet) {
            gGrelLinks.makeBullet(this, controlled ? 1 : 3, Fx16(x), Fx16(muzzleY), kFixed(40), scale, int16_t(toCome));
        }
        Effect_SpawnShotFlash(x, muzzleY, scale);
        Sfx_Play(5, scale == kFixedOne ? 0 : 85, kFixedOne);
        Bird_ScatterAll(0);
        EventBoard_Post(Event::ShotOrExplosion, this);
        EventBoard_Post(Event::Scare, this);
    }
    if (!LastFrame()) {
        return;
    }
    const uint32_t held = Pad().held;
    const bool holding = (held & PadBit::Throw) && (held & PadBit::Down);
    // Firing repeats while nextMotion is -1. Here a request serves only as the sign to stop and is
    // cleared without being carried out. A controlled guard who lets go of either button stops
    // straight away.
    if (!controlled || holding) {
        if (nextMotion == -1) {
            return;
        }
        nextMotion = -1;
    }
    Sound_PlaySequence(SeqId::Gun, 1, 0);
    currentMotion = GrelMotion::ShootEnd;
}

void Grel::M_PullLever()
{
    if (!LastFrame()) {
        return;
    }
    if (creatureFlags & CreatureFlag::Teleporting) {
        Grel_PlaySpeech(11, 0, voicePitch, this);
        currentMotion = GrelMotion::SayShout;
        return;
    }
    // For a controlled guard the lever was already pulled when PadMotion chose this motion; only
    // the animation is played out here.
    ToIdle();
}

// The platform is looked up by its id on each call, and null stands for no platform, one that is
// not a lift, and a lift marked dead. The lift motions test for null before they use it.
Platform* Grel::RiddenLift() const
{
    Platform* p = Platform_FromId(platformId);
    return p && p->type == uint16_t(ObjectType::Lift) && !p->Has(ObjectFlag::Dead) ? p : nullptr;
}

bool Grel::OnLiftMiddle() const
{
    if (!RiddenLift() || !floorLine) {
        return false;
    }
    // Scaling before the division keeps the half unit: ends at 101 and 150 give 125.5. The guard
    // must stand less than half a block from that point.
    const int32_t middle = ((int32_t(floorLine->x1) + floorLine->x2) * kFixedOne) / 2;
    return std::abs(x - middle) < Block() / 2;
}

void Grel::StayOnPlatform()
{
    if (Platform* lift = RiddenLift()) {
        vy = lift->vy;
        FollowCamera();
    }
}

void Grel::LostLift()
{
    // The lift's own line goes with the lift: standing on it is standing on nothing.
    const bool onLiftLine = IsPlatformType(floorLine);
    LeavePlatform();
    // A guard whose line is not a platform's still has ground under him, so losing the lift only
    // makes him idle.
    if (floorLine && !onLiftLine) {
        ToIdle();
        return;
    }
    floorLine = nullptr;
    lastFloorY = y;
    currentMotion = GrelMotion::EdgeFall;
}

namespace {

// Does nothing without a lift or without the link. LiftAt answers false in the same cases, so no
// stop counts as reached.
void LiftVelocity(Platform* lift, int32_t vy)
{
    if (lift && gKivLinks.liftSetVelocity) {
        gKivLinks.liftSetVelocity(lift, 0, vy, 0);
    }
}

// which: 0 any stop, 1 the top, 2 the bottom.
bool LiftAt(Platform* lift, int16_t which)
{
    return lift && gKivLinks.liftAtStop && gKivLinks.liftAtStop(lift, which) != 0;
}

// Four units per update whatever the guard's scale; a negative speed is up.
constexpr int32_t kLiftSpeed = kFixed(4);

} // namespace

void Grel::M_LiftStart()
{
    Platform* lift = RiddenLift();
    if (!lift) {
        LostLift();
        return;
    }
    // The lift is held still until the animation ends, and only then is a direction chosen.
    // Pressing towards a stop the lift has already reached leads to standing.
    LiftVelocity(lift, 0);
    vy = 0;
    if (!LastFrame()) {
        return;
    }
    if (Controlled()) {
        const uint32_t held = Pad().held;
        if (held & PadBit::Up) {
            currentMotion = LiftAt(lift, 1) ? GrelMotion::LiftStand : GrelMotion::LiftUp;
        } else if (held & PadBit::Down) {
            currentMotion = LiftAt(lift, 2) ? GrelMotion::LiftStand : GrelMotion::LiftDown;
        } else {
            currentMotion = GrelMotion::LiftStand;
        }
    } else if (LiftAt(lift, 1)) {
        currentMotion = GrelMotion::LiftDown;
    } else if (LiftAt(lift, 2)) {
        currentMotion = GrelMotion::LiftUp;
    }
}

void Grel::M_LiftLeave()
{
    vy = 0;
    if (LastFrame()) {
        ToIdle();
    }
}

void Grel::M_LiftStand()
{
    Platform* lift = RiddenLift();
    if (!lift) {
        LostLift();
        return;
    }
    StayOnPlatform();
    LiftVelocity(lift, 0);
    vy = 0;
    // The active pad is read whether or not the guard is driven by it.
    const uint32_t held = Pad().held;
    if (held & PadBit::Up) {
        if (!LiftAt(lift, 1)) {
            currentMotion = GrelMotion::LiftUp;
        }
    } else if (held & PadBit::Down) {
        if (!LiftAt(lift, 2)) {
            currentMotion = GrelMotion::LiftDown;
        }
    } else if (LiftAt(lift, 0)) {
        currentMotion = GrelMotion::LiftLeave;
    }
}

void Grel::M_LiftRide()
{
    Platform* lift = RiddenLift();
    if (!lift) {
        // M_LiftStand finds the lift missing on its next run and calls LostLift, so the fall is
        // handled in one place.
        currentMotion = GrelMotion::LiftStand;
        return;
    }
    const bool up = currentMotion == GrelMotion::LiftUp;
    LiftVelocity(lift, up ? -kLiftSpeed : kLiftSpeed);
    StayOnPlatform();
    // The speed is renewed on each update, but arrival and the pad are looked at only on frame 5
    // and the last frame, so the lift moves on in between.
    if (anim.frameIndex != 5 && !LastFrame()) {
        return;
    }
    if (LiftAt(lift, up ? 1 : 2)) {
        currentMotion = GrelMotion::LiftStand;
        return;
    }
    if (!Controlled()) {
        return;
    }
    const uint32_t held = Pad().held;
    if (held & PadBit::Up) {
        currentMotion = GrelMotion::LiftUp;
    } else if (held & PadBit::Down) {
        currentMotion = GrelMotion::LiftDown;
    } else if (held && LiftAt(lift, 0)) {
        currentMotion = GrelMotion::LiftLeave;
    } else {
        LiftVelocity(lift, 0);
        currentMotion = GrelMotion::LiftStand;
    }
}

void Grel::M_Beat()
{
    const int16_t frame = anim.frameIndex;
    if (frame == 5) {
        Sfx_PlayPitched(SfxId::BulletHit, 90, -300, kFixedOne);
    }
    if (frame == 8) {
        // The blow reaches one block ahead and two blocks up from the feet. It is tested on frame
        // 8 only.
        const int32_t wx = Whole(x), reach = Whole(Block());
        const ObjectBox baton{int16_t(FacesLeft() ? wx - reach : wx), int16_t(Whole(y) - 2 * reach),
                              int16_t(FacesLeft() ? wx : wx + reach), int16_t(Whole(y))};
        for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            // The creature flag is checked before the cast below, which makes no check of its own.
            if ((o->type != uint16_t(ObjectType::Tessuk) && o->type != uint16_t(ObjectType::CrawlingGrel)) ||
                o->Has(ObjectFlag::Dead) || !o->Has(ObjectFlag::IsCreature)) {
                continue;
            }
            auto* victim = static_cast<Creature*>(o);
            const ObjectBox box = victim->GetBoundingBox(1);
            // Boxes that merely touch count as a hit, but the victim must be alive and on the
            // guard's own layer.
            if (victim->health <= 0 || victim->layer != layer || box.right < baton.left || box.left > baton.right ||
                box.bottom < baton.top || box.top > baton.bottom) {
                continue;
            }
            victim->TakeDamage(this);
            EventBoard_Post(Event::Noise, this);
            Sfx_Play(SfxId::Crunch, 60, kFixedOne);
            // One blow strikes one victim, the first match in the object list.
            return;
        }
    }
    if (LastFrame()) {
        currentMotion = GrelMotion::Idle;
    }
}
