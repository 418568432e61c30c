// The guard's motion table and its motions on the ground and in the air, with the steps they share, and the
// patrol brains that drive them (walk between the bounds, pause, turn). Motions whose own behaviour is not built
// yet go back to standing at their end.
#include "creatures/grel/Grel.h"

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
#include "hero/Kiv.h"

#include <cstdlib>

namespace {

constexpr int32_t kFixed(int32_t units)
{
    return units * kFixedOne;
}

int32_t Whole(int32_t fixed)
{
    return fixed / kFixedOne;
}

constexpr int32_t kEdgeDeceleration = 19660;  // 0.3
constexpr int32_t kGravity = 117964;          // 1.8
constexpr int32_t kSkidSpeed = 865075;        // 13.2
constexpr int32_t kSkidBraking = 0x22000;     // 2.125
constexpr int32_t kKnockBackBraking = 25283;  // 0.386
constexpr int32_t kDeadlyFall = kFixed(180);
constexpr int32_t kEndlessFall = kFixed(10240);

const PadState& Pad()
{
    return gPadInput.pads[gActivePadIndex & 1];
}

bool IsFloorType(const CollisionLine* line)
{
    return line && (line->type == 0 || line->type == 4 || line->type == 32 || line->type == 36);
}

bool IsWallType(const CollisionLine* line)
{
    return line && (line->type == 1 || line->type == 2 || line->type == 5 || line->type == 6);
}

bool IsPlatformType(const CollisionLine* line)
{
    return line && (line->type == 32 || line->type == 36);
}

void RequestMusicInView(const Grel* grel, MusicMood mood)
{
    if (gMapManager.DirectionOfPoint(grel->level, grel->path, grel->x, grel->y) < 0) {
        return;
    }
    if (Music_GetState(nullptr, nullptr, nullptr) <= 4) {
        Music_Request(mood, const_cast<Grel*>(grel), 0, 0);
    }
}

bool OnSoftLanding(const Grel* grel)
{
    if (!gPathData || !gPathData->IsBound()) {
        return false;
    }
    const int32_t wx = Whole(grel->x), wy = Whole(grel->y);
    return gPathData->FindRecordOfTypeAt(wx, wy, wx, wy, MapRecordType::SoftLanding) != nullptr;
}

} // namespace

const GrelMotionFn kGrelMotionTable[kGrelMotionCount] = {
    &Grel::M_Idle,        // Idle
    &Grel::M_WalkStart,   // WalkStart
    &Grel::M_Walk,        // Walk
    &Grel::M_RunStart,    // RunStart
    &Grel::M_Run,         // Run
    &Grel::M_Turn,        // Turn
    &Grel::M_ToIdleAtEnd, // FireAhead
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
    &Grel::M_ToIdleAtEnd, // SpeakStart
    &Grel::M_WalkStop,    // WalkStop
    &Grel::M_ToIdleAtEnd, // AimStep
    &Grel::M_ToIdleAtEnd, // SayHeel
    &Grel::M_ToIdleAtEnd, // SayHi
    &Grel::M_ToIdleAtEnd, // SayHalt
    &Grel::M_ToIdleAtEnd, // SayGetHim
    &Grel::M_ToIdleAtEnd, // SayLaugh
    &Grel::M_ToIdleAtEnd, // SayNonsense
    &Grel::M_ToIdleAtEnd, // SayLookOut
    &Grel::M_ToIdleAtEnd, // SayMoreNonsense
    &Grel::M_ToIdleAtEnd, // SayCry
    &Grel::M_ToIdleAtEnd, // SayRefuse
    &Grel::M_ToIdleAtEnd, // SayHaltAgain
    &Grel::M_ToIdleAtEnd, // SayShout
    &Grel::M_ToIdleAtEnd, // Sleep
    &Grel::M_ToIdleAtEnd, // WakeUp
    &Grel::M_KnockedBack, // KnockedBack
    &Grel::M_GetUp,       // GetUp
    &Grel::M_ToIdleAtEnd, // PossessedChant
    &Grel::M_ToIdleAtEnd, // Shot
    &Grel::M_EdgeFall,    // EdgeFall
    &Grel::M_EdgeStart,   // EdgeStart
    &Grel::M_Land,        // Land
    &Grel::M_Smash,       // Smash
    &Grel::M_ToIdleAtEnd, // Shoot
    &Grel::M_ToIdleAtEnd, // ShootEnd
    &Grel::M_ToIdleAtEnd, // KnockedForward
    &Grel::M_ToIdleAtEnd, // PullLever
    &Grel::M_ToIdleAtEnd, // LiftStart
    &Grel::M_ToIdleAtEnd, // LiftLeave
    &Grel::M_ToIdleAtEnd, // LiftStand
    &Grel::M_ToIdleAtEnd, // LiftUp
    &Grel::M_ToIdleAtEnd, // LiftDown
    &Grel::M_ToIdleAtEnd, // Beat
};

