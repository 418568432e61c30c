// The Zubble's 19 motions: sleeping and waking, standing, crawling along its floor, turning, falling and landing,
// the tongue climb to a ledge, the lash, the swing of a hanging Zubble, the fatal fall and the meal.
#include "creatures/zubble/Zubble.h"

#include "effects/Bird.h"
#include "effects/BloodSpray.h"
#include "effects/SnoreZ.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"
#include "engine/world/records/HoistRecord.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Distance per crawl frame in 16.16 fixed point, before scaling. The seven entries add up to about
// 25.0 units, so at one tick per frame a full cycle covers 25 units, with frame 3 fastest (4.99)
// and frame 6 slowest (2.23).
constexpr int32_t kZubbleSpeedTable[7] = {0x3D61F, 0x35E6C, 0x4B033, 0x4FD09, 0x293D1, 0x34FB7, 0x23AAD};
constexpr int32_t kFallGravity = 117964;  // 1.8
constexpr int32_t kFallSideLimit = 234057; // 3.57
constexpr int32_t kClimbPull = 45875;     // 0.7
// Taken off kClimbPull for each count of climbDamping. At 15 counts a little upward pull is left
// (45875 - 44235); from 16 the sum turns negative and would push the Zubble down.
constexpr int32_t kClimbDampStep = 2949;  // 0.045

// Types 4 and 36 stand beside 0 and 32 because M_Fall casts with different line bits for each
// scale.
bool IsFloorType(uint8_t t)
{
    return t == 0 || t == 4 || t == 32 || t == 36;
}

bool IsPlatformLine(const CollisionLine* line)
{
    return line && (line->type == 32 || line->type == 36);
}

} // namespace

// Runs one motion per call. A motion that changes currentMotion only hands over on the next call,
// so the rest of its own body still runs unless it returns.
void Zubble::MotionStep()
{
    if (currentMotion < 0 || currentMotion >= kZubbleMotionCount) {
        currentMotion = ZubbleMotion::Stand;
    }
    const ZubbleMotionFn motion = kZubbleMotionTable[currentMotion];
    (this->*motion)();
}

// Consumes nextMotion, where -1 means nothing is queued. An out-of-range request is dropped and
// currentMotion stays, which keeps the table index in MotionStep valid.
bool Zubble::TakeNext()
{
    if (nextMotion < 0 || nextMotion >= kZubbleMotionCount) {
        nextMotion = -1;
        return false;
    }
    currentMotion = nextMotion;
    nextMotion = -1;
    return true;
}

// Common exit of most motions. It discards any queued motion as well as the velocity, so a request
// that must survive has to be taken before this call.
void Zubble::StandStill()
{
    CheckCameraEdge(1);
    fallDrag = vx = vy = 0;
    currentMotion = ZubbleMotion::Stand;
    nextMotion = -1;
    // The wait is 120 ticks plus a random share; a random value of 128 adds 30, giving 150.
    standTimer = gFrameCounter + 120 + Zubble_Random() * 60 / 256;
}

// Handles only Turn and Crawl, the two requests that M_Stand does not pass straight to TakeNext.
// Returns 1 when the motion changed.
int16_t Zubble::StartMoving()
{
    if (nextMotion == ZubbleMotion::Turn) {
        currentMotion = ZubbleMotion::Turn;
        nextMotion = -1;
        return 1;
    }
    if (nextMotion == ZubbleMotion::Crawl) {
        vx = Ahead(Block() / 7);
        // A blocked crawl is cancelled through StandStill, which also clears nextMotion, so the
        // TakeNext that follows in M_Stand finds nothing to start.
        if (WallAhead(Ahead(Block())) || IsBlockedAhead(1)) {
            StandStill();
            return 0;
        }
        currentMotion = ZubbleMotion::Crawl;
        nextMotion = -1;
        return 1;
    }
    return 0;
}

// Leaves vx alone, so sideways speed carries into the fall. lastFloorY must be taken before y
// moves, because M_Fall measures the drop from it.
void Zubble::StartFall()
{
    fallDrag = 0;
    lastFloorY = y;
    floorLine = nullptr;
    currentMotion = ZubbleMotion::Fall;
}

