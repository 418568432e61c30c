// The worker's motion table and its motions, with the steps they share: floor checks, moving along the floor,
// braking, knock-backs, the fall and the rescue jump through a bird portal. The brain steers them only through
// the next motion, which a motion takes at its fixed frames.
#include "creatures/tessuk/Tessuk.h"
#include "creatures/CreatureLines.h"

#include "creatures/tessuk/TessukLinks.h"
#include "effects/SparkBurst.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/sound/MusicTrigger.h"
#include "engine/sound/Sound.h"
#include "engine/state/QuikSave.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"
#include "mechanisms/BirdPortal.h"

#include <algorithm>
#include <new>

namespace {

// Speeds and accelerations here are 16.16 fixed point per frame, and the code multiplies them by
// scale before use. Positive y is downwards, so gravity is added to vy and a jump starts with a
// negative vy.
constexpr int32_t kEdgeDeceleration = 19660; // 0.3
constexpr int32_t kGravity = 117964;         // 1.8
constexpr int32_t kRunBraking = 24576;       // 0.375
constexpr int32_t kJumpVx = 498073;          // 7.6
constexpr int32_t kJumpVy = 629145;          // 9.6
constexpr int32_t kHurtSelfDamage = 2162;

using creature_lines::IsFloorType;
using creature_lines::IsPlatformType;
using creature_lines::IsWallType;

// Levels on which both knock-down motions add a second sound at their frame 7.
bool LoudLevel()
{
    const int16_t l = gMapManager.level;
    return l == 1 || l == 5 || l == 6 || l == 8 || l == 9;
}

void MoveSound(int16_t kind, const Tessuk* t)
{
    Kiv_PlayMoveSound(kind, 0, 0, t);
}

} // namespace

// An entry's position decides which motion it serves, so the order has to follow the motion
// numbers named on the right. Where several motions share a function, it reads currentMotion if it
// must tell them apart. Leaving an entry out would shift those after it and leave a null pointer
// at the end, without a compile error.
const TessukMotionFn kTessukMotionTable[kTessukMotionCount] = {
    &Tessuk::M_Idle,          // Idle
    &Tessuk::M_Walk,          // Walk
    &Tessuk::M_Turn,          // Turn
    &Tessuk::M_Speak,         // Speak1
    &Tessuk::M_Speak,         // Speak3
    &Tessuk::M_Speak,         // Speak2
    &Tessuk::M_Speak,         // Speak4
    &Tessuk::M_IdleToWalk,    // IdleToWalk
    &Tessuk::M_WalkToIdle,    // WalkToIdle
    &Tessuk::M_WalkToIdle,    // WalkToIdle2
    &Tessuk::M_ToIdleAtEnd,   // PullLever
    &Tessuk::M_Chisel,        // Chisel
    &Tessuk::M_ChiselStart,   // ChiselStart
    &Tessuk::M_ToCrouchAtEnd, // ChiselStop
    &Tessuk::M_Scrub,         // Scrub
    &Tessuk::M_Crouch,        // Crouch
    &Tessuk::M_CrouchTurn,    // CrouchTurn
    &Tessuk::M_ToCrouchAtEnd, // StandToCrouch
    &Tessuk::M_ToIdleAtEnd,   // CrouchToStand
    &Tessuk::M_WalkToRun,     // WalkToRun
    &Tessuk::M_WalkToRun,     // WalkToRun2
    &Tessuk::M_Run,           // Run
    &Tessuk::M_RunToWalk,     // RunToWalk
    &Tessuk::M_RunToWalk,     // RunToWalk2
    &Tessuk::M_RunStop,       // RunStop
    &Tessuk::M_RunTurn,       // RunTurn
    &Tessuk::M_RunTurnToRun,  // RunTurnToRun
    &Tessuk::M_Sneak,         // Sneak
    &Tessuk::M_WalkToSneak,   // WalkToSneak
    &Tessuk::M_SneakToWalk,   // SneakToWalk
    &Tessuk::M_WalkToSneak,   // WalkToSneak2
    &Tessuk::M_SneakToWalk,   // SneakToWalk2
    &Tessuk::M_IdleToSneak,   // IdleToSneak
    &Tessuk::M_SneakToIdle,   // SneakToIdle
    &Tessuk::M_SneakToIdle,   // SneakToIdle2
    &Tessuk::M_RunJumpStart,  // RunJumpStart
    &Tessuk::M_RunJump,       // RunJump
    &Tessuk::M_IdleToRun,     // IdleToRun
    &Tessuk::M_Slap,          // Slap
    &Tessuk::M_JumpUpStart,   // JumpUpStart
    &Tessuk::M_JumpUpRise,    // JumpUpRise
    &Tessuk::M_Land,          // JumpUpLand
    &Tessuk::M_Land,          // Land
    &Tessuk::M_Shrug,         // Shrug
    &Tessuk::M_ToIdleAtEnd,   // ShrugEnd
    &Tessuk::M_KnockForward,  // KnockForward
    &Tessuk::M_KnockedDown,   // KnockedDown
    &Tessuk::M_GetUp,         // KnockedDownGetUp
    &Tessuk::M_WalkOffEdge,   // WalkOffEdge
    &Tessuk::M_Fall,          // Fall
    &Tessuk::M_Chant,         // Chant
    &Tessuk::M_ToIdleAtEnd,   // ChantEnd
    &Tessuk::M_DuckStart,     // DuckStart
    &Tessuk::M_Duck,          // Duck
    &Tessuk::M_DuckEnd,       // DuckEnd
    &Tessuk::M_Cower,         // Cower
    &Tessuk::M_HurtSelf,      // HurtSelf
    &Tessuk::M_WheelStart,    // WheelStart
    &Tessuk::M_TurnWheel,     // TurnWheel
    &Tessuk::M_WheelEnd,      // WheelEnd
};

