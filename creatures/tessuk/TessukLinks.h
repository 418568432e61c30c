// What the worker calls in the objects of classes that are not linked in yet (the work wheel's turning, the bird
// portal's charges, gibs, the chant puff, the shimmer's brightness, a bullet's kind). Each class fills its slot
// when it comes; an empty slot means the call has nothing to reach.
#pragma once

#include "engine/core/Units.h"

#include <cstdint>

class GameObject;

struct TessukLinks
{
    // WorkWheel::StartTurning.
    void (*startWheel)(GameObject* wheel);
    // BirdPortal::UseCharge: one worker has gone through.
    void (*useCharge)(GameObject* portal);
    // Gibs of a GibsKind at a 16.16 point and scale; the global particle load the second set is judged by.
    void (*gibs)(Fixed16 x, Fixed16 y, int16_t kind, int32_t scale);
    int32_t (*particleLoad)();
    // Kiv_SpawnChantPuff at a 16.16 point and scale.
    void (*chantPuff)(Fixed16 x, Fixed16 y, int32_t scale);
    // gShimmerBright: non-zero while a shimmering surface is bright.
    int16_t (*shimmerBright)();
    // A bullet's kind and the sign of its direction word; false when unknown (then kind 0, direction 1).
    bool (*bulletInfo)(const GameObject* bullet, int16_t* kind, int16_t* direction);
    // Whether a TorturedTessuk stands at the 16.16 point (its box holds it).
    bool (*torturedAt)(Fixed16 x, Fixed16 y);
};

extern TessukLinks gTessukLinks;
