// The beast's motion table: moving along floors at the speed table's rates, falls and jumps, the pull ring,
// bites, speaking and chanting, eating, webs and strands, and the pad handling of a beast the hero controls.
#include "creatures/skellion/Skellion.h"

#include "creatures/skellion/SkellionLinks.h"
#include "effects/BloodSpray.h"
#include "effects/EffectAnimation.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "engine/input/PadInput.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Footsteps.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/Platform.h"
#include "hero/Kiv.h"
#include "mechanisms/PullRingBase.h"

#include <algorithm>
#include <new>

namespace {

// Both rates are 16.16: 58982 is about 0.9 and 117964 about 1.8 units per frame, so the long jump
// is pulled down half as hard as a fall. The upward hop of M_JumpUp uses the fall rate, not this
// one.
constexpr int32_t kJumpGravity = 58982;
constexpr int32_t kFallGravity = 117964;

// A null line gives false, so a ray's result can be passed straight in. Types 32 and 36 are the
// platform forms, which IsPlatformLine picks out again.
bool IsFloorLine(const CollisionLine* line)
{
    return line && (line->type == 0 || line->type == 4 || line->type == 32 || line->type == 36);
}

bool IsPlatformLine(const CollisionLine* line)
{
    return line && (line->type == 32 || line->type == 36);
}

const PadState& Pad()
{
    // The mask keeps the index at 0 or 1, whatever gActivePadIndex holds.
    return gPadInput.pads[gActivePadIndex & 1];
}

} // namespace

// ---- Shared steps ----

void Skellion::StandStill()
{
    fallDrag = vx = vy = 0;
    bufferedInput = 0;
    currentMotion = SkellionMotion::Stand;
    CheckCameraEdge(1);
}

// This records a request and leaves currentMotion as it is. It is for entering a motion part way
// through its cycle, such as the run at frame 11 from a walk, where setting currentMotion alone
// would not name a frame.
void Skellion::RestoreAs(int16_t motion, int16_t frame)
{
    skellionFlags |= SkellionFlag::RestorePending;
    restoreMotion = motion;
    restoreFrame = frame;
}

void Skellion::StartJump()
{
    // The platform is left before the motion is set, so the jump motion stands whatever that call
    // does to currentMotion.
    LeavePlatform();
    currentMotion = SkellionMotion::Jump;
    nextMotion = -1;
    // The take-off height is stored before y moves. M_Jump compares with it to see when the jump
    // has become a fall, and FallRoutine measures the drop from it, not from the top of the arc.
    lastFloorY = y;
    // -412876 is about -6.3 in 16.16, so at scale 1 the beast rises 6.3 units in this first step,
    // and at half scale 3.15. The step is taken at once so that the first floor test does not
    // start on the floor being left.
    vy = Math_FixedMul(-412876, scale);
    y += vy;
    floorLine = nullptr;
}

// A quarter of a block per frame in the facing direction. floorLine is kept, because M_Pounce
// moves along the floor and is not a jump.
void Skellion::StartPounce()
{
    vx = Ahead(Block() / 4);
    currentMotion = SkellionMotion::Pounce;
    nextMotion = -1;
}

void Skellion::BumpWall()
{
    // Backs off by one step from the wall. Only upward speed is cancelled, so a beast hit in the
    // air goes on falling. floorLine is not touched: M_Knockback falls only when it is null, so a
    // caller that wants a fall must clear it.
    x -= vx;
    bufferedInput = 0;
    CheckCameraEdge(0);
    if (vy < 0) {
        vy = 0;
    }
    currentMotion = SkellionMotion::Knockback;
}

void Skellion::WebPulse()
{
    if (!gSkellionLinks.climberAt) {
        return;
    }
    // The web is looked up at the beast's present position, so callers that are about to move off
    // the web must pulse it before they change x and y.
    if (AnimatedObject* web = FindObjectOfTypeAt(int16_t(ObjectType::ClimbableWeb), Fx16(x), Fx16(y))) {
        gSkellionLinks.climberAt(web, Units(Whole(y)));
    }
}

// Moves vx along the current line and deals with what lies at its end: another floor, a platform,
// a web or a drop. It may change currentMotion, so callers must check the motion again before they
// go on with their own frame logic.
void Skellion::FollowFloor()
{
    if (!floorLine) {
        currentMotion = SkellionMotion::Fall;
        lastFloorY = y;
        return;
    }
    const int32_t oldX = x;
    CollisionLine* line = MoveAlongLine(floorLine, Fx16(vx));
    if (line) {
        floorLine = line;
        // The floor led onto a web line. The beast is centred on the line and set 20 units, times
        // scale, below its first point: with y1 at 200 and scale 1, y becomes 220.
        if (line->type == uint8_t(LineType::Track)) {
            vx = 0;
            x = kFixed(line->x1);
            y = kFixed(line->y1) + 20 * scale;
            currentMotion = SkellionMotion::WebGrab;
            return;
        }
        const bool onPlatform = Platform_FromId(platformId) != nullptr;
        if (onPlatform && !IsPlatformLine(line)) {
            // Stepping from a platform to plain floor must not interrupt a walk or run, so the
            // motion is put back after LeavePlatform.
            const int16_t keep = currentMotion;
            LeavePlatform();
            currentMotion = keep;
        } else if (!onPlatform && IsPlatformLine(line)) {
            BoardPlatformUnder();
        }
        return;
    }
    // The line has run out. The probe is 20 units below the feet at scale 1, since y grows
    // downwards, so a controlled beast catches a web hanging beside the ledge. A free beast skips
    // this and drops.
    if (ControlledAlive() && FindTrackLine(20 * scale, vx)) {
        vx = 0;
        currentMotion = SkellionMotion::WebGrab;
        return;
    }
    LeavePlatform();
    platformId = -1;
    floorLine = nullptr;
    currentMotion = SkellionMotion::Fall;
    lastFloorY = y;
    // 0x4CCC is about 0.3: FallRoutine takes that much off vx each frame at scale 1, so the beast
    // drifts out from the ledge. x is rebuilt from the old position because MoveAlongLine found no
    // line to place it on.
    fallDrag = 0x4CCC;
    x = oldX + vx;
}

// Returns false only when a wall stopped the step. True does not mean that the motion is
// unchanged, since FollowFloor may have started a fall or a web grab, which is why callers compare
// currentMotion afterwards.
bool Skellion::MoveWithSpeedRow(int16_t row)
{
    // One table holds a run of speeds for each motion, one entry per animation frame. The walk
    // starts at row 5, so its frame 3 reads entry 8. A negative frame index counts as frame 0, and
    // the clamp keeps the index in 0 to 66.
    const int32_t at = std::clamp<int32_t>(row + std::max<int16_t>(anim.frameIndex, 0), 0, 66);
    vx = Ahead(Math_FixedMul(kSkellionSpeedTable[at], scale));
    if (IsWallAhead(20 * scale, vx)) {
        BumpWall();
        return false;
    }
    FollowFloor();
    return true;
}

