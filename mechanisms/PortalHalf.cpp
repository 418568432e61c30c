// A portal half: 'Anim' 313, additive, orange, above the hero's layers.
#include "mechanisms/PortalHalf.h"

#include "engine/core/Math.h"

PortalHalf::PortalHalf(int32_t x_, int32_t y_, int32_t scale_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::PortalHalf);
    flags |= ObjectFlag::UpdateEnabled;
    x = x_;
    y = y_;
    // If the animation cannot be set up, type, position and the update flag are already in place,
    // but scale, layers and colours keep their defaults.
    if (!InitAnimation(kPortalHalfOpeningSet, 32, 18, ResourceHeap_Find(ResourceType_Make("Anim"), kPortalHalfAnim, 1, 0),
                       1, 1)) {
        return;
    }
    scale = scale_;
    layer = scale == kFixedOne ? 1 : 0;
    anim.blendMode = 1;
    anim.layer = scale == kFixedOne ? 39 : 20;
    // Cleared so that the fixed colour set below is not tinted by shadow zones.
    renderFlags &= ~kRenderTintByShadowZones;
    red = 255;
    green = 128;
    blue = 64;
}
