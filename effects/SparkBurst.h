// A star of short coloured line streaks that lasts three frames, with a flare at its centre.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"

#include <cstdint>
#include <memory>

class SparkBurst : public GameObject
{
public:
    // x, y: 16.16; angles in 256ths of a turn (a negative lowest angle wraps); flare kind 1 makes a flare of
    // the spawners, any other an own flare animation.
    SparkBurst(int32_t x, int32_t y, int32_t scale, int16_t count, int16_t lowestAngle, int16_t highestAngle,
               int16_t flareKind);
    ~SparkBurst() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    struct Streak
    {
        int32_t innerX, innerY, outerX, outerY; // 16.16, from the burst point
        uint8_t angle;
        int32_t distance;
        int32_t length;
        LineG lines[2]; // one per buffer set
    };

    int32_t x = 0;
    int32_t y = 0;
    int32_t scale = 0x10000;
    int16_t red = 31;
    int16_t green = 31;
    int16_t blue = 127;
    int16_t layer = 36;
    int16_t count = 0;
    int32_t endFrame = 0;
    int16_t flareKind = 0;
    int16_t level = 0;
    int16_t path = 0;

private:
    Streak* streaks_ = nullptr; // in the arena, where the ordering table can link the lines
    TPagePrim* modes_ = nullptr;
    int16_t made_ = 0;
    bool onDrawList_ = false;
};
