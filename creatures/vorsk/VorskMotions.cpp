// The Vorsk's 40 motions, the speed tables that give its lurching gait, the pad control of a possessed Vorsk and
// the attack test.
#include "creatures/vorsk/Vorsk.h"

#include "effects/EffectAnimation.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/WordMemory.h"
#include "engine/input/PadInput.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Platform.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>

namespace {

// These are 16.16 fixed-point numbers, the real value times 65536: 1.8 * 65536 gives 117965. The
// jump speeds and slides pass through Scaled before use, so a smaller Vorsk moves in proportion.
constexpr int32_t kGravity = 117965;        // 1.8
constexpr int32_t kJumpSpeed = 371589;      // 5.67
constexpr int32_t kJumpRise = 629146;       // 9.6
constexpr int32_t kFallSlide = 81920;       // 1.25
constexpr int32_t kKnockSlide = 22937;      // 0.35

// One forward speed for each animation frame of a motion, in 16.16. The array is sized for Walk,
// the longest; count marks how many values are real, as the rest are filled with zeros.
struct SpeedTable
{
    int16_t motion;
    uint8_t count;
    int32_t values[22];
};

// Rows are found by motion number, so their order is free. In row 5, JumpStart, the first three
// values are negative: at full scale the body draws back about 1.0, 1.8 and 0.2 units before it
// moves 2.8 forward.
constexpr SpeedTable kSpeedTables[] = {
    {9, 3, {73368, 155265, 210217}},
    {1, 22, {102930, 103419, 99987, 102573, 104637, 242098, 259357, 260279, 216749, 172338, 142077, 132519, 118230, 105285,
         173137, 176018, 175184, 176362, 91533, 90242, 90225, 141864}},
    {11, 3, {68254, 215851, 187361}},
    {10, 3, {150580, 176709, 254245}},
    {2, 14, {622509, 637911, 628107, 599066, 596319, 627575, 611255, 567207, 346759, 280505, 225862, 222655, 249941,
         337964}},
    {4, 10, {490908, 453112, 254902, 155230, 49871, 42004, 46393, 50715, 47541, 47764}},
    {5, 4, {-67391, -120599, -13453, 182100}},
    {6, 8, {328032, 450949, 1035263, 1199918, 1015439, 995306, 405215, 328032}},
    {7, 4, {182100, 61799, 28801, 25454}},
    {12, 8, {737274, 687463, 633511, 590309, 489599, 460422, 438092, 422354}},
    {13, 4, {175893, 173655, 178132, 189331}},
};

const PadState& Pad()
{
    return gPadInput.pads[gActivePadIndex & 1];
}

bool IsOneOf(int16_t value, std::initializer_list<int16_t> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Types 32 and 36 are in this set and in the platform set too, so the Vorsk can land on such a
// line and also ride it.
bool IsLandingLine(const CollisionLine* line)
{
    return line && IsOneOf(line->type, {0, 4, 32, 36});
}

bool IsWallLine(const CollisionLine* line)
{
    return line && (line->type == 1 || line->type == 2);
}

bool IsPlatformLine(const CollisionLine* line)
{
    return line && (line->type == 32 || line->type == 36);
}

bool Attacking(uint32_t held)
{
    return (held & (PadBit::Action | PadBit::Throw)) != 0;
}

} // namespace

int32_t Vorsk_TableSpeed(int16_t motion, int16_t frame)
{
    for (const SpeedTable& t : kSpeedTables) {
        if (t.motion == motion) {
            // The clamp keeps the index inside the real values: frame 30 of Walk reads entry 21. A
            // motion without a row gets 0 and so stands still.
            return t.values[std::clamp<int>(frame, 0, t.count - 1)];
        }
    }
    return 0;
}

void Vorsk::SpeedFromTable(int16_t motion)
{
    // The table knows nothing of direction. Ahead gives the speed its sign from the way the Vorsk
    // faces, so a negative entry moves it backwards on either side.
    vx = Ahead(Scaled(Vorsk_TableSpeed(motion, anim.frameIndex)));
}

void Vorsk::MotionStep()
{
    // Guards the table lookup below, since currentMotion is written from many places. A number out
    // of range falls back to Idle.
    if (currentMotion < 0 || currentMotion >= kVorskMotionCount) {
        Stop();
        return;
    }
    const VorskMotionFn motion = kVorskMotionTable[currentMotion];
    (this->*motion)();
}

// ---- Shared steps ----

void Vorsk::Stop()
{
    slideDeceleration = 0;
    vx = vy = 0;
    currentMotion = VorskMotion::Idle;
    CheckCameraEdge(1);
}

void Vorsk::StopOrNext()
{
    if (!TakeNextMotion()) {
        Stop();
    }
}

// Turns a request into a motion. True means one has begun; false means currentMotion is either
// unchanged or Idle, and callers that must not stay in the old motion call Stop themselves.
bool Vorsk::TakeNextMotion()
{
    CheckCameraEdge(1);
    // Under pad control the request is not looked at. Sub-state 0 is excepted, so during the delay
    // at the start of possession nextMotion still decides.
    if (Controlled() && health > 0 && brainSubState != 0) {
        return ReadPad();
    }
    bool started = true;
    switch (nextMotion) {
    case VorskMotion::Idle:
        Stop();
        return false;
    case VorskMotion::Walk:
    case VorskMotion::Run:
        // With a wall a block ahead the request is kept, not dropped, so it is tried again on the
        // next call.
        if (WallAt(Ahead(Block()))) {
            return false;
        }
        vx = Ahead(BlockPart(nextMotion == VorskMotion::Walk ? 14 : 7));
        // Walk and Run are entered through their short starting motions, which switch to the real
        // one on their last frame.
        currentMotion = nextMotion == VorskMotion::Walk ? VorskMotion::IdleToWalk : VorskMotion::IdleToRun;
        break;
    case VorskMotion::Jump:
        if (WallAt(Ahead(Block()))) {
            return false;
        }
        currentMotion = VorskMotion::JumpStart;
        break;
    case VorskMotion::Turn:
    case VorskMotion::Stomp:
    case VorskMotion::Empty25:
    case VorskMotion::SaySpin:
    case VorskMotion::SayHowl:
    case VorskMotion::Brawl:
    case VorskMotion::EatStart:
    case VorskMotion::Pounce:
    case VorskMotion::Swipe: currentMotion = nextMotion; break;
    default: started = false; break;
    }
    if (started) {
        // The request is used up only when something started. A request for Idle returns earlier
        // and stays 0, which keeps the Vorsk standing.
        nextMotion = -1;
    }
    return started;
}

bool Vorsk::ReadPad()
{
    const uint32_t held = Pad().held;
    const bool right = (held & PadBit::Right) != 0, left = (held & PadBit::Left) != 0;
    if (right || left) {
        // One comparison covers both sides: right held while facing left gives true == true, and
        // left held while facing right gives false == false. With both held, right counts.
        if (right == FacesLeft()) {
            currentMotion = VorskMotion::Turn;
            return true;
        }
        if (WallAt(Ahead(Block()))) {
            return false;
        }
        const bool run = (held & PadBit::Run) != 0;
        vx = Ahead(BlockPart(run ? 7 : 14));
        currentMotion = run ? VorskMotion::IdleToRun : VorskMotion::IdleToWalk;
        return true;
    }
    if (held & PadBit::Up) {
        currentMotion = VorskMotion::EatStart;
        return true;
    }
    if (held & PadBit::Down) {
        currentMotion = VorskMotion::Stomp;
        return true;
    }
    return false;
}

// Starts the jump without waiting for one of the run's switching frames. lastFloorY must be taken
// before y changes, because M_Jump measures the drop from it. Adding vy at once lifts the body off
// the line before the first air step looks for a landing.
void Vorsk::JumpFromRun()
{
    lastFloorY = y;
    vx = Ahead(Scaled(kJumpSpeed));
    vy = -Scaled(kJumpRise);
    y += vy;
    LeavePlatform();
    currentMotion = VorskMotion::RunJump;
    floorLine = nullptr;
}

// May change currentMotion when the floor ends, so motions that call it compare currentMotion
// afterwards before they do anything else with their frame.
void Vorsk::MoveOnFloor()
{
    if (!floorLine) {
        lastFloorY = y;
        currentMotion = VorskMotion::Fall;
        return;
    }
    const int32_t oldX = x;
    if (CollisionLine* line = MoveAlongLine(floorLine, Fx16(vx))) {
        floorLine = line;
        // Keeps the rider list in step with the floor: stepping onto a platform line boards it,
        // and stepping off onto a plain line removes the rider before the id is cleared.
        if (platformId == -1) {
            if (IsPlatformLine(line)) {
                BoardPlatform();
            }
        } else if (!IsPlatformLine(line)) {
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
    slideDeceleration = kFixedOne;
    // The step is redone from the saved x, so the Vorsk passes the end of the line by its full
    // speed whatever the failed move did to x. Only Walk leads to WalkOffEdge; the other floor
    // motions use RunOffEdge.
    x = oldX + vx;
    lastFloorY = y;
    currentMotion = currentMotion == VorskMotion::Walk ? VorskMotion::WalkOffEdge : VorskMotion::RunOffEdge;
}

void Vorsk::KnockBack()
{
    slideDeceleration = kKnockSlide;
    // Sends the Vorsk back at half of the run's block part. The clamp on vy below removes any
    // upward speed, so a jump that meets a wall turns into a drop.
    vx = -Ahead(BlockPart(7) / 2);
    CheckCameraEdge(1);
    vy = std::max(vy, 0);
    currentMotion = VorskMotion::KnockedBack;
    chantTimer = gFrameCounter + 10;
}

// With a prey given, only that creature is tested. With null the whole creature list is swept and
// the first one that takes damage ends the search, so M_Run, which passes Prey(), can hit other
// creatures while the Vorsk hunts nothing.
void Vorsk::HitTest(Creature* prey)
{
    if (GetOffscreenSide() != CameraSide(0) || brain == VorskBrain::Fight) {
        return;
    }
    const bool possessed = brain == VorskBrain::Possessed;
    // For a possessed Vorsk only these three motions do harm; running into something or pouncing
    // does not.
    if (possessed && !IsOneOf(currentMotion, {VorskMotion::Stomp, VorskMotion::SpinAttack, VorskMotion::Swipe})) {
        return;
    }
    const ObjectBox mine = GetBoundingBox(1);
    auto tryHit = [&](Creature* c) {
        if (!c || c == this || c->Has(ObjectFlag::Dead) || c->layer != layer || c->health <= 0 ||
            (c->creatureFlags & CreatureFlag::Invisible) || WallBetween(c)) {
            return false;
        }
        switch (ObjectType(c->type)) {
        case ObjectType::Zubble:
            if (!(creatureFlags & CreatureFlag::Possessed) && !attacksZubbles) {
                return false;
            }
            break;
        case ObjectType::Vorsk:
            // A possessed Vorsk in the middle of its spin cannot be hurt by another Vorsk, which
            // makes the spin a defence as well.
            if ((c->creatureFlags & CreatureFlag::Possessed) && c->currentMotion == VorskMotion::SpinAttack) {
                return false;
            }
            break;
        case ObjectType::Kiv:
        case ObjectType::TessukRecord:
        case ObjectType::Tessuk: break;
        default:
            if (c->type != kVorskExtraPreyType) {
                return false;
            }
            break;
        }
        const ObjectBox theirs = c->GetBoundingBox(1);
        // The comparisons are strict, so boxes that merely share an edge count as touching.
        if (theirs.right < mine.left || theirs.left > mine.right || theirs.bottom < mine.top ||
            theirs.top > mine.bottom) {
            return false;
        }
        // A creature that refuses the damage does not end the sweep; the next one in the list is
        // tried.
        if (c->TakeDamage(this)) {
            Sfx_Play(64, 127, scale);
            if (c->type == uint16_t(ObjectType::Kiv)) {
                Kiv_PlayVoice(9, 0, 0, c);
            }
            return true;
        }
        return false;
    };
    if (prey) {
        tryHit(prey);
        return;
    }
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c) {
            break;
        }
        if (tryHit(c)) {
            return;
        }
    }
}

// One airborne step: lands on a floor or platform line in the given motion, bounces off a wall at half speed.
// Returns 1 on landing, 2 at a wall, 0 in the air.
int16_t Vorsk::AirStep(int16_t landMotion)
{
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int16_t hit = FallStep(&line, &hx, &hy, kGravity);
    FollowCamera();
    if (!hit) {
        return 0;
    }
    if (IsLandingLine(line)) {
        floorLine = line;
        x = hx.raw();
        y = hy.raw();
        // Stop has to come before the next line, because it sets Idle and would wipe out the
        // landing motion. It also clears both speeds and the slide.
        Stop();
        currentMotion = landMotion;
        BoardPlatform();
        return 1;
    }
    if (IsWallLine(line)) {
        vx = -vx / 2;
        return 2;
    }
    return 0;
}

void Vorsk::FallStepOf(int16_t landMotion, bool slide)
{
    if (slide) {
        const int32_t step = Scaled(slideDeceleration);
        // Slows the drift towards zero without crossing it. With a step of 1.25, a vx of 2.0
        // becomes 0.75 and then 0, not -0.5.
        vx = vx > 0 ? std::max(0, vx - step) : std::min(0, vx + step);
    }
    AirStep(landMotion);
}

// ---- Motions ----

void Vorsk::M_Idle()
{
    // The pad choices are ranked: chant, the two words, attack, then jump. Walking and turning
    // come last, through TakeNextMotion and ReadPad.
    if (Controlled() && brain == VorskBrain::Possessed && brainSubState == 1) {
        const PadState& pad = Pad();
        if (Input_IsChantHeld() && !chantLock) {
            // M_Chant compares this timer on each step: holding the chant for more than 30 frames
            // ends the possession.
            chantTimer = gFrameCounter + 30;
            Sfx_Play(17, 0, scale);
            currentMotion = VorskMotion::Chant;
            return;
        }
        if (pad.pressed & PadBit::Word2) {
            currentMotion = VorskMotion::SayHowl;
            // A 0 instead of -1 makes M_SaySpin pass through SpinEnd and not stop short. The howl
            // above sets the same value.
            nextMotion = 0;
            return;
        }
        if (pad.pressed & PadBit::Word1) {
            currentMotion = VorskMotion::SaySpin;
            nextMotion = 0;
            return;
        }
        if (Attacking(pad.held)) {
            // An attack is a spin when a charge is ready and a stamp otherwise. Whoever starts
            // SpinAttack must set brainTimer too, because M_SpinAttack ends itself by it.
            if (charged) {
                currentMotion = VorskMotion::SpinAttack;
                brainTimer = gFrameCounter + spinDuration;
            } else {
                currentMotion = VorskMotion::Stomp;
            }
            return;
        }
        if ((pad.held & PadBit::Jump) && !WallAt(Ahead(Block()))) {
            currentMotion = VorskMotion::JumpStart;
            return;
        }
    }
    TakeNextMotion();
}

void Vorsk::M_Walk()
{
    SpeedFromTable(VorskMotion::Walk);
    // The wall test comes before the move, so the Vorsk is thrown back half a block away from the
    // wall. The look-ahead on the stopping frames reaches one and a half blocks and normally halts
    // it sooner.
    if (WallAt(Ahead(Block() / 2))) {
        KnockBack();
        return;
    }
    MoveOnFloor();
    if (currentMotion != VorskMotion::Walk) {
        return;
    }
    const int16_t f = anim.frameIndex;
    if (f == 3 || f == 13 || f == 7 || f == 18) {
        StereoSound(6, int16_t(Math_Random(40, 50)));
    }
    // The walk can stop only on these two frames, so a request may have to wait: one made on frame
    // 6 is acted on at 15. The motion is left through WalkToIdle, which keeps nextMotion and hands
    // over to it on its last frame.
    if (f == 5 || f == 15) {
        bool stop = WallAt(Ahead(Block() + Block() / 2)) != 0;
        if (!stop && Controlled()) {
            const uint32_t held = Pad().held;
            const bool onward = FacesLeft() ? (held & PadBit::Left) : (held & PadBit::Right);
            stop = !onward;
        } else if (!stop) {
            stop = IsOneOf(nextMotion, {0, 3, 6, 21, 25, 26, 30, 37, 38});
        }
        if (stop) {
            currentMotion = VorskMotion::WalkToIdle;
        }
    } else if (f == 7 || f == 18) {
        const int16_t before = currentMotion;
        if (Controlled()) {
            const uint32_t held = Pad().held;
            if (Attacking(held) && charged) {
                currentMotion = VorskMotion::SpinAttack;
                brainTimer = gFrameCounter + spinDuration;
            } else if (held & PadBit::Run) {
                currentMotion = VorskMotion::WalkToRun;
            } else if (held & PadBit::Jump) {
                currentMotion = VorskMotion::JumpStart;
            } else {
                CheckCameraEdge(1);
            }
        } else if (nextMotion == VorskMotion::Run) {
            currentMotion = VorskMotion::WalkToRun;
        } else {
            CheckCameraEdge(1);
        }
        if (currentMotion != before) {
            nextMotion = -1;
        }
    }
}

void Vorsk::M_Run()
{
    SpeedFromTable(VorskMotion::Run);
    if (WallAt(Ahead(Block() / 2))) {
        KnockBack();
        return;
    }
    MoveOnFloor();
    if (currentMotion != VorskMotion::Run) {
        return;
    }
    HitTest(Prey());
    const int16_t f = anim.frameIndex;
    if (f == 0 || f == 5 || f == 7 || f == 12) {
        StereoSound(6, int16_t(Math_Random(40, 50)));
    }
    // The run changes only on frames 3 and 10. Letting go of the direction brakes; otherwise
    // releasing run slows to a walk, and jump is looked at before the spin.
    if (f != 3 && f != 10) {
        return;
    }
    if (Controlled()) {
        const uint32_t held = Pad().held;
        const bool onward = FacesLeft() ? (held & PadBit::Left) : (held & PadBit::Right);
        if (!onward) {
            currentMotion = VorskMotion::RunStop;
        } else if (!(held & PadBit::Run)) {
            currentMotion = VorskMotion::RunToWalk;
        } else if (held & PadBit::Jump) {
            JumpFromRun();
        } else if (charged && Attacking(held)) {
            currentMotion = VorskMotion::SpinAttack;
            brainTimer = gFrameCounter + spinDuration;
        }
        return;
    }
    // These motions need a standing start, so the run brakes first. nextMotion is kept for
    // RunStop: a Turn requested on frame 4 waits for frame 10, plays RunStop and then begins.
    if (IsOneOf(nextMotion, {0, 3, 6, 25, 26, 30, 37, 38})) {
        currentMotion = VorskMotion::RunStop;
    } else if (nextMotion == VorskMotion::Walk) {
        currentMotion = VorskMotion::RunToWalk;
    } else if (nextMotion == VorskMotion::Brawl) {
        Stop();
        currentMotion = VorskMotion::Brawl;
    } else if (nextMotion == VorskMotion::SpinAttack) {
        currentMotion = VorskMotion::SpinAttack;
        brainTimer = gFrameCounter + spinDuration;
    }
    CheckCameraEdge(1);
}

void Vorsk::M_Turn()
{
    const int16_t f = anim.frameIndex;
    if (f == 5 || f == 9 || f == 11) {
        StereoSound(6, int16_t(Math_Random(40, 50)));
    }
    if (LastFrame()) {
        // The flip must come before the next motion is taken, since the wall test and the starting
        // speed there depend on the side the Vorsk faces.
        anim.flags ^= AnimFlag::FlipX;
        StopOrNext();
    }
}

void Vorsk::M_RunStop()
{
    SpeedFromTable(VorskMotion::RunStop);
    if (WallAt(Ahead(Block() / 2))) {
        KnockBack();
        return;
    }
    MoveOnFloor();
    if (currentMotion != VorskMotion::RunStop) {
        return;
    }
    // Braking still does harm, so prey caught at the end of a run is hit.
    HitTest(Prey());
    if (LastFrame()) {
        CheckCameraEdge(1);
        StopOrNext();
    }
}

void Vorsk::M_JumpStart()
{
    Noise();
    SpeedFromTable(VorskMotion::JumpStart);
    if (WallAt(Ahead(Block() * 3 / 4))) {
        KnockBack();
        // Replaces the KnockedBack that KnockBack has just set, but keeps its reversed speed and
        // its slide, so the Vorsk drifts back while it falls.
        currentMotion = VorskMotion::Fall;
        return;
    }
    // Moves x directly and not along the floor line; the height stays as it is until the last
    // frame lifts the Vorsk off.
    x += vx;
    if (LastFrame()) {
        Sfx_PlayPitched(28, 50, -800, scale);
        lastFloorY = y;
        vx = Ahead(Scaled(kJumpSpeed));
        vy = -Scaled(kJumpRise);
        y += vy;
        LeavePlatform();
        floorLine = nullptr;
        currentMotion = VorskMotion::Jump;
    }
}

void Vorsk::M_Jump()
{
    Noise();
    // Serves Jump and RunJump, whose rows differ, hence currentMotion. The table sets vx anew on
    // each step, so the speed given at take-off does not shape the flight; the rise and gravity
    // still do.
    SpeedFromTable(currentMotion);
    if (WallAt(Ahead(Block() * 3 / 4))) {
        KnockBack();
        return;
    }
    const int16_t land = currentMotion == VorskMotion::Jump ? VorskMotion::JumpLand : VorskMotion::RunJumpLand;
    // Once the body is more than 5 units below the take-off height there was no floor to land on,
    // and the jump becomes a plain fall that loses forward speed.
    if (AirStep(land) == 0 && currentMotion != land && y > lastFloorY + kFixed(5)) {
        slideDeceleration = kFallSlide;
        currentMotion = VorskMotion::Fall;
    }
}

void Vorsk::M_JumpLand()
{
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(6, 80, 400, this);
        StereoSound(4, 0);
    }
    Noise();
    SpeedFromTable(VorskMotion::JumpLand);
    if (WallAt(Ahead(Block() * 3 / 4))) {
        KnockBack();
        return;
    }
    MoveOnFloor();
    if (currentMotion == VorskMotion::JumpLand && LastFrame()) {
        // Stops without looking at nextMotion, unlike M_RunJumpLand. A waiting request is kept and
        // is taken up from Idle on a later step.
        Stop();
    }
}

