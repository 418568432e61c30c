// Bits of GameObject::flags shared by every object; 0x0800-0x8000 are free for the classes.
#pragma once

#include <cstdint>

struct ObjectFlag
{
    enum : uint16_t {
        ConstructionFailed = 0x0001,
        UpdateEnabled = 0x0002,
        Dead = 0x0004,
        Drawable = 0x0008,
        Animated = 0x0010,
        IsCreature = 0x0020,
        HitByThrowables = 0x0040,
        HeroCanTake = 0x0080,
        Persistent = 0x0100,
        UpdateWhenFrozen = 0x0200,
        DrawnThisFrame = 0x0400,
    };
};
