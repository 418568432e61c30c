// One glowing spark that waits a moment, then drifts and falls with drag and jitter until it leaves the camera.
#pragma once

#include "engine/core/AnimatedObject.h"

class Spark : public AnimatedObject
{
public:
    // x, y: 16.16.
    Spark(int32_t x, int32_t y, int32_t scale);

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    int16_t startDelay = 0; // -1 once run out
};
