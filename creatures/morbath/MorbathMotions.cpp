// The executive's motion table and its motions: walking along floor lines, turning, leaping, falling, landing,
// staggering and speaking, and where a possessed executive reads the player's buttons.
#include "creatures/morbath/Morbath.h"
#include "creatures/CreatureLines.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/input/PadInput.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/Platform.h"

#include <algorithm>

namespace {

// Converts to signed 16.16 fixed point, cutting off the remainder: F(1.8) becomes 117964.
constexpr int32_t F(double v)
{
    return int32_t(v * 65536.0);
}

constexpr int32_t kGravity = F(1.8);
// Speed lost per step, before scaling, while sliding on a floor.
constexpr int32_t kSlideDrag = F(0.35);
constexpr int32_t kStaggerFallDrag = 0xAB85;

// Forward speed for each Walk animation frame, before scaling. Frame 0 stands still; the others
// are non-zero, so on the stop frames 8 and 17 the sign of vx still tells the walking direction.
constexpr int32_t kWalkSpeed[18] = {0,         F(2.1124), F(3.9231), F(2.1124), F(0.8167), F(4.9861),
                                    F(6.0177), F(2.9229), F(2.1124), F(3.9231), F(2.1124), F(0.8167),
                                    F(4.9861), F(6.0177), F(2.9229), F(2.1124), F(3.9231), F(2.1124)};
// Leap speeds per animation frame, before scaling. M_Leap reads only entries 0 to 9; the later
// frames play without them.
constexpr int32_t kLeapForward[16] = {F(10.3352), F(21.6496), F(18.9297), F(12.5076), F(10.8082), F(7.7118),
                                      F(5.1944),  F(4.0203),  F(2.5957),  F(0.9209),  0,          0,
                                      0,          0,          0,          0};
// Negative is upwards. The ten entries in use add up to about +5.0, so with one step per frame the
// arc ends a little below its take-off height.
constexpr int32_t kLeapVertical[16] = {F(-10.0111), F(-10.5831), F(-7.2048), F(-4.6620), F(-3.0), F(3.0),
                                       F(4.4048),   F(7.0737),   F(10.9360), F(15.0464), 0,       0,
                                       0,           0,           0,          0};

const PadState& Pad()
{
    return gPadInput.pads[gActivePadIndex & 1];
}

using creature_lines::IsFloorType;

bool IsWallType(const CollisionLine* line)
{
    return line && (line->type == 1 || line->type == 2);
}

using creature_lines::IsPlatformType;

// Requests that need a walk or leap to be brought to a halt first, through one of the stop
// motions.
bool IsStopRequest(int16_t next)
{
    return next == MorbathMotion::Idle || next == MorbathMotion::Turn || next == MorbathMotion::SpeakA ||
           next == MorbathMotion::SpeakB || next == MorbathMotion::Laugh || next == MorbathMotion::SpeakC;
}

// Shrinks v by step without crossing zero: 5 with step 3 gives 2, and -3 with step 5 gives 0. It
// expects a step that is not negative.
int32_t TowardsZero(int32_t v, int32_t step)
{
    if (v > 0) {
        return v > step ? v - step : 0;
    }
    if (v < 0) {
        return -v > step ? v + step : 0;
    }
    return 0;
}

} // namespace