// True once while the animation stays on the given frame, since one frame can last several
// updates. The flag is shared by all motions, so a motion that loops has to clear it on its other
// frames, or its next pass through the frame does nothing.
bool Skellion::DecisionFrame(int16_t frame)
{
    if (anim.frameIndex != frame || (skellionFlags & SkellionFlag::FrameActionDone)) {
        return false;
    }
    skellionFlags |= SkellionFlag::FrameActionDone;
    return true;
}

void Skellion::AddFootstep()
{
    if (floorLine) {
        Footsteps_Add(Fx16(x), Units(floorLine->y1)); // the point goes 5 above the line
    }
}

// Casts sideways at y + dy for a web line. On a hit it moves the beast itself: x to the line's
// first point and y to the height of the ray, so a non-zero dy shifts the beast vertically too. On
// a miss x, y and floorLine are unchanged and the result is null.
CollisionLine* Skellion::FindTrackLine(int32_t dy, int32_t dx)
{
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (!gCollisionLines || !gCollisionLines->Raycast(Fx16(x), Fx16(y + dy), Fx16(x + dx), Fx16(y + dy), &line, &hx,
                                                      &hy, LineType_Mask(8))) {
        return nullptr;
    }
    x = kFixed(line->x1);
    y = hy.raw();
    floorLine = line;
    return line;
}

bool Skellion::GrabTrackAhead(int32_t dy)
{
    if (!FindTrackLine(dy, vx)) {
        return false;
    }
    // vx is the length of the probe, so it can be cleared only after the search.
    vx = 0;
    currentMotion = SkellionMotion::WebGrab;
    WebPulse();
    return true;
}

// Sets position and floor, but not speed or motion, which the caller must choose next. The
// footstep comes last because it reads x and floorLine.
void Skellion::LandOnFloor(CollisionLine* line, int32_t hx, int32_t hy)
{
    floorLine = line;
    x = hx;
    y = hy;
    BoardPlatformUnder();
    AddFootstep();
}

// Starts the next motion and returns 1, or returns 0 when nothing was started, in which case the
// caller decides whether to stand. A controlled beast takes it from the pad and a free one from
// nextMotion, where -1 means that nothing is queued.
int16_t Skellion::TakeNextMotion()
{
    if (ControlledAlive()) {
        return HandleStandingInput();
    }
    switch (nextMotion) {
    case SkellionMotion::Turn:
    case SkellionMotion::JumpUpStart:
    case SkellionMotion::Bite:
    case SkellionMotion::SpeakStart:
    case SkellionMotion::Eat:
    case SkellionMotion::Alert:
    case SkellionMotion::Lunge:
        currentMotion = nextMotion;
        nextMotion = -1;
        return 1;
    case SkellionMotion::Walk:
        // A seventh of a block per frame; the run below uses two sevenths. This is the speed until
        // the start motion's first update, when MoveWithSpeedRow replaces it from the table.
        vx = Ahead(Block() / 7);
        currentMotion = SkellionMotion::WalkStart;
        nextMotion = -1;
        return 1;
    case SkellionMotion::Run:
        // Widened to 64 bits so that doubling the 16.16 block width cannot overflow before the
        // division.
        vx = Ahead(int32_t(int64_t(Block()) * 2 / 7));
        currentMotion = SkellionMotion::RunStart;
        nextMotion = -1;
        return 1;
    // nextMotion is kept for these words: the beast first opens with SpeakStart, and M_Speak then
    // reads nextMotion to learn which word to say. Clearing it here would lose the word.
    case SkellionMotion::SayWait:
    case SkellionMotion::SayComeOn:
    case SkellionMotion::HowdyRequest:
    case SkellionMotion::SayDoIt: currentMotion = SkellionMotion::SpeakStart; return 1;
    case SkellionMotion::SayAllOfYou:
        currentMotion = SkellionMotion::SayAllOfYou;
        nextMotion = -1;
        return 1;
    case SkellionMotion::Pounce: StartPounce(); return 1;
    case SkellionMotion::Jump: StartJump(); return 1;
    default: return 0;
    }
}

// The order of the tests is the priority: directions, hop, web or eating, bite, jump. Right is
// tested before left, so it wins when both are held.
int16_t Skellion::HandleStandingInput()
{
    const uint32_t held = Pad().held;
    const int32_t probe = 20 * scale;
    for (const bool right : {true, false}) {
        if (!(held & (right ? PadBit::Right : PadBit::Left))) {
            continue;
        }
        if (FacesLeft() == right) {
            currentMotion = SkellionMotion::Turn;
            return 1;
        }
        // A wall within one block ends the whole check, so the buttons further down are not looked
        // at while the beast is pushed against a wall.
        if (IsWallAhead(probe, right ? Block() : -Block())) {
            return 0;
        }
        if (held & PadBit::Run) {
            vx = Ahead(int32_t(int64_t(Block()) * 2 / 7));
            currentMotion = SkellionMotion::RunStart;
        } else {
            vx = Ahead(Block() / 7);
            currentMotion = SkellionMotion::WalkStart;
        }
        return 1;
    }
    // This reads pressed and not held, so keeping Up down does not make the beast hop again each
    // time it lands.
    if (Pad().pressed & PadBit::Up) {
        currentMotion = SkellionMotion::JumpUpStart;
        return 1;
    }
    if (held & PadBit::Down) {
        const int32_t keepX = x, keepY = y;
        // Looks one block ahead and, at scale 1, 20 units below the feet for a web to climb down
        // on. Without one, Down means eat.
        if (FindTrackLine(probe, Ahead(Block()))) {
            currentMotion = SkellionMotion::WebGrab;
        } else {
            x = keepX;
            y = keepY;
            currentMotion = SkellionMotion::Eat;
        }
        return 1;
    }
    if (held & (PadBit::Word5 | PadBit::Action | PadBit::Throw)) {
        const AnimatedObject* prey = FindPrey() ? Prey() : nullptr;
        // Prey within half a block gets the standing bite, anything else the lunge. The target
        // found here serves only that choice and is dropped below: both motions search again on
        // their bite frame, when the prey may have moved.
        currentMotion = prey && IsWithinX(Block() / 2, prey) ? SkellionMotion::Bite : SkellionMotion::Lunge;
        targetId = -1;
        return 1;
    }
    if (held & PadBit::Jump) {
        StartJump();
        return 1;
    }
    return 0;
}

// ---- Standing, walking and running ----