// ---- Shared steps ----

bool Grel::LastFrame() const
{
    return (anim.state & AnimState::LastFrame) != 0;
}

int16_t Grel::WallAt(int32_t distance) const
{
    return IsWallAhead(Math_FixedMul(kFixed(45), scale), distance);
}

int32_t Grel::BlockPart(int32_t divisor) const
{
    return Math_FixedDiv(Block(), kFixed(divisor));
}

int32_t Grel::Ahead(int32_t speed) const
{
    return FacesLeft() ? -speed : speed;
}

void Grel::CollectPressed()
{
    if (Controlled()) {
        pendingInput |= Pad().pressed;
    }
}

void Grel::ContinueAs(int16_t motion, int16_t frame)
{
    switchPending = 1;
    restoreMotion = motion;
    restoreFrame = frame;
}

void Grel::ToIdle()
{
    deceleration = 0;
    vx = vy = 0;
    currentMotion = GrelMotion::Idle;
    motionTimer = gFrameCounter + 120 + Math_Random(0, 60);
    pendingInput = 0;
    CheckCameraEdge(1);
}

int16_t Grel::PadMotion()
{
    const uint32_t held = Pad().held;
    const bool right = (held & PadBit::Right) != 0;
    const bool left = (held & PadBit::Left) != 0;
    if (right || left) {
        if (right == FacesLeft()) {
            currentMotion = GrelMotion::Turn;
            return 1;
        }
        if (held & PadBit::Run) {
            vx = Ahead(BlockPart(4));
            currentMotion = GrelMotion::RunStart;
            return 1;
        }
        if (WallAt(Ahead(2 * Block()))) {
            if (WallAt(Ahead(Block()))) {
                return 0;
            }
            vx = Ahead(BlockPart(6));
            currentMotion = GrelMotion::StopStep;
            return 1;
        }
        vx = Ahead(BlockPart(9));
        currentMotion = GrelMotion::StepStart;
        return 1;
    }
    ToIdle();
    return 0;
}

int16_t Grel::TakeNextMotion()
{
    if (Controlled()) {
        return PadMotion();
    }
    switch (nextMotion) {
    case GrelMotion::Walk:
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
        vx = vy = 0;
        break;
    default:
        ToIdle();
        return 0;
    }
    nextMotion = -1;
    return 1;
}

