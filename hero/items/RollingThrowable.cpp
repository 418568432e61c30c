/*
 * Moves bones and rocks through their life, one state step per Update. Throw starts the flight as
 * Tossed or Thrown; FlightStep bounces the item off floors, ceilings and walls until it either
 * starts to roll or, for a thrown rock, drops out. RollStep follows floorLine to a grid line and
 * leaves the item Resting, or sends it back to flight when the line ends. Removal is by the Dead
 * flag, set here and acted on elsewhere. Saving stores the line's type instead of the pointer, so
 * the first Update after a restore has to find the line again before any state step runs.
 */
#include "hero/items/RollingThrowable.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CreatureShadow.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/Platform.h"
#include "hero/items/Throwables.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kOne = 0x10000;
// Positions and speeds are 16.16 fixed point: this is 1 + 655/65536, about 1.01 units per frame
// each frame, against a bone's 1.
constexpr int32_t kRockGravity = 0x1028F;
constexpr int32_t kFallLimit = 30 * kOne;

int32_t WholeFloor(int32_t v)
{
    return v >> 16;
}

bool IsFloorType(uint8_t t)
{
    // 32 and 36 are the types BoardPlatformBelow takes for a platform's line.
    return t == 0 || t == 4 || t == 32 || t == 36;
}

bool IsMine(const GameObject* o)
{
    return o->type == uint16_t(ObjectType::LandMine) || o->type == uint16_t(ObjectType::PatternMine);
}

} // namespace

RollingThrowable::RollingThrowable(ObjectType objectType, int32_t atX, int32_t atY, int16_t count_, uint32_t animId,
                                   int32_t animSet, int16_t maxWidth, int16_t maxHeight)
    : Throwable(count_, 0)
{
    // Set before anything else, since IsBone, and with it every difference between the two kinds,
    // reads it.
    type = uint16_t(objectType);
    // The art may not be loaded on this path yet; it has to be in the heap before AttachResource
    // asks for it.
    if (!ResourceHeap_Find(kAnim, animId, 0, 0)) {
        Throwables_LoadForPath(level, path);
    }
    ResourceHandle art = AttachResource(kAnim, animId);
    if (!InitAnimation(animSet, maxWidth, maxHeight, art, 1, 1)) {
        return;
    }
    // Unseen and out of the hero's reach until Throw shows it and RollStep lets it be taken.
    anim.flags &= uint16_t(~(AnimFlag::SemiTransparent | AnimFlag::Visible));
    flags &= uint16_t(~ObjectFlag::HeroCanTake);
    x = previousX = atX;
    y = previousY = atY;
    vx = vy = 0;
    if (IsBone()) {
        hitFlags = 0;
        expiryFrame = gFrameCounter + 300;
    }
    shadow = new (std::nothrow) CreatureShadow();
}

int32_t RollingThrowable::Gravity() const
{
    return IsBone() ? kOne : kRockGravity;
}

void RollingThrowable::Throw(int32_t throwVx, int32_t throwVy)
{
    vx = throwVx;
    vy = throwVy;
    anim.flags |= AnimFlag::Visible;
    state = count ? BoneState::Tossed : BoneState::Thrown;
}

void RollingThrowable::BounceSound()
{
    // Called before bounceCount goes up, so successive floor bounces give 80, 60, 40, and 40 from
    // then on.
    Sfx_Play(26, int16_t(std::max(40, 80 - 20 * bounceCount)), kOne);
    EventBoard_Post(Event::Noise, this);
    EventBoard_Post(Event::SuspiciousNoise, this);
}