// The order must follow the motion numbers. Several motions share a handler; M_FallStart and
// M_FloorStep read currentMotion to see which one they are serving.
const MorbathMotionFn kMorbathMotionTable[kMorbathMotionCount] = {
    &Morbath::M_Idle,        // Idle
    &Morbath::M_Walk,        // Walk
    &Morbath::M_Turn,        // Turn
    &Morbath::M_Stagger,     // Stagger
    &Morbath::M_Leap,        // Leap
    &Morbath::M_FallStart,   // LeapFallStart
    &Morbath::M_FallStart,   // WalkFallStart
    &Morbath::M_Fall,        // Fall
    &Morbath::M_LandFatal,   // LandFatal
    &Morbath::M_Land,        // Land
    &Morbath::M_Tremble,     // Tremble
    &Morbath::M_Speak,       // SpeakA
    &Morbath::M_Speak,       // SpeakB
    &Morbath::M_Speak,       // Laugh
    &Morbath::M_FloorStep,   // WalkStart
    &Morbath::M_FloorStep,   // WalkStopA
    &Morbath::M_FloorStep,   // IdleToLeap
    &Morbath::M_FloorStep,   // LeapStop
    &Morbath::M_FloorStep,   // WalkToLeap
    &Morbath::M_FloorStep,   // LeapToWalk
    &Morbath::M_TurnBack,    // TurnBack
    &Morbath::M_KnockedBack, // KnockedBack
    &Morbath::M_TurnBackEnd, // TurnBackEnd
    &Morbath::M_Speak,       // SpeakC
    &Morbath::M_FloorStep,   // WalkStopB
};

// ---- Shared steps ----

int16_t Morbath::TakeNextMotion()
{
    // Returns 1 if a motion was started and 0 if the current one goes on. For a steered executive
    // the pad first overwrites nextMotion, then the same switch serves pad and brain requests.
    CheckCameraEdge(1);
    // The pad drives the executive only while it is the one steered.
    if (brain == MorbathBrain::Possessed && brainSubState == 1 && gControlledCharacter == this) {
        const PadState& pad = Pad();
        constexpr uint32_t kWords[8] = {PadBit::Word1, PadBit::Word2, PadBit::Word3, PadBit::Word4,
                                        PadBit::Word5, PadBit::Word6, PadBit::Word7, PadBit::Word8};
        // Pairs with kWords by index, so Word2 speaks voice 3. If several word buttons are pressed
        // together, the lowest index wins.
        constexpr uint8_t kVoices[8] = {0, 3, 2, 1, 8, 4, 6, 7};
        // Chant counts as a speech button but has no voice here: pressing it clears the pending
        // voice and keeps the direction and jump buttons from being read this step.
        uint32_t any = PadBit::Chant;
        for (uint32_t w : kWords) {
            any |= w;
        }
        if (pad.pressed & any) {
            pendingVoice = kMorbathNoVoice;
            for (int i = 0; i < 8; ++i) {
                if (pad.pressed & kWords[i]) {
                    Say(kVoices[i]);
                    break;
                }
            }
        } else {
            const bool right = (pad.held & PadBit::Right) != 0;
            if (right) {
                // A direction against the facing turns him first; walking starts only once he
                // faces that way.
                nextMotion = FacesLeft() ? MorbathMotion::Turn : MorbathMotion::WalkStart;
            } else if (pad.held & PadBit::Left) {
                nextMotion = FacesLeft() ? MorbathMotion::WalkStart : MorbathMotion::Turn;
            }
            // Tested after the directions, so Jump overrides a walk or a turn and the leap goes
            // the way he already faces.
            if (pad.held & PadBit::Jump) {
                nextMotion = MorbathMotion::Leap;
            }
        }
    }
    switch (nextMotion) {
    case MorbathMotion::Walk:
    case MorbathMotion::WalkStart:
        // A new walk counts its footsteps from zero, while a request made during Walk keeps the
        // count.
        if (currentMotion != MorbathMotion::Walk) {
            stepCount = 0;
        }
        [[fallthrough]];
    case MorbathMotion::Leap:
    case MorbathMotion::IdleToLeap:
        // Walks and leaps are refused when a wall stands within one block ahead. nextMotion is
        // left as it was.
        if (IsWallAhead(Math_FixedMul(kFixed(50), scale), FacesLeft() ? -Block() : Block())) {
            return 0;
        }
        SetMotionAnim(nextMotion, 1);
        return 1;
    // -1 means no request. Idle simply carries on, while any other motion that asks here falls
    // back to Idle.
    case -1:
        if (currentMotion == MorbathMotion::Idle) {
            return 0;
        }
        nextMotion = MorbathMotion::Idle;
        [[fallthrough]];
    case MorbathMotion::Idle:
    case MorbathMotion::Turn:
    case MorbathMotion::SpeakA:
    case MorbathMotion::SpeakB:
    case MorbathMotion::Laugh:
    case MorbathMotion::SpeakC:
        SetMotionAnim(nextMotion, 1);
        return 1;
    default:
        return 0;
    }
}

