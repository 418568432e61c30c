/*
 * Supplies the meat sack's settings and a maker function to the shared dispenser base, which does
 * the rest and calls MakeMeat through the table.
 */
#include "hero/items/MeatSack.h"

#include "hero/items/Meat.h"

namespace {

Throwable* MakeMeat(int32_t x, int32_t y, int16_t count)
{
    return Meat_Create(x, y, count);
}

// With runJumpHitSet at 0, a running jump plays hitSet like any other touch.
constexpr DispenserKind kMeatSack{
    .objectType = ObjectType::MeatSack,
    .animId = 4002,
    .idleSet = 15848,
    .maxWidth = 93,
    .maxHeight = 86,
    .hitSet = 15888,
    .runJumpHitSet = 0,
    .randomIdleSteps = false,
    .opaque = false,
    .levelTint = true,
    .atRecordTopLeft = true,
    .layerByScale = true,
    .flashBeforeMovie = false,
    .itemTakesScale = true,
    .makeItem = &MakeMeat,
};

} // namespace

MeatSack::MeatSack(MapRecord record, MapRecordId madeFrom) : ThrowableDispenser(kMeatSack, record, madeFrom) {}
