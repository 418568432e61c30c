// The hero's motion table and his motions on the ground: the Idle hub, turning, walking and running, with the
// helpers they share.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"

#include <cstdlib>
#include "engine/core/WordMemory.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/world/RecordLayout.h"
#include "engine/world/records/HoistRecord.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"

namespace {

// The eight word buttons and the chant button.
constexpr uint32_t kWordBits = 0x7fc00;

// The index is masked with 1, so the lookup stays on pad 0 or 1 whatever gActivePadIndex holds.
const PadState& Pad()
{
    return gPadInput.pads[gActivePadIndex & 1];
}

// Layer 1 accepts line types 0 and 32, any other layer types 4 and 36. Types 32 and 36 are the
// ones MoveAlongFloor treats as platform lines. A null line counts as no floor.
bool IsFloorOfLayer(const CollisionLine* line, int16_t layer)
{
    if (!line) {
        return false;
    }
    return layer == 1 ? (line->type == 0 || line->type == 32) : (line->type == 4 || line->type == 36);
}

} // namespace

// The position in the table is the motion number, as Unused12, Unused36 and Unused59 in slots 12,
// 36 and 59 show, so the order must follow KivMotion and a slot can't be dropped without shifting
// those after it. Where several motions share one function, the function can read currentMotion to
// tell them apart, as GaitChange and M_RunTurnTo do.
const KivMotionFn kKivMotionTable[kKivMotionCount] = {
    &Kiv::M_Idle, // Idle
    &Kiv::M_Walk, // Walk
    &Kiv::M_Turn, // Turn
    &Kiv::M_Fall, // Fall
    &Kiv::M_WalkToIdle, // WalkToIdle
    &Kiv::M_WalkToIdle, // WalkToIdle2
    &Kiv::M_IdleToWalk, // IdleToWalk
    &Kiv::M_Speak, // Speak1
    &Kiv::M_Speak, // Speak2
    &Kiv::M_Speak, // Speak3
    &Kiv::M_Speak, // Speak4
    &Kiv::M_Speak, // SpeakStart
    &Kiv::M_Nothing, // Unused12
    &Kiv::M_JumpUpStart, // JumpUpStart
    &Kiv::M_JumpUpRise, // JumpUpRise
    &Kiv::M_JumpUpLand, // JumpUpLand
    &Kiv::M_Land, // Land
    &Kiv::M_Crouch, // Crouch
    &Kiv::M_CrouchToStand, // CrouchToStand
    &Kiv::M_StandToCrouch, // StandToCrouch
    &Kiv::M_CrouchSpeak, // CrouchSpeak1
    &Kiv::M_CrouchSpeak, // CrouchSpeak2
    &Kiv::M_RollStart, // RollStart
    &Kiv::M_Roll, // Roll
    &Kiv::M_RollEnd, // RollEnd
    &Kiv::M_RunStop, // RunStop
    &Kiv::M_RunTurn, // RunTurn
    &Kiv::M_StandingJumpStart, // StandingJumpStart
    &Kiv::M_PortalJump, // StandingJump
    &Kiv::M_StandingJumpLand, // StandingJumpLand
    &Kiv::M_RunJumpStart, // RunJumpStart
    &Kiv::M_PortalJump, // RunJump
    &Kiv::M_RunJumpLand, // RunJumpLand
    &Kiv::M_Run, // Run
    &Kiv::M_Shrug, // Shrug
    &Kiv::M_ShrugEnd, // ShrugEnd
    &Kiv::M_Nothing, // Unused36
    &Kiv::M_CrouchTurnAround, // CrouchTurnAround
    &Kiv::M_RollStart, // RunToRoll
    &Kiv::M_IdleToRun, // IdleToRun
    &Kiv::M_Sneak, // Sneak
    &Kiv::M_WalkToSneak, // WalkToSneak
    &Kiv::M_SneakToWalk, // SneakToWalk
    &Kiv::M_WalkToSneak, // WalkToSneak2
    &Kiv::M_SneakToWalk, // SneakToWalk2
    &Kiv::M_IdleToSneak, // IdleToSneak
    &Kiv::M_SneakToIdle, // SneakToIdle
    &Kiv::M_SneakToIdle, // SneakToIdle2
    &Kiv::M_WalkToRun, // WalkToRun
    &Kiv::M_WalkToRun, // WalkToRun2
    &Kiv::M_RunToWalk, // RunToWalk
    &Kiv::M_RunToWalk, // RunToWalk2
    &Kiv::M_RunTurnTo, // RunTurnToRun
    &Kiv::M_RunTurnTo, // RunTurnToWalk
    &Kiv::M_RunJumpLandToMove, // RunJumpLandToRun
    &Kiv::M_RunJumpLandToMove, // RunJumpLandToWalk
    &Kiv::M_Dying, // Dying
    &Kiv::M_Dead, // Dead
    &Kiv::M_ZubbleHeld, // ZubbleHeld
    &Kiv::M_Nothing, // Unused59
    &Kiv::M_Restore, // Restore
    &Kiv::M_TurnToRun, // TurnToRun
    &Kiv::M_Slap, // Slap
    &Kiv::M_Sympathize, // Sympathize
    &Kiv::M_SympathizeEnd, // SympathizeEnd
    &Kiv::M_ClimbUp, // ClimbUp
    &Kiv::M_HoistDown, // HoistDown
    &Kiv::M_HangOnLedge, // HangOnLedge
    &Kiv::M_GrabLedge, // GrabLedge
    &Kiv::M_CatchLedge, // CatchLedge
    &Kiv::M_HangOnRing, // HangOnRing
    &Kiv::M_KnockBack, // KnockBack
    &Kiv::M_GetUp, // KnockBackGetUp
    &Kiv::M_BumpWall, // BumpWall
    &Kiv::M_KnockedDown, // KnockedDown
    &Kiv::M_FallIntoWell, // FallIntoWell
    &Kiv::M_InWell, // InWell2
    &Kiv::M_WellExit, // WellExit2
    &Kiv::M_WellEnter, // WellEnter
    &Kiv::M_InWell, // InWell
    &Kiv::M_WellExit, // WellExit
    &Kiv::M_WellEnter, // WellEnter2
    &Kiv::M_ExpressWellTravel, // ExpressWellTravel
    &Kiv::M_ExpressWellArrive, // ExpressWellArrive
    &Kiv::M_Smash, // Smash
    &Kiv::M_Fall, // FreeFall
    &Kiv::M_StoryStone, // StoryStone
    &Kiv::M_StoryStoneEnd, // StoryStoneEnd
    &Kiv::M_UseMachine, // UseMachine
    &Kiv::M_PressButton, // PressButton
    &Kiv::M_PressButtonEnd, // PressButtonEnd
    &Kiv::M_LedgeDrop, // LedgeDrop
    &Kiv::M_ShotOffLedge, // ShotOffLedge
    &Kiv::M_EdgeFall, // WalkOffEdge
    &Kiv::M_EdgeFall, // RunOffEdge
    &Kiv::M_EdgeFall, // StepOffEdge
    &Kiv::M_JumpBounceFall, // JumpBounceFall
    &Kiv::M_EdgeFall, // RunJumpBounceFall
    &Kiv::M_EdgeFall, // RollOffEdge
    &Kiv::M_PullLever, // PullLever
    &Kiv::M_HandleBomb, // HandleBomb
    &Kiv::M_KnockForward, // KnockForward
    &Kiv::M_KnockedDown, // ShotForward
    &Kiv::M_GetUp, // LyingForward
    &Kiv::M_ThrowStart, // ThrowStart
    &Kiv::M_Throw, // Throw
    &Kiv::M_ThrowEnd, // ThrowEnd
    &Kiv::M_CrouchThrow, // CrouchThrow
    &Kiv::M_CrouchThrowEnd, // CrouchThrowEnd
    &Kiv::M_ShotFall, // ShotCrouched
    &Kiv::M_ShotFall, // ShotStanding
    &Kiv::M_PickUp, // PickUp
    &Kiv::M_Chant, // Chant
    &Kiv::M_ChantEnd, // ChantEnd
    &Kiv::M_DoorEnter, // DoorEnter
    &Kiv::M_DoorExit, // DoorExit
    &Kiv::M_MineCarEnter, // MineCarEnter
    &Kiv::M_MineCarDrive, // MineCarDrive
    &Kiv::M_MineCarExit, // MineCarExit
    &Kiv::M_MorphToVantaxis, // MorphToVantaxis
    &Kiv::M_MorphBack, // MorphBack
    &Kiv::M_LiftStart, // LiftStart
    &Kiv::M_LiftLeave, // LiftLeave
    &Kiv::M_LiftStand, // LiftStand
    &Kiv::M_LiftUp, // LiftUp
    &Kiv::M_LiftDown, // LiftDown
    &Kiv::M_WheelStart, // WheelStart
    &Kiv::M_TurnWheel, // TurnWheel
    &Kiv::M_WheelEnd, // WheelEnd
    &Kiv::M_GasDeath, // GasDeath
};