void Vorsk::M_Fall()
{
    FallStepOf(VorskMotion::FallLand, true);
    if (currentMotion == VorskMotion::FallLand) {
        CheckCameraEdge(1);
    }
}

void Vorsk::M_IdleToWalk()
{
    SpeedFromTable(VorskMotion::IdleToWalk);
    MoveOnFloor();
    if (currentMotion == VorskMotion::IdleToWalk && LastFrame()) {
        currentMotion = VorskMotion::Walk;
    }
}

void Vorsk::M_IdleToRun()
{
    SpeedFromTable(VorskMotion::IdleToRun);
    if (WallAt(Ahead(Block() / 2))) {
        KnockBack();
        return;
    }
    MoveOnFloor();
    if (currentMotion == VorskMotion::IdleToRun && LastFrame()) {
        currentMotion = VorskMotion::Run;
    }
}

void Vorsk::M_WalkToIdle()
{
    SpeedFromTable(VorskMotion::WalkToIdle);
    MoveOnFloor();
    if (currentMotion == VorskMotion::WalkToIdle && LastFrame()) {
        StopOrNext();
    }
}

void Vorsk::M_RunJump()
{
    if (anim.frameIndex == 1) {
        Sfx_PlayPitched(28, 50, -800, scale);
    }
    M_Jump();
}