// ---- Shared steps ----

namespace {

// Gives a speed as a fraction of Block(): with divisor 9 a walk covers one Block() in nine frames,
// with 4 a run does so in four, with 10 a sneak in ten.
int32_t BlockPart(const Tessuk* t, int32_t divisor)
{
    return Math_FixedDiv(t->Block(), kFixed(divisor));
}

} // namespace

void Tessuk::Noise()
{
    EventBoard_Post(Event::Noise, this);
}

// The reach of the test is vx itself, so vx must already hold the step about to be made, and the
// test has to come before the move.
bool Tessuk::WallAhead() const
{
    return IsWallAhead(Math_FixedMul(kFixed(50), scale), vx) != 0;
}

// Leaves currentMotion alone and only records the request, so for the rest of the frame the caller
// still runs as the short motion. restoreMotion is shared with the fall code, where M_Land reads
// it to choose its sound.
void Tessuk::ContinueAs(int16_t motion, int16_t frame)
{
    resumeRequest = 1;
    restoreMotion = motion;
    restoreFrame = frame;
}

// nextMotion is deliberately not cleared: a request still pending is picked up by M_Idle. That is
// how a walking worker turns: the walk ends first, then Idle starts the Turn.
void Tessuk::ToIdle()
{
    slideDeceleration = 0;
    reserved2 = 0;
    vx = vy = 0;
    currentMotion = TessukMotion::Idle;
}

// On false the motion has already been changed to Fall, so a caller must return without setting
// currentMotion again, or the worker would stay in mid-air.
bool Tessuk::CheckFloor()
{
    if (floorLine) {
        return true;
    }
    LeavePlatform();
    currentMotion = TessukMotion::Fall;
    return false;
}

// Takes one step of vx along the floor and may replace the current motion with Fall or
// WalkOffEdge. Callers that choose a motion afterwards first check that currentMotion is still
// theirs; the others choose theirs before calling, so that the change made here wins.
void Tessuk::MoveOnFloor()
{
    if (!CheckFloor()) {
        return;
    }
    const int32_t oldX = x;
    CollisionLine* line = MoveAlongLine(floorLine, Fx16(vx));
    if (line) {
        floorLine = line;
        // The rider is taken off its old platform and boarded afresh even if the new line belongs
        // to the same one, which keeps platformId right when it steps from one platform straight
        // onto another.
        if (IsPlatformType(line)) {
            if (platformId != -1) {
                if (Platform* platform = Platform_FromId(platformId)) {
                    platform->RemoveRider(this);
                }
                platformId = -1;
            }
            BoardPlatformNear(5, 5);
        } else if (platformId != -1) {
            if (Platform* platform = Platform_FromId(platformId)) {
                platform->RemoveRider(this);
            }
            platformId = -1;
        }
        return;
    }
    // The floor has run out. The worker drops its platform and line, keeps its speed, which
    // slideDeceleration will wear down in the air, and notes the height from which the drop is
    // measured.
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    platformId = -1;
    floorLine = nullptr;
    slideDeceleration = kEdgeDeceleration;
    lastFloorY = y;
    currentMotion = TessukMotion::WalkOffEdge;
    // Sets the full step from the old position, whatever MoveAlongLine did to x before it reached
    // the end of the line.
    x = oldX + vx;
}

// Clamping at zero keeps braking from turning into a backward slide. Once the whole part of the
// speed is zero there is no more movement: at scale 1, braking by 0.375 takes a speed of 1.0 to
// 0.625, and the worker stands still although vx isn't zero yet.
void Tessuk::Decelerate(int32_t step)
{
    const int32_t d = Math_FixedMul(step, scale);
    if (vx > 0) {
        vx = std::max(0, vx - d);
    } else if (vx < 0) {
        vx = std::min(0, vx + d);
    }
    if (Whole(vx) != 0) {
        MoveOnFloor();
    }
}