// The action is an index into kKivActionMask, not a bit mask. This reads the buttons that are down
// now; Pressed reads the pad's separate pressed word.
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

// The divisor is the number of frames needed to cross one grid block at the current scale: 4 gives
// a quarter block a frame for running, 9 a walk, 10 a sneak. The result has no direction; callers
// add the sign.
int32_t Kiv::BlockSpeed(int32_t divisor) const
{
    return Math_FixedDiv(Grid_BlockWidth(scale), kFixed(divisor));
}

// Takes a speed without sign and lets the facing give the direction, so a caller that also turns
// him must call FlipFacing first.
void Kiv::SetFacingVx(int32_t speed)
{
    vx = FacesLeft() ? -speed : speed;
}

// Toggles the flip bit and leaves vx alone. Until vx is set anew, he goes on moving the way he did
// before the flip.
void Kiv::FlipFacing()
{
    anim.flags ^= AnimFlag::FlipX;
}

// Records a request to enter a motion at a frame other than its start. currentMotion is not
// changed here, and clearing SwitchMotion withdraws the request, as GaitChange does when a wall
// stops him.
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

// Tests two heights, 50 and 20 units above his feet at full scale (25 and 10 at half scale), and
// reports a wall if either is blocked. The distance is signed: pass vx to test the coming step, or
// a signed block width to look further ahead.
bool Kiv::WallProbe(int32_t distance) const
{
    return IsWallAhead(Math_FixedMul(kFixed(50), scale), distance) ||
           IsWallAhead(Math_FixedMul(kFixed(20), scale), distance);
}