void Skellion::M_Stand()
{
    if (!ControlledAlive()) {
        TakeNextMotion();
        return;
    }
    // The chant must start with a fresh hold, so the ChantHeld flag blocks it. The timer is a
    // limit of 30 frames: started at frame 100, it makes M_Chant hand control back on frame 131,
    // the first one past 130.
    if (Input_IsChantHeld() && !(skellionFlags & SkellionFlag::ChantHeld)) {
        currentMotion = SkellionMotion::Chant;
        idleTimer = gFrameCounter + 30;
        Sfx_Play(SfxId::PossessZap, 0, kFixedOne);
        return;
    }
    const uint32_t pressed = Pad().pressed;
    const struct
    {
        uint32_t bit;
        int16_t word;
    } kWords[] = {{PadBit::Word1, SkellionMotion::HowdyRequest},
                  {PadBit::Word2, SkellionMotion::SayComeOn},
                  {PadBit::Word3, SkellionMotion::SayWait},
                  {PadBit::Word4, SkellionMotion::SayDoIt}};
    // The first match wins when several word buttons go down together. The word travels in
    // nextMotion through SpeakStart to M_Speak.
    for (const auto& w : kWords) {
        if (pressed & w.bit) {
            currentMotion = SkellionMotion::SpeakStart;
            nextMotion = w.word;
            return;
        }
    }
    if (pressed & PadBit::Word6) {
        currentMotion = SkellionMotion::SayAllOfYou;
        return;
    }
    TakeNextMotion();
}

void Skellion::M_WalkStart()
{
    // The motion is compared again because the step can succeed and still end in a fall or on a
    // web. Without the check, the last frame would turn that into a walk.
    if (MoveWithSpeedRow(19) && currentMotion == SkellionMotion::WalkStart && LastFrame()) {
        currentMotion = SkellionMotion::Walk;
    }
}

void Skellion::M_Walk()
{
    // Presses are gathered on every update because choices are made on a few frames only, and a
    // short tap between them would be missed.
    bufferedInput |= Pad().pressed;
    if (!MoveWithSpeedRow(5) || currentMotion != SkellionMotion::Walk) {
        return;
    }
    const int16_t f = anim.frameIndex;
    // Frames 0 and 7 are where a walk may end. Stopping already when a wall is within a block and
    // a half leaves room for the steps that WalkStop still takes.
    if (f == 0 || f == 7) {
        Skellion_PlaySound(this, f == 0 ? SkellionSound::Step : SkellionSound::Landing, 0);
        if (IsWallAhead(20 * scale, Ahead(Block() * 3 / 2))) {
            currentMotion = SkellionMotion::WalkStop;
        } else if (ControlledAlive()) {
            const uint32_t held = Pad().held;
            const bool right = !FacesLeft();
            if ((right && (held & PadBit::Left)) || (!right && (held & PadBit::Right)) ||
                !(held & (PadBit::Left | PadBit::Right))) {
                currentMotion = SkellionMotion::WalkStop;
            }
            bufferedInput = 0;
        } else {
            // For a free beast these queued motions need a standstill first. nextMotion stays set,
            // so once WalkStop reaches Stand the queued motion is taken up.
            switch (nextMotion) {
            case SkellionMotion::Stand:
            case SkellionMotion::Turn:
            case SkellionMotion::SpeakStart:
            case SkellionMotion::SayWait:
            case SkellionMotion::Eat:
            case SkellionMotion::Alert: currentMotion = SkellionMotion::WalkStop; break;
            default: break;
            }
        }
        AddFootstep();
        CheckCameraEdge(1);
        return;
    }
    if (f != 3 && f != 10) {
        skellionFlags &= uint16_t(~SkellionFlag::FrameActionDone);
        return;
    }
    if (!DecisionFrame(f)) {
        return;
    }
    if (ControlledAlive()) {
        if (Pad().held & PadBit::Run) {
            // The run is entered at its frame 11, just past its decision frame 10, from either of
            // the walk's two decision frames.
            RestoreAs(SkellionMotion::Run, 11);
        }
        bufferedInput = 0;
    } else if (nextMotion == SkellionMotion::Run) {
        RestoreAs(SkellionMotion::Run, 11);
        nextMotion = -1;
    } else if (nextMotion == SkellionMotion::Pounce) {
        StartPounce();
    }
    AddFootstep();
    CheckCameraEdge(1);
}

void Skellion::M_Run()
{
    bufferedInput |= Pad().pressed;
    if (!MoveWithSpeedRow(30) || currentMotion != SkellionMotion::Run) {
        return;
    }
    const int16_t f = anim.frameIndex;
    // Run decisions fall on four frames. Frames 3 and 10 allow every choice; 6 and 13 allow a
    // controlled beast to jump and nothing more. The other frames clear the flag so that the next
    // decision frame counts again.
    if (f != 3 && f != 6 && f != 10 && f != 13) {
        skellionFlags &= uint16_t(~SkellionFlag::FrameActionDone);
        return;
    }
    if (!DecisionFrame(f)) {
        return;
    }
    if (f == 3) {
        Sfx_PlayPitched(SfxId::Swipe, 45, -600, kFixedOne);
    } else if (f == 10) {
        Skellion_PlaySound(this, SkellionSound::Landing, 0);
        Kiv_PlayMoveSound(6, 50, 600, this);
    }
    if (f == 3 || f == 10) {
        if (ControlledAlive()) {
            const uint32_t held = Pad().held;
            const bool right = !FacesLeft();
            // Priority runs from here down: turning back or letting go of the direction stops,
            // letting go of Run slows to a walk, then a buffered jump, then a pounce. A jump
            // tapped on frame 4 is used on frame 6, while an Action tapped there waits until frame
            // 10.
            if ((right && (held & PadBit::Left)) || (!right && (held & PadBit::Right)) ||
                !(held & (PadBit::Left | PadBit::Right))) {
                currentMotion = SkellionMotion::RunStop;
            } else if (!(held & PadBit::Run)) {
                currentMotion = SkellionMotion::RunToWalk;
            } else if (bufferedInput & PadBit::Jump) {
                StartJump();
            } else if (bufferedInput & (PadBit::Action | PadBit::Throw)) {
                StartPounce();
            }
            bufferedInput = 0;
        } else {
            switch (nextMotion) {
            case SkellionMotion::Walk: currentMotion = SkellionMotion::RunToWalk; break;
            case SkellionMotion::Stand:
            case SkellionMotion::Turn:
            case SkellionMotion::SayWait:
            case SkellionMotion::Eat:
            case SkellionMotion::Alert: currentMotion = SkellionMotion::RunStop; break;
            case SkellionMotion::Pounce: StartPounce(); break;
            case SkellionMotion::Jump: StartJump(); break;
            default: break;
            }
        }
    } else if (ControlledAlive() && (bufferedInput & PadBit::Jump)) {
        bufferedInput = 0;
        StartJump();
    }
    AddFootstep();
    CheckCameraEdge(1);
}

