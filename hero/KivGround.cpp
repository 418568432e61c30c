// The hero's motion table and his motions on the ground: the Idle hub, turning, walking and running, with the
// helpers they share. Motions not built yet go back to standing.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "hero/Kiv.h"

namespace {

constexpr int32_t kFixed(int32_t units)
{
    return units * kFixedOne;
}

const PadState& Pad()
{
    return gPadInput.pads[gActivePadIndex & 1];
}

bool IsFloorOfLayer(const CollisionLine* line, int16_t layer)
{
    if (!line) {
        return false;
    }
    return layer == 1 ? (line->type == 0 || line->type == 32) : (line->type == 4 || line->type == 36);
}

} // namespace

const KivMotionFn kKivMotionTable[kKivMotionCount] = {
    &Kiv::M_Idle, // Idle
    &Kiv::M_Walk, // Walk
    &Kiv::M_Turn, // Turn
    &Kiv::M_Fall, // Fall
    &Kiv::M_WalkToIdle, // WalkToIdle
    &Kiv::M_WalkToIdle, // WalkToIdle2
    &Kiv::M_IdleToWalk, // IdleToWalk
    &Kiv::M_BackToIdle, // Speak1
    &Kiv::M_BackToIdle, // Speak2
    &Kiv::M_BackToIdle, // Speak3
    &Kiv::M_BackToIdle, // Speak4
    &Kiv::M_BackToIdle, // SpeakStart
    &Kiv::M_Nothing, // Unused12
    &Kiv::M_BackToIdle, // JumpUpStart
    &Kiv::M_BackToIdle, // JumpUpRise
    &Kiv::M_BackToIdle, // JumpUpLand
    &Kiv::M_Land, // Land
    &Kiv::M_BackToIdle, // Crouch
    &Kiv::M_BackToIdle, // CrouchToStand
    &Kiv::M_BackToIdle, // StandToCrouch
    &Kiv::M_BackToIdle, // CrouchSpeak1
    &Kiv::M_BackToIdle, // CrouchSpeak2
    &Kiv::M_BackToIdle, // RollStart
    &Kiv::M_BackToIdle, // Roll
    &Kiv::M_BackToIdle, // RollEnd
    &Kiv::M_RunStop, // RunStop
    &Kiv::M_BackToIdle, // RunTurn
    &Kiv::M_StandingJumpStart, // StandingJumpStart
    &Kiv::M_StandingJump, // StandingJump
    &Kiv::M_StandingJumpLand, // StandingJumpLand
    &Kiv::M_BackToIdle, // RunJumpStart
    &Kiv::M_BackToIdle, // RunJump
    &Kiv::M_BackToIdle, // RunJumpLand
    &Kiv::M_Run, // Run
    &Kiv::M_BackToIdle, // Shrug
    &Kiv::M_BackToIdle, // ShrugEnd
    &Kiv::M_Nothing, // Unused36
    &Kiv::M_BackToIdle, // CrouchTurnAround
    &Kiv::M_BackToIdle, // RunToRoll
    &Kiv::M_IdleToRun, // IdleToRun
    &Kiv::M_BackToIdle, // Sneak
    &Kiv::M_BackToIdle, // WalkToSneak
    &Kiv::M_BackToIdle, // SneakToWalk
    &Kiv::M_BackToIdle, // WalkToSneak2
    &Kiv::M_BackToIdle, // SneakToWalk2
    &Kiv::M_BackToIdle, // IdleToSneak
    &Kiv::M_BackToIdle, // SneakToIdle
    &Kiv::M_BackToIdle, // SneakToIdle2
    &Kiv::M_BackToIdle, // WalkToRun
    &Kiv::M_BackToIdle, // WalkToRun2
    &Kiv::M_BackToIdle, // RunToWalk
    &Kiv::M_BackToIdle, // RunToWalk2
    &Kiv::M_BackToIdle, // RunTurnToRun
    &Kiv::M_BackToIdle, // RunTurnToWalk
    &Kiv::M_BackToIdle, // RunJumpLandToRun
    &Kiv::M_BackToIdle, // RunJumpLandToWalk
    &Kiv::M_BackToIdle, // Dying
    &Kiv::M_BackToIdle, // Dead
    &Kiv::M_BackToIdle, // ZubbleHeld
    &Kiv::M_Nothing, // Unused59
    &Kiv::M_BackToIdle, // Restore
    &Kiv::M_TurnToRun, // TurnToRun
    &Kiv::M_BackToIdle, // Slap
    &Kiv::M_BackToIdle, // Sympathize
    &Kiv::M_BackToIdle, // SympathizeEnd
    &Kiv::M_BackToIdle, // ClimbUp
    &Kiv::M_BackToIdle, // HoistDown
    &Kiv::M_BackToIdle, // HangOnLedge
    &Kiv::M_BackToIdle, // GrabLedge
    &Kiv::M_BackToIdle, // CatchLedge
    &Kiv::M_BackToIdle, // HangOnRing
    &Kiv::M_BackToIdle, // KnockBack
    &Kiv::M_BackToIdle, // KnockBackGetUp
    &Kiv::M_BackToIdle, // BumpWall
    &Kiv::M_BackToIdle, // KnockedDown
    &Kiv::M_BackToIdle, // FallIntoWell
    &Kiv::M_BackToIdle, // InWell2
    &Kiv::M_BackToIdle, // WellExit2
    &Kiv::M_BackToIdle, // WellEnter
    &Kiv::M_BackToIdle, // InWell
    &Kiv::M_BackToIdle, // WellExit
    &Kiv::M_BackToIdle, // WellEnter2
    &Kiv::M_BackToIdle, // ExpressWellTravel
    &Kiv::M_BackToIdle, // ExpressWellArrive
    &Kiv::M_BackToIdle, // Smash
    &Kiv::M_Fall, // FreeFall
    &Kiv::M_BackToIdle, // StoryStone
    &Kiv::M_BackToIdle, // StoryStoneEnd
    &Kiv::M_BackToIdle, // UseMachine
    &Kiv::M_BackToIdle, // PressButton
    &Kiv::M_BackToIdle, // PressButtonEnd
    &Kiv::M_BackToIdle, // LedgeDrop
    &Kiv::M_BackToIdle, // ShotOffLedge
    &Kiv::M_EdgeFall, // WalkOffEdge
    &Kiv::M_EdgeFall, // RunOffEdge
    &Kiv::M_EdgeFall, // StepOffEdge
    &Kiv::M_JumpBounceFall, // JumpBounceFall
    &Kiv::M_EdgeFall, // RunJumpBounceFall
    &Kiv::M_EdgeFall, // RollOffEdge
    &Kiv::M_BackToIdle, // PullLever
    &Kiv::M_BackToIdle, // HandleBomb
    &Kiv::M_BackToIdle, // KnockForward
    &Kiv::M_BackToIdle, // ShotForward
    &Kiv::M_BackToIdle, // LyingForward
    &Kiv::M_BackToIdle, // ThrowStart
    &Kiv::M_BackToIdle, // Throw
    &Kiv::M_BackToIdle, // ThrowEnd
    &Kiv::M_BackToIdle, // CrouchThrow
    &Kiv::M_BackToIdle, // CrouchThrowEnd
    &Kiv::M_BackToIdle, // ShotCrouched
    &Kiv::M_BackToIdle, // ShotStanding
    &Kiv::M_BackToIdle, // PickUp
    &Kiv::M_BackToIdle, // Chant
    &Kiv::M_BackToIdle, // ChantEnd
    &Kiv::M_BackToIdle, // DoorEnter
    &Kiv::M_BackToIdle, // DoorExit
    &Kiv::M_BackToIdle, // MineCarEnter
    &Kiv::M_BackToIdle, // MineCarDrive
    &Kiv::M_BackToIdle, // MineCarExit
    &Kiv::M_BackToIdle, // MorphToVantaxis
    &Kiv::M_BackToIdle, // MorphBack
    &Kiv::M_BackToIdle, // LiftStart
    &Kiv::M_BackToIdle, // LiftLeave
    &Kiv::M_BackToIdle, // LiftStand
    &Kiv::M_BackToIdle, // LiftUp
    &Kiv::M_BackToIdle, // LiftDown
    &Kiv::M_BackToIdle, // WheelStart
    &Kiv::M_BackToIdle, // TurnWheel
    &Kiv::M_BackToIdle, // WheelEnd
    &Kiv::M_BackToIdle, // GasDeath
};

