// A rock: thrown by the hero it bounces until its bounces die down and then drops out through the floor; tossed
// out of a rock sack it lands, rolls and rests where the hero can take it, and it never goes by itself.
#pragma once

#include "hero/items/RollingThrowable.h"

class Rock : public RollingThrowable
{
public:
    Rock(int32_t atX, int32_t atY, int16_t count);

    int16_t HasLanded() const override { return state == BoneState::Thrown; }
};

Rock* Rock_Create(int32_t x, int32_t y, int16_t count);
int32_t Rock_Restore(const uint8_t* record, size_t size);