// Throws the worker back by half a Block() less the step it was making: facing right with vx 4 and
// a Block() of 24, x changes by 4 - 12 = -8. A worker without speed stays in place. floorLine is
// left as it was, and M_KnockedDown uses it to decide between lying and falling on.
void Tessuk::KnockBack()
{
    LetGoOfWheel();
    MoveSound(13, this);
    if (vx != 0) {
        x += FacesLeft() ? vx + Block() / 2 : vx - Block() / 2;
    }
    CheckCameraEdge(1);
    vx = 0;
    // Cancels a rise but keeps a fall going.
    vy = std::max(vy, 0);
    MoveSound(13, this);
    currentMotion = TessukMotion::KnockedDown;
}

// A body lying down sets off the mines it touches by dealing damage to the mine, with itself as
// the source. Boxes that merely share an edge count as touching. The first null entry ends the
// search, so entries are expected without gaps.
void Tessuk::StepOnMines()
{
    if (!gCreatureList) {
        return;
    }
    const ObjectBox me = GetBoundingBox(1);
    for (int16_t i = 0; i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c) {
            break;
        }
        if (c->type != uint16_t(ObjectType::LandMine) && c->type != uint16_t(ObjectType::PatternMine)) {
            continue;
        }
        const ObjectBox b = c->GetBoundingBox(1);
        if (b.left <= me.right && b.right >= me.left && b.top <= me.bottom && b.bottom >= me.top) {
            c->TakeDamage(this);
        }
    }
}

