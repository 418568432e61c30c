/*
 * Holds what every carried item shares: its place in the inventory count, the flight arithmetic,
 * glints and expiry, riding on platforms, and the common head of the save record. The count
 * follows the object's lifetime, so the destructor gives it back unless Consume or a failed making
 * has set used first. Restoring takes two stages: ReadRecordHead fills the fields and sets
 * JustRestored, and RefindSavedLine later turns the saved line type back into a pointer. Positions
 * and speeds are 16.16 fixed point, with y growing downwards.
 */
#include "hero/items/Throwable.h"

#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/Platform.h"
#include "hero/items/ThrowableInventory.h"

namespace {

constexpr int32_t kOne = 0x10000;

} // namespace

Throwable::Throwable(int16_t count_, int16_t resourceSlotCount) : Creature(resourceSlotCount), count(count_) {}

Throwable::~Throwable()
{
    // An item with a count of 0 stands for one: it is what the hero threw himself.
    if (!used && gThrowableInventory) {
        gThrowableInventory->Remove(count ? count : 1);
    }
}

void Throwable::Consume()
{
    flags |= ObjectFlag::Dead;
    // Keeps the destructor from taking the count off the inventory, since the item now belongs to
    // whoever picked it up.
    used = 1;
}

void Throwable::OnCameraChange()
{
    if (gMapManager.nextLevel != gMapManager.level || gMapManager.nextPath != gMapManager.path) {
        flags |= ObjectFlag::Dead;
    }
}

bool Throwable::IsBelowPath() const
{
    return gMapManager.pathInfo && (y >> 16) > gMapManager.pathInfo->bottom;
}

void Throwable::SetTakeBox()
{
    const int32_t bw = Grid_BlockWidth(scale);
    // With a block 25 units wide at x 100, the box runs from 87.5 to 112.5.
    takeRect[0] = x - bw / 2;
    takeRect[1] = y - bw;
    takeRect[2] = x + bw / 2;
    takeRect[3] = y;
}

void Throwable::BoardPlatformBelow(bool trapDoorsToo)
{
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Looks 20 units up and down for a line on the item's own layer; anything but a platform line
    // ends the search.
    if (!gCollisionLines || !gPlatformList ||
        !gCollisionLines->Raycast(Fx16(x), Fx16(y - 20 * kOne), Fx16(x), Fx16(y + 20 * kOne), &line, &hx, &hy,
                                  layer == 1 ? 15u : 240u) ||
        !line || (line->type != 32 && line->type != 36)) {
        return;
    }
    for (int16_t i = 0; i < gPlatformList->count; ++i) {
        auto* p = static_cast<Platform*>(gPlatformList->items[i]);
        if (!p || (p->type != uint16_t(ObjectType::Lift) &&
                   (!trapDoorsToo || p->type != uint16_t(ObjectType::TrapDoor)))) {
            continue;
        }
        const ObjectBox box = p->GetBoundingBox(1);
        // The platform's bottom must lie below the item, which rules out one overhead. The first
        // match takes it.
        if ((x >> 16) > box.left && (x >> 16) < box.right && box.bottom > (y >> 16)) {
            p->AddRider(this);
            platformId = p->id;
            return;
        }
    }
}

void Throwable::FlightMove(int32_t gravity)
{
    previousX = x;
    previousY = y;
    vy += gravity;
    x += vx;
    y += vy;
}

void Throwable::TestObjects(OverlapCallback callback, int16_t down)
{
    ObjectBox box = GetBoundingBox(1);
    box.top = int16_t(box.top + down);
    box.bottom = int16_t(box.bottom + down);
    ForEachOverlapping(box, gObjectList, 1, callback);
}

void Throwable::BounceOff(const AnimatedObject* other)
{
    const ObjectBox box = other->GetBoundingBox(1);
    const int32_t px = previousX >> 16;
    // The previous x decides the side, and the step along that axis is undone before the speed
    // turns: falling at 6, the item goes back up 6 and leaves at -3.
    if (px >= box.left && px <= box.right) {
        y -= vy;
        vy = -vy / 2;
    } else {
        x -= vx;
        vx = -vx / 2;
    }
}

