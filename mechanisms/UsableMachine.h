// A machine the hero can use: he asks whether using it now would hand something out, and uses it.
#pragma once

#include "engine/core/AnimatedObject.h"

class UsableMachine : public AnimatedObject
{
public:
    explicit UsableMachine(int16_t resourceSlotCount) : AnimatedObject(resourceSlotCount) {}

    void Update() override {}
    virtual int16_t IsReady() { return 0; }
    virtual void Use() {}
};
