// Creatures: registration in the creature list, falling, probes, floor search and platform boarding,
// placement after a camera change, bird-portal search and camera following of the controlled character.
#include "engine/core/Creature.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/EngineCalls.h"
#include "engine/core/Math.h"
#include "engine/services/MechanismServices.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/Platform.h"

namespace {

// Motions of the hero that the placement on level 2, path 2 looks at.
constexpr int16_t kKivMotionCrouch = 17;
constexpr int16_t kKivMotionRoll = 23;
// A camera cell is 375 x 260 world units.
constexpr int32_t kCellWidth = 375;
constexpr int32_t kCellHeight = 260;

bool IsPlatformLine(const CollisionLine* line)
{
    return line && (line->type == uint8_t(LineType::Platform) || line->type == uint8_t(LineType::BgPlatform));
}

// Takes raw 16.16 coordinates. A miss without collision lines leaves outX and outY untouched, so
// callers read them only after a hit.
int16_t Cast(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CollisionLine** outLine, Fixed16* outX, Fixed16* outY,
             uint32_t mask)
{
    if (outLine) {
        *outLine = nullptr;
    }
    if (!gCollisionLines) {
        return 0;
    }
    return int16_t(gCollisionLines->Raycast(Fx16(x1), Fx16(y1), Fx16(x2), Fx16(y2), outLine, outX, outY, mask));
}

} // namespace

int16_t Creature_AlwaysFalse()
{
    return 0;
}

Platform* Platform_FromId(int32_t id)
{
    if (id == -1 || !gObjectIds || !gPlatformList) {
        return nullptr;
    }
    GameObject* object = gObjectIds->Find(id);
    // Ids are looked up afresh every frame; only an object that is still one of the platforms counts.
    for (int16_t i = 0; object && i < gPlatformList->count; ++i) {
        if (!gPlatformList->items[i]) {
            break;
        }
        // The downcast is valid only because the object was found among the platforms.
        if (gPlatformList->items[i] == object) {
            return static_cast<Platform*>(object);
        }
    }
    return nullptr;
}

Creature::Creature(int16_t resourceSlotCount) : AnimatedObject(resourceSlotCount)
{
    if (gCreatureList) {
        gCreatureList->Push(this);
    }
    flags |= ObjectFlag::IsCreature;
}

Creature::~Creature()
{
    Platform* platform = Platform_FromId(platformId);
    if (gCreatureList) {
        gCreatureList->Remove(this);
    }
    if (platform) {
        platform->RemoveRider(this);
        platformId = -1;
    }
    if (pendingLoads != 0) {
        EngineCall_LoaderCancelAll();
    }
    // The pad must never drive a deleted character.
    if (gControlledCharacter == this) {
        ControlledCharacter_HandBack();
        // HandBack picks the hero, so when the hero himself is being deleted the pointer can still
        // name this object and has to be cleared.
        if (gControlledCharacter == this) {
            gControlledCharacter = nullptr;
        }
    }
}

// This and the two masks below choose the lines a cast can meet: layer 1 takes the plain set,
// every other layer the Bg set.
uint32_t Creature::SolidMask() const
{
    return layer == 1 ? kLineMaskSolid : kLineMaskBgSolid;
}

uint32_t Creature::FloorMask() const
{
    return layer == 1 ? kLineMaskFloor : kLineMaskBgFloor;
}

uint32_t Creature::WallMask() const
{
    return layer == 1 ? kLineMaskWalls : kLineMaskBgWalls;
}

// The flag is raised even when motion equals the current one, so setting the same motion again
// counts as a change.
void Creature::SetMotion(int16_t motion)
{
    currentMotion = motion;
    creatureFlags |= CreatureFlag::MotionChanged;
}

// Moves one step and reports whether a line was met. On a hit, x and y already hold the end of the
// step; the contact point is in outX and outY for the caller to apply. outLine must not be null.
int16_t Creature::FallStep(CollisionLine** outLine, Fixed16* outX, Fixed16* outY, int32_t gravity)
{
    // Gravity and the fall limit both follow scale: gravity 1.0 at scale 0x8000 adds 0.5, and the
    // speed stops at 10 instead of 20.
    vy += Math_FixedMul(scale, gravity);
    const int32_t limit = Math_FixedMul(scale, kFixed(20));
    if (vy > limit) {
        vy = limit;
    }
    const int32_t oldX = x;
    const int32_t oldY = y;
    x += vx;
    y += vy;
    // Casting the whole way from the old position keeps a fast fall from passing through a thin
    // line.
    if (Cast(oldX, oldY, x, y, outLine, outX, outY, SolidMask())) {
        return 1;
    }
    int32_t dy = vy;
    if (type == uint16_t(ObjectType::Tessuk) && vy >= 0 && vy < kFixed(4)) {
        dy = kFixed(4);
    }
    // One step further down only platforms count, so a creature lands on a moving top in time.
    if (Cast(x, y, x + vx, y + dy, outLine, outX, outY, FloorMask()) && IsPlatformLine(*outLine)) {
        return 1;
    }
    *outLine = nullptr;
    // The hero is also tested 10 scaled units higher, which finds walls that end above the path of
    // his position. Only wall lines count here.
    if (static_cast<const void*>(this) == static_cast<const void*>(gHero)) {
        const int32_t raise = Math_FixedMul(kFixed(10), scale);
        return Cast(oldX, oldY - raise, x, y - raise, outLine, outX, outY, WallMask());
    }
    return 0;
}

