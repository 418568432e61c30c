/*
 * Supplies the rock sack's settings and a maker function to the shared dispenser base, which does
 * the rest through the table.
 */
#include "hero/items/RockSack.h"

#include "hero/items/Rock.h"

namespace {

Throwable* MakeRock(int32_t x, int32_t y, int16_t count)
{
    return Rock_Create(x, y, count);
}

// randomIdleSteps makes the base zero the art's idle delay and pick the delays itself.
constexpr DispenserKind kRockSack{
    .objectType = ObjectType::RockSack,
    .animId = 1002,
    .idleSet = 29748,
    .maxWidth = 71,
    .maxHeight = 60,
    .hitSet = 29772,
    .runJumpHitSet = 29700,
    .randomIdleSteps = true,
    .opaque = true,
    .levelTint = false,
    .atRecordTopLeft = false,
    .layerByScale = false,
    .flashBeforeMovie = true,
    .itemTakesScale = false,
    .makeItem = &MakeRock,
};

} // namespace

RockSack::RockSack(MapRecord record, MapRecordId madeFrom) : ThrowableDispenser(kRockSack, record, madeFrom) {}
