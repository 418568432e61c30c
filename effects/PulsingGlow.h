// A glow sprite that brightens and dims: its brightness climbs from 40 by 8 a frame to 128 and falls back; a
// one-shot glow goes once it falls below 40, the others pulse on. Only one glow stands at a place.
#pragma once

#include "engine/core/AnimatedObject.h"

class PulsingGlow : public AnimatedObject
{
public:
    // x, y: 16.16; the AnimSet of 'Anim' 8002 it plays. Marks itself dead when its art cannot be set up. Any other
    // glow at the same place is removed.
    PulsingGlow(int32_t x, int32_t y, int32_t animSet, int16_t oneShot);

    void Update() override;
    void Render(uint32_t* orderingTable) override;

    int16_t brightness = 40;
    int16_t step = 8;
    int16_t oneShot = 0;
};

inline constexpr uint32_t kPulsingGlowAnimId = 8002;