// Casts a ray straight up from 5 units above his feet to 45 scaled units above them. Crouching and
// rolling ask this before he may rise. Without collision lines it reports no ceiling.
bool Kiv::IsCeilingAbove() const
{
    if (!gCollisionLines) {
        return false;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Layer 1 has its own ceiling mask; any other layer is tested against background ceilings.
    const uint32_t mask = layer == 1 ? kLineMaskCeiling : LineType_Mask(uint32_t(LineType::BgCeiling));
    return gCollisionLines->Raycast(Fx16(x), Fx16(y - kFixed(5)), Fx16(x), Fx16(y - Math_FixedMul(kFixed(45), scale)),
                                    &line, &hx, &hy, mask) != 0;
}

// The common way back to the Idle hub: it drops speed, drag and both input latches, so a button
// tapped during the last motion is forgotten. nextMotion is not touched. Since it sets Idle, a
// caller that wants another motion must choose it after this call.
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

// Turns the held direction into a motion and a starting speed. Returns 1 when he turns, sets off
// or has to crouch. Returns 0 when he isn't the controlled character, when no direction is held,
// and also after a bump, so 0 does not mean that currentMotion is unchanged.
int16_t Kiv::TryStartMoving()
{
    vy = 0;
    if (gControlledCharacter != this) {
        return 0;
    }
    int32_t sign = 0;
    // Right is tested first and wins if both directions are held. Against his facing he only
    // turns; no speed is set until he faces the right way.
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
    // Run wins over Sneak if both are held. The speed set here is what the start motion moves him
    // by, since StartGait and M_IdleToSneak don't set one themselves.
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
    // Looks a whole block ahead whatever the gait, so a slow start is refused at the same distance
    // as a run.
    const int32_t ahead = sign * Grid_BlockWidth(scale);
    const bool high = IsWallAhead(Math_FixedMul(kFixed(50), scale), ahead) != 0;
    const bool low = IsWallAhead(Math_FixedMul(kFixed(20), scale), ahead) != 0;
    // A block at the low height means no way through, so he bumps. If the high probe alone hits,
    // there is room underneath and he crouches instead. The low test must come first, because a
    // full wall hits both.
    if (low) {
        BumpIntoWall();
        return 0;
    }
    if (high) {
        currentMotion = KivMotion::StandToCrouch;
    }
    return 1;
}

// Unregisters him with the platform before forgetting its id. The id becomes -1 even if no
// platform answers to it any more.
void Kiv::StepOffPlatform()
{
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    platformId = -1;
}

// Moves him by vx along his floor line and follows it onto the next line. When the floor ends, it
// starts a fall by changing currentMotion, so a motion that calls this must check that it is still
// current before it goes on. Without a floor line it does nothing.
void Kiv::MoveAlongFloor()
{
    if (!floorLine) {
        return;
    }
    // Kept because the fall branch sets x from the position before the attempted move, not from
    // whatever that move left.
    const int32_t oldX = x;
    CollisionLine* line = MoveAlongLine(floorLine, Fx16(vx));
    if (line) {
        floorLine = line;
        if (IsFloorOfLayer(line, layer)) {
            // Off the platform he stood on; on a platform line, onto whichever one is under him now.
            StepOffPlatform();
            if (line->type == 32 || line->type == 36) {
                // He has just been taken off his platform, even if he is still above it, so the
                // platform under him must be found again. The box is lowered by 5 units to reach
                // below his feet, where the platform lies.
                ObjectBox area = GetBoundingBox(1);
                area.top = int16_t(area.top + 5);
                area.bottom = int16_t(area.bottom + 5);
                ForEachOverlapping(area, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
            }
        }
        return;
    }
    // No line continues the floor: he goes over the edge with his full step, and lastFloorY keeps
    // the height he left from.
    floorLine = nullptr;
    StepOffPlatform();
    latchedInput = 0;
    x = oldX + vx;
    lastFloorY = y;
    airDrag = 0x4CCC; // 0.3
    // The gait decides which fall follows. Motions not listed, such as sneaking, RunStop or the
    // changes between gaits, take StepOffEdge. A new ground motion that needs its own fall must be
    // added here.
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

// Brings vx towards zero by a step that shrinks with his scale, and stops at zero rather than
// crossing it. With a deceleration of 0.375 at full scale, a speed of 0.5 becomes 0.125 and then
// 0.
void Kiv::SlowDown(int32_t deceleration)
{
    const int32_t step = Math_FixedMul(deceleration, scale);
    if (vx > 0) {
        vx = vx > step ? vx - step : 0;
    } else if (vx < 0) {
        vx = -vx > step ? vx + step : 0;
    }
    // The division drops the fraction for both signs, so below one whole unit a frame he stays
    // put: 1.25 slows to 0.875 and no longer moves him. The floor's end isn't looked for on such a
    // frame either.
    if (vx / kFixedOne != 0) {
        MoveAlongFloor();
    }
}

// Checks the requests in a fixed order, and an earlier one hides the later: chant, word buttons,
// jump, moving, down, fart, up, and last throw or action. Moving a block changes which button wins
// when several are held.
void Kiv::M_Idle()
{
    const PadState& pad = Pad();
    // ChantLatched keeps a chant button that is still held from starting the chant again.
    if (Input_IsChantHeld() && !(kivFlags & KivFlag::ChantLatched)) {
        subState = 0;
        // The morph needs both a running power and the destroyer kind; otherwise an ordinary chant
        // begins, with its timer set 90 frames ahead.
        if (powerExpiry && destroyerPower) {
            currentMotion = KivMotion::MorphToVantaxis;
        } else {
            motionTimer = gFrameCounter + 90;
            currentMotion = KivMotion::Chant;
            Sound_PlaySequence(SeqId::Ohm, 0, 1);
        }
        return;
    }
    if (pad.pressed & kWordBits) {
        // Passes the pressed buttons on to the speaking motion, which runs on a later frame when
        // they may no longer count as pressed.
        latchedInput = pad.pressed;
        currentMotion = KivMotion::SpeakStart;
        return;
    }
    // Jump comes before the direction test, so holding a direction as well doesn't turn the jump
    // into a walk. With Up it is a jump straight up, otherwise a standing jump that looks for a
    // portal within two blocks.
    if (Held(KivAction::Jump)) {
        if (Held(KivAction::Up)) {
            StartJumpUpFromHub();
        } else {
            StartStandingJump(2);
        }
        return;
    }
    if (TryStartMoving()) {
        return;
    }
    if (Held(KivAction::Down)) {
        if (IsOnLiftMiddle()) {
            currentMotion = KivMotion::LiftStart;
            return;
        }
        // Looks for a hoist at a single point 16 units below his feet, since he stands above the
        // ledge he would climb down from. Finding none there means an ordinary crouch.
        const MapRecord hoist =
            gPathData ? gPathData->FindRecordOfTypeAt(Fx16(x).ToWhole(), Units((y >> 16) + 16), Fx16(x).ToWhole(),
                                                      Units((y >> 16) + 16), MapRecordType::Hoist)
                      : MapRecord();
        if (!hoist) {
            currentMotion = KivMotion::StandToCrouch;
            return;
        }
        const HoistRecord r = RecordLayout_Read<HoistRecord>(hoist);
        // Layer 0 in the record stands for his layer 1. A hoist of the other layer ends the check
        // here, so he neither climbs down nor crouches.
        if ((r.layer == 0) != (layer == 1)) {
            return;
        }
        // Facing 0 needs him facing left, 1 facing right. If he faces the other way he turns
        // first, and M_Turn picks up HoistDown from nextMotion on its last frame.
        if ((r.facing == 0 && !FacesLeft()) || (r.facing == 1 && FacesLeft())) {
            nextMotion = KivMotion::HoistDown;
            currentMotion = KivMotion::Turn;
        } else {
            currentMotion = KivMotion::HoistDown;
        }
        return;
    }
    if (Pressed(KivAction::Fart)) {
        // The first distance is scaled here but the height is not, because Fart scales the height
        // itself. Scaling it here too would shrink it twice.
        Fart(Math_FixedMul(kFixed(12), scale), kFixed(24));
        currentMotion = KivMotion::Speak4;
        return;
    }
    if (Held(KivAction::Up)) {
        UpFromIdle();
    }
    // UpFromIdle, or a bump inside TryStartMoving, may already have chosen a motion. Without this
    // check a throw or an action pressed on the same frame would replace it.
    if (currentMotion != KivMotion::Idle) {
        return;
    }
    if (Pressed(KivAction::Throw)) {
        // The negative distance puts the floating count 15 scaled units behind him, not ahead.
        ThrowFromHand(-Math_FixedMul(kFixed(15), scale), Math_FixedMul(kFixed(50), scale), KivMotion::ThrowStart);
    } else if (Pressed(KivAction::Action)) {
        currentMotion = ChooseAction();
    }
}

// Decides what Up means where he stands: the lift first, then the map records at his feet, then a
// mine car, and a jump straight up if nothing else has claimed the button.
void Kiv::UpFromIdle()
{
    if (IsOnLiftMiddle()) {
        currentMotion = KivMotion::LiftStart;
        return;
    }
    // Handing the last record back to FindRecordAt continues the search after it. The cases that
    // break instead of returning let the loop run on, so a later record at the same point can
    // still replace the motion they chose.
    for (MapRecord r = gPathData ? gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y)) : MapRecord();
         r; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        switch (r.type()) {
        case MapRecordType::Door:
        case MapRecordType::Well:
        case MapRecordType::ExpressWell:
            // Passes on whether Up was pressed afresh or is merely held. If the door or well can't
            // be entered, the search goes on with the next record.
            if (StartDoorOrWell(r, Pressed(KivAction::Up))) {
                return;
            }
            break;
        case MapRecordType::StoryStone:
        case MapRecordType::SpotlitStoryStone:
            currentRecord = r;
            currentMotion = KivMotion::StoryStone;
            subState = 0;
            return;
        case MapRecordType::GrenadeMachine:
            // The record marks only the place; the machine itself is looked for 25 scaled units
            // above his feet. If no machine object is there, he shrugs.
            if (AnimatedObject* machine = FindObjectOfTypeAt(int16_t(ObjectType::GrenadeMachine), Fx16(x),
                                                             Fx16(y - Math_FixedMul(kFixed(25), scale)))) {
                if (gKivLinks.useGrenadeMachine) {
                    gKivLinks.useGrenadeMachine(machine);
                }
                currentMotion = KivMotion::UseMachine;
            } else {
                currentMotion = KivMotion::Shrug;
            }
            break;
        case MapRecordType::WorkWheel:
            // With a Tessuk near, the wheel is ignored and he stays Idle, so unless something else
            // claims Up he jumps instead.
            if (!IsTessukNear()) {
                currentMotion = KivMotion::WheelStart;
                AnimatedObject* wheel = FindObjectOfTypeAt(int16_t(ObjectType::WorkWheel), Fx16(x),
                                                           Fx16(y - Math_FixedMul(kFixed(50), scale)));
                // The wheel is remembered by id, with -1 for none; WheelStart begins in either
                // case.
                workWheelId = wheel ? wheel->id : -1;
            }
            break;
        case MapRecordType::BrewMachine:
            currentMotion = KivMotion::PressButton;
            subState = 0;
            break;
        default:
            break;
        }
    }
    if (TryBoardMineCar()) {
        return;
    }
    // A jump is the last resort: any motion chosen by a record must not be overwritten.
    if (currentMotion == KivMotion::Idle) {
        StartJumpUpFromHub();
    }
}

// Near means on his layer and at most one block away both across and up or down, the full block
// included. A missing creature list or an empty entry counts as nobody.
bool Kiv::IsTessukNear() const
{
    const int32_t block = Grid_BlockWidth(scale);
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* c = static_cast<AnimatedObject*>(gCreatureList->items[i]);
        if (c && c->type == uint16_t(ObjectType::Tessuk) && c->layer == layer && std::abs(c->x - x) <= block &&
            std::abs(c->y - y) <= block) {
            return true;
        }
    }
    return false;
}

