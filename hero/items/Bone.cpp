#include "hero/items/Bone.h"

#include "PSXEmu/ByteReader.h"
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
    if (!ThrowableRecord_IsSound(record, size, kBoneRecordSize, ObjectType::Bone, BoneState::DroppingOut)) {
        return kBoneRecordSize; // refused: nothing made
    }
    RollingThrowable::ReadRecord(record, size, kBoneRecordSize,
               new (std::nothrow) Bone(int32_t(LoadLE32(record + 8)), int32_t(LoadLE32(record + 12)),
                                       int16_t(LoadLE16(record + 42))));
    return kBoneRecordSize;
}
