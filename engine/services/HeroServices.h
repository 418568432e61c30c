// What the engine calls in the hero. The engine never includes the hero's headers: game/ fills this table at
// start-up (Game_Install); an empty slot means the hero is not linked in.
#pragma once

#include <cstdint>

struct HeroServices
{
    // The bird portal the hero is jumping into (-1 none); false when there is no hero.
    bool (*portalId)(int32_t* out);
    // The id of the door (or teleporter) the hero arrives at after a change; false when there is no hero.
    bool (*arrivalId)(int16_t* out);
};

extern HeroServices gHeroServices;