bool Kiv::Held(int16_t action) const
{
    return (Pad().held & kKivActionMask[action]) != 0;
}

bool Kiv::Pressed(int16_t action) const
{
    return (Pad().pressed & kKivActionMask[action]) != 0;
}

bool Kiv::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

int32_t Kiv::BlockSpeed(int32_t divisor) const
{
    return Math_FixedDiv(Grid_BlockWidth(scale), kFixed(divisor));
}

void Kiv::SetFacingVx(int32_t speed)
{
    vx = FacesLeft() ? -speed : speed;
}

void Kiv::FlipFacing()
{
    anim.flags ^= AnimFlag::FlipX;
}

void Kiv::ContinueAs(int16_t motion, int16_t frame)
{
    kivFlags |= KivFlag::SwitchMotion;
    restoreMotion = motion;
    restoreFrame = frame;
}

void Kiv::PostNoise()
{
    EventBoard_Post(Event::Noise, this);
    EventBoard_Post(Event::SuspiciousNoise, this);
}

bool Kiv::WallProbe(int32_t distance) const
{
    return IsWallAhead(Math_FixedMul(kFixed(50), scale), distance) ||
           IsWallAhead(Math_FixedMul(kFixed(20), scale), distance);
}

bool Kiv::IsCeilingAbove() const
{
    if (!gCollisionLines) {
        return false;
    }
    CollisionLine* line = nullptr;
    int32_t hx = 0, hy = 0;
    const uint32_t mask = layer == 1 ? kLineMaskCeiling : LineType_Mask(uint32_t(LineType::BgCeiling));
    return gCollisionLines->Raycast(x, y - kFixed(5), x, y - Math_FixedMul(kFixed(45), scale), &line, &hx, &hy,
                                    mask) != 0;
}