// True when he rides a lift and stands less than half a block from the middle of its floor line.
bool Kiv::IsOnLiftMiddle() const
{
    Platform* platform = Platform_FromId(platformId);
    if (!platform || platform->type != uint16_t(ObjectType::Lift) || !floorLine) {
        return false;
    }
    // The sum is shifted to fixed point before halving, which keeps the half unit: ends at 100 and
    // 151 give 125.5, not 125.
    const int32_t middle = ((int32_t(floorLine->x1) + floorLine->x2) << 16) / 2;
    return std::abs(x - middle) < Grid_BlockWidth(scale) / 2;
}

void Kiv::StartJumpUpFromHub()
{
    // The jump straight up and its ledge grabs are the air's; the hub only hands over.
    subState = 0;
    StartJumpUp();
}

// Looks for a portal the given number of blocks ahead and, if there is one, stores its id and
// resets the portal step for the jump motion. Without a portal both fields keep their old values.
void Kiv::StartStandingJump(int16_t portalBlocks)
{
    currentMotion = KivMotion::StandingJumpStart;
    if (GameObject* portal = FindPortalAhead(portalBlocks)) {
        portalJumpStep = 0;
        portalId = portal->id;
    }
}

// The distance behind him must arrive already scaled, while the height is scaled here. A ready
// brew is used up on a cloud and ends the call; otherwise sparks are sprayed. The noise is posted
// in both cases.
void Kiv::Fart(int32_t behind, int32_t up)
{
    Kiv_PlayVoice(7, 0, 0, this);
    if (gWordMemory) {
        gWordMemory->PushWord(3);
    }
    PostNoise();
    if (brewReady) {
        brewReady = 0;
        if (gKivLinks.fartCloud) {
            gKivLinks.fartCloud(this);
        }
        // The slot is cleared after the release so that the same handle isn't released again from
        // here.
        if (resources.count > 22 && resources.items[22]) {
            ResourceHeap_Release(static_cast<ResourceHandle>(resources.items[22]));
            resources.items[22] = nullptr;
        }
        return;
    }
    if (gKivLinks.sparkSpray) {
        // Behind is opposite to his facing: to the right of him when he faces left.
        gKivLinks.sparkSpray(Fx16(x + (FacesLeft() ? behind : -behind)), Fx16(y - Math_FixedMul(up, scale)), scale / 2,
                             3, 32, 128, 32);
    }
}