void Skellion::M_Turn()
{
    if (anim.frameIndex == 0) {
        Skellion_PlaySound(this, SkellionSound::Step, 0);
    }
    if (!LastFrame()) {
        return;
    }
    // The facing changes when the turn is complete, and before the next motion is chosen:
    // HandleStandingInput compares the pad with the facing and would otherwise ask for the same
    // turn again.
    anim.flags ^= AnimFlag::FlipX;
    // Saved because TakeNextMotion clears nextMotion. When one turn follows another, currentMotion
    // keeps the same value, so the animation is asked for explicitly.
    const int16_t next = nextMotion;
    if (TakeNextMotion()) {
        if (currentMotion == SkellionMotion::Turn || next == SkellionMotion::Turn) {
            UpdateAnimationForMotion();
        }
    } else {
        StandStill();
    }
}

// Serves two slots of the motion table. RunStart reads its speeds from row 44 and the other motion
// from row 25, and both enter the run at frame 2, one frame before its first decision frame.
void Skellion::M_ToRunAtEnd()
{
    const int16_t row = currentMotion == SkellionMotion::RunStart ? 44 : 25;
    if (currentMotion == SkellionMotion::RunStart) {
        bufferedInput |= Pad().pressed;
    }
    const int16_t motion = currentMotion;
    if (MoveWithSpeedRow(row) && currentMotion == motion && LastFrame()) {
        RestoreAs(SkellionMotion::Run, 2);
    }
}

void Skellion::M_RunToWalk()
{
    if (MoveWithSpeedRow(50) && currentMotion == SkellionMotion::RunToWalk && LastFrame()) {
        currentMotion = SkellionMotion::Walk;
    }
}

void Skellion::M_WalkStop()
{
    if (MoveWithSpeedRow(22) && currentMotion == SkellionMotion::WalkStop && LastFrame()) {
        StandStill();
    }
}

void Skellion::M_RunStop()
{
    if (MoveWithSpeedRow(47) && currentMotion == SkellionMotion::RunStop && LastFrame()) {
        StandStill();
    }
}

void Skellion::M_ToStandAtEnd()
{
    if (LastFrame()) {
        StandStill();
    }
}

// ---- In the air ----

void Skellion::M_Jump()
{
    // The forward speed is read from the table again on each update, from entry 53 up to 66, which
    // covers frames 0 to 13. So the jump cannot be steered, and a changed vx lasts for one update.
    const int32_t at = std::clamp<int32_t>(53 + std::max<int16_t>(anim.frameIndex, 0), 0, 66);
    vx = Ahead(Math_FixedMul(kSkellionSpeedTable[at], scale));
    if (IsWallAhead(20 * scale, vx)) {
        BumpWall();
        return;
    }
    // There is no check for control here, so a free beast catches a web in its path too.
    if (GrabTrackAhead(0)) {
        return;
    }
    if (anim.frameIndex == 3) {
        Sfx_PlayPitched(SfxId::Swipe, 50, -500, kFixedOne);
    } else if (anim.frameIndex == 12) {
        Skellion_PlaySound(this, SkellionSound::Landing, 0);
        Kiv_PlayMoveSound(6, 55, 500, this);
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int16_t hit = FallStep(&line, &hx, &hy, kJumpGravity);
    FollowCamera();
    if (hit && IsFloorLine(line)) {
        LandOnFloor(line, hx.raw(), hy.raw());
        StandStill();
        return;
    }
    if (hit && line && (line->type == 1 || line->type == 2)) {
        // The side of the line hit: x goes back one step from the contact point, while the height
        // reached is kept.
        x = hx.raw() - vx;
        CheckCameraEdge(0);
        vx = 0;
        y = hy.raw();
    }
    // More than 5 units below the take-off height, the jump is over. The fall starts at 5 units
    // per frame and 0xC000 is a drag of 0.75, so at scale 1 the drift is 0.5 after six frames and
    // stops on the seventh. lastFloorY is not reset, so the drop still counts from the take-off.
    if (y > lastFloorY + kFixed(5)) {
        fallDrag = 0xC000;
        currentMotion = SkellionMotion::Fall;
        vx = Ahead(5 * scale);
    }
}

// One step of falling, shared by M_Fall and M_Knockback. It may end in Land, Dead or WebGrab,
// which M_Knockback then has to take into account.
void Skellion::FallRoutine()
{
    const int32_t drag = Math_FixedMul(fallDrag, scale);
    // The drag pulls vx towards zero from either side and stops there: 0.5 with a drag of 0.75
    // gives 0, not -0.25, so the beast cannot start to drift backwards.
    vx = vx > 0 ? std::max(0, vx - drag) : std::min(0, vx + drag);
    if (vx != 0 && GrabTrackAhead(0)) {
        return;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int16_t hit = FallStep(&line, &hx, &hy, kFallGravity);
    FollowCamera();
    if (!hit || !line) {
        return;
    }
    if (IsFloorLine(line)) {
        const int32_t drop = hy.raw() - lastFloorY;
        LandOnFloor(line, hx.raw(), hy.raw());
        vx = vy = 0;
        currentMotion = SkellionMotion::Land;
        // At scale 1 a drop of exactly 180 units is survived and anything more kills. The limit
        // shrinks with the scale. Land is set first and Dead replaces it; the 90 frames on
        // brainTimer start from the landing.
        if (drop > int32_t(int64_t(180) * scale)) {
            EventBoard_Post(Event::BeastDied, this);
            health = 0;
            brain = SkellionBrain::Dying;
            brainTimer = gFrameCounter + 90;
            currentMotion = SkellionMotion::Dead;
            new (std::nothrow) BloodSpray(x, y, 0, kFixed(5), scale, 50);
        }
    } else if (line->type == 1 || line->type == 2 || line->type == 5 || line->type == 6) {
        // After a side hit the beast is put on the grid column one step back from the wall, so
        // that it comes down lined up with the grid. Sideways motion ends and the fall goes on.
        x = kFixed(Grid_SnapX(scale, Whole(hx.raw() - vx)));
        y = hy.raw();
        vx = 0;
        CheckCameraEdge(0);
    }
}

void Skellion::M_Fall()
{
    FallRoutine();
}

void Skellion::M_JumpUpStart()
{
    if (anim.frameIndex == 3) {
        Sfx_PlayPitched(SfxId::Swipe, 50, -500, kFixedOne);
    }
    if (!LastFrame()) {
        return;
    }
    // The floor height is kept before the first step of 10 units, at scale 1, so that M_JumpUp can
    // tell when the beast has sunk below where it started.
    lastFloorY = y;
    vx = 0;
    vy = -10 * scale;
    y += vy;
    LeavePlatform();
    currentMotion = SkellionMotion::JumpUp;
    floorLine = nullptr;
}

AnimatedObject* Skellion::FindPullRingAbove() const
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        // The Animated flag is checked as well as the type because the cast below is unchecked and
        // relies on it.
        if (o->type != uint16_t(ObjectType::PullRing) || !(o->flags & ObjectFlag::Animated)) {
            continue;
        }
        auto* ring = static_cast<AnimatedObject*>(o);
        // With y at 300 and scale 1, a ring qualifies from just below 100 down to 260 inclusive,
        // that is 40 to under 200 units overhead. The near limit follows the scale and the far one
        // does not. The beast's x must also lie strictly inside the ring's box.
        if (ring->scale != scale || ring->y > y - 40 * scale || ring->y <= y - kFixed(200)) {
            continue;
        }
        const ObjectBox box = ring->GetBoundingBox(1);
        const int32_t wx = Whole(x);
        if (ring->y <= y && box.left < wx && wx < box.right) {
            return ring;
        }
    }
    return nullptr;
}