void Kiv::StandStill()
{
    airDrag = 0;
    vx = vy = 0;
    motionTimer = gFrameCounter;
    currentMotion = KivMotion::Idle;
    latchedInput = 0;
    latchedReleased = 0;
    CheckCameraEdge(1);
}

void Kiv::BumpIntoWall()
{
    vx = 0;
    currentMotion = KivMotion::BumpWall;
    Kiv_PlayMoveSound(9, 0, 0, this);
}

int16_t Kiv::TryStartMoving()
{
    vy = 0;
    if (gControlledCharacter != this) {
        return 0;
    }
    int32_t sign = 0;
    if (Held(KivAction::Right)) {
        if (FacesLeft()) {
            currentMotion = KivMotion::Turn;
            return 1;
        }
        sign = 1;
    } else if (Held(KivAction::Left)) {
        if (!FacesLeft()) {
            currentMotion = KivMotion::Turn;
            return 1;
        }
        sign = -1;
    } else {
        return 0;
    }
    if (Held(KivAction::Run)) {
        vx = sign * BlockSpeed(4);
        currentMotion = KivMotion::IdleToRun;
    } else if (Held(KivAction::Sneak)) {
        vx = sign * BlockSpeed(10);
        currentMotion = KivMotion::IdleToSneak;
    } else {
        vx = sign * BlockSpeed(9);
        currentMotion = KivMotion::IdleToWalk;
    }
    const int32_t ahead = sign * Grid_BlockWidth(scale);
    const bool high = IsWallAhead(Math_FixedMul(kFixed(50), scale), ahead) != 0;
    const bool low = IsWallAhead(Math_FixedMul(kFixed(20), scale), ahead) != 0;
    if (low) {
        BumpIntoWall();
        return 0;
    }
    if (high) {
        currentMotion = KivMotion::StandToCrouch;
    }
    return 1;
}