int16_t Morbath::StepAlongFloor()
{
    int32_t speed = 0;
    const int16_t frame = anim.frameIndex;
    // Only Walk takes a speed from the table. The start, stop and changeover motions keep speed 0,
    // yet still pass through the wall and floor checks below. The range test guards the table
    // index.
    if (currentMotion == MorbathMotion::Walk && frame >= 0 && frame < 18) {
        speed = kWalkSpeed[frame];
    }
    vx = Math_FixedMul(FacesLeft() ? -speed : speed, scale);
    if (IsWallAhead(Math_FixedMul(kFixed(50), scale), vx)) {
        drag = 0;
        vy = 0;
        // Rebounds against the facing at a sixth of a block per step, which Stagger then slows
        // down.
        vx = FacesLeft() ? Block() / 6 : -Block() / 6;
        CheckCameraEdge(1);
        SetMotionAnim(MorbathMotion::Stagger, 1);
        return 0;
    }
    MoveAlongFloor();
    // No floor means MoveAlongFloor has already chosen a fall motion, so callers must stop
    // handling the old one.
    return floorLine ? 1 : 0;
}

void Morbath::MoveAlongFloor()
{
    if (!floorLine) {
        // The fatal drop is measured from lastFloorY, so every way of leaving the floor must
        // record it.
        lastFloorY = y;
        SetMotionAnim(MorbathMotion::Fall, 1);
        return;
    }
    const int32_t oldX = x;
    CollisionLine* line = MoveAlongLine(floorLine, Fx16(vx));
    if (line) {
        floorLine = line;
        // platformId is -1 off platforms. Stepping from a platform onto a plain line ends the
        // ride, and stepping from a plain line onto a platform line starts one.
        if (platformId != -1) {
            if (!IsPlatformType(line)) {
                if (Platform* platform = Platform_FromId(platformId)) {
                    platform->RemoveRider(this);
                }
                platformId = -1;
                drag = kSlideDrag;
            }
        } else if (IsPlatformType(line)) {
            BoardPlatform();
        }
        return;
    }
    // Kept because SetMotionAnim below replaces currentMotion, and the drag choice at the end
    // still needs the old value.
    const int16_t was = currentMotion;
    lastFloorY = y;
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    platformId = -1;
    floorLine = nullptr;
    // Walking and leaping motions get their own fall openings; the rest go straight to Fall.
    switch (was) {
    case MorbathMotion::Walk:
    case MorbathMotion::WalkStart:
    case MorbathMotion::WalkStopA:
    case MorbathMotion::WalkToLeap:
        SetMotionAnim(MorbathMotion::WalkFallStart, 0);
        break;
    case MorbathMotion::Leap:
    case MorbathMotion::IdleToLeap:
    case MorbathMotion::LeapStop:
    case MorbathMotion::LeapToWalk:
        SetMotionAnim(MorbathMotion::LeapFallStart, 0);
        break;
    default:
        SetMotionAnim(MorbathMotion::Fall, 1);
        break;
    }
    // With no line left to follow, the full step is applied by hand so that he clears the edge.
    x = oldX + vx;
    // FallStep takes this off vx each step. A stagger over the edge loses speed more slowly than
    // other falls and so carries further.
    drag = was == MorbathMotion::Stagger ? kStaggerFallDrag : kFixedOne;
}

