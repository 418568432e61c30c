// Footstep points in two banks: walkers write this frame's bank, small creatures read last frame's.
#pragma once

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
// A step at the walker's 16.16 x and its floor y (whole units); the sixth and later in a frame are dropped.
void Footsteps_Add(int32_t x, int16_t floorY);
// The points of the previous frame.
const FootstepBank& Footsteps_Previous();
