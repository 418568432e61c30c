// What the hero calls on a ring he hangs on: the grab, whether it is still going down, and letting go.
#pragma once

#include "engine/core/AnimatedObject.h"

#include <cstdint>

class PullRingBase : public AnimatedObject
{
public:
    PullRingBase() : AnimatedObject(0) {}

    // 1 when the ring takes the puller (it must be idle), else 0.
    virtual int16_t Pull(GameObject* puller) = 0;
    // 0 only while the ring is being pulled down.
    virtual int16_t IsFree() const = 0;
    virtual void Release() = 0;
};
