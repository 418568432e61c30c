// A bone: thrown by the hero or tossed out of a bone bag, it bounces, rolls and rests where he can take it; it
// hits the first object it meets (later only mines), rides a lift it comes to rest on, and a bone left out of
// sight goes after 300 frames.
#pragma once

#include "hero/items/RollingThrowable.h"

class Bone : public RollingThrowable
{
public:
    Bone(int32_t atX, int32_t atY, int16_t count);

    void LeavePlatform() override;
    int16_t HasLanded() const override { return state != BoneState::Held && state != BoneState::Tossed; }
    int16_t GetCount() const override { return state == BoneState::Resting && count == 0 ? 1 : count; }
    int16_t IsInPlay() const override { return state == BoneState::Thrown; }
};

Bone* Bone_Create(int32_t x, int32_t y, int16_t count);
int32_t Bone_Restore(const uint8_t* record, size_t size);
