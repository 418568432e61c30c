// Bird portal: the ring of birds a creature walks into to leave the level.
#pragma once

#include "engine/core/GameObject.h"

class BirdPortal : public GameObject
{
public:
    BirdPortal();
    // requireOpen non-zero: 0 unless the portal is open (state 6); otherwise makes its screen-edge effects, 1.
    virtual int16_t OpenEdges(int16_t requireOpen);

    int16_t state = 0;
    int32_t x = 0; // 16.16
    int32_t y = 0;
    int16_t side = 0; // 1: the creature comes out facing left
    int32_t edgeRequests = 0;
};
