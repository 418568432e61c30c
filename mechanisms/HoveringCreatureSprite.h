// The hovering guardian's second sprite, drawn one layer above it and moved by it; it does nothing itself.
#pragma once

#include "engine/core/AnimatedObject.h"

inline constexpr uint32_t kHoveringCreatureAnimId = 2008;
inline constexpr int32_t kHoveringCreatureSet = 22944;
inline constexpr int32_t kHoveringSpriteSet = 22932;
inline constexpr int32_t kHoveringChargeSet = 22884;
inline constexpr int32_t kHoveringRestSet = 23032;

class HoveringCreatureSprite : public AnimatedObject
{
public:
    HoveringCreatureSprite(int16_t spriteLayer, int32_t scale);
};