void RollingThrowable::FlightStep()
{
    // Tests the speed left by the previous step. A thrown rock does not normally get here that
    // fast, because ThrownStep has already moved it to DroppingOut; bones and tossed rocks are
    // removed.
    if (vy > kFallLimit) {
        flags |= ObjectFlag::Dead;
    }
    FlightMove(Gravity());
    if (!gCollisionLines) {
        return;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const bool front = layer == 1;
    // The ray runs from the old position to the new one, so a fast item cannot skip a line between
    // them. The masks pick types 0 and 3 in front, 4 and 7 behind: floors and ceilings.
    if (gCollisionLines->Raycast(Fx16(previousX), Fx16(previousY), Fx16(x), Fx16(y), &line, &hx, &hy,
                                 front ? 9u : 144u) &&
        line) {
        if (IsFloorType(line->type) && vy > 0) {
            if (!IsBone()) {
                if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
                    return; // a floor out of sight does not hold a rock
                }
                // Ends a thrown rock's bouncing. One that lands at 8 units per frame leaves at -4,
                // comes back to a level floor slower than 5 and falls through. Its position stays
                // past the floor, and DropStep tests no lines.
                if (state == BoneState::Thrown && vy < 5 * kOne) {
                    state = BoneState::DroppingOut;
                    return;
                }
            }
            // Too slow to bounce again. A bone landing at 1.5 leaves at -0.75; gravity makes that
            // 0.25 on the next step, and it starts rolling.
            if (vy < kOne && (IsBone() || state == BoneState::Tossed)) {
                // The hit point, also on a slope, so that the roll follows the line itself.
                y = hy.raw();
                vy = 0;
                state = BoneState::Rolling;
                floorLine = line;
                // RollStep does not brake below one unit per frame, it waits for a grid line. An
                // item with no sideways speed would never reach one, so it gets at least one unit,
                // to the right when vx is 0.
                if (std::abs(vx) < kOne) {
                    vx = vx < 0 ? -kOne : kOne;
                }
                return;
            }
            // 6553 is a tenth of a unit: a bone is set down just above the line, a rock right on
            // it.
            y = IsBone() ? hy.raw() - 6553 : hy.raw();
            // Both speeds halve: landing with vx 6 and vy 8 gives 3 and -4.
            vy = -vy / 2;
            vx = vx / 2;
            BounceSound();
            ++bounceCount;
        } else if ((line->type == 3 || line->type == 7) && vy < 0) {
            // A ceiling leaves vx alone and does not count as a bounce, so it does not soften
            // later sounds.
            y = hy.raw();
            vy = -vy / 2;
            BounceSound();
        }
    }
    line = nullptr;
    // Walls get a second ray, cast to the position the floor or ceiling may just have corrected.
    if (gCollisionLines->Raycast(Fx16(previousX), Fx16(previousY), Fx16(x), Fx16(y), &line, &hx, &hy,
                                 front ? 6u : 96u) &&
        line) {
        const bool faceRight = line->type == 1 || line->type == 5;
        const bool faceLeft = line->type == 2 || line->type == 6;
        // A wall turns only what moves into its face. After the turn the item moves away, so the
        // same wall cannot flip it back.
        if ((faceRight && vx < 0) || (faceLeft && vx > 0)) {
            vx = -vx / 2;
            x = hx.raw();
            y = hy.raw();
            BounceSound();
        }
    }
}

void RollingThrowable::TestAll()
{
    // Moves the tested box 5 units down, except for a bone on the back layer.
    TestObjects(static_cast<OverlapCallback>(&RollingThrowable::HitObject), !IsBone() || layer == 1 ? 5 : 0);
}

// Returns 1 to go on to the next overlapping object and 0 to stop, so at most one object is hit
// per step.
int16_t RollingThrowable::HitObject(AnimatedObject* other)
{
    if (other == this || !other->Has(ObjectFlag::HitByThrowables)) {
        return 1;
    }
    if (IsBone()) {
        // A bone strikes one ordinary object in its life; after that only mines still react to it.
        if ((hitFlags & 1) && !IsMine(other)) {
            return 1;
        }
        const auto* controlled = dynamic_cast<const AnimatedObject*>(gControlledCharacter);
        if (other->type == uint16_t(ObjectType::SecurityOrb) && controlled && other->layer != controlled->layer) {
            return 1;
        }
    }
    const ObjectBox box = other->GetBoundingBox(1);
    // The previous x tells the side: if it was already within the object's width, the item came
    // from above or below.
    const int32_t px = WholeFloor(previousX);
    if (!IsBone()) {
        BounceOff(other);
    } else if (px >= box.left && px <= box.right) {
        // From above or below: only a falling bone turns.
        if (vy > 0) {
            // A bone falling at 8 turns to -4 and is lifted by 4, half of the step it just made.
            vy = -vy / 2;
            y += vy;
        }
    } else {
        // Takes back the sideways step first, so the bone leaves from where it was before the
        // overlap.
        x -= vx;
        vx = -vx / 2;
    }
    // The item's speed has already been turned when the object is told.
    other->OnThrowableHit(this);
    Sfx_Play(24, 80, kOne);
    if (IsBone()) {
        hitFlags |= 1;
        if (IsMine(other)) {
            flags |= ObjectFlag::Dead;
        }
    }
    return 0;
}

void RollingThrowable::ThrownStep()
{
    FlightStep();
    TestAll();
    if (IsBone()) {
        if (IsBelowPath()) {
            flags |= ObjectFlag::Dead;
        }
    } else if (vy > kFallLimit) {
        // Leaves the flight before FlightStep's own speed limit would remove the rock, so that it
        // keeps falling until the camera no longer sees it.
        state = BoneState::DroppingOut;
    }
}

void RollingThrowable::RollStep()
{
    if (IsBone()) {
        TestAll();
        if (IsWallAhead(5 * kOne, vx)) {
            vx = -vx;
        }
    }
    if (std::abs(vx) < kOne) {
        // Items rest only within one unit of a grid line. Below one unit per frame a step cannot
        // jump over that two-unit window, so the item rolls on at constant speed until it gets
        // there.
        const int32_t line = Grid_SnapX(scale, WholeFloor(x)) * kOne;
        if (std::abs(x - line) <= kOne) {
            vx = 0;
            SetTakeBox();
            flags |= ObjectFlag::HeroCanTake;
            state = BoneState::Resting;
            anim.flags &= uint16_t(~AnimFlag::Loop);
            glintFrame = gFrameCounter;
            if (IsBone()) {
                BoardPlatformBelow(true);
            }
            return;
        }
    } else {
        // 655 is about 0.01 unit per frame; a bone at half scale brakes twice as hard, 1310. From
        // exactly 1 unit, one frame of friction is enough to start the search for a grid line.
        const int32_t friction = IsBone() ? Math_FixedDiv(655, scale) : 655;
        vx = vx > 0 ? std::max(0, vx - friction) : std::min(0, vx + friction);
    }
    // A restored item whose line was not found again has no floorLine and also goes back to flight
    // here.
    CollisionLine* next = floorLine ? MoveAlongLine(floorLine, Fx16(vx)) : nullptr;
    floorLine = next;
    if (!next) {
        // Off the end of the line: it falls.
        anim.flags |= AnimFlag::Loop;
        state = BoneState::Thrown;
    }
}

