// Alternates a target's tint with a given colour every other frame (additive while it runs); the target's
// colour and blend come back when the flicker ends. A second flicker on the same target dies at once.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>

class ColourFlicker : public GameObject
{
public:
    ColourFlicker(GameObject* target, int32_t frames, int16_t red, int16_t green, int16_t blue);
    ~ColourFlicker() override;

    void Update() override;
    void OnCameraChange() override;

    int32_t endFrame = 0;
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;
    int16_t savedRed = 0;
    int16_t savedGreen = 0;
    int16_t savedBlue = 0;
    int32_t target = -1; // object id
};
