// Bird portal: the ring of birds a creature walks into to leave the level.
#pragma once

#include "engine/core/GameObject.h"

class BirdPortal : public GameObject
{
public:
    BirdPortal();
    // requireOpen non-zero: 0 unless the portal is open (state 6); otherwise makes its screen-edge effects, 1.
    virtual int16_t OpenEdges(int16_t requireOpen);
    // The hero's trip. Until the portal's own sequence is built these answer at once.
    virtual void RemoveEdges() {}
    virtual void Begin(int16_t withSound) { (void)withSound; }
    virtual int16_t IsDepartureDone() { return 1; }
    virtual void GetDestination(int16_t* toLevel, int16_t* toPath, int16_t* toCamera, int16_t* kind, int16_t* movie)
    {
        *toLevel = *toPath = *toCamera = *kind = *movie = 0;
    }
    virtual int16_t PlaceAtExit() { return 0; }
    virtual int16_t IsArrivalDone() { return 1; }
    virtual void Close() { flags |= ObjectFlag::Dead; }

    int16_t state = 0;
    int32_t x = 0; // 16.16
    int32_t y = 0;
    int16_t side = 0; // 1: the creature comes out facing left
    int32_t edgeRequests = 0;
};