void Throwable::Glint(bool onPlatform)
{
    if (gFrameCounter > glintFrame && !onPlatform) {
        Effect_SpawnDimFlare(x + scale, y - 7 * scale, 0x4CCC, 36); // a small flare just above it
        // The next glint falls due 60 to 75 frames from now, so items lying together do not flash
        // in step.
        glintFrame = gFrameCounter + 60 + gRandomTable[gRandomIndex++] % 16;
    }
}

void Throwable::ExpireOutOfSight(int32_t frames)
{
    // Each frame in view pushes the deadline on, so the count restarts whenever the item is seen.
    if (gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        expiryFrame = gFrameCounter + frames;
    }
    if (gFrameCounter > expiryFrame) {
        flags |= ObjectFlag::Dead;
    }
}

void Throwable::RefindSavedLine()
{
    floorLine = nullptr;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // -1 was saved for an item on no line; it keeps a null floorLine.
    if (savedLineType != -1 && gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y - 10 * kOne), Fx16(x), Fx16(y + 10 * kOne), &line, &hx, &hy,
                                 LineType_Mask(uint32_t(savedLineType))) &&
        line) {
        floorLine = line;
        // Puts the item exactly on the line it was found on.
        x = hx.raw();
        y = hy.raw();
    }
    savedLineType = 0;
}

ThrowableSaveHead Throwable::RecordHead(uint16_t classBits, const CollisionLine* line) const
{
    ThrowableSaveHead h;
    h.type = type;
    h.originalId = originalId;
    h.x = x;
    h.y = y;
    h.vx = vx;
    h.vy = vy;
    h.scale = scale;
    h.path = path;
    h.level = level;
    // Bits 1, 2, 4 and 8 stand for visible, drawable, looping and takeable.
    h.bits = uint16_t(((anim.flags & AnimFlag::Visible) ? 1 : 0) | (Has(ObjectFlag::Drawable) ? 2 : 0) |
                      ((anim.flags & AnimFlag::Loop) ? 4 : 0) | (Has(ObjectFlag::HeroCanTake) ? 8 : 0) | classBits);
    h.platformId = platformId;
    h.lineType = line ? int16_t(line->type) : int16_t(-1);
    h.count = count;
    return h;
}

uint16_t Throwable::ReadRecordHead(const ThrowableSaveHead& h)
{
    originalId = h.originalId;
    x = h.x;
    y = h.y;
    vx = h.vx;
    vy = h.vy;
    scale = h.scale;
    path = h.path;
    level = h.level;
    // The layer is not in the record; it follows from the scale. 0xC000 is 0.75, so full size goes
    // in front and half size behind.
    layer = scale > 0xC000 ? 1 : 0;
    // Needs the position and scale read above.
    SetTakeBox();
    const uint16_t bits = h.bits;
    anim.flags = uint16_t((anim.flags & ~(AnimFlag::Visible | AnimFlag::Loop)) | ((bits & 1) ? AnimFlag::Visible : 0) |
                          ((bits & 4) ? AnimFlag::Loop : 0));
    // Drawable stays as made: the sprite's lists are left by it, and an item is always drawn.
    flags = uint16_t((flags & ~ObjectFlag::HeroCanTake) | ((bits & 8) ? ObjectFlag::HeroCanTake : 0));
    creatureFlags |= CreatureFlag::JustRestored;
    savedLineType = h.lineType;
    count = h.count;
    return bits;
}

Throwable* Throwable_Made(Throwable* item)
{
    if (!item || !item->Has(ObjectFlag::ConstructionFailed)) {
        return item;
    }
    // Must precede the delete: the destructor would otherwise take off a count that Give removes
    // itself.
    item->used = 1;
    if (!item->Has(ObjectFlag::Dead)) {
        delete item;
    }
    return nullptr;
}

Throwable* Throwable_From(GameObject* object)
{
    return dynamic_cast<Throwable*>(object);
}