void RollingThrowable::RestStep()
{
    Platform* platform = Platform_FromId(platformId);
    if (IsBone()) {
        ExpireOutOfSight(300);
    }
    Glint(platform != nullptr);
}

void RollingThrowable::DropStep()
{
    vy += Gravity();
    x += vx;
    y += vy;
    // A rock also counts as seen while the point 240 units below it is in view, so one above the
    // screen lives to fall through it.
    const bool seen = gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0) ||
                      (!IsBone() && gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y + 240 * kOne), 0));
    if (!seen) {
        flags |= ObjectFlag::Dead;
    }
}

void RollingThrowable::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (creatureFlags & CreatureFlag::JustRestored) {
        creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
        // Has to come before the switch: RollStep would take a missing floorLine for the end of
        // the line.
        RefindSavedLine();
        // The platform it lay on is not in the record: a lift or trap door below carries it again.
        if (IsBone() && state == BoneState::Resting) {
            BoardPlatformBelow(true);
        }
    }
    switch (state) {
    case BoneState::Tossed: FlightStep(); break;
    case BoneState::Thrown: ThrownStep(); break;
    case BoneState::Rolling: RollStep(); break;
    case BoneState::Resting: RestStep(); break;
    case BoneState::DroppingOut: DropStep(); break;
    default: break;
    }
    // Whatever misses every floor leaves the world and gives its count back, so the givers give again.
    if ((state == BoneState::Tossed || state == BoneState::Thrown || state == BoneState::DroppingOut) &&
        IsBelowPath()) {
        flags |= ObjectFlag::Dead;
    }
}

namespace {

// 16.16 holds whole values just short of 32768, so 30000 plus a step of 256 cannot overflow.
constexpr int32_t kRestoreReach = 30000 * kOne;
constexpr int32_t kRestoreSpeed = 256 * kOne;

} // namespace

bool ThrowableRecord_IsSound(const uint8_t* record, size_t size, size_t recordSize, ObjectType objectType,
                             int16_t lastState)
{
    // The second size test covers the shared start read below, whatever recordSize the caller
    // passes.
    if (!record || size < recordSize || size < SaveLayout_Size<ThrowableSaveStart>()) {
        return false;
    }
    const ThrowableSaveStart saved = SaveLayout_Read<ThrowableSaveStart>(record);
    const ThrowableSaveHead& h = saved.head;
    if (h.type != uint16_t(objectType)) {
        return false;
    }
    auto within = [](int32_t v, int32_t bound) { return v >= -bound && v <= bound; };
    // The lower scale bound also keeps RollStep's division by scale away from zero. A line type of
    // -1 means no line.
    return within(h.x, kRestoreReach) && within(h.y, kRestoreReach) && within(h.vx, kRestoreSpeed) &&
           within(h.vy, kRestoreSpeed) && h.scale >= kOne / 4 && h.scale <= 2 * kOne && h.count >= 0 &&
           saved.state >= 0 && saved.state <= lastState && h.lineType >= -1 && h.lineType < 64;
}

int32_t RollingThrowable::WriteSaveRecord(uint8_t* b)
{
    RollingThrowableSaveRecord r;
    // 16 is the first bit above the four that RecordHead uses itself.
    r.head = RecordHead(uint16_t(IsBone() && (hitFlags & 1) ? 16 : 0), floorLine);
    r.state = state;
    r.bounceCount = bounceCount;
    r.previousX = previousX;
    r.previousY = previousY;
    if (IsBone()) {
        // A bone's record is the rock's 56 bytes followed by the four of expiryFrame.
        SaveLayout_Write(BoneSaveRecord{r, expiryFrame}, b);
        return kBoneRecordSize;
    }
    SaveLayout_Write(r, b);
    return kRockRecordSize;
}

bool RollingThrowable::ReadRecord(const RollingThrowableSaveRecord& r, RollingThrowable* item)
{
    if (!Throwable_Made(item)) {
        return false;
    }
    item->ReadRecordHead(r.head);
    // The glint time is not in the record, so it starts again from the current frame.
    item->glintFrame = gFrameCounter;
    item->state = r.state;
    item->bounceCount = r.bounceCount;
    item->previousX = r.previousX;
    item->previousY = r.previousY;
    return true;
}

static_assert(SaveLayout_Size<RollingThrowableSaveRecord>() == kRockRecordSize);
static_assert(SaveLayout_Size<BoneSaveRecord>() == kBoneRecordSize);
