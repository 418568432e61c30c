// What the Zubble notices: prey in its camera cell, noises and alarms, its alert switch, Vorsks and Skellions to
// flee, stops and closed doors on its way, drops, and ledges to climb to by its tongue.
#include "creatures/zubble/Zubble.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/SlamDoorRecord.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t WholeFloor(int32_t fixed)
{
    return fixed >> 16;
}

// The records overlapping a box given by two corners in any order, clipped to the world's positive quarter
// (a negative corner would mean "every record of the cell").
template <typename Visit> void ForRecordsIn(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit)
{
    // Without bound path data no record is visited, so a caller sees this as nothing found.
    if (!gPathData || !gPathData->IsBound()) {
        return;
    }
    // Sorts the corners and lifts negative ones to 0: corners -5 and 10 give the span 0 to 10.
    const int32_t left = std::max(0, std::min(x1, x2)), right = std::max(0, std::max(x1, x2));
    const int32_t top = std::max(0, std::min(y1, y2)), bottom = std::max(0, std::max(y1, y2));
    // Ends the walk after 4096 records, even if the record chain would go on.
    int guard = 0;
    for (MapRecord r = gPathData->FindRecordAt(nullptr, Fx16(left), Fx16(top), Fx16(right), Fx16(bottom));
         r && guard < 4096; r = gPathData->FindRecordAt(r, Fx16(left), Fx16(top), Fx16(right), Fx16(bottom)), ++guard) {
        if (!visit(r)) {
            return;
        }
    }
}

} // namespace

// Same scale, at most 750 units across and 260 up or down: two cells wide and one cell high in the
// grid FindPrey uses.
bool Zubble::IsNear(const AnimatedObject* o) const
{
    if (!o || o->scale != scale) {
        return false;
    }
    const int16_t dx = int16_t(WholeFloor(o->x) - WholeFloor(x));
    const int16_t dy = int16_t(WholeFloor(o->y) - WholeFloor(y));
    return std::abs(int32_t(dx)) <= 750 && std::abs(int32_t(dy)) <= 260;
}

