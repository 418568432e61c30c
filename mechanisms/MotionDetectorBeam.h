// The red beam of a motion detector: a picture the detector moves and shows or hides.
#pragma once

#include "engine/core/AnimatedObject.h"

inline constexpr int32_t kMotionBeamSet = 23280;

class MotionDetectorBeam : public AnimatedObject
{
public:
    // x, y and scale 16.16; the drawing layer.
    MotionDetectorBeam(int32_t x, int32_t y, int32_t scale, int16_t drawLayer);
};
