// A web strand a Skellion spins and hangs from: a rope of web frames whose ends the Skellion moves; once told to
// retract, its bottom rises to its top and it is gone.
#pragma once

#include "mechanisms/Rope.h"

class WebStrand : public Rope
{
public:
    // x 16.16; top and bottom whole units; scale 16.16 (full, or the reduced 0.7).
    WebStrand(int32_t x, int16_t top, int16_t bottom, int32_t scale);

    void Update() override;
    void OnCameraChange() override;

    int16_t retract = 0;
};