void Kiv::MoveAlongFloor()
{
    if (!floorLine) {
        return;
    }
    const int32_t oldX = x;
    CollisionLine* line = floorLine->MoveAlong(&x, &y, vx);
    if (line) {
        floorLine = line;
        if (!IsFloorOfLayer(line, layer) || (line->type != 32 && line->type != 36)) {
            platformId = -1;
        }
        return;
    }
    floorLine = nullptr;
    platformId = -1;
    latchedInput = 0;
    x = oldX + vx;
    lastFloorY = y;
    airDrag = 0x4CCC; // 0.3
    switch (currentMotion) {
    case KivMotion::Walk:
    case KivMotion::IdleToWalk:
    case KivMotion::WalkToIdle:
    case KivMotion::WalkToIdle2:
        currentMotion = KivMotion::WalkOffEdge;
        break;
    case KivMotion::Run:
    case KivMotion::IdleToRun:
        currentMotion = KivMotion::RunOffEdge;
        break;
    case KivMotion::RollStart:
    case KivMotion::Roll:
    case KivMotion::RollEnd:
    case KivMotion::RunToRoll:
        currentMotion = KivMotion::RollOffEdge;
        break;
    default:
        currentMotion = KivMotion::StepOffEdge;
        break;
    }
}

void Kiv::SlowDown(int32_t deceleration)
{
    const int32_t step = Math_FixedMul(deceleration, scale);
    if (vx > 0) {
        vx = vx > step ? vx - step : 0;
    } else if (vx < 0) {
        vx = -vx > step ? vx + step : 0;
    }
    if (vx / kFixedOne != 0) {
        MoveAlongFloor();
    }
}

void Kiv::M_BackToIdle()
{
    StandStill();
}

void Kiv::M_Idle()
{
    if (Held(KivAction::Jump) && !Held(KivAction::Up)) {
        currentMotion = KivMotion::StandingJumpStart;
        return;
    }
    TryStartMoving();
}

void Kiv::M_Turn()
{
    if (anim.frameIndex == 4 && Held(KivAction::Run) && (Held(KivAction::Right) || Held(KivAction::Left))) {
        currentMotion = KivMotion::TurnToRun;
        FlipFacing();
        SetFacingVx(BlockSpeed(4));
        return;
    }
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(9, 0, 0, this);
    }
    if (LastFrame()) {
        FlipFacing();
        if (nextMotion) {
            currentMotion = nextMotion;
            nextMotion = 0;
        } else {
            StandStill();
        }
    }
}

void Kiv::M_TurnToRun()
{
    PostNoise();
    if (IsWallAhead(Math_FixedMul(kFixed(50), scale), vx)) {
        currentMotion = KivMotion::KnockBack;
        return;
    }
    MoveAlongFloor();
    if (currentMotion == KivMotion::TurnToRun && LastFrame()) {
        currentMotion = KivMotion::Run;
    }
}

void Kiv::M_IdleToWalk()
{
    latchedInput |= Pad().held;
    PostNoise();
    if (LastFrame()) {
        currentMotion = KivMotion::Walk;
    }
    if (WallProbe(vx)) {
        StandStill();
    } else {
        MoveAlongFloor();
    }
}

void Kiv::M_Walk()
{
    latchedInput |= Pad().held;
    PostNoise();
    MoveAlongFloor();
    if (currentMotion != KivMotion::Walk) {
        return;
    }
    SetFacingVx(BlockSpeed(9));
    const int16_t frame = anim.frameIndex;
    if (frame == 2 || frame == 11) {
        const bool right = Held(KivAction::Right), left = Held(KivAction::Left);
        const bool opposite = (vx > 0 && left) || (vx < 0 && right);
        const bool jump = (latchedInput & kKivActionMask[KivAction::Jump]) != 0;
        if (jump) {
            nextMotion = KivMotion::StandingJump;
        }
        const int32_t ahead = (vx > 0 ? 1 : -1) * (Grid_BlockWidth(scale) * 3 / 2);
        if (opposite || jump || (!right && !left) || WallProbe(ahead)) {
            currentMotion = frame == 2 ? KivMotion::WalkToIdle2 : KivMotion::WalkToIdle;
        }
        latchedInput = 0;
    } else if (frame == 5 || frame == 14) {
        Kiv_PlayMoveSound(1, 0, 0, this);
        CheckCameraEdge(1);
        if (Held(KivAction::Run)) {
            currentMotion = frame == 5 ? KivMotion::WalkToRun2 : KivMotion::WalkToRun;
        } else if (Held(KivAction::Sneak)) {
            currentMotion = frame == 5 ? KivMotion::WalkToSneak : KivMotion::WalkToSneak2;
        }
    }
}

