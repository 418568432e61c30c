// One glowing sparkle of a swarm, circling its centre on a flattened ellipse; sent to a target it rises, swings
// along half a circle to the goal, bobs there and goes out, or it disperses on a widening circle. Owned, updated,
// drawn and deleted by its swarm.
#pragma once

#include "engine/render/SpriteAnim.h"

#include <cstdint>

class AnimatedObject;

class Sparkle
{
public:
    enum State : int16_t { Circling = 0, Rising = 1, Homing = 2, Arrived = 3, Dispersing = 4 };

    // x, y, scale: 16.16.
    Sparkle(int32_t x, int32_t y, int32_t scale, int16_t variant);
    Sparkle(const Sparkle&) = delete;
    Sparkle& operator=(const Sparkle&) = delete;
    virtual ~Sparkle();
    virtual void Update();
    virtual void Render(uint32_t* orderingTable);

    // target may be null: the sparkle goes to the point.
    void Retarget(int32_t x, int32_t y, int32_t scale, AnimatedObject* target);
    void Disperse();

    bool Finished() const { return (flagWord & 1) != 0; }
    bool Ready() const { return ready_; }

    uint16_t flagWord = 0;
    SpriteAnim sprite;
    int32_t x = 0, y = 0, scale = 0;
    int16_t state = Circling;
    int32_t angle = 0;
    int16_t angularSpeed = 1;
    int16_t topSpeed = 9;
    int32_t baseScale = 0;
    int32_t sizeFactor = 0;
    int32_t centreX = 0, centreY = 0;
    int32_t radiusX = 0, radiusY = 0;
    int32_t riseTargetY = 0, riseStep = 0, scaleStep = 0, shrinkStep = 0, bobAmplitude = 0;
    int32_t timer = 0;
    int32_t targetId = -1;
    int32_t targetX = 0, targetY = 0, targetScale = 0;
    int32_t pathStartX = 0, pathStartY = 0, pathPointX = 0, pathPointY = 0;

private:
    void Orbit(bool speedingUp);
    void Finish() { flagWord |= 1; }
    ResourceHandle art_ = nullptr;
    bool ready_ = false;
};