// Shifts the bounding box 5 units down so that it overlaps a platform lying just under the feet,
// then offers each overlapping platform to TryBoardPlatform.
void Zubble::BoardPlatform()
{
    ObjectBox box = GetBoundingBox(1);
    box.top = int16_t(box.top + 5);
    box.bottom = int16_t(box.bottom + 5);
    ForEachOverlapping(box, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
}

// Moves by vx along the current line and keeps platformId in step with it. When the line runs out,
// a patrolling Zubble turns round and any other goes over the edge. Callers must recheck
// currentMotion afterwards.
void Zubble::FollowFloor()
{
    if (!floorLine) {
        StartFall();
        return;
    }
    const int32_t oldX = x, oldY = y;
    CollisionLine* oldLine = floorLine;
    if (CollisionLine* line = MoveAlongLine(floorLine, Fx16(vx))) {
        floorLine = line;
        if ((LineType_Mask(line->type) & FloorMask()) != 0) {
            // Stepping from a platform onto plain floor removes the rider; stepping the other way
            // boards. Moving between two platform lines changes nothing here.
            if (platformId != -1 && !IsPlatformLine(line)) {
                if (Platform* platform = Platform_FromId(platformId)) {
                    platform->RemoveRider(this);
                }
                platformId = -1;
            } else if (platformId == -1 && IsPlatformLine(line)) {
                BoardPlatform();
            }
        }
        return;
    }
    if (brainIndex != ZubbleBrain::Patrol) {
        LeavePlatform();
        fallDrag = 0;
        lastFloorY = y;
        x = oldX + vx;
        floorLine = nullptr;
        currentMotion = ZubbleMotion::Fall;
        return;
    }
    // MoveAlongLine found no further floor, so position and line go back to their values before
    // the step and the turn takes place on the ledge.
    x = oldX;
    y = oldY;
    floorLine = oldLine;
    vx = 0;
    currentMotion = ZubbleMotion::Turn;
}

// Shared by M_Sleep and M_Hang. Acting only on every fourth tick limits repeats while frame 0 or 4
// stays up.
void Zubble::SleepSounds()
{
    if ((gFrameCounter & 3) != 0) {
        return;
    }
    if (anim.frameIndex == 0) {
        PlaySound(3);
    } else if (anim.frameIndex == 4) {
        PlaySound(4);
        if (InView()) {
            new (std::nothrow) SnoreZ(x + Ahead(Scaled(kFixed(10))), y - Scaled(kFixed(20)), anim.layer, scale);
        }
    }
}

void Zubble::M_Sleep()
{
    if (TakeNext()) {
        return;
    }
    SleepSounds();
}

// Sets state 2 on every live SnoreZ in the object list, on each tick of the motion, so one spawned
// just before waking is reached too. The follow-up motion must be queued by the last frame.
void Zubble::M_WakeUp()
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o) {
            break;
        }
        if (o->type == uint16_t(ObjectType::SnoreZ) && !o->Has(ObjectFlag::Dead)) {
            static_cast<SnoreZ*>(o)->state = 2;
        }
    }
    if (LastFrame()) {
        TakeNext();
        PlaySound(6);
    }
}

void Zubble::M_LieDown()
{
    if (LastFrame()) {
        TakeNext();
    }
}

void Zubble::M_Stand()
{
    if (!StartMoving()) {
        TakeNext();
    }
    // Looks for lost floor only on frame 0, and only if no other motion was just chosen. Three
    // short rays, 5 units apart, run from 5 above the feet to 1 below; one hit is enough to stay
    // standing.
    if (currentMotion == ZubbleMotion::Stand && anim.frameIndex == 0 && gCollisionLines) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        bool floor = false;
        for (int32_t dx : {-5, 0, 5}) {
            floor = floor || gCollisionLines->Raycast(Fx16(x + kFixed(dx)), Fx16(y - kFixed(5)), Fx16(x + kFixed(dx)),
                                                      Fx16(y + kFixed(1)), &line, &hx, &hy, FloorMask());
        }
        if (!floor) {
            StartFall();
        }
    }
}

void Zubble::M_Crawl()
{
    if (anim.frameIndex > 6) {
        anim.SetFrame(0);
    }
    // Keeps the index inside the seven-entry speed table even if the frame is negative.
    const int16_t frame = int16_t(std::clamp<int16_t>(anim.frameIndex, 0, 6));
    vx = Ahead(Scaled(kZubbleSpeedTable[frame]));
    if (WallAhead(Ahead(Block()))) {
        StandStill();
        return;
    }
    FollowFloor();
    // FollowFloor may have switched to Fall or Turn; going on could overwrite that with CrawlStop
    // or a queued motion.
    if (currentMotion != ZubbleMotion::Crawl) {
        return;
    }
    if (frame == 4) {
        PlaySound(14);
    }
    // Queued motions wait for frame 6, so a crawl is left only at the end of its cycle.
    // edgeChecked limits the camera check to once per visit to that frame, however many ticks it
    // lasts.
    if (frame != 6) {
        edgeChecked = 0;
        return;
    }
    if (!edgeChecked) {
        edgeChecked = 1;
        CheckCameraEdge(1);
    }
    if (nextMotion == ZubbleMotion::Stand) {
        currentMotion = ZubbleMotion::CrawlStop;
        nextMotion = -1;
    } else if (nextMotion != -1) {
        TakeNext();
    }
}

