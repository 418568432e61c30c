// A bullet shell thrown out by a shot: it falls, bounces on floor lines with a clink and dies after its third
// bounce or off camera. At most 11 exist; gShellCasingCount counts them.
#pragma once

#include "engine/core/AnimatedObject.h"

class ShellCasing : public AnimatedObject
{
public:
    // x, y: 16.16.
    ShellCasing(int32_t x, int32_t y, int16_t flip, int32_t scale);
    ~ShellCasing() override;

    void Update() override;

    int16_t bounces = 0;
    int32_t gravity = 0x10000;
};

extern int16_t gShellCasingCount;
