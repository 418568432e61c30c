// A fade of the whole screen to or from black (subtractive grey). The end is found in Render, so a fade that
// is not drawn does not finish; gFadeEndLatch keeps a self-destroying fade one more frame after a start.
#pragma once

#include "effects/ScreenOverlay.h"

class ScreenFade : public ScreenOverlay
{
public:
    ScreenFade(int16_t layer, int16_t fadingOut, int16_t destroyWhenDone, int16_t speed, int16_t blendMode);

    // Restarts from the current level (the owner fades out, then in, with one object).
    void Start(int16_t layer, int16_t fadingOut, int16_t destroyWhenDone, int16_t speed);
    void Update() override;
    void Render(uint32_t* orderingTable) override;
    // A fade lives through every change.
    void OnCameraChange() override {}

    int16_t fadeLevel = 0;
    int16_t step = 0;
    int16_t fadingOut = 0;
    int16_t done = 0;
    int16_t destroyWhenDone = 0;
    int16_t stopped = 0;
};

extern int32_t gFadeEndLatch;
