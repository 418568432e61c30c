// A flat flash of the whole screen for a few frames (white or red, additive as a rule).
#pragma once

#include "effects/ScreenOverlay.h"

class ScreenFlash : public ScreenOverlay
{
public:
    ScreenFlash(int16_t layer, int16_t red, int16_t green, int16_t blue, int16_t unused, int16_t blendMode,
                int16_t frames);

    void Update() override;

    int32_t endFrame = 0;
};