void Vorsk::M_RunJumpLand()
{
    Noise();
    SpeedFromTable(VorskMotion::RunJumpLand);
    if (WallAt(Ahead(Block() / 2))) {
        KnockBack();
        return;
    }
    MoveOnFloor();
    if (currentMotion == VorskMotion::RunJumpLand && LastFrame()) {
        StereoSound(4, 0);
        StopOrNext();
    }
}

void Vorsk::M_OffEdge()
{
    M_Fall();
    if (currentMotion == VorskMotion::Idle) {
        currentMotion = VorskMotion::JumpLand;
    }
}

void Vorsk::M_WalkToRun()
{
    if (LastFrame()) {
        currentMotion = VorskMotion::Run;
        // The request that led here is now met. Left standing, it would be judged again on the
        // next switching frame.
        nextMotion = -1;
    }
}

void Vorsk::M_RunToWalk()
{
    if (LastFrame()) {
        currentMotion = VorskMotion::Walk;
        nextMotion = -1;
    }
}

void Vorsk::M_KnockedBack()
{
    if (floorLine) {
        MoveOnFloor();
    } else {
        FallStepOf(VorskMotion::KnockedBack, true);
    }
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(6, 80, 400, this);
    } else if (anim.frameIndex == 2) {
        StereoSound(4, 0);
    }
    // The second test is needed because MoveOnFloor may have carried the Vorsk over an edge and
    // already chosen another motion.
    if (LastFrame() && currentMotion == VorskMotion::KnockedBack) {
        if (floorLine) {
            Stop();
        } else {
            currentMotion = VorskMotion::Fall;
        }
    }
}

