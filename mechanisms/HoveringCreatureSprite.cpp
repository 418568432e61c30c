/*
 * Sets up a sprite from the guardian's own animation resource, taking layer and scale from its
 * maker; without the art it marks itself failed and dead.
 */
#include "mechanisms/HoveringCreatureSprite.h"

HoveringCreatureSprite::HoveringCreatureSprite(int16_t spriteLayer, int32_t scale_) : AnimatedObject(0)
{
    // HoveringCreature::Sprite accepts only this type.
    type = uint16_t(ObjectType::PortalHalf);
    ResourceHandle art = AttachResource(kResourceTypeAnim, kHoveringCreatureAnimId);
    if (!art || !InitAnimation(kHoveringSpriteSet, 154, 31, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::Visible;
    anim.layer = spriteLayer;
    scale = scale_;
    anim.scale = scale_;
}