void Grel::BoardPlatform()
{
    const ObjectBox area{int16_t(Whole(x) - 5), int16_t(Whole(y) - 5), int16_t(Whole(x) + 5), int16_t(Whole(y) + 5)};
    ForEachOverlapping(area, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
}

void Grel::MoveAlongFloor()
{
    if (!floorLine) {
        if (Platform* platform = Platform_FromId(platformId)) {
            platform->RemoveRider(this);
        }
        platformId = -1;
        lastFloorY = y;
        SetMotion(GrelMotion::EdgeFall);
        return;
    }
    const int32_t oldX = x;
    CollisionLine* line = floorLine->MoveAlong(&x, &y, vx);
    if (line) {
        floorLine = line;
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
    x = oldX + vx;
    lastFloorY = y;
    currentMotion = GrelMotion::EdgeStart;
    deceleration = kEdgeDeceleration;
    const int32_t limit = Math_FixedMul(kFixed(6), scale);
    vx = vx > limit ? limit : (vx < -limit ? -limit : vx);
}

void Grel::FallStep()
{
    const int32_t step = Math_FixedMul(deceleration, scale);
    if (vx > 0) {
        vx = vx > step ? vx - step : 0;
    } else if (vx < 0) {
        vx = -vx > step ? vx + step : 0;
    }
    const int32_t limit = BlockPart(4);
    vx = vx > limit ? limit : (vx < -limit ? -limit : vx);
    CollisionLine* line = nullptr;
    int32_t hx = 0, hy = 0;
    const int16_t hit = Creature::FallStep(&line, &hx, &hy, kGravity);
    FollowCamera();
    if (!hit) {
        return;
    }
    if (IsFloorType(line)) {
        floorLine = line;
        x = hx;
        y = hy;
        CheckCameraEdge(1);
        ToIdle();
        BoardPlatform();
        currentMotion = GrelMotion::Land;
    } else if (IsWallType(line)) {
        x = hx;
        y = hy;
        BumpWall();
    }
}

void Grel::BumpWall()
{
    Kiv_PlayMoveSound(13, 0, 0, this);
    x -= vx;
    if (!floorLine) {
        vx = 0;
    } else {
        vx = WallAt(-Ahead(2 * Block())) ? 0 : -Ahead(BlockPart(4));
    }
    if (nextMotion == GrelMotion::KnockedForward) {
        vx = -vx;
    }
    CheckCameraEdge(0);
    if (vy < 0) {
        vy = 0;
    }
    currentMotion = GrelMotion::KnockedBack;
    motionTimer = gFrameCounter + 10;
}

// The smash of a fall from more than 180 units onto hard ground.
bool Grel::SmashIfDeadlyLanding()
{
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
    const int32_t behind = FacesLeft() ? Math_FixedMul(kFixed(10), scale) : -Math_FixedMul(kFixed(10), scale);
    CollisionLine* line = nullptr;
    int32_t hx = 0, hy = 0;
    if (!gCollisionLines || !gCollisionLines->Raycast(x + behind, y - kFixed(10), x + behind, y + kFixed(10), &line,
                                                      &hx, &hy, FloorMask())) {
        LeavePlatform();
        currentMotion = GrelMotion::EdgeStart;
        lastFloorY = y;
        deceleration = kEdgeDeceleration;
        return;
    }
    TakeNextMotion();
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
    MoveAlongFloor();
}

void Grel::M_Walk()
{
    RequestMusicInView(this, MusicMood::Tension);
    CollectPressed();
    vx = Ahead(BlockPart(9));
    if (WallAt(2 * vx)) {
        ToIdle();
        return;
    }
    MoveAlongFloor();
    if (currentMotion != GrelMotion::Walk) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    const bool controlled = Controlled();
    if (frame == 5 || frame == 14) {
        Grel_PlaySound(2, this);
        if (!stepLatch) {
            stepLatch = 1;
            CheckCameraEdge(0);
        }
        if (controlled && (Pad().held & PadBit::Run)) {
            ContinueAs(GrelMotion::Run, frame == 5 ? 5 : 13);
            vx = Ahead(BlockPart(4));
            pendingInput = 0;
        }
    } else if (frame == 11) {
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
    if (WallAt(vx)) {
        BumpWall();
    } else {
        MoveAlongFloor();
    }
}

void Grel::M_Run()
{
    vx = Ahead(BlockPart(4));
    if (gMapManager.DirectionOfPoint(level, path, x, y) >= 0 &&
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
    vx = -Ahead(BlockPart(run ? 4 : 9));
    currentMotion = run ? GrelMotion::TurnToRun : GrelMotion::TurnToWalk;
}

void Grel::M_TurnTo()
{
    EventBoard_Post(Event::Noise, this);
    const int16_t motion = currentMotion;
    MoveAlongFloor();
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
    if (LastFrame()) {
        currentMotion = GrelMotion::EdgeFall;
    }
    FallStep();
}

void Grel::M_EdgeFall()
{
    FallStep();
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
    if (LastFrame() && gFrameCounter >= motionTimer && brain != GrelBrain::Dying) {
        health = 0;
        brain = GrelBrain::Dying;
        brainTimer = gFrameCounter + 60;
    }
}

// ---- Brains ----

bool Grel::FacesLeftNow() const
{
    // From frame 6 of a turn the guard counts as facing the other way.
    const bool turning = currentMotion == GrelMotion::Turn && anim.frameIndex >= 6;
    return FacesLeft() != turning;
}

bool Grel::NearPatrolBound() const
{
    const int32_t wx = Whole(x), reach = Whole(2 * Block());
    return FacesLeftNow() ? wx - reach <= patrolLeft : wx + reach >= patrolRight;
}

int16_t Grel::RunBrain()
{
    switch (brain) {
    case GrelBrain::PatrolWalk: return B_PatrolWalk();
    case GrelBrain::PatrolPause: return B_PatrolPause();
    case GrelBrain::TurnAround: return B_TurnAround();
    case GrelBrain::Patrol:
    case GrelBrain::StandGuard: return B_Watch();
    case GrelBrain::Dying:
    case GrelBrain::FallToDeath:
        if (gFrameCounter >= brainTimer && currentMotion != GrelMotion::Fall &&
            currentMotion != GrelMotion::EdgeFall) {
            flags |= ObjectFlag::Dead;
        }
        return 0;
    default: return brainSubState;
    }
}

void Grel::StartPatrolWalk()
{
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
    const int16_t least = FacesLeftNow() ? fields.pauseLeftMin : fields.pauseRightMin;
    const int16_t most = FacesLeftNow() ? fields.pauseLeftMax : fields.pauseRightMax;
    brainTimer = gFrameCounter + least;
    if (most > least) {
        brainTimer += gRandomTable[gRandomIndex++] % (most - least);
    }
    nextMotion = GrelMotion::Idle;
    brain = GrelBrain::PatrolPause;
}

void Grel::StartTurnAround()
{
    nextMotion = GrelMotion::Turn;
    brain = GrelBrain::TurnAround;
}

int16_t Grel::B_Watch()
{
    if (gFrameCounter >= brainTimer) {
        StartPatrolWalk();
    }
    return 0;
}

int16_t Grel::B_PatrolWalk()
{
    const bool walking = currentMotion == GrelMotion::Walk || currentMotion == GrelMotion::WalkStart;
    if (walking && NearPatrolBound()) {
        PausePatrol();
        return 0;
    }
    if (currentMotion == GrelMotion::Idle && nextMotion != GrelMotion::Walk) {
        PausePatrol();
        return 0;
    }
    // No stop records yet: a floor that ends within three blocks ahead ends the walk like a stop would.
    if (walking && floorLine && IsGapAhead(FacesLeftNow() ? 1 : 0, 3)) {
        PausePatrol();
    }
    return 0;
}

int16_t Grel::B_PatrolPause()
{
    if (currentMotion != GrelMotion::Idle || vx != 0 || gFrameCounter < brainTimer) {
        return 0;
    }
    StartTurnAround();
    return 0;
}

int16_t Grel::B_TurnAround()
{
    const bool turned = currentMotion == GrelMotion::Turn && LastFrame();
    if (turned || (currentMotion == GrelMotion::Idle && nextMotion == -1)) {
        StartPatrolWalk();
    }
    return 0;
}