// Gives only the sound. The size itself is taken down by B_DieShrink, and this motion does not end
// by itself.
void Vorsk::M_Shrink()
{
    if (anim.frameIndex == 3) {
        Sfx_PlayPitched(28, 120, -1000, scale);
    }
}

void Vorsk::M_FallLand()
{
    if (LastFrame()) {
        Kiv_PlayMoveSound(6, 80, 400, this);
        StereoSound(4, 0);
        Stop();
        // Drops whatever was asked for during the fall, so the brain has to choose again after the
        // landing.
        nextMotion = -1;
    }
}

void Vorsk::M_Stomp()
{
    const bool possessed = brain == VorskBrain::Possessed;
    if (anim.frameIndex == 9) {
        // The stamp hurts only when the hero steers the Vorsk; for a free one it is a gesture.
        if (possessed) {
            HitTest(nullptr);
        }
        StereoSound(4, 0);
        Sfx_PlayPitched(64, 60, int16_t(Math_Random(-255, 255)), scale);
    }
    if (LastFrame()) {
        Vorsk_PlaySound(this, 0, 60, 511, true);
        if (possessed) {
            Stop();
        } else {
            // Without a request this changes nothing and the stamping goes on. The brains rely on
            // that to stamp for a set time or a set count.
            TakeNextMotion();
        }
    }
}

