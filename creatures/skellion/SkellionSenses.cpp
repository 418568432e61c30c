// What the beast perceives: its prey, thrown meat, pack mates, the leader's words and the stops on its floor.
#include "creatures/skellion/Skellion.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/core/SwitchTable.h"
#include "engine/core/WordMemory.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "hero/Kiv.h"
#include "hero/items/Meat.h"

#include <cstdlib>

namespace {

// Asked only for a beast under control; the other branch of FindPrey looks for the hero alone.
bool IsPreyType(uint16_t type)
{
    switch (ObjectType(type)) {
    case ObjectType::Zubble:
    case ObjectType::Tessuk:
    case ObjectType::Grel:
    case ObjectType::Plimp: return true;
    default: return false;
    }
}

} // namespace

// Looks the id up anew on each call and checks type and Dead flag, so an id that no longer names
// live meat gives null and not a wrong cast.
Meat* Skellion::MeatObject() const
{
    GameObject* o = meatId != -1 && gObjectIds ? gObjectIds->Find(meatId) : nullptr;
    return o && o->type == uint16_t(ObjectType::Meat) && !o->Has(ObjectFlag::Dead) ? static_cast<Meat*>(o)
                                                                                      : nullptr;
}

// Sets targetId and returns 1 when prey is found; otherwise targetId becomes -1 and the result is
// 0. Under control it picks the nearest prey creature, else it considers only the hero.
int16_t Skellion::FindPrey()
{
    const int32_t probeHeight = 20 * scale;
    if (Controlled()) {
        AnimatedObject* best = nullptr;
        int32_t bestDistance = 0;
        for (int16_t i = 0; gCreatureList && i < gCreatureList->count && gCreatureList->items[i]; ++i) {
            auto* c = static_cast<Creature*>(gCreatureList->items[i]);
            if (c == this || !IsPreyType(c->type) || c->Has(ObjectFlag::Dead) || c->health <= 0 ||
                c->scale != scale || !IsAtSameHeight(c) || IsWallAhead(probeHeight, c->x - x)) {
                continue;
            }
            // Both must stand in the same 375 by 260 cell: x of 370 and 380 fall in cells 0 and 1,
            // so such prey is skipped though only 10 away.
            if (Whole(c->x) / 375 != Whole(x) / 375 || Whole(c->y) / 260 != Whole(y) / 260) {
                continue;
            }
            const int32_t d = std::abs(c->x - x);
            if (!best || d < bestDistance) {
                best = c;
                bestDistance = d;
            }
        }
        targetId = best ? best->id : -1;
        return best ? 1 : 0;
    }
    const Kiv* hero = Kiv_Get();
    if (hero && !hero->Has(ObjectFlag::Dead) && IsAtSameHeight(hero) &&
        !(hero->creatureFlags & CreatureFlag::Invisible) && hero->scale == scale &&
        !IsWallAhead(probeHeight, hero->x - x)) {
        targetId = hero->id;
        return 1;
    }
    targetId = -1;
    return 0;
}

// Returns the first fit in list order, not the nearest.
Meat* Skellion::FindMeat() const
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o->type != uint16_t(ObjectType::Meat) || o->Has(ObjectFlag::Dead)) {
            continue;
        }
        auto* m = static_cast<Meat*>(o);
        if (!m->IsInPlay() || !gMapManager.IsPointInCamera(m->level, m->path, Fx16(m->x), Fx16(m->y), 0) ||
            IsWallAhead(20 * scale, m->x - x)) {
            continue;
        }
        // Meat lying on something must be within 20 units of the beast's height; other meat passes
        // at any height inside the camera.
        if (!m->LyingOn() || std::abs(Whole(m->y - y)) <= 20) {
            return m;
        }
    }
    return nullptr;
}

bool Skellion::IsVerticallyNear(const AnimatedObject* other) const
{
    // Widened to 64 bits so that the subtraction cannot overflow. The limit is 100 units at full
    // scale and 50 at half, and exactly that far is not near.
    return std::abs(int64_t(other->y) - y) < int64_t(100) * scale;
}