void Morbath::BoardPlatform()
{
    // A box reaching five units to each side of his position; platforms overlapping it are offered
    // to TryBoardPlatform.
    const ObjectBox area{int16_t(Whole(x) - 5), int16_t(Whole(y) - 5), int16_t(Whole(x) + 5), int16_t(Whole(y) + 5)};
    ForEachOverlapping(area, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
}

void Morbath::SlideToHalt(int32_t deceleration)
{
    // Under one unit per step counts as halted. vx keeps its small remainder rather than being
    // cleared.
    if (std::abs(vx) < kFixedOne) {
        return;
    }
    // Moves at the present speed before reducing it. This can run him off the edge and change the
    // motion, so callers must check currentMotion afterwards.
    MoveAlongFloor();
    vx = TowardsZero(vx, Math_FixedMul(deceleration, scale));
}

void Morbath::FallStep()
{
    vx = TowardsZero(vx, Math_FixedMul(drag, scale));
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int16_t hit = Creature::FallStep(&line, &hx, &hy, kGravity);
    if (brain == MorbathBrain::Possessed) {
        FollowCamera();
    }
    if (!hit) {
        return;
    }
    if (IsFloorType(line)) {
        floorLine = line;
        // Snaps to the point of contact before boarding, because BoardPlatform searches around x
        // and y.
        x = hx.raw();
        y = hy.raw();
        vy = 0;
        BoardPlatform();
        // Widened to 64 bits so that the subtraction cannot overflow. A drop of exactly seven
        // blocks is survived; anything more kills, even during a stagger.
        if (int64_t(y) - lastFloorY > int64_t(7) * Block()) {
            SetMotionAnim(MorbathMotion::LandFatal, 1);
            brain = MorbathBrain::Dying;
            brainSubState = 0;
        } else if (currentMotion != MorbathMotion::Stagger) {
            SetMotionAnim(MorbathMotion::Land, 1);
        }
    } else if (IsWallType(line)) {
        x = hx.raw();
        // Bounces back at half speed: 6 becomes -3.
        vx = -vx / 2;
    }
}

// ---- Motions ----

void Morbath::M_Idle()
{
    TakeNextMotion();
}

void Morbath::M_Walk()
{
    // A zero means a stagger or a fall has replaced Walk, so the frame work below no longer
    // applies.
    if (!StepAlongFloor()) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    const bool controlled = Controlled();
    switch (frame) {
    case 2:
    case 6:
    case 10:
    case 14:
        Morbath_PlayMoveSound(0, this);
        ++stepCount;
        break;
    // Frames 0 and 9 are the only points where a walk may change into a leap: by the Run button
    // when controlled, otherwise by the brain's request.
    case 0:
    case 9:
        if (controlled) {
            if (Pad().held & PadBit::Run) {
                SetMotionAnim(MorbathMotion::WalkToLeap, 1);
            }
        } else if (nextMotion == MorbathMotion::Leap) {
            SetMotionAnim(MorbathMotion::WalkToLeap, 0);
        }
        CheckCameraEdge(1);
        break;
    case 8:
    case 17: {
        const int16_t stop = frame == 8 ? MorbathMotion::WalkStopB : MorbathMotion::WalkStopA;
        if (controlled) {
            const uint32_t held = Pad().held;
            const bool left = (held & PadBit::Left) != 0, right = (held & PadBit::Right) != 0;
            // A controlled walk stops when the button against the movement is held, or when
            // neither direction is held.
            if ((vx > 0 && left) || (vx < 0 && right) || (!left && !right)) {
                SetMotionAnim(stop, 1);
            }
        } else if (IsStopRequest(nextMotion)) {
            SetMotionAnim(stop, 0);
        }
        break;
    }
    default:
        break;
    }
}

void Morbath::M_Turn()
{
    // The facing flips only once the turn has played out; until then FacesLeft gives the old side.
    if (LastFrame()) {
        anim.flags ^= AnimFlag::FlipX;
        Stop();
    }
}

void Morbath::M_Stagger()
{
    if (anim.frameIndex == 0) {
        Morbath_PlayMoveSound(2, this);
    }
    if (!floorLine) {
        FallStep();
    } else {
        SlideToHalt(kSlideDrag);
    }
    // The slide or fall above may have changed the motion already. Without health he never moves
    // on to TurnBack from here.
    if (currentMotion == MorbathMotion::Stagger && LastFrame() && health > 0) {
        SetMotionAnim(MorbathMotion::TurnBack, 1);
    }
}

void Morbath::M_Leap()
{
    const int16_t frame = anim.frameIndex;
    const bool controlled = Controlled();
    if (frame >= 0 && frame <= 9) {
        // Take-off: the drop height is measured from here, and the rider is removed before
        // platformId is forgotten.
        if (frame == 0) {
            Sfx_PlayPitched(SfxId::Swipe, 50, -900, kFixedOne);
            lastFloorY = y;
            if (Platform* platform = Platform_FromId(platformId)) {
                platform->RemoveRider(this);
            }
            platformId = -1;
            floorLine = nullptr;
        }
        // The tables set both speeds anew each step, which is why FallStep below is given no
        // gravity.
        vy = Math_FixedMul(scale, kLeapVertical[frame]);
        const int32_t forward = Math_FixedMul(scale, kLeapForward[frame]);
        vx = FacesLeft() ? -forward : forward;
        // Probes at two heights, 50 and 2 units before scaling, so a low obstacle stops the leap
        // as well as a tall one.
        if (IsWallAhead(Math_FixedMul(kFixed(50), scale), vx) || IsWallAhead(Math_FixedMul(kFixed(2), scale), vx)) {
            vy = 0;
            drag = kSlideDrag;
            vx = FacesLeft() ? Block() / 6 : -Block() / 6;
            SetMotionAnim(MorbathMotion::Stagger, 1);
            CheckCameraEdge(1);
            return;
        }
        if (controlled) {
            FollowCamera();
        }
        if (!floorLine) {
            CollisionLine* line = nullptr;
            Fixed16 hx, hy;
            // FallStep must stay first in this condition, since it does the moving. Hits on frame
            // 0 are ignored because he is still at the floor he is leaving.
            if (Creature::FallStep(&line, &hx, &hy, 0) && frame > 0) {
                if (IsFloorType(line)) {
                    Morbath_PlayMoveSound(1, this);
                    x = hx.raw();
                    y = hy.raw();
                    floorLine = line;
                    CheckCameraEdge(1);
                    BoardPlatform();
                    return;
                }
                if (IsWallType(line)) {
                    vx = -vx / 2;
                    return;
                }
            }
        }
        // The arc is used up with nothing underfoot, so gravity takes over in Fall.
        if (frame == 9 && !floorLine) {
            SetMotionAnim(MorbathMotion::Fall, 1);
        }
    }
    // The follow-up is chosen on frame 15. Holding Run with the forward direction, or Jump with no
    // direction, leaves Leap in place.
    if (currentMotion == MorbathMotion::Leap && frame == 15) {
        if (controlled) {
            const uint32_t held = Pad().held;
            const bool left = (held & PadBit::Left) != 0, right = (held & PadBit::Right) != 0;
            if ((vx > 0 && left) || (vx < 0 && right)) {
                SetMotionAnim(MorbathMotion::LeapStop, 1);
            } else if (left || right) {
                if (!(held & PadBit::Run)) {
                    SetMotionAnim(MorbathMotion::LeapToWalk, 1);
                }
            } else if (!(held & PadBit::Jump)) {
                SetMotionAnim(MorbathMotion::LeapStop, 1);
            }
        } else if (nextMotion == MorbathMotion::Walk) {
            SetMotionAnim(MorbathMotion::LeapToWalk, 1);
        } else if (IsStopRequest(nextMotion)) {
            SetMotionAnim(MorbathMotion::LeapStop, 0);
        }
    }
    CheckCameraEdge(1);
}

void Morbath::M_FallStart()
{
    const int16_t motion = currentMotion;
    FallStep();
    // FallStep may have landed him, and that landing motion must not be overwritten with Fall.
    if (currentMotion == motion && LastFrame()) {
        SetMotionAnim(MorbathMotion::Fall, 1);
    }
}

void Morbath::M_Fall()
{
    FallStep();
}

void Morbath::M_LandFatal()
{
    if (anim.frameIndex == 0) {
        Sfx_Play(SfxId::BodyHit, 85, kFixedOne);
    }
}

void Morbath::M_Land()
{
    if (anim.frameIndex == 0) {
        Morbath_PlayMoveSound(1, this);
    }
    if (LastFrame()) {
        TakeNextMotion();
    }
}

void Morbath::M_Tremble()
{
    if (!floorLine) {
        FallStep();
    }
}

void Morbath::M_Speak()
{
    // The voice sounds on frame 2, and pendingVoice is then cleared so that it plays once even if
    // the frame lasts several steps. Off camera, the line is dropped with all its effects.
    if (anim.frameIndex == 2 && pendingVoice != kMorbathNoVoice) {
        if (gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
            if (callFlag) {
                EventBoard_Post(Event::MorbathCall, this);
                callFlag = 0;
            }
            // Only the steered executive gives orders.
            if (brain == MorbathBrain::Possessed && gControlledCharacter == this && gWordMemory) {
                // Spoken words are stored as 36 plus the voice number, so Word2, voice 3, is
                // pushed as 39.
                gWordMemory->PushWord(uint8_t(36 + pendingVoice));
            }
            Morbath_PlayVoice(pendingVoice, 0, 0, nullptr);
            if (pendingVoice == 6) {
                SwitchTable_Operate(fields.alarmSwitch, int16_t(SwitchOp::On));
            }
        }
        pendingVoice = kMorbathNoVoice;
    }
    if (LastFrame()) {
        TakeNextMotion();
    }
}

void Morbath::M_FloorStep()
{
    const int16_t motion = currentMotion;
    // StepAlongFloor has to run on every step, so it comes first. The comparison catches a motion
    // changed by a wall or a lost floor.
    if (!StepAlongFloor() || currentMotion != motion || !LastFrame()) {
        return;
    }
    // Start and changeover motions lead into their loops; the stop motions ask for the next
    // request.
    switch (motion) {
    case MorbathMotion::WalkStart:
    case MorbathMotion::LeapToWalk:
        SetMotionAnim(MorbathMotion::Walk, 0);
        break;
    case MorbathMotion::IdleToLeap:
    case MorbathMotion::WalkToLeap:
        SetMotionAnim(MorbathMotion::Leap, 0);
        break;
    default:
        TakeNextMotion();
        break;
    }
}

void Morbath::M_TurnBack()
{
    if (LastFrame()) {
        anim.flags ^= AnimFlag::FlipX;
        // Played directly, not through pendingVoice, so no word is pushed to the word memory.
        Morbath_PlayVoice(5, 0, 0, nullptr);
        SetMotionAnim(MorbathMotion::TurnBackEnd, 1);
    }
}

void Morbath::M_TurnBackEnd()
{
    if (LastFrame()) {
        SetMotionAnim(MorbathMotion::Idle, 1);
    }
}

void Morbath::M_KnockedBack()
{
    if (!floorLine) {
        FallStep();
        // A landing inside FallStep switches the motion. Restoring KnockedBack leaves its end to
        // the timers below.
        if (currentMotion != MorbathMotion::KnockedBack) {
            SetMotionAnim(MorbathMotion::KnockedBack, 1);
        }
    }
    const int32_t now = gFrameCounter;
    // From knockTimer on, while he is visible, each step resets the speed to 20 units times scale
    // in the present direction; a zero speed stays zero.
    if (now >= knockTimer && (anim.flags & AnimFlag::Visible)) {
        brainSubState = 2;
        const int32_t burst = Math_FixedMul(kFixed(20), scale);
        vx = vx > 0 ? burst : (vx < 0 ? -burst : 0);
    }
    if (now > hitTimer) {
        // Facing is set from the direction of travel, with zero treated as rightward. A survivor's
        // Stagger leads to TurnBack, which flips it again.
        if (vx < 0) {
            anim.flags &= uint16_t(~AnimFlag::FlipX);
        } else {
            anim.flags |= AnimFlag::FlipX;
        }
        SetMotionAnim(MorbathMotion::Stagger, 1);
    }
}