void Vorsk::M_Shake()
{
    if (anim.frameIndex == 9) {
        StereoSound(4, 0);
    }
    if (LastFrame()) {
        if (nextMotion != 0) {
            vorskFlags |= VorskFlag::UpdateAnimation;
        } else {
            Stop();
        }
    }
}

void Vorsk::M_Nothing() {}

void Vorsk::M_Dead()
{
    if (!floorLine) {
        vx = 0;
        // Passes its own motion as the landing motion, because AirStep would otherwise leave a
        // dead Vorsk in Idle once it touches the floor.
        FallStepOf(currentMotion, false);
    }
}

void Vorsk::M_SaySpin()
{
    if (anim.frameIndex == 2) {
        EventBoard_Post(Event::Scare, this);
        Vorsk_PlaySound(this, 8, 0, int16_t(Math_Random(-1600, -900)), true);
        // Words spoken under possession are also recorded in the word memory; those of a free
        // Vorsk only post the Scare event.
        if (brain == VorskBrain::Possessed && gWordMemory) {
            gWordMemory->PushWord(uint8_t(SpokenWord::VorskSpin));
        }
    }
    if (LastFrame()) {
        // The charge is earned by finishing the word, not by starting it, and SpinAttack or Chant
        // takes it away again.
        charged = 1;
        if (nextMotion == -1) {
            Stop();
        } else {
            currentMotion = VorskMotion::SpinEnd;
        }
    }
}