// A beast outside the camera gets false without a look at the list. A mate counts only at the same
// scale and in Patrol or Hunt.
bool Skellion::IsPackMateActive() const
{
    if (!InCamera()) {
        return false;
    }
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o == this || o->type != uint16_t(ObjectType::Skellion) || o->Has(ObjectFlag::Dead)) {
            continue;
        }
        auto* s = static_cast<const Skellion*>(o);
        if (s->scale == scale && s->InCamera() && IsVerticallyNear(s) &&
            (s->brain == SkellionBrain::Patrol || s->brain == SkellionBrain::Hunt)) {
            return true;
        }
    }
    return false;
}

// True when no other beast has a better claim to follow the controlled one. It only answers; the
// Chosen flag is not set here.
bool Skellion::IsChosenFollower() const
{
    auto* leader = gControlledCharacter && gControlledCharacter->type == uint16_t(ObjectType::Skellion)
                       ? static_cast<const Skellion*>(gControlledCharacter)
                       : nullptr;
    if (!leader) {
        return false;
    }
    const auto distanceTo = [leader](const Skellion* s) {
        return Math_Distance(Whole(leader->x), Whole(leader->y), Whole(s->x), Whole(s->y));
    };
    const int32_t d = distanceTo(this);
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count && gCreatureList->items[i]; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (c == this || c == leader || c->type != uint16_t(ObjectType::Skellion) || c->scale != leader->scale) {
            continue;
        }
        auto* other = static_cast<const Skellion*>(c);
        // Tested before the brain and camera checks, so a chosen mate rules this one out even off
        // camera.
        if (other->skellionFlags & SkellionFlag::Chosen) {
            return false;
        }
        if (other->brain == SkellionBrain::FollowLeader || !other->InCamera()) {
            continue;
        }
        const bool facesOther = leader->IsFacing(other) != 0;
        const bool facesThis = leader->IsFacing(this) != 0;
        // A beast the leader faces beats one behind it, whatever the distance; on the same side
        // the nearer wins. With the leader at 100 facing right and this one at 300, a mate at 80
        // does not rule it out, but one at 200 does. Equal distances rule out neither.
        if (facesOther && !facesThis) {
            return false;
        }
        if (distanceTo(other) < d && facesOther == facesThis) {
            return false;
        }
    }
    return true;
}

// Returns a new word once, then -2 while that word is still the last one, and -1 when there is
// none or the beast is out of camera.
int16_t Skellion::HearWord()
{
    int16_t word;
    if (!gWordMemory) {
        word = -1;
    } else if (gWordMemory->ringPos != lastWordPosition) {
        // The position is noted even out of camera, so a word missed there is not reported as new
        // later.
        lastWordPosition = gWordMemory->ringPos;
        word = gWordMemory->lastWord;
    } else {
        word = gWordMemory->lastWord == -1 ? int16_t(-1) : int16_t(-2);
    }
    return InCamera(6) ? word : int16_t(-1);
}

bool Skellion::IsBoundAhead(int16_t blocks) const
{
    if (!gPathData || !gPathData->IsBound()) {
        return false;
    }
    // Negative blocks look to the left: with a block of 25 units, x 100 and blocks -2, the span
    // runs from 50 to 100. Min and max put its ends in order.
    const int32_t reach = int32_t(int64_t(blocks) * Block());
    const int32_t x1 = std::min(x, x + reach), x2 = std::max(x, x + reach);
    for (MapRecord r = gPathData->FindRecordAt(MapRecord(), Fx16(x1), Fx16(y), Fx16(x2), Fx16(y)); r;
         r = gPathData->FindRecordAt(r, Fx16(x1), Fx16(y), Fx16(x2), Fx16(y))) {
        if (r.type() != MapRecordType::CreatureStop) {
            continue;
        }
        // The first stop there decides.
        const CreatureStopRecord stop = RecordLayout_Read<CreatureStopRecord>(r);
        return SwitchTable_Get(stop.switchId) != 0 && stop.Stops(FacesLeft());
    }
    return false;
}
