/*
 * Gives bombs and mines their size, place, take box and creature test by writing straight into the
 * object passed in, with no state kept here. Size comes first, because the floor search uses the
 * object's floor mask and the take box its scale. Placing comes before the take box, whose corners
 * are worked out from x and y at that moment and do not follow later moves.
 */
#include "mechanisms/PlacedExplosive.h"

#include "engine/core/Math.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"

namespace {

bool Overlap(const ObjectBox& a, const ObjectBox& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

} // namespace

void PlacedExplosive_SetScale(AnimatedObject* object, bool half, int16_t fullLayer, int16_t halfLayer)
{
    object->scale = half ? kFixedOne / 2 : kFixedOne;
    object->layer = half ? 0 : 1;
    object->anim.layer = half ? halfLayer : fullLayer;
    object->anim.scale = object->scale;
}

void PlacedExplosive_ApplySize(Creature* object, int16_t size)
{
    PlacedExplosive_SetScale(object, size == 1, size == 0 ? 35 : 27, 16);
}

void PlacedExplosive_PlaceOnFloor(Creature* object, MapRect rect)
{
    // The middle is taken in whole units before the shift, so 100 and 125 give 112; shifting as
    // unsigned keeps negative positions well defined.
    object->x = int32_t(uint32_t((int32_t(rect.left) + int32_t(rect.right)) / 2) << 16);
    object->y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // With no line hit, y stays at the rectangle's top and floorLine is left as it was.
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(object->x), Fx16(object->y), Fx16(object->x), Fx16(object->y + 24 * kFixedOne),
                                 &line, &hx, &hy, object->FloorMask())) {
        object->y = hy.raw();
        object->floorLine = line;
    }
}

void PlacedExplosive_SetTakeBox(Creature* object)
{
    const int32_t block = Grid_BlockWidth(object->scale);
    object->takeRect[0] = object->x - block / 2;
    object->takeRect[1] = object->y - block;
    object->takeRect[2] = object->x + block / 2;
    object->takeRect[3] = object->y;
}

bool PlacedExplosive_CreatureStandsOn(const AnimatedObject* object, int16_t margin)
{
    const ObjectBox box = object->GetBoundingBox(1);
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c) {
            break;
        }
        if (!(c->creatureFlags & CreatureFlag::TriggersMines) || !(c->anim.flags & AnimFlag::Visible)) {
            continue;
        }
        const int32_t cx = Whole(c->x), cy = Whole(c->y);
        // With a box bottom of 200 and a margin of 5, a creature at y 204 can still count and one
        // at 205 cannot.
        if (cx > box.left && cx < box.right && cy < box.bottom + margin && Overlap(box, c->GetBoundingBox(1)) &&
            c->scale == object->scale) {
            return true;
        }
    }
    return false;
}

void PlacedExplosive_HoldBlowUpArt(GameObject* object, int16_t recordFlags)
{
    constexpr uint32_t kAnim = ResourceType_Make("Anim");
    // The bits switch art off: 0 attaches both, 1 only 576, 3 neither.
    if (!(recordFlags & 1)) {
        object->AttachResource(kAnim, 25);
    }
    if (!(recordFlags & 2)) {
        object->AttachResource(kAnim, 576);
    }
}