void Vorsk::M_SpinEnd()
{
    // ReadPad changes nothing when no button applies, so a possessed Vorsk needs the Stop to get
    // back to Idle.
    if (LastFrame() && !TakeNextMotion() && brain == VorskBrain::Possessed) {
        Stop();
    }
}

void Vorsk::M_Chant()
{
    charged = 0;
    if (!Controlled()) {
        return;
    }
    if (anim.frameIndex == 2) {
        Vorsk_PlaySound(this, 8, 0, int16_t(Math_Random(-1600, -900)), true);
    }
    // Letting go early takes effect on the last frame only, so a short press still plays the
    // motion through, and the possession goes on.
    if (LastFrame() && !Input_IsChantHeld()) {
        currentMotion = VorskMotion::ChantEnd;
    }
    if ((gFrameCounter & 3) == 0) {
        // Drawn one after the other: as two arguments their order would be the compiler's.
        const int dx = Math_Random(-20, 20), dy = Math_Random(20, 50);
        Effect_SpawnFlare(x + Scaled(kFixed(dx)), y - Scaled(kFixed(dy)), scale, layer);
    }
    const Kiv* hero = Kiv_Get();
    // Holding on past the timer, or losing the hero, gives up control in the middle of the motion.
    if (gFrameCounter > chantTimer || !hero || hero->health <= 0) {
        Release();
        currentMotion = VorskMotion::ChantEnd;
    }
}