// Makes the item at his own x, 40 scaled units up; the distances passed in place only the floating
// count. With nothing to throw or nothing made, the motion becomes Shrug, which M_Crouch relies on
// to recognise a failure.
void Kiv::ThrowFromHand(int32_t ahead, int32_t up, int16_t motion)
{
    if (throwableCount <= 0) {
        currentMotion = KivMotion::Shrug;
        return;
    }
    GameObject* item = gKivLinks.createThrown ? gKivLinks.createThrown(Fx16(x), Fx16(y - Math_FixedMul(kFixed(40), scale)),
                                                                       scale, layer)
                                              : nullptr;
    if (!item) {
        // An area without a kind of item makes none: nothing leaves his hand and the count stays.
        currentMotion = KivMotion::Shrug;
        return;
    }
    heldThrowableId = item->id;
    // A new numeral appears only if none is showing. It gives the count before this throw: with
    // three items it reads 3, and two are left afterwards.
    if (gKivLinks.floatingNumeral && !(gKivLinks.numeralShown && gKivLinks.numeralShown())) {
        gKivLinks.floatingNumeral(Fx16(x + (FacesLeft() ? -ahead : ahead)), Fx16(y - up), throwableCount, anim.layer);
    }
    currentMotion = motion;
    --throwableCount;
}

// The facing flips at the end of the turn, or already at frame 4 when Run and a direction are
// held, which leads straight into a run.
void Kiv::M_Turn()
{
    if (anim.frameIndex == 4 && Held(KivAction::Run) && (Held(KivAction::Right) || Held(KivAction::Left))) {
        currentMotion = KivMotion::TurnToRun;
        // The flip comes before the speed, because SetFacingVx takes its sign from the new facing.
        FlipFacing();
        SetFacingVx(BlockSpeed(4));
        return;
    }
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(9, 0, 0, this);
    }
    if (LastFrame()) {
        FlipFacing();
        // Zero means that nothing is queued. It is also Idle's slot in the motion table, so Idle
        // can't be queued this way; StandStill covers that case.
        if (nextMotion) {
            currentMotion = nextMotion;
            nextMotion = 0;
        } else {
            StandStill();
        }
    }
}

// Tests for a wall at the upper height only, one step ahead, and is knocked back by it. The run
// takes over on the last frame, unless the floor ended on the same step.
void Kiv::M_TurnToRun()
{
    PostNoise();
    if (IsWallAhead(Math_FixedMul(kFixed(50), scale), vx)) {
        KnockBack(true, true);
        return;
    }
    MoveAlongFloor();
    if (currentMotion == KivMotion::TurnToRun && LastFrame()) {
        currentMotion = KivMotion::Run;
    }
}

// The start of a walk or a run: at the end of the short motion the long one takes over; a wall ahead stops him.
void Kiv::StartGait(int16_t next)
{
    // Collects the buttons held during the short start motion, so that a jump tapped now is still
    // known when the walk or run reaches a frame where it decides.
    latchedInput |= Pad().held;
    PostNoise();
    // The next motion is set before the wall and floor checks so that either of them can still
    // overrule it.
    if (LastFrame()) {
        currentMotion = next;
    }
    if (WallProbe(vx)) {
        StandStill();
    } else {
        MoveAlongFloor();
    }
}

void Kiv::M_IdleToWalk()
{
    StartGait(KivMotion::Walk);
}

// Input is gathered on each frame but acted on at set points of the stride: frames 2 and 11 may
// end the walk, frames 5 and 14 are the footsteps and may change the gait. A jump tapped on frame
// 3 therefore takes effect on frame 11.
void Kiv::M_Walk()
{
    latchedInput |= Pad().held;
    PostNoise();
    MoveAlongFloor();
    // The floor may have ended in MoveAlongFloor; going on would overwrite the fall it chose.
    if (currentMotion != KivMotion::Walk) {
        return;
    }
    SetFacingVx(BlockSpeed(9));
    const int16_t frame = anim.frameIndex;
    if (frame == 2 || frame == 11) {
        const bool right = Held(KivAction::Right), left = Held(KivAction::Left);
        const bool opposite = (vx > 0 && left) || (vx < 0 && right);
        const bool jump = (latchedInput & kKivActionMask[KivAction::Jump]) != 0;
        // A walk has no jump of its own: he comes to a stop first, and M_WalkToIdle starts the
        // standing jump it finds in nextMotion.
        if (jump) {
            nextMotion = KivMotion::StandingJump;
        }
        // One and a half blocks ahead, so that the stop begins before he reaches the wall.
        const int32_t ahead = (vx > 0 ? 1 : -1) * (Grid_BlockWidth(scale) * 3 / 2);
        // Holding the opposite direction just ends the walk; the turn follows from Idle if the
        // button is still held.
        if (opposite || jump || (!right && !left) || WallProbe(ahead)) {
            currentMotion = frame == 2 ? KivMotion::WalkToIdle2 : KivMotion::WalkToIdle;
        }
        latchedInput = 0;
    } else if (frame == 5 || frame == 14) {
        Kiv_PlayMoveSound(1, 0, 0, this);
        CheckCameraEdge(1);
        if (Held(KivAction::Run)) {
            // The step he is on picks the variant, and the numbering differs: from frame 5 the run
            // takes its second variant but the sneak its first. The second variants join the long
            // motion partway through instead of at its start.
            currentMotion = frame == 5 ? KivMotion::WalkToRun2 : KivMotion::WalkToRun;
        } else if (Held(KivAction::Sneak)) {
            currentMotion = frame == 5 ? KivMotion::WalkToSneak : KivMotion::WalkToSneak2;
        }
    }
}