// The sign of distance gives the side, negative being left. Neither length is scaled here, so
// callers do it beforehand.
int16_t Creature::IsWallAhead(int32_t height, int32_t distance) const
{
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    return Cast(x, y - height, x + distance, y - height, &line, &hx, &hy, WallMask());
}

int16_t Creature::IsGapAhead(int16_t direction, int16_t blocks) const
{
    const int32_t reach = blocks * Grid_BlockWidth(scale);
    // The probe starts from the snapped column, so it stands whole blocks away however far x is
    // off the grid. Direction 1 is left, any other value right.
    const int32_t column = kFixed(Grid_SnapX(scale, Whole(x))) + (direction == 1 ? -reach : reach);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    return Cast(column, y - kFixed(4), column, y + kFixed(4), &line, &hx, &hy, SolidMask()) ? 0 : 1;
}

// Callback for ForEachOverlapping. The cast is unchecked, so the walked list must hold nothing but
// platforms, as gPlatformList does in RefindFloor. Returning 1 lets the walk go on.
int16_t Creature::TryBoardPlatform(AnimatedObject* other)
{
    const ObjectBox box = other->GetBoundingBox(1);
    const int32_t wx = Whole(x);
    if (box.left <= wx && wx <= box.right && Whole(y) <= box.bottom) {
        static_cast<Platform*>(other)->AddRider(this);
        platformId = other->id;
    }
    return 1;
}

void Creature::RefindFloor(int16_t distance)
{
    Platform* platform = Platform_FromId(platformId);
    if (!floorLine) {
        return;
    }
    // The old platform is left before the probe and boarded again below if it is still underfoot,
    // so a creature that moved off is no longer carried.
    if (platform) {
        platformId = -1;
        platform->RemoveRider(this);
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (!Cast(x, y - kFixed(distance), x, y + kFixed(distance), &line, &hx, &hy, SolidMask())) {
        floorLine = nullptr;
        return;
    }
    floorLine = line;
    // Has to come before GetBoundingBox, which reads y.
    y = hy.raw();
    if (IsPlatformLine(line)) {
        ObjectBox area = GetBoundingBox(1);
        // A standing creature's box may end just above the platform's. Shifting it 5 down lets
        // them meet: bottom 200 misses a top of 203, 205 reaches it.
        area.top = int16_t(area.top + 5);
        area.bottom = int16_t(area.bottom + 5);
        ForEachOverlapping(area, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
    }
}

void Creature::PlaceAfterPathChange(const CreatureEntry& entry)
{
    const int32_t oldY = y;
    switch (entry.kind) {
    case 1: {
        int16_t width = 0, height = 0;
        anim.GetImageSize(&width, &height);
        // The remainder keeps the place within the cell: x 800 is 50 into its 375-unit cell, so
        // entry.x 1125 gives 1175.
        x = kFixed(entry.x + Whole(x) % kCellWidth);
        y = kFixed(entry.y + 236 + height);
        break;
    }
    case 2:
        x = kFixed(entry.x + Whole(x) % kCellWidth);
        y = kFixed(entry.y + 4);
        break;
    case 3:
        x = kFixed(Grid_BlockToX(scale, Grid_BlocksPerCamera(scale) - 1) + entry.x);
        y = kFixed(entry.y + Whole(y) % kCellHeight);
        break;
    case 4:
        x = kFixed(Grid_BlockToX(scale, 1) + entry.x);
        y = kFixed(entry.y + Whole(y) % kCellHeight);
        break;
    default:
        break;
    }
    x = kFixed(Grid_SnapX(scale, Whole(x)));

    const bool hero = static_cast<const void*>(this) == static_cast<const void*>(gHero);
    // A crouching or rolling hero gets a fixed spot here, with speed and floor line cleared and no
    // floor probe.
    if (hero && gMapManager.level == 2 && gMapManager.path == 2 &&
        (currentMotion == kKivMotionCrouch || currentMotion == kKivMotionRoll)) {
        floorLine = nullptr;
        vx = vy = 0;
        x = kFixed(1011);
        y = kFixed(784);
    } else if (floorLine) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (Cast(x, y - kFixed(40), x, y + kFixed(40), &line, &hx, &hy, FloorMask())) {
            floorLine = line;
            y = hy.raw();
        } else {
            floorLine = nullptr;
        }
    } else {
        // In the air the height above the last floor is kept. If y goes from 460 to 720,
        // lastFloorY goes from 500 to 760; a floor found at 770 moves y to 730, again 40 above it.
        lastFloorY += y - oldY;
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        if (Cast(x, lastFloorY - kFixed(40), x, lastFloorY + kFixed(40), &line, &hx, &hy, FloorMask())) {
            y += hy.raw() - lastFloorY;
        }
    }

    // anim.scale still holds the size last drawn, scale the new one. Speed follows size: vx 2.0
    // becomes 4.0 when growing and 1.0 when shrinking. This must run before Render copies scale,
    // or the change goes unnoticed.
    if (scale == 0x10000 && anim.scale == 0x8000) {
        vx = Math_FixedMul(vx, kFixed(2));
    } else if (scale == 0x8000 && anim.scale == 0x10000) {
        vx = Math_FixedMul(vx, 0x8000);
    }
}

GameObject* Creature::FindPortalAhead(int16_t blocks)
{
    const int32_t reach = Math_FixedMul(Grid_BlockWidth(scale), kFixed(blocks));
    const int32_t heightWindow = Math_FixedMul(scale, kFixed(10));
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (!object) {
            break;
        }
        if (object->type != uint16_t(ObjectType::BirdPortal)) {
            continue;
        }
        PortalFields portal{};
        if (!gMechanismServices.portalFields || !gMechanismServices.portalOpenEdges ||
            !gMechanismServices.portalFields(object, &portal)) {
            continue;
        }
        bool ahead;
        // A portal to the left needs side 0 and a creature facing left, one to the right side 1
        // and facing right. A portal at exactly x counts as right.
        if (portal.x < x) {
            ahead = portal.side == 0 && int64_t(x) - portal.x <= reach && FacesLeft();
        } else {
            ahead = portal.side == 1 && int64_t(portal.x) - x <= reach && !FacesLeft();
        }
        const int64_t dy = int64_t(y) - portal.y;
        // portalOpenEdges comes last, so only a portal that passed the place tests is asked.
        // Success also changes this creature's own draw layer.
        if (ahead && (dy < 0 ? -dy : dy) < heightWindow && gMechanismServices.portalOpenEdges(object, 1)) {
            anim.layer = scale == 0x10000 ? 30 : 11;
            return object;
        }
    }
    return nullptr;
}