AnimatedObject* Skellion::ZubbleAt(int32_t px, int32_t py) const
{
    return FindObjectOfTypeAt(int16_t(ObjectType::Zubble), Fx16(px), Fx16(py));
}

void Skellion::M_JumpUp()
{
    if (IsWallAhead(20 * scale, vx)) {
        BumpWall();
        return;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // FallStep works on vy, so the speed from before the step is kept to tell whether the beast
    // was still rising when it met a ceiling line. Such a hit stops the rise and holds y at the
    // line.
    const int32_t vyBefore = vy;
    const int16_t hit = FallStep(&line, &hx, &hy, kFallGravity);
    FollowCamera();
    if (hit && IsFloorLine(line)) {
        LandOnFloor(line, hx.raw(), hy.raw());
        StandStill();
        // StandStill is called for its clearing of speed and input; its motion is then replaced.
        // The beast comes down facing the other way, except after hanging on a ring, where the
        // flip on letting go cancels this one.
        currentMotion = SkellionMotion::JumpUpLand;
        anim.flags ^= AnimFlag::FlipX;
        return;
    }
    if (hit && line && (line->type == 3 || line->type == 7) && vyBefore < 0) {
        vy = 0;
        y = hy.raw();
    }
    if (AnimatedObject* ring = FindPullRingAbove()) {
        auto* pull = dynamic_cast<PullRingBase*>(ring);
        // Pull may refuse. The hop then goes on as normal, and the id is reset so that no ring is
        // taken to be held.
        if (pull && pull->Pull(this)) {
            pullRingId = ring->id;
            currentMotion = SkellionMotion::HangOnRing;
            nextMotion = 0;
            return;
        }
        pullRingId = -1;
    }
    if (Controlled()) {
        if (vy > 0 && GrabTrackAhead(0)) {
            return;
        }
        // Near the top of the hop, while the speed is under 3 units per frame, a Zubble 20 units
        // overhead is killed. The Dead flag is set whether or not the object is a Creature that
        // can take damage.
        if (std::abs(vy) < kFixed(3)) {
            if (AnimatedObject* z = ZubbleAt(x, y - kFixed(20))) {
                if (auto* c = dynamic_cast<Creature*>(z)) {
                    c->TakeDamage(this);
                }
                z->flags |= ObjectFlag::Dead;
            }
        }
    }
    if (y > lastFloorY + kFixed(5)) {
        fallDrag = 0xC000;
        currentMotion = SkellionMotion::Fall;
    }
}

void Skellion::M_JumpUpLand()
{
    if (anim.frameIndex == 1 && DecisionFrame(1)) {
        Skellion_PlaySound(this, SkellionSound::Landing, 0);
        Kiv_PlayMoveSound(6, 55, 500, this);
    } else if (anim.frameIndex != 1) {
        skellionFlags &= uint16_t(~SkellionFlag::FrameActionDone);
    }
    if (LastFrame()) {
        StandStill();
    }
}

void Skellion::M_HangOnRing()
{
    // The ring is looked up by id on each update instead of being kept as a pointer, since it may
    // be destroyed while the beast hangs on it. A missing ring drops the beast as well.
    GameObject* found = pullRingId != -1 && gObjectIds ? gObjectIds->Find(pullRingId) : nullptr;
    auto* ring = found && found->type == uint16_t(ObjectType::PullRing)
                     ? dynamic_cast<PullRingBase*>(static_cast<AnimatedObject*>(found))
                     : nullptr;
    // A free beast keeps hanging only while a leader it follows holds it there (it asks to fall when the
    // ring is done); any other free beast lets go once the ring has been pulled.
    const bool heldByLeader = !Controlled() && brain == SkellionBrain::FollowLeader && brainSubState == 8 &&
                              nextMotion != SkellionMotion::Fall;
    if (ring && (!ring->IsFree() || heldByLeader)) {
        return;
    }
    if (ring) {
        ring->Release();
    }
    pullRingId = -1;
    // Goes back to the hop with no upward speed, so M_JumpUp brings the beast down. lastFloorY
    // still holds the floor it hopped from, and clearing nextMotion removes a request to fall that
    // has now been met.
    vy = 0;
    currentMotion = SkellionMotion::JumpUp;
    nextMotion = -1;
    anim.flags ^= AnimFlag::FlipX;
}

void Skellion::M_Knockback()
{
    if (!floorLine) {
        FallRoutine();
        // A landing inside FallRoutine would switch to Land or Dead and cut the knockback short.
        // The motion is put back so that the animation plays out, and health then decides between
        // standing and dying.
        if (health <= 0 || currentMotion == SkellionMotion::Land || currentMotion == SkellionMotion::Dead) {
            currentMotion = SkellionMotion::Knockback;
            Kiv_PlayMoveSound(6, 80, -200, this);
        }
    }
    if (!LastFrame()) {
        return;
    }
    // A visible beast still in the air waits here, past its last frame, until it has a floor. One
    // that is not visible does not wait for the landing.
    if (!floorLine && (anim.flags & AnimFlag::Visible)) {
        return;
    }
    if (health > 0) {
        StandStill();
    } else {
        currentMotion = SkellionMotion::Dead;
        brain = SkellionBrain::Dying;
        brainTimer = gFrameCounter + 90;
    }
}

// ---- Bites ----

AnimatedObject* Skellion::Prey() const
{
    GameObject* o = targetId != -1 && gObjectIds ? gObjectIds->Find(targetId) : nullptr;
    return o && (o->flags & ObjectFlag::Animated) && !o->Has(ObjectFlag::Dead) ? static_cast<AnimatedObject*>(o)
                                                                                : nullptr;
}

// With front set, only the half of the box the beast faces can bite: a box from 100 to 140 facing
// left covers 100 to 120, so prey starting at 118 is hit and prey starting at 125 is not.
// Otherwise the whole box counts, but only against prey that is approaching. Both need the same
// scale and no wall in between.
bool Skellion::BiteTest(bool front) const
{
    AnimatedObject* p = Prey();
    if (!p || p->scale != scale) {
        return false;
    }
    const ObjectBox me = GetBoundingBox(1);
    const ObjectBox it = p->GetBoundingBox(1);
    const bool vertical = it.top <= me.bottom && it.bottom >= me.top;
    bool hit;
    if (front) {
        const int16_t mid = int16_t((me.left + me.right) / 2);
        const int16_t lo = FacesLeft() ? me.left : mid;
        const int16_t hi = FacesLeft() ? mid : me.right;
        hit = vertical && it.left <= hi && it.right >= lo;
    } else {
        hit = vertical && it.left <= me.right && it.right >= me.left && IsApproaching(p);
    }
    return hit && !IsWallAhead(20 * scale, p->x - x);
}

// This has no once-per-motion guard. M_Bite and M_Lunge call it on a single decision frame, while
// the pounce and most speaking motions call it on every update.
void Skellion::TryBite(bool front, bool hitSound)
{
    if (!BiteTest(front)) {
        return;
    }
    auto* prey = dynamic_cast<Creature*>(Prey());
    if (!prey) {
        return;
    }
    // Health is read before the damage is dealt, so the blow that kills is still heard and prey
    // already at zero makes no sound.
    if (hitSound && prey->health > 0) {
        Sfx_Play(SfxId::BodyHit, 0, kFixedOne);
        Kiv_PlayVoice(9, 0, 0, prey);
    }
    prey->TakeDamage(this);
}

// A free beast keeps the target it already has. For a controlled one the old target is dropped
// first, so that a failed search leaves no stale prey to bite.
void Skellion::PickPreyIfControlled()
{
    if (Controlled()) {
        targetId = -1;
        FindPrey();
    }
}

void Skellion::M_Bite()
{
    if (anim.frameIndex == 10 && DecisionFrame(10)) {
        Skellion_PlaySound(this, SkellionSound::Bite, 0);
        PickPreyIfControlled();
        TryBite(true, false);
    } else if (anim.frameIndex != 10) {
        skellionFlags &= uint16_t(~SkellionFlag::FrameActionDone);
    }
    if (LastFrame()) {
        StandStill();
    }
}

void Skellion::M_Lunge()
{
    if (anim.frameIndex == 4 && DecisionFrame(4)) {
        Skellion_PlaySound(this, SkellionSound::Bite, 0);
        PickPreyIfControlled();
        // A free beast allowed to bite Zubbles, with no live prey, looks one block ahead and takes
        // what it finds as its target, so that TryBite handles it like any other prey.
        if (!Controlled() && (skellionFlags & SkellionFlag::BitesZubbles) && !Prey()) {
            if (AnimatedObject* z = ZubbleAt(x + Ahead(Block()), y - 10 * scale)) {
                targetId = z->id;
            }
        }
        TryBite(true, false);
    } else if (anim.frameIndex != 4) {
        skellionFlags &= uint16_t(~SkellionFlag::FrameActionDone);
    }
    if (LastFrame()) {
        StandStill();
    }
}

void Skellion::M_Pounce()
{
    if (IsWallAhead(20 * scale, vx)) {
        BumpWall();
        // BumpWall keeps the floor line, but a pounce into a wall should end in a fall, which
        // M_Knockback performs only with no floor. The drop is measured from this height.
        floorLine = nullptr;
        lastFloorY = y;
        return;
    }
    if (Controlled() && GrabTrackAhead(0)) {
        return;
    }
    FollowFloor();
    // FollowFloor may have run off an edge or onto a web. Going on would let LastFrame replace
    // that motion with Stand.
    if (currentMotion != SkellionMotion::Pounce) {
        return;
    }
    if (Controlled()) {
        FollowCamera();
        FindPrey();
    }
    TryBite(true, false);
    if (anim.frameIndex == 3 && DecisionFrame(3)) {
        Skellion_PlaySound(this, SkellionSound::Bite, 0);
    } else if (anim.frameIndex != 3) {
        skellionFlags &= uint16_t(~SkellionFlag::FrameActionDone);
    }
    if (LastFrame()) {
        StandStill();
    }
}

// ---- Speaking ----

void Skellion::StartWord(int16_t motion)
{
    currentMotion = motion;
    nextMotion = -1;
    // Cleared so that the word's own decision frame can fire even if an earlier motion left the
    // flag set.
    skellionFlags &= uint16_t(~SkellionFlag::FrameActionDone);
}

void Skellion::M_SpeakStart()
{
    TryBite(false, true);
    if (LastFrame()) {
        currentMotion = SkellionMotion::Speak;
    }
}

// The hub of speaking: words come back here through SpeakEnd. With nothing queued, a free beast
// stays here ready for another word, while a controlled one goes on to SayHowdy and from there to
// its next motion or to Stand.
void Skellion::M_Speak()
{
    TryBite(false, false);
    switch (nextMotion) {
    case SkellionMotion::SayWait:
    case SkellionMotion::SayComeOn:
    case SkellionMotion::SayDoIt: StartWord(nextMotion); break;
    case SkellionMotion::HowdyRequest:
        StartWord(SkellionMotion::SayHowdy);
        // The greeting is sounded here and not in M_SayHowdy, because that motion also serves as
        // the silent way out of speaking.
        Skellion_PlaySound(this, SkellionSound::Greeting, 0);
        if (Controlled() && gWordMemory) {
            gWordMemory->PushWord(uint8_t(SpokenWord::SkellionHowdy));
        }
        break;
    case SkellionMotion::Pounce: StartPounce(); break;
    case -1:
        if (Controlled()) {
            currentMotion = SkellionMotion::SayHowdy;
        }
        break;
    // A queued motion that is not speech stays in nextMotion, and M_SayHowdy starts it at its end
    // through TakeNextMotion.
    default: currentMotion = SkellionMotion::SayHowdy; break;
    }
}

void Skellion::M_SayWait()
{
    TryBite(false, false);
    if (DecisionFrame(2)) {
        EventBoard_Post(Event::Scare, this);
        Skellion_PlaySound(this, SkellionSound::Wait, 0);
        // Only words spoken under the hero's control are remembered; a free beast makes the sound
        // alone.
        if (Controlled() && gWordMemory) {
            gWordMemory->PushWord(uint8_t(SpokenWord::SkellionWait));
        }
    }
    // A queued pounce cuts the word short without waiting for its last frame.
    if (nextMotion == SkellionMotion::Pounce) {
        StartPounce();
        return;
    }
    if (LastFrame()) {
        currentMotion = SkellionMotion::SpeakEnd;
    }
}

void Skellion::M_SayComeOn()
{
    if (DecisionFrame(2)) {
        Skellion_PlaySound(this, SkellionSound::Bite, 0);
        if (Controlled() && gWordMemory) {
            gWordMemory->PushWord(uint8_t(SpokenWord::SkellionComeOn));
        }
    }
    if (LastFrame()) {
        currentMotion = SkellionMotion::SpeakEnd;
    }
}

void Skellion::M_SayDoIt()
{
    if (DecisionFrame(2)) {
        EventBoard_Post(Event::Scare, this);
        Skellion_PlaySound(this, SkellionSound::DoIt, 0);
        if (Controlled() && gWordMemory) {
            gWordMemory->PushWord(uint8_t(SpokenWord::SkellionDoIt));
        }
    }
    if (LastFrame()) {
        currentMotion = SkellionMotion::SpeakEnd;
    }
}

void Skellion::M_SayAllOfYou()
{
    if (DecisionFrame(7)) {
        Skellion_PlaySound(this, SkellionSound::PackCall, 0);
        if (Controlled() && gWordMemory) {
            gWordMemory->PushWord(uint8_t(SpokenWord::SkellionAllOfYou));
        }
    }
    if (LastFrame()) {
        currentMotion = SkellionMotion::SayHowdy;
    }
}

void Skellion::M_SpeakEnd()
{
    TryBite(false, false);
    if (LastFrame()) {
        currentMotion = SkellionMotion::Speak;
    }
}

void Skellion::M_SayHowdy()
{
    TryBite(false, false);
    if (LastFrame() && !TakeNextMotion()) {
        StandStill();
    }
}

void Skellion::M_Chant()
{
    // Control can end by other means during the chant, and then there is nothing to hand back.
    if (!Controlled()) {
        StandStill();
        return;
    }
    // Letting go early ends the chant with the beast still under control. Holding on past the
    // timer is what gives it up.
    if (LastFrame() && !Input_IsChantHeld()) {
        currentMotion = SkellionMotion::ChantEnd;
    }
    if (gFrameCounter % 4 == 0) {
        const int dx = Math_Random(-20, 20), dy = Math_Random(20, 50); // in this order, not the compiler's
        Effect_SpawnFlare(x + dx * scale, y - dy * scale, scale, 0);
    }
    if (gFrameCounter > idleTimer) {
        ControlledCharacter_HandBack();
        creatureFlags &= uint16_t(~CreatureFlag::Possessed);
        currentMotion = SkellionMotion::ChantEnd;
        brain = SkellionBrain::Patrol;
        brainSubState = 0;
        // Compared before the map change is requested, while gMapManager still describes where the
        // beast is now. An awakened beast that is not on the screen where it was possessed is
        // removed, as the view goes back without it.
        const bool elsewhere = possessedCamera != gMapManager.camera || possessedPath != gMapManager.path ||
                               possessedLevel != gMapManager.level;
        gMapManager.RequestChange(possessedLevel, possessedPath, possessedCamera, 0, 0, 0);
        if (elsewhere && (skellionFlags & SkellionFlag::Awakened)) {
            flags |= ObjectFlag::Dead;
        }
    }
}

// ---- Eating ----

void Skellion::M_Eat()
{
    if (anim.frameIndex == 5 && DecisionFrame(5)) {
        // Only a controlled beast removes food here. It tries for a Zubble one block ahead first
        // and for a Plimp if there is none; for a free beast this frame just makes the noise.
        if (ControlledAlive()) {
            const int32_t ax = x + Ahead(Block());
            if (AnimatedObject* z = ZubbleAt(ax, y - kFixed(5))) {
                if (auto* c = dynamic_cast<Creature*>(z)) {
                    c->TakeDamage(this);
                }
                z->flags |= ObjectFlag::Dead;
            } else if (AnimatedObject* plimp = FindObjectOfTypeAt(int16_t(ObjectType::Plimp), Fx16(ax), Fx16(y))) {
                new (std::nothrow) BloodSpray(plimp->x, plimp->y, 0, kFixed(5), scale, 30);
                plimp->flags |= ObjectFlag::Dead;
            }
        }
        Sfx_Play(int16_t(Math_Random(0, 1) ? 66 : 65), 0, kFixedOne);
    } else if (anim.frameIndex != 5) {
        skellionFlags &= uint16_t(~SkellionFlag::FrameActionDone);
    }
    if (!LastFrame()) {
        return;
    }
    // Eating repeats for as long as Down is held. A free beast goes on eating until something
    // other than Eat is queued, and stands if that motion cannot be started from here.
    if (Controlled()) {
        if (!(Pad().held & PadBit::Down)) {
            StandStill();
        }
        return;
    }
    if (nextMotion != -1 && nextMotion != SkellionMotion::Eat && !TakeNextMotion()) {
        StandStill();
    }
}

// This motion has no end of its own: it lasts until currentMotion is changed from outside it.
void Skellion::M_Alert()
{
    if (DecisionFrame(0)) {
        Skellion_PlaySound(this, SkellionSound::DoIt, 0);
    }
}

// ---- Webs and strands ----

void Skellion::M_WebDescend()
{
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const uint32_t mask = scale == kFixedOne ? kLineMaskFloor : kLineMaskBgFloor;
    // The ray covers the whole of this update's step, so a fast descent cannot pass through a
    // floor. At full scale it looks for the main floors, at any other scale for the background
    // ones.
    if (gCollisionLines && vy > 0 &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + vy), &line, &hx, &hy, mask)) {
        y = lastFloorY = hy.raw();
        floorLine = line;
        currentMotion = SkellionMotion::WebLand;
        if (IsPlatformLine(line)) {
            BoardPlatformUnder();
        }
    } else {
        y += vy;
    }
    if (anim.frameIndex == 0 || anim.frameIndex == 3) {
        Skellion_PlaySound(this, SkellionSound::Climb, 0);
    }
}