// One frame in the air, shared by Fall, WalkOffEdge, a knock-down without floor and a rescue jump
// that has lost its portal. Sideways speed is worn down first, then FallStep moves the worker and
// reports any line it hit; without a hit nothing else changes.
void Tessuk::FallStepMotion()
{
    const int32_t d = Math_FixedMul(slideDeceleration, scale);
    if (vx > 0) {
        vx = std::max(0, vx - d);
    } else if (vx < 0) {
        vx = std::min(0, vx + d);
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (!FallStep(&line, &hx, &hy, kGravity)) {
        return;
    }
    if (IsFloorType(line)) {
        x = hx.raw();
        y = hy.raw();
        floorLine = line;
        CheckCameraEdge(1);
        // A SoftLanding record at the landing point makes a drop of any height survivable, but
        // doesn't help a worker whose health is already gone.
        bool soft = false;
        if (gPathData && gPathData->IsBound()) {
            const int32_t wx = Whole(x), wy = Whole(y);
            soft = gPathData->FindRecordOfTypeAt(Units(wx), Units(wy), Units(wx), Units(wy),
                                                 MapRecordType::SoftLanding) != nullptr;
        }
        // The drop is measured from the last floor height and its limit shrinks with the worker:
        // 180 units at full scale, 90 at half scale. From y 100 at full scale, landing at 279 is
        // short and at 280 is not.
        const bool shortDrop = y - lastFloorY < Math_FixedMul(kFixed(180), scale);
        if ((soft && health > 0) || (shortDrop && (health > 0 || gHeroInvulnerable))) {
            currentMotion = TessukMotion::Land;
        } else {
            health = 0;
            // KnockBack sets KnockedDown itself, so KnockForward has to be assigned after it.
            KnockBack();
            flagsA &= uint16_t(~TessukFlagA::KeepsAcrossCameras);
            brain = TessukBrain::Dying;
            currentMotion = TessukMotion::KnockForward;
            // Gives the Dying brain a time 90 frames ahead.
            brainTimer = gFrameCounter + 90;
        }
        // Tells M_Land that this landing ended a fall, which selects the heavier case of its two
        // sounds.
        restoreMotion = TessukMotion::Fall;
        BoardPlatformNear(10, 0);
    } else if (IsWallType(line)) {
        x = hx.raw();
        y = hy.raw();
        KnockBack();
    }
}

// Looks up the portal afresh each frame by id and type, since it may be gone. The rescue counts
// once the whole box has passed the portal's centre in the direction of flight: moving right with
// the portal at 100, a left edge of 100 is too early and 101 is enough. Success marks the worker
// Dead, which M_RunJump tests on return.
void Tessuk::RescueTest()
{
    BirdPortal* portal = nullptr;
    if (portalId != -1 && gObjectIds) {
        GameObject* o = gObjectIds->Find(portalId);
        if (o && o->type == uint16_t(ObjectType::BirdPortal)) {
            portal = static_cast<BirdPortal*>(o);
        }
    }
    if (!portal) {
        // Without its portal the jump would go on for ever: it comes down as a fall instead.
        currentMotion = TessukMotion::Fall;
        return;
    }
    const ObjectBox box = GetBoundingBox(1);
    const int32_t px = Whole(portal->x);
    if (!((vx > 0 && px < box.left) || (vx < 0 && px > box.right))) {
        return;
    }
    flagsA &= uint16_t(~(TessukFlagA::ComesBack | TessukFlagA::KeepsAcrossCameras));
    flags |= ObjectFlag::Dead;
    vx = vy = 0;
    Sound_PlaySequenceStereo(31, 1, 127, 127);
    new (std::nothrow) MusicTrigger(5, 0, 0, 0);
    ++gTessuksRescued;
    // gTallyArea indexes an array, so a value outside it adds to the overall count alone.
    if (gTallyArea >= 0 && gTallyArea < kRescueCounterCount) {
        ++gTallyAreaGone[gTallyArea];
    }
    if (gTessukLinks.useCharge) {
        gTessukLinks.useCharge(portal);
    }
    if (rescueSwitch != 0) {
        SwitchTable_Set(rescueSwitch, 1);
    }
}

// ---- Motions ----

void Tessuk::M_ToIdleAtEnd()
{
    if (LastFrame()) {
        ToIdle();
    }
}

void Tessuk::M_ToCrouchAtEnd()
{
    if (CheckFloor() && LastFrame()) {
        currentMotion = TessukMotion::Crouch;
    }
}

// Turns the pending request into the motion that leads to it and sets the starting speed, because
// IdleToWalk, IdleToRun and IdleToSneak move without setting vx themselves. Standing here also
// refreshes the height from which a later drop is measured.
void Tessuk::M_Idle()
{
    if (!CheckFloor()) {
        return;
    }
    lastFloorY = y;
    if (IsPlatformType(floorLine) && platformId == -1) {
        BoardPlatformNear(5, 5);
    }
    const int16_t next = nextMotion;
    switch (next) {
    case -1: return;
    case TessukMotion::Walk:
        vx = Ahead(BlockPart(this, 9));
        currentMotion = TessukMotion::IdleToWalk;
        break;
    case TessukMotion::Run:
        vx = Ahead(BlockPart(this, 4));
        currentMotion = TessukMotion::IdleToRun;
        break;
    case TessukMotion::Sneak:
        vx = Ahead(BlockPart(this, 10));
        currentMotion = TessukMotion::IdleToSneak;
        break;
    case TessukMotion::Chisel:
    // Returns without clearing the request, so M_Crouch finds it once the worker is down. A Chisel
    // request thus runs StandToCrouch, Crouch, ChiselStart, Chisel.
    case TessukMotion::Scrub: currentMotion = TessukMotion::StandToCrouch; return;
    case TessukMotion::Crouch: currentMotion = TessukMotion::StandToCrouch; break;
    case TessukMotion::Chant:
        Sound_PlaySequence(11, 1, 0);
        currentMotion = TessukMotion::Chant;
        break;
    // Other requests, such as Turn or a speech, need no lead-in and start directly.
    default: currentMotion = next; break;
    }
    nextMotion = -1;
}

void Tessuk::M_Walk()
{
    Noise();
    if (WallAhead() ||
        ((flagsA & TessukFlagA::Blind) && platformId != -1 && IsWallAhead(scale, vx))) {
        KnockBack();
        return;
    }
    MoveOnFloor();
    // The step may have run off the floor; going on would overwrite the fall with a walking
    // motion.
    if (currentMotion != TessukMotion::Walk) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    // Requests are taken at two matching points of the cycle, nine frames apart, and the frame
    // picks which of the two closing motions fits. Stopping uses frames 2 and 11, a change of pace
    // 5 and 14.
    if (frame == 2 || frame == 11) {
        if (nextMotion == TessukMotion::Idle) {
            currentMotion = frame == 2 ? TessukMotion::WalkToIdle2 : TessukMotion::WalkToIdle;
            // Stopping is complete with this motion, so the request is cleared. The Turn case
            // below keeps its request for M_Idle.
            nextMotion = -1;
        } else if (nextMotion == TessukMotion::Turn) {
            currentMotion = frame == 2 ? TessukMotion::WalkToIdle : TessukMotion::WalkToIdle2;
        }
    } else if (frame == 5 || frame == 14) {
        MoveSound(1, this);
        CheckCameraEdge(1);
        if (nextMotion == TessukMotion::Run) {
            currentMotion = frame == 5 ? TessukMotion::WalkToRun2 : TessukMotion::WalkToRun;
            nextMotion = -1;
        } else if (nextMotion == TessukMotion::Sneak) {
            currentMotion = frame == 5 ? TessukMotion::WalkToSneak : TessukMotion::WalkToSneak2;
            nextMotion = -1;
        }
    }
}

void Tessuk::M_Turn()
{
    if (!CheckFloor()) {
        return;
    }
    if (anim.frameIndex == 0) {
        MoveSound(9, this);
    }
    if (LastFrame()) {
        // The picture is flipped at the end because the turning animation is drawn for the old
        // direction.
        anim.flags ^= AnimFlag::FlipX;
        ToIdle();
    }
}

// The mood's palette is set every frame and put back at the end. A speech begun with SpeechNoise
// off stays unheard on the event board; its end switches the flag on again, so the silence lasts
// for that one speech.
void Tessuk::M_Speak()
{
    if (!CheckFloor()) {
        return;
    }
    SetPalette(mood);
    if (flagsA & TessukFlagA::SpeechNoise) {
        EventBoard_Post(Event::Noise, this);
        EventBoard_Post(Event::SuspiciousNoise, this);
    }
    if (LastFrame()) {
        flagsA |= TessukFlagA::SpeechNoise;
        SetPalette(0);
        ToIdle();
    }
}

void Tessuk::M_IdleToWalk()
{
    Noise();
    if (WallAhead()) {
        ToIdle();
        return;
    }
    // Walk is set before the step so that running off the floor can still replace it with
    // WalkOffEdge.
    if (LastFrame()) {
        currentMotion = TessukMotion::Walk;
    }
    MoveOnFloor();
}

void Tessuk::M_WalkToIdle()
{
    Noise();
    if (WallAhead()) {
        ToIdle();
        return;
    }
    MoveOnFloor();
    if (anim.frameIndex == 0) {
        MoveSound(1, this);
    }
    // Skipped if the step has left the floor, since ToIdle would cancel the fall.
    if (LastFrame() && (currentMotion == TessukMotion::WalkToIdle || currentMotion == TessukMotion::WalkToIdle2)) {
        CheckCameraEdge(1);
        ToIdle();
    }
}

void Tessuk::M_Chisel()
{
    if (!CheckFloor()) {
        return;
    }
    // The frame counter's parity lets through some of the strokes, those whose last frame falls on
    // an odd count.
    if (LastFrame() && (gFrameCounter & 1) && InCamera()) {
        Sfx_Play(91, 0, scale);
        const int32_t side = Math_FixedMul(kFixed(18), scale);
        const int32_t at = (FacesLeft() ? x - side : x + side) + kFixed(drawOffsetX);
        new (std::nothrow) SparkBurst(at, y - Math_FixedMul(kFixed(3), scale), scale, 9, 0, 255, 0);
    }
    if (!LastFrame()) {
        return;
    }
    switch (nextMotion) {
    case -1: break;
    // The request is kept, so the worker goes through ChiselStop to Crouch and M_Crouch then
    // stands it up. For Crouch the goal is reached after ChiselStop, and the request is cleared.
    case TessukMotion::Idle: currentMotion = TessukMotion::ChiselStop; break;
    case TessukMotion::Crouch:
        currentMotion = TessukMotion::ChiselStop;
        nextMotion = -1;
        break;
    default:
        currentMotion = nextMotion;
        nextMotion = -1;
        break;
    }
}

void Tessuk::M_ChiselStart()
{
    if (CheckFloor() && LastFrame()) {
        currentMotion = TessukMotion::Chisel;
    }
}

// One pass ends in Crouch, so the brain has to ask again for each further pass.
void Tessuk::M_Scrub()
{
    if (!CheckFloor()) {
        return;
    }
    if (InCamera()) {
        if (anim.frameIndex == 2) {
            Sfx_Play(71, 0, kFixedOne);
        } else if (anim.frameIndex == 6) {
            Sfx_Play(72, 0, kFixedOne);
        }
    }
    if (LastFrame()) {
        currentMotion = TessukMotion::Crouch;
    }
}

// The crouched counterpart of M_Idle: standing, chiselling and ducking get their lead-in motion,
// and other requests, such as Scrub, start as they are.
void Tessuk::M_Crouch()
{
    if (!CheckFloor()) {
        return;
    }
    switch (nextMotion) {
    case -1: return;
    case TessukMotion::Idle: currentMotion = TessukMotion::CrouchToStand; break;
    case TessukMotion::Chisel: currentMotion = TessukMotion::ChiselStart; break;
    case TessukMotion::Duck: currentMotion = TessukMotion::DuckStart; break;
    default: currentMotion = nextMotion; break;
    }
    nextMotion = -1;
}

void Tessuk::M_CrouchTurn()
{
    if (CheckFloor() && LastFrame()) {
        anim.flags ^= AnimFlag::FlipX;
        currentMotion = TessukMotion::Crouch;
    }
}

void Tessuk::M_WalkToRun()
{
    Noise();
    PaceChange(4, TessukMotion::WalkToRun2, TessukMotion::Run, 8);
}

void Tessuk::M_Run()
{
    Noise();
    if (GetOffscreenSide() == CameraSide(0)) {
        EventBoard_Post(Event::SuspiciousNoise, this);
    }
    if (WallAhead()) {
        KnockBack();
        return;
    }
    MoveOnFloor();
    if (currentMotion != TessukMotion::Run) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    // A jump can start at any of the four fixed frames, 0, 4, 8 or 12, while stopping, slowing and
    // turning wait for 4 or 12.
    if (frame == 0 || frame == 8) {
        CheckCameraEdge(1);
        if (nextMotion == TessukMotion::RunJump) {
            currentMotion = TessukMotion::RunJumpStart;
            nextMotion = -1;
        }
    } else if (frame == 4 || frame == 12) {
        MoveSound(2, this);
        CheckCameraEdge(1);
        switch (nextMotion) {
        case TessukMotion::Idle:
            currentMotion = TessukMotion::RunStop;
            nextMotion = -1;
            MoveSound(4, this);
            break;
        case TessukMotion::Walk:
            currentMotion = frame == 4 ? TessukMotion::RunToWalk : TessukMotion::RunToWalk2;
            nextMotion = -1;
            break;
        case TessukMotion::RunTurn:
            currentMotion = TessukMotion::RunTurn;
            nextMotion = -1;
            MoveSound(4, this);
            break;
        case TessukMotion::RunJump:
            currentMotion = TessukMotion::RunJumpStart;
            nextMotion = -1;
            break;
        default: break;
        }
    }
}

void Tessuk::M_RunToWalk()
{
    Noise();
    PaceChange(9, TessukMotion::RunToWalk2, TessukMotion::Walk, 9);
}

// Brakes for the length of the animation; any speed left at its last frame is dropped by ToIdle.
void Tessuk::M_RunStop()
{
    Noise();
    if (WallAhead()) {
        KnockBack();
        return;
    }
    Decelerate(kRunBraking);
    if (currentMotion == TessukMotion::RunStop && LastFrame()) {
        MoveSound(1, this);
        CheckCameraEdge(1);
        ToIdle();
    }
}

void Tessuk::M_RunTurn()
{
    Noise();
    if (WallAhead()) {
        KnockBack();
        return;
    }
    Decelerate(kRunBraking);
    if (currentMotion == TessukMotion::RunTurn && LastFrame()) {
        CheckCameraEdge(1);
        // The worker still faces the old way, so the new speed is the opposite of ahead.
        // M_RunTurnToRun flips the picture at its end, and from then on facing and speed agree
        // again.
        vx = -Ahead(BlockPart(this, 4));
        currentMotion = TessukMotion::RunTurnToRun;
    }
}

void Tessuk::M_RunTurnToRun()
{
    Noise();
    if (WallAhead()) {
        ToIdle();
        return;
    }
    MoveOnFloor();
    if (currentMotion == TessukMotion::RunTurnToRun && LastFrame()) {
        anim.flags ^= AnimFlag::FlipX;
        currentMotion = TessukMotion::Run;
    }
}

// Neither this motion nor those leading from or to it post a Noise event, unlike walking and
// running; that is what makes sneaking quiet.
void Tessuk::M_Sneak()
{
    if (WallAhead()) {
        KnockBack();
        return;
    }
    MoveOnFloor();
    if (currentMotion != TessukMotion::Sneak) {
        return;
    }
    const int16_t frame = anim.frameIndex;
    if ((frame == 3 || frame == 13) && nextMotion == TessukMotion::Idle) {
        currentMotion = frame == 3 ? TessukMotion::SneakToIdle : TessukMotion::SneakToIdle2;
        nextMotion = -1;
    } else if (frame == 6 || frame == 16) {
        MoveSound(3, this);
        CheckCameraEdge(1);
        if (nextMotion == TessukMotion::Walk) {
            currentMotion = frame == 6 ? TessukMotion::SneakToWalk : TessukMotion::SneakToWalk2;
            nextMotion = -1;
        }
    }
}

// From one pace to another (walk, run, sneak): at the end of the short motion the long one takes over, from its
// start for the first kind or continued at the given frame for the second.
void Tessuk::PaceChange(int16_t speedDivisor, int16_t second, int16_t next, int16_t continueFrame)
{
    // Set anew each frame, so the new pace applies from the first frame of the change.
    vx = Ahead(BlockPart(this, speedDivisor));
    if (LastFrame()) {
        if (currentMotion == second) {
            // The frame given matches the second half of the long cycle: 8 for a run, 9 for a walk
            // and 10 for a sneak, the same distances as between the paired frames at which those
            // motions take requests.
            ContinueAs(next, continueFrame);
        } else {
            currentMotion = next;
        }
    }
    // Tested after the next motion has been chosen, so that a wall overrides it with Idle and no
    // step is made.
    if (WallAhead()) {
        ToIdle();
        return;
    }
    MoveOnFloor();
}

void Tessuk::M_WalkToSneak()
{
    PaceChange(10, TessukMotion::WalkToSneak2, TessukMotion::Sneak, 10);
}

void Tessuk::M_SneakToWalk()
{
    PaceChange(9, TessukMotion::SneakToWalk2, TessukMotion::Walk, 9);
}

void Tessuk::M_IdleToSneak()
{
    if (LastFrame()) {
        currentMotion = TessukMotion::Sneak;
    }
    if (WallAhead()) {
        ToIdle();
        return;
    }
    MoveOnFloor();
}

void Tessuk::M_SneakToIdle()
{
    MoveOnFloor();
    if ((currentMotion == TessukMotion::SneakToIdle || currentMotion == TessukMotion::SneakToIdle2) && LastFrame()) {
        CheckCameraEdge(1);
        ToIdle();
    }
}

void Tessuk::M_IdleToRun()
{
    if (LastFrame()) {
        currentMotion = TessukMotion::Run;
    }
    Noise();
    if (WallAhead()) {
        ToIdle();
        return;
    }
    MoveOnFloor();
}

// Runs up with plain steps of x, without following the floor line. At the last frame it notes the
// floor height before y changes, then leaves platform and floor. At full scale the rise is 9.6 +
// 7.8 + 6.0 + 4.2 + 2.4 + 0.6 = 30.6 units before gravity turns it.
void Tessuk::M_RunJumpStart()
{
    Noise();
    x += vx;
    if (anim.frameIndex == 0) {
        MoveSound(11, this);
    }
    if (LastFrame()) {
        lastFloorY = y;
        vx = Ahead(Math_FixedMul(kJumpVx, scale));
        vy = -Math_FixedMul(kJumpVy, scale);
        y += vy;
        LeavePlatform();
        floorLine = nullptr;
        currentMotion = TessukMotion::RunJump;
    }
}

// The flight ignores collision lines and is ended by RescueTest alone: by rescue, or by turning
// into a Fall if the portal is gone, which then makes its first falling step in the same frame.
void Tessuk::M_RunJump()
{
    Noise();
    if (anim.frameIndex == 5) {
        Sfx_PlayPitched(17, 40, 2400, scale);
    }
    RescueTest();
    if (flags & ObjectFlag::Dead) {
        return;
    }
    if (currentMotion != TessukMotion::RunJump) {
        FallStepMotion();
        return;
    }
    vy += Math_FixedMul(kGravity, scale);
    x += vx;
    y += vy;
}

// The blow lands at frame 5, and only in an angry or furious mood; in others the gesture is
// harmless. It reaches one Block() ahead and looks for Kiv first, then for another worker. The
// creature flag is checked before the cast.
void Tessuk::M_Slap()
{
    SetPalette(mood);
    if (anim.frameIndex == 5 && (mood == TessukMood::Angry || mood == TessukMood::Furious)) {
        const int32_t ax = x + Ahead(Block());
        const int32_t ay = y - kFixed(5);
        AnimatedObject* target = FindObjectOfTypeAt(int16_t(ObjectType::Kiv), Fx16(ax), Fx16(ay));
        if (!target) {
            target = FindObjectOfTypeAt(int16_t(ObjectType::Tessuk), Fx16(ax), Fx16(ay));
        }
        if (target && target != this && (target->flags & ObjectFlag::IsCreature)) {
            static_cast<Creature*>(target)->TakeDamage(this);
        }
    }
    if (LastFrame()) {
        SetPalette(0);
        ToIdle();
    }
}

void Tessuk::M_JumpUpStart()
{
    if (LastFrame()) {
        lastFloorY = y;
        vy = -Math_FixedMul(kFixed(8), scale);
        y += vy;
        LeavePlatform();
        floorLine = nullptr;
        currentMotion = TessukMotion::JumpUpRise;
    }
}

void Tessuk::M_JumpUpRise()
{
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Lines other than floors are ignored, so the jump goes on until it comes down on one.
    if (!FallStep(&line, &hx, &hy, kGravity) || !IsFloorType(line)) {
        return;
    }
    x = hx.raw();
    // Adding a half before cutting off the fraction rounds to the nearest unit: 99.6 becomes 100
    // and 99.4 becomes 99.
    y = kFixed(Whole(hy.raw() + kFixedOne / 2));
    CheckCameraEdge(1);
    floorLine = line;
    currentMotion = TessukMotion::JumpUpLand;
    BoardPlatformNear(5, 5);
}

void Tessuk::M_Land()
{
    // JumpUpLand shares this function but skips the floor check.
    if (currentMotion == TessukMotion::Land && !CheckFloor()) {
        return;
    }
    if (anim.frameIndex == 2) {
        MoveSound(currentMotion == TessukMotion::Land && restoreMotion == TessukMotion::Fall ? 5 : 6, this);
    }
    if (LastFrame()) {
        ToIdle();
    }
}

void Tessuk::M_Shrug()
{
    if (LastFrame()) {
        currentMotion = TessukMotion::ShrugEnd;
    }
}

// Has no end of its own: the worker lies there until a motion is requested, and without health it
// ignores requests.
void Tessuk::M_KnockForward()
{
    if (anim.frameIndex == 12) {
        StepOnMines();
    }
    if (anim.frameIndex == 4) {
        MoveSound(13, this);
    }
    if (anim.frameIndex == 7 && LoudLevel()) {
        Kiv_PlayMoveSound(6, 80, -200, this);
    }
    if (nextMotion != -1 && health > 0) {
        currentMotion = nextMotion;
        nextMotion = -1;
    }
}

void Tessuk::M_KnockedDown()
{
    if (anim.frameIndex == 12) {
        StepOnMines();
    }
    Noise();
    if (anim.frameIndex == 7 && LoudLevel()) {
        Kiv_PlayMoveSound(6, 80, -200, this);
    }
    if (!floorLine) {
        FallStepMotion();
        // A landing picks Land or KnockForward, but the knock-down has to play out first, so both
        // are turned back. After a deadly landing health is 0, and the worker doesn't get up.
        if (currentMotion == TessukMotion::Land || currentMotion == TessukMotion::KnockForward) {
            currentMotion = TessukMotion::KnockedDown;
        }
        return;
    }
    if (LastFrame() && health > 0) {
        currentMotion = TessukMotion::KnockedDownGetUp;
    }
}

void Tessuk::M_GetUp()
{
    if (!CheckFloor()) {
        return;
    }
    Noise();
    if (LastFrame()) {
        ToIdle();
    }
}

void Tessuk::M_WalkOffEdge()
{
    // Fall is set before the step, so that a landing in this same frame replaces it.
    if (LastFrame()) {
        currentMotion = TessukMotion::Fall;
    }
    FallStepMotion();
}

void Tessuk::M_Fall()
{
    FallStepMotion();
}

void Tessuk::M_Chant()
{
    if (gFrameCounter % 4 == 0 && gTessukLinks.chantPuff) {
        gTessukLinks.chantPuff(Fx16(x), Fx16(y), scale);
    }
    // Restarts the chant, more softly than M_Idle began it, whenever the sequence has run out, so
    // the sound lasts as long as the motion.
    if (!Sound_IsSequencePlaying(11)) {
        Sound_PlaySequenceStereo(11, 1, 50, 50);
    }
    if (nextMotion == TessukMotion::Idle && LastFrame()) {
        Sound_StopSequence(11);
        currentMotion = TessukMotion::ChantEnd;
        nextMotion = -1;
    }
}

void Tessuk::M_DuckStart()
{
    if (LastFrame()) {
        currentMotion = TessukMotion::Duck;
    }
}

// Holds the pose until Crouch is requested; other requests stay pending.
void Tessuk::M_Duck()
{
    if (LastFrame() && nextMotion == TessukMotion::Crouch) {
        nextMotion = -1;
        currentMotion = TessukMotion::DuckEnd;
    }
}

void Tessuk::M_DuckEnd()
{
    if (LastFrame()) {
        currentMotion = TessukMotion::Crouch;
    }
}

void Tessuk::M_Cower()
{
    if (anim.frameIndex == 1) {
        MoveSound(9, this);
    }
    if (LastFrame()) {
        currentMotion = TessukMotion::Duck;
        // Drops whatever was requested while cowering, so Duck waits for a fresh request.
        nextMotion = -1;
    }
}

void Tessuk::M_HurtSelf()
{
    if (anim.frameIndex == 5 && health > 0) {
        PlayHurtVoice();
        health -= kHurtSelfDamage;
        if (health <= 0) {
            Kiv_PlayVoice(9, 0, 1000, this);
            MoveSound(7, this);
            EventBoard_Post(Event::TessukDied, this);
            StartDying(TessukMotion::KnockForward);
            // Returning here keeps a pending request from replacing the death motion with Idle.
            return;
        }
    }
    // Breaks off without waiting for the last frame. Speak4 stays pending and M_Idle starts it
    // next.
    if (nextMotion == TessukMotion::Idle || nextMotion == TessukMotion::Speak4) {
        ToIdle();
    }
}

void Tessuk::M_WheelStart()
{
    // Slides the drawn picture onto the worker's real position by one unit a frame, so an offset
    // of 3 is gone after three frames. M_WheelEnd slides it back to homeDrawOffset in the same
    // way.
    if (drawOffsetX > 0) {
        --drawOffsetX;
    } else if (drawOffsetX < 0) {
        ++drawOffsetX;
    }
    if (!LastFrame()) {
        return;
    }
    // Looks for the wheel 50 scaled units above the feet and keeps its id rather than a pointer.
    // If none is found, the turning motion starts all the same.
    if (AnimatedObject* wheel =
            FindObjectOfTypeAt(int16_t(ObjectType::WorkWheel), Fx16(x), Fx16(y - Math_FixedMul(kFixed(50), scale)))) {
        if (gTessukLinks.startWheel) {
            gTessukLinks.startWheel(wheel);
        }
        wheelId = wheel->id;
    }
    currentMotion = TessukMotion::TurnWheel;
}

// Ignores requests other than Idle, and lets go of the wheel before the closing motion begins.
void Tessuk::M_TurnWheel()
{
    if (nextMotion != TessukMotion::Idle) {
        return;
    }
    LetGoOfWheel();
    currentMotion = TessukMotion::WheelEnd;
    nextMotion = -1;
}

void Tessuk::M_WheelEnd()
{
    if (drawOffsetX > homeDrawOffset) {
        --drawOffsetX;
    } else if (drawOffsetX < homeDrawOffset) {
        ++drawOffsetX;
    }
    if (LastFrame()) {
        ToIdle();
    }
}