// Picks the nearest living Kiv or Tessuk on the same layer and in the same 375 by 260 cell, or
// null when there is none. Of two at equal distance the first in the list wins.
AnimatedObject* Zubble::FindPrey() const
{
    if (!gCreatureList) {
        return nullptr;
    }
    AnimatedObject* best = nullptr;
    int32_t bestDistance = 640;
    // The cell decides before the distance does: prey at x 370 is in cell 0 and a Zubble at 400 in
    // cell 1, so it goes unnoticed though just 30 units away.
    const int32_t cellX = WholeFloor(x) / 375, cellY = WholeFloor(y) / 260;
    for (int16_t i = 0; i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        // A null entry ends the scan, so entries behind it are not looked at.
        if (!c) {
            break;
        }
        if (c == this || (c->type != uint16_t(ObjectType::Kiv) && c->type != uint16_t(ObjectType::Tessuk)) ||
            c->Has(ObjectFlag::Dead) || c->health <= 0 || c->layer != layer) {
            continue;
        }
        if (WholeFloor(c->x) / 375 != cellX || WholeFloor(c->y) / 260 != cellY) {
            continue;
        }
        const int32_t d = Math_Distance(WholeFloor(x), WholeFloor(y), WholeFloor(c->x), WholeFloor(c->y));
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

// Ten blocks across but one block up or down, on the same scale. An invisible hero does not count.
bool Zubble::IsClose(const AnimatedObject* o) const
{
    if (!o || IsInvisibleHero(o) || o->scale != scale) {
        return false;
    }
    // Widened to 64 bits so that the difference of two far-apart fixed-point heights cannot
    // overflow.
    return IsWithinX(10 * Block(), o) && std::abs(int64_t(o->y) - y) <= Block();
}

// Raises alertness from the events near the Zubble. A loud event and a plain noise are handled
// apart, so one call can add both: from 10, an attackLevel of 40 and a wakeLevel of 15 lead to 65.
void Zubble::Listen()
{
    if (!InView()) {
        return;
    }
    // Passes a sender on only if it is animated, visible and within the camera. The Animated flag
    // is what makes the cast valid.
    auto heard = [](GameObject* sender) {
        if (!sender || IsInvisibleHero(sender) || !sender->Has(ObjectFlag::Animated)) {
            return static_cast<AnimatedObject*>(nullptr);
        }
        auto* a = static_cast<AnimatedObject*>(sender);
        return gMapManager.IsPointInCamera(a->level, a->path, Fx16(a->x), Fx16(a->y), 0) ? a : nullptr;
    };
    // Tried in order of LoudNoise, Alarm, Scare; the first event found is the one used, even if
    // its sender is then rejected.
    GameObject* loud = EventBoard_GetNear(Event::LoudNoise, Fx16(x), Fx16(y), layer);
    if (!loud) {
        loud = EventBoard_GetNear(Event::Alarm, Fx16(x), Fx16(y), layer);
    }
    if (!loud) {
        loud = EventBoard_GetNear(Event::Scare, Fx16(x), Fx16(y), layer);
    }
    if (AnimatedObject* a = heard(loud)) {
        // Added as a wider integer and capped at 30000, so repeated noise cannot wrap the 16-bit
        // value to negative.
        alertness = int16_t(std::min<int32_t>(alertness + attackLevel, 30000));
        // The place is remembered only at the same height; a noise from another floor still alarms
        // the Zubble but gives it nowhere to go.
        if (IsAtSameHeight(a)) {
            const bool beast = a->type == uint16_t(ObjectType::Vorsk) || a->type == uint16_t(ObjectType::Skellion);
            (beast ? beastX : noiseX) = int16_t(WholeFloor(a->x));
        }
    }
    if (AnimatedObject* a = heard(EventBoard_GetNear(Event::Noise, Fx16(x), Fx16(y), layer))) {
        if (IsWithinX(6 * Block(), a)) {
            alertness = int16_t(std::min<int32_t>(alertness + wakeLevel, 30000));
        }
    }
}

// Reports a change once: the new value is stored, so a second call returns false until the switch
// changes again.
bool Zubble::SwitchChanged()
{
    const int16_t value = SwitchTable_Get(alertSwitchId);
    if (value == lastSwitchValue) {
        return false;
    }
    lastSwitchValue = value;
    return true;
}

// Leaves the id of the nearest living Vorsk or Skellion within the distance in beastId, and
// returns whether there is one. The old id is dropped first, so a failed search also forgets the
// previous beast.
bool Zubble::FindBeast(int32_t distance)
{
    beastId = -1;
    if (!gObjectList) {
        return false;
    }
    int64_t best = -1;
    // The height window reaches far up and barely down: 40 and 2 units at full scale, half of that
    // at the smaller one.
    const int32_t above = scale == kFixedOne ? kFixed(40) : kFixed(20);
    const int32_t below = scale == kFixedOne ? kFixed(2) : kFixed(1);
    for (int16_t i = 0; i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o) {
            break;
        }
        // The IsCreature flag is tested before the cast below, because this list holds other
        // objects too.
        if ((o->type != uint16_t(ObjectType::Vorsk) && o->type != uint16_t(ObjectType::Skellion)) ||
            !o->Has(ObjectFlag::IsCreature) || o->Has(ObjectFlag::Dead)) {
            continue;
        }
        auto* c = static_cast<Creature*>(o);
        if (c->health <= 0 || c->scale != scale || c->y < y - above || c->y > y + below || !IsWithinX(distance, c)) {
            continue;
        }
        // A beast behind a wall is passed over, so a farther one in the open can be chosen
        // instead.
        if (IsWallAhead(scale == kFixedOne ? kFixed(10) : kFixed(5), c->x - x)) {
            continue;
        }
        const int64_t d = std::abs(int64_t(c->x) - x);
        if (best < 0 || d < best) {
            best = d;
            beastId = c->id;
        }
    }
    return beastId != -1;
}

// Looks along a line at foot height for an active stop or a barring door. The visit ends at the
// first obstacle, which keeps a later record from overwriting blocked.
bool Zubble::IsBlockedAhead(int16_t blocks) const
{
    const int32_t a = x + Ahead(blocks * Block());
    // Taken from the end point rather than the facing, so a negative block count checks the way
    // behind.
    const bool right = a > x;
    bool blocked = false;
    ForRecordsIn(x, y, a, y, [&](MapRecord r) {
        if (r.type() == MapRecordType::CreatureStop) {
            // Only a stop of its own way: one for both ways lets it through.
            const CreatureStopRecord stop = RecordLayout_Read<CreatureStopRecord>(r);
            blocked = stop.direction == (right ? 1 : 0) && SwitchTable_Get(stop.switchId) != 0;
        } else if (r.type() == MapRecordType::SlamDoor) {
            const SlamDoorRecord door = RecordLayout_Read<SlamDoorRecord>(r);
            blocked = door.BarsCreatures(SwitchTable_Get(door.switchId) != 0);
        }
        return !blocked;
    });
    return blocked;
}

// Casts a slightly sloping ray through floor height, from 2 units above to 2 below; no hit means
// no floor. Missing collision lines count as a drop, which keeps the Zubble from walking on.
bool Zubble::IsDropAhead(int16_t blocks) const
{
    if (!gCollisionLines) {
        return true;
    }
    const int32_t b = Block();
    // The ray starts a quarter block away, not at the feet. With a block of 24, facing right at x
    // 100 and 2 blocks, it runs from 106 to 148; facing left it spans 52 to 94.
    const int32_t s = blocks < 0 ? -1 : 1;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const uint32_t mask = layer == 1 ? 1u : 16u;
    if (!FacesLeft()) {
        return !gCollisionLines->Raycast(Fx16(x + s * b / 4), Fx16(y - kFixed(2)), Fx16(x + blocks * b),
                                         Fx16(y + kFixed(2)), &line, &hx, &hy, mask);
    }
    return !gCollisionLines->Raycast(Fx16(x - blocks * b), Fx16(y - kFixed(2)), Fx16(x - s * b / 4),
                                     Fx16(y + kFixed(2)), &line, &hx, &hy, mask);
}

// Returns the first hoist record that passes each test, or an empty record if none does or the
// Zubble is falling. In the visitor, true rejects a record and moves on.
MapRecord Zubble::FindLedge(int16_t blocks, bool anyDirection) const
{
    if (currentMotion == ZubbleMotion::Fall) {
        return MapRecord();
    }
    const int32_t h = H();
    const int32_t g = kFixed(Grid_SnapX(scale, WholeFloor(x))) + Ahead(blocks * Block());
    MapRecord found;
    // Searches the band between one and two body heights above the feet, from x to the far end.
    ForRecordsIn(x, y - 2 * h, g, y - h, [&](MapRecord r) {
        if (r.type() != MapRecordType::Hoist) {
            return true;
        }
        const MapRect rect = r.rect();
        // Distance to a point 0.6 body heights right of the ledge's left edge: left 200, height 60
        // and x 150 give 86.
        const int32_t reach = kFixed(rect.left) + h * 6 / 10 - x;
        if (IsWallAhead(h / 2, reach) || IsBlockedAhead(blocks)) {
            return true;
        }
        const HoistRecord ledge = RecordLayout_Read<HoistRecord>(r);
        // Layer 1 ledges belong to the reduced scale and other layers to full size; a mismatch is
        // skipped.
        if ((ledge.layer == 1) != (scale != kFixedOne)) {
            return true;
        }
        if (kFixed(rect.top) < y - h * 11 / 2) {
            return true;
        }
        // Facing 2 fits either way, 0 needs a Zubble facing left and 1 one facing right.
        if (!anyDirection && ledge.facing != 2 && ledge.facing != (FacesLeft() ? 0 : 1)) {
            return true;
        }
        found = r;
        return false;
    });
    return found;
}