// Also the handler for climbing off the top of a web. Frame 2 is where the drawing offset for
// standing returns, after the zero offset that M_WebGrab sets for the web.
void Skellion::M_WebLand()
{
    if (anim.frameIndex == 2) {
        if (DecisionFrame(2)) {
            Kiv_PlayMoveSound(6, 50, 600, this);
            drawOffsetX = standDrawOffsetX;
        }
    } else {
        skellionFlags &= uint16_t(~SkellionFlag::FrameActionDone);
    }
    if (LastFrame()) {
        StandStill();
    }
}

void Skellion::M_WebHang()
{
    if (!Controlled()) {
        return;
    }
    const uint32_t held = Pad().held;
    if (held & PadBit::Down) {
        currentMotion = SkellionMotion::WebClimbDown;
        return;
    }
    if (held & PadBit::Up) {
        currentMotion = SkellionMotion::WebClimbUp;
        return;
    }
    // Left is tried first, and the return below ends the search after one side, so with both held
    // the right is not tried even when the left has no floor.
    for (const bool left : {true, false}) {
        if (!(held & (left ? PadBit::Left : PadBit::Right))) {
            continue;
        }
        const int32_t px = x + (left ? -Block() / 2 : Block() / 2);
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Looks half a block to the side for a floor between 10 units above and 10 below the
        // beast. Without one it stays on the web.
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(px), Fx16(y - kFixed(10)), Fx16(px), Fx16(y + kFixed(10)),
                                                        &line, &hx, &hy, FloorMask())) {
            WebPulse();
            anim.flags = uint16_t(left ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
            x = hx.raw();
            y = hy.raw();
            floorLine = line;
            currentMotion = SkellionMotion::WebLand;
        }
        return;
    }
}