void Zubble::M_Sniff()
{
    if (anim.frameIndex == 0) {
        PlaySound(0);
    }
    if (LastFrame()) {
        StandStill();
    }
}

void Zubble::M_Turn()
{
    if (LastFrame()) {
        anim.flags ^= AnimFlag::FlipX;
        StandStill();
    }
}

void Zubble::M_TurnAndCrawl()
{
    // The sprite still faces the old way here, so the probe is negated to look where the crawl
    // will go.
    if (WallAhead(-Ahead(Block()))) {
        StandStill();
        return;
    }
    if (LastFrame()) {
        CheckCameraEdge(1);
        // The flip has to come before Ahead, which then gives vx the new direction.
        anim.flags ^= AnimFlag::FlipX;
        vx = Ahead(Block() / 7);
        currentMotion = ZubbleMotion::Crawl;
    }
}

void Zubble::M_CrawlStop()
{
    if (WallAhead(Ahead(Block())) || LastFrame()) {
        StandStill();
    }
}

// Adds gravity, bleeds off sideways speed by fallDrag without letting it cross zero, then casts a
// ray over the step to find floor or wall.
void Zubble::M_Fall()
{
    // Unscaled, speed grows 1.8 a tick and reaches the limit of 20 on the twelfth tick from rest.
    vy = std::min(vy + Scaled(kFallGravity), Scaled(kFixed(20)));
    vx = std::clamp(vx, -kFallSideLimit, kFallSideLimit);
    const int32_t drag = Scaled(fallDrag);
    if (vx > 0) {
        vx = std::max(0, vx - drag);
    } else if (vx < 0) {
        vx = std::min(0, vx + drag);
    }
    const int32_t oldX = x, oldY = y;
    x += vx;
    y += vy;
    if (!gCollisionLines) {
        return;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Full scale tests line bits 0 to 3, the other scale bits 4 to 7. M_PullUp uses the wall bits
    // of the same groups: 6 and 96.
    const uint32_t mask = scale == kFixedOne ? 15u : 240u;
    // Starts half a body height above the old position, so a line level with the feet is still
    // crossed.
    if (!gCollisionLines->Raycast(Fx16(oldX), Fx16(oldY - H() / 2), Fx16(x), Fx16(y), &line, &hx, &hy, mask) || !line) {
        return;
    }
    if (IsFloorType(line->type)) {
        x = hx.raw();
        y = hy.raw();
        floorLine = line;
        vx = vy = 0;
        CheckCameraEdge(1);
        if (IsPlatformLine(line)) {
            BoardPlatform();
        }
        // A drop of more than 15 body heights since lastFloorY kills. With H() at 20 units, 300
        // still lands and 301 is fatal. The 64-bit sums avoid overflow.
        currentMotion = int64_t(y) - lastFloorY > 15 * int64_t(H()) ? ZubbleMotion::FallDeath : ZubbleMotion::Land;
    } else if (line->type == 1 || line->type == 2 || line->type == 5 || line->type == 6) {
        // Backs off from the wall by one step, so vx must be cleared only after this line. The
        // fall itself goes on.
        x = hx.raw() - vx;
        y = hy.raw();
        CheckCameraEdge(1);
        vx = 0;
    }
}

void Zubble::M_Land()
{
    if (anim.frameIndex == 0) {
        PlaySound(9);
    }
    if (LastFrame()) {
        StandStill();
    }
}

// Slides one unit a tick away from the facing side on frames 0 to 3, then on the last frame
// prepares everything M_PullUp reads.
void Zubble::M_TongueToLedge()
{
    if (anim.frameIndex >= 0 && anim.frameIndex <= 3) {
        x += FacesLeft() ? kFixedOne : -kFixedOne;
    }
    if (!LastFrame()) {
        return;
    }
    // Must be cleared before the climb, or M_PullUp would go to PullUpLand at once.
    zubbleFlags &= uint16_t(~ZubbleFlag::Climbed);
    currentMotion = ZubbleMotion::PullUp;
    vx = 0;
    vy = -kFixedOne;
    // If a hoist of kind kHoistAtCameraTop lies one body height up in the anchor column, the climb
    // continues past it: a second hoist, sought two heights above its top, supplies the new
    // anchorY. Without one, anchorY stays.
    if (gPathData && gPathData->IsBound()) {
        const int32_t ax = std::max(0, kFixed(anchorX));
        const int32_t probeY = std::max(0, y - H());
        MapRecord first;
        for (MapRecord r = gPathData->FindRecordAt(nullptr, Fx16(ax), Fx16(probeY), Fx16(ax), Fx16(probeY)); r;
             r = gPathData->FindRecordAt(r, Fx16(ax), Fx16(probeY), Fx16(ax), Fx16(probeY))) {
            if (r.type() == MapRecordType::Hoist && RecordLayout_Read<HoistRecord>(r).kind == kHoistAtCameraTop) {
                first = r;
                break;
            }
        }
        if (first) {
            const int32_t upY = std::max(0, kFixed(first.rect().top) - 2 * H());
            for (MapRecord r = gPathData->FindRecordAt(nullptr, Fx16(ax), Fx16(upY), Fx16(ax), Fx16(upY)); r;
                 r = gPathData->FindRecordAt(r, Fx16(ax), Fx16(upY), Fx16(ax), Fx16(upY))) {
                if (r.type() == MapRecordType::Hoist) {
                    anchorY = r.rect().top;
                    break;
                }
            }
        }
    }
    climbHeight = y - kFixed(anchorY);
    lastFloorY = y;
    floorLine = nullptr;
    swingWidth = std::abs(x - kFixed(anchorX));
    // 64 and 192 are the two peaks of a 256-step sine, so the swing begins at its full width.
    swingPhase = FacesLeft() ? 192 : 64;
    climbDamping = 0;
    LashAtAnchor();
}

// Waits for the tongue, then accelerates upward while swinging about the anchor column. The tick
// that reaches anchorY only sets Climbed; the next one changes motion.
void Zubble::M_PullUp()
{
    if (IsTongueBusy()) {
        return;
    }
    if (zubbleFlags & ZubbleFlag::Climbed) {
        currentMotion = ZubbleMotion::PullUpLand;
        return;
    }
    vy -= Scaled(kClimbPull - climbDamping * kClimbDampStep);
    vy = std::max(vy, -kFixed(40));
    if (climbDamping > 0) {
        --climbDamping;
    }
    int32_t e = 0;
    // The swing narrows in proportion to the height left: with a width of 30 and half the climb to
    // go, the peak offset is 15. The test also prevents division by zero.
    if (climbHeight > 0) {
        const int64_t swing = int64_t(Math_Sin(swingPhase)) * swingWidth >> 16;
        e = int32_t(std::clamp<int64_t>(swing * (int64_t(y) - kFixed(anchorY)) / climbHeight, -kFixed(500),
                                        kFixed(500)));
    }
    const int32_t toX = kFixed(anchorX) + e;
    if (gCollisionLines) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        const uint32_t mask = scale == kFixedOne ? 6u : 96u;
        if (gCollisionLines->Raycast(Fx16(x), Fx16(y + vy - H() / 2), Fx16(toX), Fx16(y + vy), &line, &hx, &hy, mask) &&
            line) {
            const uint8_t p = swingPhase;
            if (line->type == 1 || line->type == 5) {
                PlaySound(9);
                if (p < 64 || p > 192) {
                    // Mirrors the phase about the peak, keeping the same offset but reversing the
                    // swing: 32 becomes 96, and both have the same sine.
                    swingPhase = uint8_t(-int32_t(p) - 128);
                }
            } else if (line->type == 2 || line->type == 6) {
                PlaySound(9);
                if ((p > 64 && p < 128) || (p > 128 && p < 192)) {
                    swingPhase = uint8_t(-int32_t(p) - 128);
                }
            }
        }
    }
    x = toX;
    // Sixteen ticks make one full swing; the 8-bit phase wraps by itself.
    swingPhase = uint8_t(swingPhase + 16);
    y += vy;
    if (y <= kFixed(anchorY)) {
        x = kFixed(anchorX);
        y = kFixed(anchorY);
        vy = 0;
        zubbleFlags |= ZubbleFlag::Climbed;
    }
}

