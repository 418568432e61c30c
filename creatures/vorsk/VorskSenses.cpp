// What the Vorsk notices: prey it can see, a rival Vorsk, a Zubble within reach, what blocks its way, and the words
// it hears. "Gone" is not found or marked dead; "alive" is health above 0.
#include "creatures/vorsk/Vorsk.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "engine/world/records/SlamDoorRecord.h"
#include "hero/Kiv.h"

#include <cstdlib>

namespace {

// The creature of gCreatureList with that id, unless it is marked dead.
Creature* LiveCreature(int32_t id)
{
    if (id == -1 || !gCreatureList) {
        return nullptr;
    }
    // The first null entry ends the search, so the list has to be filled without gaps.
    for (int16_t i = 0; i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c) {
            break;
        }
        if (c->id == id) {
            return c->Has(ObjectFlag::Dead) ? nullptr : c;
        }
    }
    return nullptr;
}

// Box edges are in whole units while positions are fixed-point, so the middle is converted: edges
// 100 and 140 give kFixed(120).
int32_t BoxMiddle(const AnimatedObject* o)
{
    const ObjectBox b = o->GetBoundingBox(1);
    return kFixed((b.top + b.bottom) / 2);
}

bool IsPreyType(const Creature* c)
{
    switch (ObjectType(c->type)) {
    case ObjectType::TessukRecord:
    case ObjectType::Tessuk: return true;
    // Another Vorsk is prey only while it is possessed; otherwise it can only be a rival.
    case ObjectType::Vorsk: return (c->creatureFlags & CreatureFlag::Possessed) != 0;
    default: return c->type == kVorskExtraPreyType;
    }
}

} // namespace

Creature* Vorsk::Prey() const
{
    return LiveCreature(preyId);
}

Vorsk* Vorsk::Rival() const
{
    Creature* c = LiveCreature(rivalId);
    // The id alone does not prove the type, so it is checked before the cast.
    return c && c->type == uint16_t(ObjectType::Vorsk) ? static_cast<Vorsk*>(c) : nullptr;
}

bool Vorsk::IsFacingObject(const AnimatedObject* other) const
{
    // An object at exactly the same x is not faced from either side.
    return other && (FacesLeft() ? other->x < x : other->x > x);
}

// Measures along x only and needs a non-null object; callers check the height themselves.
int32_t Vorsk::DistanceTo(const AnimatedObject* other) const
{
    return std::abs(other->x - x);
}

bool Vorsk::HasLineOfSight(const AnimatedObject* object) const
{
    if (!gCollisionLines) {
        return true;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // Full scale tests the line types of bits 0-3, and other scales those of bits 4-7. The ray
    // runs between the two box middles, and a hit on one of these lines blocks the sight.
    const uint32_t mask = scale == kFixedOne ? 15u : 240u;
    return !gCollisionLines->Raycast(Fx16(x), Fx16(BoxMiddle(this)), Fx16(object->x), Fx16(BoxMiddle(object)), &line,
                                     &hx, &hy, mask);
}

bool Vorsk::WallBetween(const AnimatedObject* object) const
{
    return WallAt(object->x - x) != 0;
}

bool Vorsk::CanSee(const AnimatedObject* object) const
{
    if (!object || object->scale != scale) {
        return false;
    }
    if (object->type == uint16_t(ObjectType::Kiv)) {
        const int16_t motion = static_cast<const Creature*>(object)->currentMotion;
        // A hero on a ledge is judged by height alone, without the ray or the limit below.
        if (motion == KivMotion::HangOnLedge || motion == KivMotion::CatchLedge) {
            return IsAtSameHeight(object) != 0;
        }
    }
    // y grows downwards, so this drops whatever is 45 scaled units or more above. With y at 300
    // and 45 unscaled, an object at 255 is unseen and one at 256 goes on to the ray.
    if (object->y <= y - Scaled(kFixed(45)) || !HasLineOfSight(object)) {
        return false;
    }
    // A wall one block ahead hides only objects at the same height.
    return !IsAtSameHeight(object) || !WallAt(Ahead(Block()));
}

// The hero comes first, then the first match in list order, not the nearest. When nothing fits,
// preyId keeps its old value.
bool Vorsk::FindPrey()
{
    Kiv* hero = Kiv_Get();
    if (hero && hero->health > 0 && hero->scale == scale && !(hero->creatureFlags & CreatureFlag::Invisible) &&
        CanSee(hero) && !WallBetween(hero)) {
        preyId = hero->id;
        return true;
    }
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o) {
            break;
        }
        // The lookup by id shows that the object is a listed creature, which the cast below
        // depends on.
        if (o == this || o->Has(ObjectFlag::Dead) || !LiveCreature(o->id)) {
            continue;
        }
        auto* c = static_cast<Creature*>(o);
        if (IsPreyType(c) && c->health > 0 && c->scale == scale && CanSee(c) && !WallBetween(c)) {
            preyId = c->id;
            return true;
        }
    }
    return false;
}

