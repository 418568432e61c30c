// A small glowing orb that rises from the dying hero with a sideways sway, bursts at its frame and lets a bird
// fly off.
#pragma once

#include "engine/core/AnimatedObject.h"

#include <cstdint>

class RisingOrb : public AnimatedObject
{
public:
    // x, y: 16.16; burstFrame a value of gFrameCounter; withSound: the burst is heard.
    RisingOrb(int32_t x, int32_t y, int32_t burstFrame, int16_t withSound, int32_t scale);

    void Update() override;

    uint8_t wobbleAngle = 0;
    uint8_t state = 0; // 0 rising, 1 bursting
    int32_t burstFrame = 0;
    int16_t withSound = 0;
};
