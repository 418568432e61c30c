// A cloud of up to 16 sparkles circling a point, one more every fourth update. Its owner can send every sparkle
// to a target (an object or a point) or disperse them; the swarm ends once all its sparkles are out.
#pragma once

#include "effects/Sparkle.h"
#include "engine/core/GameObject.h"

#include <cstdint>

class AnimatedObject;

class SparkleSwarm : public GameObject
{
public:
    enum State : int16_t { Adding = 0, Full = 1, Finishing = 2 };
    static constexpr int kMaxSparkles = 16;

    // x, y, scale: 16.16.
    SparkleSwarm(int32_t x, int32_t y, int32_t scale, int16_t variant);
    ~SparkleSwarm() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;

    void Retarget(int32_t x, int32_t y, int32_t scale, AnimatedObject* target);
    void Disperse();

    int32_t tick = 0;
    int16_t state = Adding;
    int16_t variant = 0;
    int16_t count = 0;
    Sparkle* sparkles[kMaxSparkles] = {};
    int32_t x = 0, y = 0, scale = 0;

private:
    bool onDrawList_ = false;
};
