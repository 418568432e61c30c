/*
 * Adds to RollingThrowable what is particular to a bone: its construction values, how it leaves a
 * platform, and its rebuilding from a save record.
 */
#include "hero/items/Bone.h"

#include "engine/world/Platform.h"

#include <new>

Bone::Bone(int32_t atX, int32_t atY, int16_t count_)
    : RollingThrowable(ObjectType::Bone, atX, atY, count_, 591, 456, 15, 9)
{
}

void Bone::LeavePlatform()
{
    if (Platform* platform = Platform_FromId(platformId)) {
        platform->RemoveRider(this);
    }
    platformId = -1;
    // Without the platform nothing carries it, so a rolling or resting bone becomes Tossed; other
    // states stay.
    if (state == BoneState::Rolling || state == BoneState::Resting) {
        state = BoneState::Tossed;
    }
}

Bone* Bone_Create(int32_t x, int32_t y, int16_t count)
{
    return new (std::nothrow) Bone(x, y, count);
}

int32_t Bone_Restore(const uint8_t* record, size_t size)
{
    const auto r = ThrowableRecord_Open<BoneSaveRecord>(record, size, ObjectType::Bone, BoneState::DroppingOut);
    if (!r) {
        return kBoneRecordSize; // refused: nothing made
    }
    const ThrowableSaveHead& h = r->rolling.head;
    auto* bone = new (std::nothrow) Bone(h.x, h.y, h.count);
    if (RollingThrowable::ReadRecord(r->rolling, bone)) {
        bone->expiryFrame = r->expiryFrame;
        // Bit value 16 alone decides: bits of 20 give 1, bits of 4 give 0.
        bone->hitFlags = uint16_t((h.bits & 16) ? 1 : 0);
    }
    return kBoneRecordSize;
}
