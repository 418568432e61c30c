// Two-bank footstep points.
#include "engine/world/Footsteps.h"

// Collects up to five footstep points a frame in one bank while the previous frame's bank stays
// readable; Footsteps_Flip has to run before the frame's first Footsteps_Add.
FootstepPoints gFootstepPoints;

void Footsteps_Flip()
{
    gFootstepPoints.bank = int16_t(gFootstepPoints.bank ^ 1);
    FootstepBank& bank = gFootstepPoints.banks[gFootstepPoints.bank];
    bank.count = 0;
    for (FootstepPoint& p : bank.points) {
        p = FootstepPoint{0, 0};
    }
}

void Footsteps_Add(Fixed16 x16, WholeUnits floor)
{
    const int32_t x = x16.raw();
    const int32_t floorY = floor.value;
    FootstepBank& bank = gFootstepPoints.banks[gFootstepPoints.bank & 1];
    if (bank.count < kFootstepsPerFrame) {
        // The division drops the fraction of x, and y is stored 5 less than the floor.
        bank.points[bank.count] = FootstepPoint{int16_t(x / 0x10000), int16_t(floorY - 5)};
        ++bank.count;
    }
}

const FootstepBank& Footsteps_Previous()
{
    return gFootstepPoints.banks[(gFootstepPoints.bank & 1) ^ 1];
}