void Vorsk::M_ChantEnd()
{
    if (LastFrame()) {
        Stop();
    }
}

void Vorsk::M_SayHowl()
{
    if (anim.frameIndex == 4) {
        EventBoard_Post(Event::Scare, this);
        StereoSound(0, 0);
        if (brain == VorskBrain::Possessed && gWordMemory) {
            gWordMemory->PushWord(uint8_t(SpokenWord::VorskHowl));
        }
    }
    if (LastFrame() && !TakeNextMotion()) {
        Stop();
    }
}

void Vorsk::M_Brawl()
{
    if (anim.frameIndex == 0) {
        // The handle is kept so that B_Fight can cut the noise off when the brawl is over.
        voiceHandle = int32_t(Vorsk_PlaySound(this, 5, 100, int16_t(Math_Random(-600, 200)), true));
    }
    if (LastFrame()) {
        TakeNextMotion();
    }
}

void Vorsk::M_SpinAttack()
{
    charged = 0;
    // When its time is up the spin goes over into Run and not Idle, so the Vorsk leaves it through
    // the run's own braking.
    if (gFrameCounter > brainTimer) {
        currentMotion = VorskMotion::Run;
        return;
    }
    if (anim.frameIndex == 0) {
        voiceHandle = int32_t(Vorsk_PlaySound(this, 5, 100, int16_t(Math_Random(-600, 200)), true));
    }
    if (Controlled()) {
        const uint32_t held = Pad().held;
        if (!Attacking(held)) {
            currentMotion = VorskMotion::Run;
            return;
        }
        const bool right = (held & PadBit::Right) != 0, left = (held & PadBit::Left) != 0;
        const int32_t speed = (held & PadBit::Run) ? BlockPart(7) : BlockPart(14);
        // The direction comes straight from the pad, whatever side the Vorsk faces; with neither
        // held it spins on the spot.
        vx = right ? speed : (left ? -speed : 0);
        CheckCameraEdge(0);
    } else {
        const Creature* prey = Prey();
        // The side is chosen afresh on each step, so a spin that overshoots its prey turns back
        // towards it.
        vx = prey ? (prey->x < x ? -BlockPart(7) : BlockPart(7)) : 0;
    }
    if (vx != 0 && WallAt(vx)) {
        // At a wall the speed is turned and halved, and the step ends without moving or hitting
        // anything.
        vx = -vx / 2;
        return;
    }
    MoveOnFloor();
    if (currentMotion == VorskMotion::SpinAttack) {
        HitTest(Controlled() ? nullptr : Prey());
    }
}