void Kiv::M_WalkToIdle()
{
    PostNoise();
    StopShortOfWall();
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
            // StandStill must come first: it sets Idle and would otherwise cancel the jump just
            // chosen.
            StandStill();
            StartStandingJump(2);
        } else {
            StandStill();
        }
    }
}

void Kiv::M_IdleToRun()
{
    StartGait(KivMotion::Run);
}

// The speed is renewed before the wall test, so the test covers the step about to be taken. A wall
// at either height knocks him back rather than stopping him.
void Kiv::M_Run()
{
    latchedInput |= Pad().held;
    PostNoise();
    SetFacingVx(BlockSpeed(4));
    if (WallProbe(vx)) {
        KnockBack(true, true);
        return;
    }
    MoveAlongFloor();
    if (currentMotion != KivMotion::Run) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    const bool jump = (latchedInput & kKivActionMask[KivAction::Jump]) != 0;
    // These frames only look for a jump. Without one the latch is kept, so other buttons gathered
    // so far still count at frame 4 or 12.
    if (frame == 0 || frame == 8) {
        CheckCameraEdge(1);
        if (jump) {
            StartRunningJump();
            latchedInput = 0;
        }
    } else if (frame == 4 || frame == 12) {
        Kiv_PlayMoveSound(2, 0, 0, this);
        CheckCameraEdge(1);
        const bool right = Held(KivAction::Right), left = Held(KivAction::Left);
        // From here the order decides: turning back, jump, roll, running on, dropping to a walk,
        // and stopping when no direction is held. Running on is the empty branch, since nothing
        // has to change.
        if ((vx > 0 && left) || (vx < 0 && right)) {
            currentMotion = KivMotion::RunTurn;
            Kiv_PlayMoveSound(4, 0, 0, this);
        } else if (jump) {
            StartRunningJump();
        } else if (latchedInput & kKivActionMask[KivAction::Fart]) {
            currentMotion = KivMotion::RunToRoll;
            // Forgets earlier releases, because M_Roll takes a release of this button as the wish
            // to get up.
            latchedReleased = 0;
        } else if ((right || left) && Held(KivAction::Run)) {
        } else if (right || left) {
            // Run was let go with a direction still held. He drops to a walk unless a wall stands
            // within one block, which knocks him back.
            const int32_t ahead = vx > 0 ? Grid_BlockWidth(scale) : -Grid_BlockWidth(scale);
            if (WallProbe(ahead)) {
                KnockBack(true, true);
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

// He slides to a halt and on the way may enter a well or a door. Those are tried only if he is
// still in RunStop, so not after he has slid off an edge.
void Kiv::M_RunStop()
{
    PostNoise();
    if (WallProbe(vx)) {
        KnockBack(true, true);
        return;
    }
    SlowDown(0x6000); // 0.375
    if (currentMotion != KivMotion::RunStop || TryEnterWell() || TryEnterDoor()) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    const bool againstFacing = FacesLeft() ? Held(KivAction::Right) : Held(KivAction::Left);
    // Up to frame 8 the stop can still become a turn. It carries on at the same frame number, so a
    // stop at frame 5 goes on as RunTurn at frame 5.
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

// The stop motions still slide on; a wall they would slide into stops the slide where he is.
void Kiv::StopShortOfWall()
{
    // Clearing vx is enough: the MoveAlongFloor call that follows then moves him by nothing while
    // the motion plays to its end.
    if (vx != 0 && WallProbe(vx)) {
        vx = 0;
    }
}

// Like StartStandingJump, but looks three blocks ahead for a portal.
void Kiv::StartRunningJump()
{
    currentMotion = KivMotion::RunJumpStart;
    if (GameObject* portal = FindPortalAhead(3)) {
        portalJumpStep = 0;
        portalId = portal->id;
    }
}

// Skids on in the old direction while slowing down. On the last frame it sets vx the other way
// with the facing unchanged, which is why SetFacingVx can't be used: facing right, he leaves with
// a negative vx.
void Kiv::M_RunTurn()
{
    PostNoise();
    if (IsWallAhead(Math_FixedMul(kFixed(50), scale), vx)) {
        KnockBack(true, true);
        return;
    }
    SlowDown(0x6000);
    if (currentMotion != KivMotion::RunTurn || TryEnterWell() || TryEnterDoor()) {
        return;
    }
    if (!LastFrame()) {
        CheckCameraEdge(0);
        return;
    }
    CheckCameraEdge(1);
    // Away from the old facing; the facing itself turns at the end of the next motion.
    const int32_t away = FacesLeft() ? 1 : -1;
    if (Held(KivAction::Run)) {
        vx = away * BlockSpeed(4);
        currentMotion = KivMotion::RunTurnToRun;
    } else {
        vx = away * BlockSpeed(9);
        currentMotion = KivMotion::RunTurnToWalk;
    }
}

// Serves both RunTurnToRun and RunTurnToWalk and moves him by the speed M_RunTurn left. During it
// he moves against his facing.
void Kiv::M_RunTurnTo()
{
    const int16_t motion = currentMotion;
    latchedInput |= Pad().held;
    PostNoise();
    if (WallProbe(vx)) {
        StandStill();
        return;
    }
    MoveAlongFloor();
    if (currentMotion == motion && LastFrame()) {
        // The flip must happen before the next motion runs: M_Run and M_Walk take the sign of vx
        // from the facing and would send him back the old way.
        FlipFacing();
        currentMotion = motion == KivMotion::RunTurnToRun ? KivMotion::Run : KivMotion::Walk;
    }
}

// WalkToRun and WalkToRun2 (continues the run at frame 8).
void Kiv::M_WalkToRun()
{
    GaitChange(4, KivMotion::WalkToRun, KivMotion::Run, 8, true);
}

// RunToWalk and RunToWalk2 (continues the walk at frame 9).
void Kiv::M_RunToWalk()
{
    GaitChange(9, KivMotion::RunToWalk, KivMotion::Walk, 9, true);
}

void Kiv::M_Shrug()
{
    if (LastFrame()) {
        currentMotion = KivMotion::ShrugEnd;
    }
}

void Kiv::M_ShrugEnd()
{
    if (LastFrame()) {
        StandStill();
    }
}

// ---- Sneaking: a tenth of a block a frame, and no noise ----

// Not StartGait: the sneak starts silently, and a wall that stops it looks at the camera's edge.
void Kiv::M_IdleToSneak()
{
    latchedInput |= Pad().held;
    if (LastFrame()) {
        currentMotion = KivMotion::Sneak;
    }
    if (WallProbe(vx)) {
        StandStill();
        CheckCameraEdge(1);
    } else {
        MoveAlongFloor();
    }
}

// Sets no speed of its own but keeps the one from the motion before. Just the upper height is
// tested on each frame; both heights are tested a block ahead at frames 3 and 13, where the sneak
// may end.
void Kiv::M_Sneak()
{
    if (IsWallAhead(Math_FixedMul(kFixed(50), scale), vx)) {
        StandStill();
        CheckCameraEdge(1);
        return;
    }
    MoveAlongFloor();
    if (currentMotion != KivMotion::Sneak) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    const bool right = Held(KivAction::Right), left = Held(KivAction::Left);
    if (frame == 3 || frame == 13) {
        const int32_t ahead = vx >= 0 ? Grid_BlockWidth(scale) : -Grid_BlockWidth(scale);
        const bool opposite = (vx > 0 && left) || (vx < 0 && right);
        if (WallProbe(ahead) || opposite || (!right && !left)) {
            currentMotion = frame == 3 ? KivMotion::SneakToIdle : KivMotion::SneakToIdle2;
        }
    } else if (frame == 6 || frame == 16) {
        Kiv_PlayMoveSound(3, 0, 0, this);
        CheckCameraEdge(1);
        // Letting go of Sneak leads to a walk if a direction is held. With no direction nothing
        // happens here, and the next stopping frame ends the sneak.
        if ((right || left) && !Held(KivAction::Sneak)) {
            currentMotion = frame == 6 ? KivMotion::SneakToWalk : KivMotion::SneakToWalk2;
        }
        latchedInput = 0;
    }
}

void Kiv::M_SneakToIdle()
{
    // Remembered because two motions share this function and MoveAlongFloor may replace either.
    const int16_t motion = currentMotion;
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(3, 0, 0, this);
    }
    StopShortOfWall();
    MoveAlongFloor();
    if (currentMotion == motion && LastFrame()) {
        CheckCameraEdge(1);
        StandStill();
    }
}

// The change from one gait to another (walking, running, sneaking): at the end of the short motion the long one
// takes over, from its start for the first kind or continued at the given frame for the second. Only the changes
// between walking and running make a noise and forget the buttons held through them.
void Kiv::GaitChange(int16_t speedDivisor, int16_t first, int16_t next, int16_t continueFrame, bool noisy)
{
    const int16_t motion = currentMotion;
    latchedInput |= Pad().held;
    if (noisy) {
        PostNoise();
    }
    // The new gait's speed applies from the first frame of the change, not from its end.
    SetFacingVx(BlockSpeed(speedDivisor));
    if (LastFrame()) {
        if (noisy) {
            latchedInput = 0;
        }
        if (motion == first) {
            currentMotion = next;
        } else {
            // currentMotion stays on the changing motion here; only the request is stored.
            ContinueAs(next, continueFrame);
        }
    }
    if (WallProbe(vx)) {
        // ContinueAs may have been called just above. If its request stayed, it would pull him out
        // of the Idle that StandStill sets.
        kivFlags &= uint16_t(~KivFlag::SwitchMotion);
        StandStill();
        CheckCameraEdge(1);
    } else {
        MoveAlongFloor();
    }
}

// WalkToSneak and WalkToSneak2 (continues the sneak at frame 10).
void Kiv::M_WalkToSneak()
{
    GaitChange(10, KivMotion::WalkToSneak, KivMotion::Sneak, 10, false);
}

// SneakToWalk and SneakToWalk2 (continues the walk at frame 9).
void Kiv::M_SneakToWalk()
{
    GaitChange(9, KivMotion::SneakToWalk, KivMotion::Walk, 9, false);
}

// ---- Crouching ----

void Kiv::M_StandToCrouch()
{
    if (LastFrame()) {
        // The point is 5 units above his feet with the fraction dropped: a y of 200.75 gives 195.
        TakeObjectAt(x, ((y >> 16) - 5) << 16, true);
        if (currentMotion == KivMotion::StandToCrouch) {
            currentMotion = KivMotion::Crouch; // a bomb under him plays its motion first
        }
    }
}

// Runs on each crouched frame and chooses by order: speaking, taking an object, throwing, standing
// up, fart, then turning or rolling. The latches are cleared first, so taps from earlier motions
// don't count here.
void Kiv::M_Crouch()
{
    if (!floorLine) {
        currentMotion = KivMotion::RollOffEdge;
        return;
    }
    latchedInput = 0;
    latchedReleased = 0;
    if (SpeakCrouched()) {
        latchedInput = 0;
        EventBoard_Post(Event::LoudNoise, this);
        return;
    }
    const bool right = Held(KivAction::Right), left = Held(KivAction::Left);
    // Action without a direction reaches for an object one block in front of him. Taking it may
    // change the motion, which is checked below before anything else is tried.
    if (Pressed(KivAction::Action) && !right && !left) {
        const int32_t ahead = FacesLeft() ? -Grid_BlockWidth(scale) : Grid_BlockWidth(scale);
        TakeObjectAt(x + ahead, ((y >> 16) - 5) << 16, false);
    }
    if (currentMotion != KivMotion::Crouch) {
        return;
    }
    // With nothing to throw the button is passed over, so he doesn't shrug while crouched.
    if (Pressed(KivAction::Throw) && throwableCount > 0) {
        ThrowFromHand(Math_FixedMul(kFixed(10), scale), Math_FixedMul(kFixed(30), scale), KivMotion::CrouchThrow);
        if (currentMotion == KivMotion::Shrug) {
            currentMotion = KivMotion::Crouch; // nothing was made: he stays down
        }
    } else if (Pressed(KivAction::Up) && !IsCeilingAbove()) {
        currentMotion = KivMotion::CrouchToStand;
    } else if (Pressed(KivAction::Fart)) {
        Fart(Math_FixedMul(kFixed(10), scale), kFixed(6));
        currentMotion = KivMotion::CrouchSpeak1;
    } else if (right || left) {
        // True if he faces left with Right held, or faces right with only Left held: both are
        // against his facing, so he turns. Otherwise he rolls.
        if (right == FacesLeft()) {
            currentMotion = KivMotion::CrouchTurnAround;
        } else {
            currentMotion = KivMotion::RollStart;
            latchedReleased = 0;
        }
    }
}

void Kiv::M_CrouchToStand()
{
    // At frame 3 a held direction lets him set off without finishing the rise. If TryStartMoving
    // ends in a bump, the motion has changed and the check below leaves it alone.
    if (anim.frameIndex == 3 && (Held(KivAction::Right) || Held(KivAction::Left))) {
        if (TryStartMoving()) {
            return;
        }
    }
    if (currentMotion == KivMotion::CrouchToStand && LastFrame()) {
        StandStill();
        latchedInput = 0;
    }
}

// The crouched counterpart of M_Turn: it ends in the queued motion, or in Crouch rather than Idle.
void Kiv::M_CrouchTurnAround()
{
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(9, 0, 0, this);
    }
    if (LastFrame()) {
        FlipFacing();
        if (nextMotion) {
            currentMotion = nextMotion;
            nextMotion = 0;
        } else {
            currentMotion = KivMotion::Crouch;
        }
    }
}

void Kiv::M_CrouchSpeak()
{
    // Word buttons pressed while he still speaks are kept until the last frame, so that one phrase
    // can follow another.
    latchedInput |= Pad().pressed;
    if (LastFrame()) {
        // Crouch is set first as the fallback; SpeakCrouched may then put a new phrase in its
        // place.
        currentMotion = KivMotion::Crouch;
        if (SpeakCrouched()) {
            EventBoard_Post(Event::LoudNoise, this);
        }
        latchedInput = 0;
    }
}

// ---- Rolling: a quarter block a frame ----

bool Kiv::RollIntoWall()
{
    // Only the low height counts, so he can roll under something that would stop him standing.
    if (!IsWallAhead(Math_FixedMul(kFixed(20), scale), vx)) {
        return false;
    }
    KnockBack(true, true);
    // Must follow KnockBack, to have the last word on the motion. Callers return at once on true,
    // so that it stands.
    currentMotion = KivMotion::KnockedDown;
    return true;
}

// RollStart and RunToRoll.
void Kiv::M_RollStart()
{
    // The speed comes from the facing, not from the run before, so both ways into a roll start
    // equally fast.
    SetFacingVx(BlockSpeed(4));
    if (RollIntoWall()) {
        return;
    }
    if (LastFrame()) {
        currentMotion = KivMotion::Roll;
    }
    MoveAlongFloor();
}

// Rolls on while the button for his direction is held. Letting go brings him to a crouch at frames
// 0, 4 and 8; frames 1, 5 and 9 are where he may get up and move on.
void Kiv::M_Roll()
{
    PostNoise();
    latchedReleased |= Pad().released;
    if (RollIntoWall()) {
        return;
    }
    MoveAlongFloor();
    if (currentMotion != KivMotion::Roll) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    // More than 9 means that at least ten frames have passed since the motion's start.
    const bool rolledLongEnough = gFrameCounter - motionStartFrame > 9;
    if (frame == 0 || frame == 4 || frame == 8) {
        CheckCameraEdge(1);
        if (!Held(vx >= 0 ? KivAction::Right : KivAction::Left)) {
            currentMotion = KivMotion::Crouch;
            vx = 0;
            return;
        }
    }
    if (frame == 1 || frame == 5 || frame == 9) {
        // He gets up if Run is held without the Fart button, or once that button has been released
        // during the roll. An early release stays latched until the ten frames are over and no
        // ceiling is above. If TryStartMoving finds nothing to start, he simply rolls on.
        if (Held(KivAction::Run) && !Held(KivAction::Fart) && !IsCeilingAbove() && rolledLongEnough) {
            TryStartMoving();
            latchedInput = 0;
        } else if ((latchedReleased & kKivActionMask[KivAction::Fart]) && !IsCeilingAbove() && rolledLongEnough) {
            TryStartMoving();
            latchedReleased = 0;
        }
    }
    if (frame == 0 || frame == 6) {
        Kiv_PlayMoveSound(8, 0, 0, this);
    }
}

void Kiv::M_RollEnd()
{
    PostNoise();
    if (RollIntoWall()) {
        return;
    }
    MoveAlongFloor();
    if (currentMotion == KivMotion::RollEnd && LastFrame()) {
        CheckCameraEdge(1);
        currentMotion = KivMotion::Crouch;
        // The roll's speed ends here; M_Crouch doesn't reset vx itself.
        vx = 0;
    }
}