// On frame 0 it looks for floor within 5 units of the ledge. If none is found, floorLine stays
// null from the climb and the floor test in M_Stand starts a fall.
void Zubble::M_PullUpLand()
{
    if (anim.frameIndex == 0) {
        WithdrawTongue();
        if (gCollisionLines) {
            CollisionLine* line = nullptr;
            Fixed16 hx, hy;
            if (gCollisionLines->Raycast(Fx16(x), Fx16(y - kFixed(5)), Fx16(x), Fx16(y + kFixed(5)), &line, &hx, &hy,
                                         FloorMask()) &&
                line) {
                floorLine = line;
                y = hy.raw();
            }
        }
        CheckCameraEdge(1);
    }
    if (LastFrame()) {
        StandStill();
    }
}

void Zubble::M_LashStart()
{
    const AnimatedObject* p = Prey();
    // Rechecked on every tick, so the lash is dropped if the hero becomes immune or invisible
    // before the grab.
    if (p && p->type == uint16_t(ObjectType::Kiv) &&
        (static_cast<const Kiv*>(p)->IsImmune() || IsInvisibleHero(p))) {
        StandStill();
        return;
    }
    if (LastFrame()) {
        GrabWithTongue();
        currentMotion = ZubbleMotion::LashHold;
    }
}

