// One-shot animation at a point, and the flash shown on objects before a change (no flash art yet).
#pragma once

#include "engine/core/AnimatedObject.h"

class EffectAnimation : public AnimatedObject
{
public:
    // x, y: 16.16; the animation's frame table, largest width and height, and its 'Anim' block (kept with a
    // reference while the effect lives). Marks itself dead when the animation cannot be set up.
    EffectAnimation(int32_t x, int32_t y, int16_t frameTable, int16_t width, int16_t height, ResourceHandle anim);

    // Moves and grows; ends on the last frame of its set.
    void Update() override;

    int32_t scaleVelocity = 0;
};

// A flash object at the point (16.16) with the scale, or null when none can be made (no flash art yet).
GameObject* Effect_SpawnFlash(int32_t x, int32_t y, int32_t scale);
