// Footstep points in two banks: walkers write this frame's bank, small creatures read last frame's.
#pragma once

#include "engine/core/Units.h"

#include <cstdint>

inline constexpr int kFootstepsPerFrame = 5;

struct FootstepPoint
{
    int16_t x;
    int16_t y;
};

struct FootstepBank
{
    FootstepPoint points[kFootstepsPerFrame];
    uint8_t count;
};

struct FootstepPoints
{
    FootstepBank banks[2];
    int16_t bank; // the bank written in this frame
};

extern FootstepPoints gFootstepPoints;

// Start of a frame: the other bank becomes the one written, emptied.
void Footsteps_Flip();
// A step at the walker's x and its floor y; the sixth and later in a frame are dropped.
void Footsteps_Add(Fixed16 x, WholeUnits floorY);
// The points of the previous frame.
const FootstepBank& Footsteps_Previous();