void Creature::FollowCamera()
{
    if (gControlledCharacter != this) {
        return;
    }
    // Being outside the view is not enough: the creature must also move outwards, so one coming
    // back in does not turn the camera away.
    switch (GetOffscreenSide()) {
    case CameraSide::Above:
        if (vy < 0) {
            gMapManager.RequestCameraChange(EdgeDirection::Up, this, -1);
        }
        break;
    case CameraSide::Below:
        if (vy > 0) {
            gMapManager.RequestCameraChange(EdgeDirection::Down, this, -1);
        }
        break;
    case CameraSide::Left:
        if (vx < 0) {
            gMapManager.RequestCameraChange(EdgeDirection::Left, this, -1);
        }
        break;
    case CameraSide::Right:
        if (vx > 0) {
            gMapManager.RequestCameraChange(EdgeDirection::Right, this, -1);
        }
        break;
    default:
        break;
    }
}

int16_t Creature::CheckCameraEdge(int16_t snap)
{
    int16_t cameraX = 0, cameraY = 0;
    gMapManager.GetCameraOrigin(&cameraX, &cameraY);
    int32_t sx = Grid_SnapX(scale, Whole(x));
    if (snap) {
        // A wall line off the grid may stand between the creature and its nearest column: keep to the column on
        // this side of it, or the snap carries the creature through the wall.
        if (sx != Whole(x) && IsWallAhead(Math_FixedMul(kFixed(20), scale), kFixed(sx) - x)) {
            sx += Whole(Grid_BlockWidth(scale)) * (sx > Whole(x) ? -1 : 1);
        }
        x = kFixed(sx);
    }
    EdgeDirection direction;
    // Looking or moving outwards is enough, so a creature leaving backwards also counts.
    if (sx < cameraX && (FacesLeft() || vx < 0)) {
        direction = EdgeDirection::Left;
    } else if (sx > cameraX + kCameraViewWidth && (!FacesLeft() || vx > 0)) {
        direction = EdgeDirection::Right;
    } else {
        return 0;
    }
    // A creature without the pad gets 0 and requests nothing, though its x may have been snapped
    // already.
    if (gControlledCharacter != this || !gMapManager.RequestCameraChange(direction, this, -1)) {
        return 0;
    }
    // Render skips objects whose level or path differs from the map manager's, so both are taken
    // over once the change is accepted.
    level = gMapManager.level;
    path = gMapManager.path;
    return 1;
}
