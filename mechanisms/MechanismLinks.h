// What the explosions and the bird portal call in classes that are not linked in yet (the flying body parts,
// the sparkle swarm, the hero's chant answer and his destroyer art). Each class fills its slot when it comes;
// an empty slot means the object is not made, as when its allocation fails.
#pragma once

#include "engine/core/Units.h"

#include <cstdint>

class GameObject;
class Kiv;

struct MechanismLinks
{
    // Gibs of a GibsKind at a 16.16 point with a velocity and scale.
    void (*gibs)(int16_t kind, Fixed16 x, Fixed16 y, int32_t vx, int32_t vy, int32_t scale, int16_t small);
    // A SparkleSwarm rising at a 16.16 point; null when none was made.
    GameObject* (*sparkleSwarm)(Fixed16 x, Fixed16 y, int32_t scale, int16_t variant);
    // SparkleSwarm::Retarget: every sparkle homes on the target, or on the 16.16 point without one.
    void (*retargetSwarm)(GameObject* swarm, Fixed16 x, Fixed16 y, int32_t scale, GameObject* target);
    // Kiv::ChantAnswered.
    void (*chantAnswered)(Kiv* hero, int16_t answer);
    // Kiv::LoadVantaxisAnims.
    void (*loadVantaxisAnims)(Kiv* hero);
};

extern MechanismLinks gMechanismLinks;