void Skellion::M_WebClimbUp()
{
    if (!(Pad().held & PadBit::Up) || !floorLine) {
        vy = 0;
        currentMotion = SkellionMotion::WebHang;
        return;
    }
    vy = -4 * scale;
    const int32_t keepX = x, keepY = y;
    // A positive distance moves towards the line's second point, so the sign depends on which end
    // is higher. With y1 at 300 and y2 at 100, climbing at scale 1 passes +4; with the ends
    // swapped it passes -4.
    CollisionLine* line = MoveAlongLine(floorLine, Fx16(floorLine->y2 < floorLine->y1 ? -vy : vy));
    FollowCamera();
    if (anim.frameIndex == 0 || anim.frameIndex == 3) {
        Skellion_PlaySound(this, SkellionSound::Climb, 0);
    }
    WebPulse();
    // The climb goes on while the web's upper end is at least 20 units above the beast at scale 1.
    // With the end at 100, y at 125 keeps climbing and y at 115 counts as the top.
    if (line && line->type == uint8_t(LineType::Track) &&
        kFixed(std::min(line->y1, line->y2)) <= y - 20 * scale) {
        floorLine = line;
        return;
    }
    // At the top: off onto a floor on either side, unless a wall is in the way.
    for (const bool toLeft : {true, false}) {
        const int32_t side = toLeft ? -kFixed(10) : kFixed(10);
        CollisionLine* wall = nullptr;
        Fixed16 wx, wy;
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y - kFixed(30)), Fx16(x + side),
                                                        Fx16(y - kFixed(30)), &wall, &wx, &wy, WallMask())) {
            // A wall on the side being tested cancels this step and ends the search. The motion is
            // unchanged, so the beast holds its height and tries again while Up is held.
            x = keepX;
            y = keepY;
            return;
        }
        const int32_t px = x + (toLeft ? -Block() / 2 : Block() / 2);
        CollisionLine* floor = nullptr;
        Fixed16 hx, hy;
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(px), Fx16(y - kFixed(30)), Fx16(px), Fx16(y + kFixed(10)),
                                                        &floor, &hx, &hy, FloorMask())) {
            // The facing is the reverse of the side taken: moving off to the left clears FlipX,
            // where M_WebHang sets it for the left.
            anim.flags = uint16_t(toLeft ? anim.flags & ~AnimFlag::FlipX : anim.flags | AnimFlag::FlipX);
            x = hx.raw();
            y = hy.raw();
            floorLine = floor;
            currentMotion = SkellionMotion::WebClimbOff;
            return;
        }
    }
    floorLine = nullptr;
    lastFloorY = y;
    drawOffsetX = standDrawOffsetX;
    currentMotion = SkellionMotion::Fall;
}

