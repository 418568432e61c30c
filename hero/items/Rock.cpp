/*
 * Makes rocks, new or from a save record, on top of the shared rolling item, and adds a palette of
 * their own.
 */
#include "hero/items/Rock.h"

#include "engine/resources/ResourceHeader.h"

#include <new>

namespace {

constexpr uint32_t kPalt = ResourceType_Make("Palt");

} // namespace

Rock::Rock(int32_t atX, int32_t atY, int16_t count_)
    : RollingThrowable(ObjectType::Rock, atX, atY, count_, 350, 488, 17, 9)
{
    if (Has(ObjectFlag::ConstructionFailed)) {
        return;
    }
    // Its own palette when the heap has it; else the one its first frame names stays.
    if (ResourceHandle palette = ResourceHeap_Find(kPalt, 350, 0, 0)) {
        anim.LoadPalette(palette, 0);
    }
}

Rock* Rock_Create(int32_t x, int32_t y, int16_t count)
{
    return new (std::nothrow) Rock(x, y, count);
}

int32_t Rock_Restore(const uint8_t* record, size_t size)
{
    // DroppingOut is the highest state, so saved states 0 to 5 pass.
    const auto r =
        ThrowableRecord_Open<RollingThrowableSaveRecord>(record, size, ObjectType::Rock, BoneState::DroppingOut);
    if (r) {
        RollingThrowable::ReadRecord(*r, new (std::nothrow) Rock(r->head.x, r->head.y, r->head.count));
    }
    // The size comes back even when the record was refused and no rock was made, so it says
    // nothing about success.
    return kRockRecordSize;
}
