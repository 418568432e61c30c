// One-shot effect animations: made, then ended at their first update until the animation player is linked in.
#include "effects/EffectAnimation.h"

EffectAnimation::EffectAnimation(int32_t x_, int32_t y_, int16_t frameTable_, int16_t, int16_t, ResourceHandle anim_)
    : GameObject(1, 0), x(x_), y(y_), frameTable(frameTable_), anim(anim_)
{
    type = uint16_t(ObjectType::EffectAnimation);
}

void EffectAnimation::Update()
{
    flags |= ObjectFlag::Dead;
}

GameObject* Effect_SpawnFlash(int32_t, int32_t, int32_t)
{
    return nullptr;
}