void Zubble::M_LashHold()
{
    const AnimatedObject* p = Prey();
    if (p && p->type == uint16_t(ObjectType::Kiv) &&
        (static_cast<const Kiv*>(p)->IsImmune() || IsInvisibleHero(p))) {
        // Here the tongue is already out and has to be pulled back before standing.
        RetractTongue();
        StandStill();
        return;
    }
    // Tested before the tongue state, so a queued Eat wins even on the tick the tongue finishes;
    // StandStill would discard it.
    if (nextMotion == ZubbleMotion::Eat) {
        TakeNext();
        return;
    }
    if (!IsTongueBusy()) {
        StandStill();
    }
}

void Zubble::M_FallDeath()
{
    // Lets the death effects and timer setup run once, since health is set to 0 below while the
    // motion keeps being called.
    if (health <= 0) {
        return;
    }
    new (std::nothrow) BloodSpray(x, y - kFixed(8), 0, -kFixed(5), scale, 50);
    PlaySound(12);
    PlaySound(7);
    health = 0;
    brainIndex = ZubbleBrain::Dying;
    zubbleFlags |= ZubbleFlag::DeathHandled;
    nextMotion = -1;
    brainTimer = gFrameCounter + 127;
    ReleaseHero();
}

// Sways up to 4 units either side of the anchor, one full swing in 128 ticks, until any motion is
// queued. The tongue is stopped before that motion takes over.
void Zubble::M_Hang()
{
    if (nextMotion != -1) {
        StopTongue();
        TakeNext();
        return;
    }
    SleepSounds();
    x = kFixed(anchorX) + 4 * Math_Sin(swingPhase) - kFixed(drawOffsetX);
    swingPhase = uint8_t(swingPhase + 2);
}

void Zubble::M_Eat()
{
    if (anim.frameIndex == 2) {
        PlaySound(2);
    } else if (anim.frameIndex == 15) {
        // Without a held hero this frame does nothing. The birds are shifted 15 scaled units to
        // the side the Zubble faces away from.
        if (heldHeroId != -1) {
            ReleaseHero();
            PlaySound(1);
            const int32_t side = FacesLeft() ? Scaled(kFixed(15)) : -Scaled(kFixed(15));
            for (int i = 0; i < 3; ++i) {
                if (Bird* bird = Bird::BirdAtPoint(5516, 41, 20, 60, x, y + kFixed(10), scale)) {
                    bird->x += side;
                    bird->scale = scale;
                }
            }
        }
    }
    if (LastFrame()) {
        StandStill();
    }
}

// Indexed directly by currentMotion, so the entries must stay in the numeric order of the
// ZubbleMotion values.
const ZubbleMotionFn kZubbleMotionTable[kZubbleMotionCount] = {
    &Zubble::M_Sleep,         &Zubble::M_WakeUp,   &Zubble::M_LieDown,    &Zubble::M_Stand,
    &Zubble::M_Crawl,         &Zubble::M_Sniff,    &Zubble::M_Turn,       &Zubble::M_TurnAndCrawl,
    &Zubble::M_CrawlStop,     &Zubble::M_Fall,     &Zubble::M_Land,       &Zubble::M_TongueToLedge,
    &Zubble::M_PullUp,        &Zubble::M_PullUpLand, &Zubble::M_LashStart, &Zubble::M_LashHold,
    &Zubble::M_FallDeath,     &Zubble::M_Hang,     &Zubble::M_Eat,
};
