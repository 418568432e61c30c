// What pullers (the hero, a told Grel) see of a lever.
#pragma once

#include "engine/core/AnimatedObject.h"

class LeverBase : public AnimatedObject
{
public:
    LeverBase() : AnimatedObject(0) {}
    ~LeverBase() override = default;

    void Update() override = 0;
    // fromLeft 1 when the puller stands left of the lever; 1 when the pull was taken, 0 while the lever is busy.
    virtual int16_t Pull(int16_t fromLeft) = 0;
};
