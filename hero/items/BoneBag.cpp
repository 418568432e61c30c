/*
 * Describes the bone bag to the dispenser base class: a constant table of art, sizes and switches,
 * together with a function that makes a Bone, is handed to ThrowableDispenser, and BoneBag itself
 * adds no behaviour.
 */
#include "hero/items/BoneBag.h"

#include "hero/items/Bone.h"

namespace {

Throwable* MakeBone(int32_t x, int32_t y, int16_t count)
{
    return Bone_Create(x, y, count);
}

constexpr DispenserKind kBoneBag{
    .objectType = ObjectType::BoneBag,
    .animId = 590,
    .idleSet = 8748,
    .maxWidth = 64,
    .maxHeight = 60,
    .hitSet = 8788,
    .runJumpHitSet = 8708,
    .randomIdleSteps = true,
    .opaque = true,
    .levelTint = true,
    .atRecordTopLeft = false,
    .layerByScale = false,
    .flashBeforeMovie = false,
    .itemTakesScale = true,
    .makeItem = &MakeBone,
};

} // namespace

BoneBag::BoneBag(MapRecord record, MapRecordId madeFrom) : ThrowableDispenser(kBoneBag, record, madeFrom) {}
