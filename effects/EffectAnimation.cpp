// One-shot effect animations: one frame set played once at a point, then ended.
#include "effects/EffectAnimation.h"

EffectAnimation::EffectAnimation(int32_t x_, int32_t y_, int16_t frameTable, int16_t width, int16_t height,
                                 ResourceHandle art)
    : AnimatedObject(0)
{
    type = uint16_t(ObjectType::EffectAnimation);
    x = x_;
    y = y_;
    red = green = blue = 128;
    if (art && resources.Push(art)) {
        ResourceHeap_AddRef(art);
    }
    if (!InitAnimation(frameTable, width, height, art, 1, 1)) {
        return;
    }
    // Neutral until the first render copies the object's tint: a direct render of the sprite shows its colours.
    anim.colour[0] = anim.colour[1] = anim.colour[2] = 128;
}

void EffectAnimation::Update()
{
    x += vx;
    y += vy;
    scale += scaleVelocity;
    if (anim.state & AnimState::LastFrame) {
        flags |= ObjectFlag::Dead;
    }
}

GameObject* Effect_SpawnFlash(int32_t, int32_t, int32_t)
{
    return nullptr;
}