void Vorsk::M_EatPause()
{
    if (LastFrame()) {
        // The brain's repeated EatStart keeps the meal going. With any other request, as when the
        // pad started it, one round is eaten and EatEnd follows.
        currentMotion = nextMotion == VorskMotion::EatStart ? VorskMotion::EatStart : VorskMotion::EatEnd;
        nextMotion = -1;
    }
}

void Vorsk::M_EatEnd()
{
    if (LastFrame()) {
        Stop();
    }
}

void Vorsk::M_EatStart()
{
    if (LastFrame()) {
        currentMotion = VorskMotion::Eat;
    }
}

void Vorsk::M_Eat()
{
    if (anim.frameIndex == 0) {
        Sfx_Play((gRandomTable[gRandomIndex++] & 1) ? 66 : 65, 0, scale);
    }
    if (LastFrame()) {
        currentMotion = VorskMotion::EatPause;
    }
}

void Vorsk::M_Pounce()
{
    // The table uses this for both Pounce and Swipe. The test runs on each frame, and under pad
    // control it sweeps all creatures, though HitTest lets only the swipe through.
    HitTest(Controlled() ? nullptr : Prey());
    if (anim.frameIndex == 4) {
        StereoSound(0, 0);
    } else if (LastFrame()) {
        Stop();
    }
}

void Vorsk::M_Die()
{
    if (!floorLine) {
        vx = 0;
        // Falls straight down while the death goes on. Giving Die as the landing motion keeps it
        // from being cut short by the landing.
        FallStepOf(VorskMotion::Die, false);
    }
    if (LastFrame()) {
        currentMotion = VorskMotion::Dead;
    }
}

// Indexed by currentMotion, so the order must follow the motion numbers of kVorskMotions. A motion
// put in the middle shifts all later ones here, in the speed rows and in the number lists of
// M_Walk and M_Run. With fewer entries than kVorskMotionCount the rest would be null, and
// MotionStep would call through them.
const VorskMotionFn kVorskMotionTable[kVorskMotionCount] = {
    &Vorsk::M_Idle,        &Vorsk::M_Walk,       &Vorsk::M_Run,         &Vorsk::M_Turn,       &Vorsk::M_RunStop,
    &Vorsk::M_JumpStart,   &Vorsk::M_Jump,       &Vorsk::M_JumpLand,    &Vorsk::M_Fall,       &Vorsk::M_IdleToWalk,
    &Vorsk::M_IdleToRun,   &Vorsk::M_WalkToIdle, &Vorsk::M_RunJump,     &Vorsk::M_RunJumpLand, &Vorsk::M_OffEdge,
    &Vorsk::M_OffEdge,     &Vorsk::M_WalkToRun,  &Vorsk::M_RunToWalk,   &Vorsk::M_KnockedBack, &Vorsk::M_Shrink,
    &Vorsk::M_FallLand,    &Vorsk::M_Stomp,      &Vorsk::M_Shake,       &Vorsk::M_Nothing,    &Vorsk::M_Dead,
    &Vorsk::M_Nothing,     &Vorsk::M_SaySpin,    &Vorsk::M_SpinEnd,     &Vorsk::M_Chant,      &Vorsk::M_ChantEnd,
    &Vorsk::M_SayHowl,     &Vorsk::M_Brawl,      &Vorsk::M_SpinAttack,  &Vorsk::M_EatPause,   &Vorsk::M_EatEnd,
    &Vorsk::M_EatStart,    &Vorsk::M_Eat,        &Vorsk::M_Pounce,      &Vorsk::M_Pounce,     &Vorsk::M_Die,
};