bool Vorsk::FindRival()
{
    Vorsk* chosen[3] = {nullptr, nullptr, nullptr}; // rivals this one, without a rival, any other
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o) {
            break;
        }
        if (o == this || o->type != uint16_t(ObjectType::Vorsk) || o->Has(ObjectFlag::Dead)) {
            continue;
        }
        auto* v = static_cast<Vorsk*>(o);
        if ((v->creatureFlags & CreatureFlag::Possessed) || v->brain == VorskBrain::DieFade || !IsAtSameHeight(v) ||
            WallBetween(v) || !InCamera() || !v->InCamera()) {
            continue;
        }
        // The best rank wins whatever the list order: a Vorsk already set on this one beats an
        // earlier one without a rival. Within a rank the first found stays.
        const int rank = v->rivalId == id ? 0 : (v->rivalId == -1 ? 1 : 2);
        if (!chosen[rank]) {
            chosen[rank] = v;
        }
    }
    for (Vorsk* v : chosen) {
        if (v) {
            rivalId = v->id;
            return true;
        }
    }
    return false;
}

Creature* Vorsk::FindZubble() const
{
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c) {
            break;
        }
        // Both the Vorsk and the Zubble have to be in camera, and the first match is returned even
        // if another is closer.
        if (c->type == uint16_t(ObjectType::Zubble) && !c->Has(ObjectFlag::Dead) && c->health > 0 &&
            IsAtSameHeight(c) && DistanceTo(c) <= 3 * Block() && IsFacingObject(c) && !WallBetween(c) && InCamera() &&
            gMapManager.IsPointInCamera(c->level, c->path, Fx16(c->x), Fx16(c->y), 0)) {
            return c;
        }
    }
    return nullptr;
}

bool Vorsk::IsBlockedAhead(int32_t speed, bool withBounds) const
{
    // A speed of 5 units probes one block and tests for a wall at one and a half; a speed of 6
    // probes two and tests at three.
    const int32_t probe = std::abs(speed) > kFixed(5) ? 2 * Block() : Block();
    if (WallAt(Ahead(probe + probe / 2))) {
        return true;
    }
    if (!gPathData || !gPathData->IsBound()) {
        return false;
    }
    const int32_t wx = x >> 16, wy = y >> 16, reach = Ahead(probe) >> 16, up = Block() >> 16;
    // Ahead is negative when facing left, so the ends are sorted: x 500 with reach -25 searches
    // 475 to 500. The strip goes from one block above y down to y.
    const int32_t x1 = std::min(wx, wx + reach), x2 = std::max(wx, wx + reach);
    auto recordThere = [&](MapRecordType t) {
        return gPathData->FindRecordOfTypeAt(Units(x1), Units(wy - up), Units(x2), Units(wy), t);
    };
    if (const MapRecord r = recordThere(MapRecordType::SlamDoor)) {
        const SlamDoorRecord door = RecordLayout_Read<SlamDoorRecord>(r);
        if (door.BarsCreatures(SwitchTable_Get(door.switchId) != 0)) {
            return true;
        }
    }
    if (const MapRecord r = recordThere(MapRecordType::CreatureStop)) {
        const CreatureStopRecord stop = RecordLayout_Read<CreatureStopRecord>(r);
        // The record blocks only if it applies to the direction faced and its switch is set.
        if (stop.Stops(FacesLeft()) && SwitchTable_Get(stop.switchId)) {
            return true;
        }
    }
    return withBounds && recordThere(FacesLeft() ? MapRecordType::BoundLeft : MapRecordType::BoundRight);
}

// Each new ring position yields its word once. After that the result is -2, or -1 when the last
// word is itself -1. lastWordPos moves on before the camera test, so a word that comes while off
// camera is used up and reported as -1.
int16_t Vorsk::HeardWord()
{
    int16_t word = -2;
    if (gWordMemory) {
        if (gWordMemory->ringPos != lastWordPos) {
            lastWordPos = gWordMemory->ringPos;
            word = gWordMemory->lastWord;
        } else if (gWordMemory->lastWord == -1) {
            word = -1;
        }
    }
    return InCamera(1) ? word : int16_t(-1);
}

// The present position becomes the patrol home, while preyId and brainSubState keep their values.
void Vorsk::ToPatrol()
{
    brain = VorskBrain::Patrol;
    patrolHomeX = x;
}