void Skellion::M_WebClimbDown()
{
    if (!(Pad().held & PadBit::Down) || !floorLine) {
        vy = 0;
        currentMotion = SkellionMotion::WebHang;
        return;
    }
    vy = 4 * scale;
    // The sign is chosen as in M_WebClimbUp, but for the lower end: with y1 at 100 and y2 at 300
    // the distance is +4 at scale 1.
    CollisionLine* line = MoveAlongLine(floorLine, Fx16(floorLine->y2 > floorLine->y1 ? vy : -vy));
    FollowCamera();
    if (anim.frameIndex == 0 || anim.frameIndex == 3) {
        Skellion_PlaySound(this, SkellionSound::Climb, 0);
    }
    WebPulse();
    if (line && line->type == uint8_t(LineType::Track)) {
        floorLine = line;
        return;
    }
    // The web has ended. The fall is set up first, and a floor found below replaces it.
    lastFloorY = y;
    floorLine = nullptr;
    currentMotion = SkellionMotion::Fall;
    for (const bool behind : {true, false}) {
        // Behind is tried first: facing left, that gives -1 times -1, so the search goes to the
        // right. The floor is looked for a full block away, but the beast moves half a block, and
        // it turns round if the floor was behind it.
        const int32_t dir = (behind ? -1 : 1) * (FacesLeft() ? -1 : 1);
        const int32_t px = x + dir * Block();
        CollisionLine* floor = nullptr;
        Fixed16 hx, hy;
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(px), Fx16(y), Fx16(px), Fx16(y + 50 * scale), &floor, &hx,
                                                        &hy, FloorMask())) {
            x += dir * (Block() / 2);
            floorLine = floor;
            y = hy.raw();
            currentMotion = SkellionMotion::WebLand;
            if (behind) {
                anim.flags ^= AnimFlag::FlipX;
            }
            return;
        }
    }
    // No floor on either side: the beast turns first, so the half-block step goes the new way, and
    // then drops.
    anim.flags ^= AnimFlag::FlipX;
    x += Ahead(Block() / 2);
    drawOffsetX = standDrawOffsetX;
}

void Skellion::M_WebGrab()
{
    if (LastFrame()) {
        // On the web the sprite is drawn without its standing offset. Every way off has to bring
        // back standDrawOffsetX, either directly or through M_WebLand.
        drawOffsetX = 0;
        currentMotion = SkellionMotion::WebHang;
        WebPulse();
    }
}

// The position in the list is the motion number, so the entries must keep the order of the
// motions. Some handlers fill several slots and tell them apart, if they need to, by
// currentMotion. Motions with nothing to do use Nop, since a slot left out would hold a null
// member pointer.
const SkellionMotionFn kSkellionMotionTable[kSkellionMotionCount] = {
    &Skellion::M_Stand,        &Skellion::M_WalkStart,  &Skellion::M_Walk,        &Skellion::M_Run,
    &Skellion::M_Turn,         &Skellion::M_Jump,       &Skellion::M_ToRunAtEnd,  &Skellion::M_RunToWalk,
    &Skellion::M_WalkStop,     &Skellion::M_ToRunAtEnd, &Skellion::M_RunStop,     &Skellion::M_Fall,
    &Skellion::M_JumpUpStart,  &Skellion::M_JumpUp,     &Skellion::M_JumpUpLand,  &Skellion::M_HangOnRing,
    &Skellion::M_Bite,         &Skellion::M_ToStandAtEnd, &Skellion::M_ToStandAtEnd, &Skellion::M_Knockback,
    &Skellion::M_SpeakStart,   &Skellion::M_Speak,      &Skellion::M_SayWait,     &Skellion::M_SayComeOn,
    &Creature::Nop,            &Skellion::M_SayAllOfYou, &Skellion::M_SayDoIt,    &Skellion::M_SpeakEnd,
    &Skellion::M_SayHowdy,     &Skellion::M_Chant,      &Skellion::M_ToStandAtEnd, &Skellion::M_Pounce,
    &Creature::Nop,            &Skellion::M_WebDescend, &Skellion::M_WebLand,     &Skellion::M_WebHang,
    &Skellion::M_WebClimbUp,   &Skellion::M_WebClimbDown, &Skellion::M_WebGrab,   &Skellion::M_WebLand,
    &Skellion::M_Eat,          &Creature::Nop,          &Skellion::M_Alert,       &Skellion::M_Lunge,
};