void Kiv::M_WalkToIdle()
{
    PostNoise();
    MoveAlongFloor();
    if (currentMotion != KivMotion::WalkToIdle && currentMotion != KivMotion::WalkToIdle2) {
        return;
    }
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(1, 0, 0, this);
    }
    if (LastFrame()) {
        CheckCameraEdge(1);
        if (nextMotion == KivMotion::StandingJump) {
            nextMotion = 0;
            StandStill();
            currentMotion = KivMotion::StandingJumpStart;
        } else {
            StandStill();
        }
    }
}

void Kiv::M_IdleToRun()
{
    if (LastFrame()) {
        currentMotion = KivMotion::Run;
    }
    PostNoise();
    latchedInput |= Pad().held;
    if (WallProbe(vx)) {
        StandStill();
    } else {
        MoveAlongFloor();
    }
}

void Kiv::M_Run()
{
    latchedInput |= Pad().held;
    PostNoise();
    SetFacingVx(BlockSpeed(4));
    if (WallProbe(vx)) {
        currentMotion = KivMotion::KnockBack;
        return;
    }
    MoveAlongFloor();
    if (currentMotion != KivMotion::Run) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    const bool jump = (latchedInput & kKivActionMask[KivAction::Jump]) != 0;
    if (frame == 0 || frame == 8) {
        CheckCameraEdge(1);
        if (jump) {
            currentMotion = KivMotion::RunJumpStart;
            latchedInput = 0;
        }
    } else if (frame == 4 || frame == 12) {
        Kiv_PlayMoveSound(2, 0, 0, this);
        CheckCameraEdge(1);
        const bool right = Held(KivAction::Right), left = Held(KivAction::Left);
        if ((vx > 0 && left) || (vx < 0 && right)) {
            currentMotion = KivMotion::RunTurn;
            Kiv_PlayMoveSound(4, 0, 0, this);
        } else if (jump) {
            currentMotion = KivMotion::RunJumpStart;
        } else if (latchedInput & kKivActionMask[KivAction::Fart]) {
            currentMotion = KivMotion::RunToRoll;
            latchedReleased = 0;
        } else if ((right || left) && Held(KivAction::Run)) {
        } else if (right || left) {
            const int32_t ahead = vx > 0 ? Grid_BlockWidth(scale) : -Grid_BlockWidth(scale);
            if (WallProbe(ahead)) {
                currentMotion = KivMotion::KnockBack;
            } else {
                currentMotion = frame == 4 ? KivMotion::RunToWalk : KivMotion::RunToWalk2;
            }
        } else {
            currentMotion = KivMotion::RunStop;
            Kiv_PlayMoveSound(4, 0, 0, this);
        }
        latchedInput = 0;
    }
}

void Kiv::M_RunStop()
{
    PostNoise();
    if (WallProbe(vx)) {
        currentMotion = KivMotion::KnockBack;
        return;
    }
    SlowDown(0x6000); // 0.375
    if (currentMotion != KivMotion::RunStop) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    const bool againstFacing = FacesLeft() ? Held(KivAction::Right) : Held(KivAction::Left);
    if (frame <= 8 && againstFacing) {
        ContinueAs(KivMotion::RunTurn, frame);
        return;
    }
    if (frame < 15) {
        CheckCameraEdge(0);
    } else {
        Kiv_PlayMoveSound(0, 0, 0, this);
        CheckCameraEdge(1);
        if (!TryStartMoving()) {
            StandStill();
        }
    }
}
