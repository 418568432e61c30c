// A device in one of three orientations that, told to fire, plays its firing animation with a short run of
// sounds, releases one ring wave and throws four sparks where the ring starts.
#pragma once

#include "engine/core/AnimatedObject.h"

#include <cstdint>

class RingEmitter : public AnimatedObject
{
public:
    // orientation 0-2 (others are taken as 0); x, y: 16.16.
    RingEmitter(uint16_t orientation, int32_t x, int32_t y, int32_t scale);

    void Update() override;
    // Ignored while firing.
    void Fire();
    int16_t IsIdle() const { return firing ? 0 : 1; }

    uint16_t orientation = 0;
    uint16_t firing = 0;
    int32_t ringsLeft = 0;
    int8_t soundsLeft = 0;
    int32_t soundTimer = 0;
};

struct RingEmitterRow
{
    int32_t idleFrames, firingFrames;
    int8_t sounds;
    int16_t offsetX, offsetY; // whole world units, not scaled
    int32_t bandWidth;        // 16.16
};
extern const RingEmitterRow kRingEmitterRows[3];
