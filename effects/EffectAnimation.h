// One-shot animation at a point, and the flash shown on objects before a change (both draw nothing yet).
#pragma once

#include "engine/core/GameObject.h"

class EffectAnimation : public GameObject
{
public:
    // x, y: 16.16; the animation's frame table, largest width and height, and its 'Anim' block.
    EffectAnimation(int32_t x, int32_t y, int16_t frameTable, int16_t width, int16_t height, ResourceHandle anim);

    // Ends itself: there is no animation to play yet.
    void Update() override;

    int32_t x = 0;
    int32_t y = 0;
    int16_t frameTable = 0;
    ResourceHandle anim = nullptr;
};

// A flash object at the point (16.16) with the scale, or null when none can be made (no flash art yet).
GameObject* Effect_SpawnFlash(int32_t x, int32_t y, int32_t scale);
