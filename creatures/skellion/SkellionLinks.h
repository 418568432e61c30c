// What the beast calls in classes of the webs that are not linked in yet: the strand it lowers itself on and the
// web it climbs. An empty slot means the object is not made (the descent goes on without a strand) or the call
// has nothing to reach.
#pragma once

#include <cstdint>

class GameObject;

struct SkellionLinks
{
    // A WebStrand hanging from (x, top) down to bottom (16.16 x, whole top and bottom) at a scale.
    GameObject* (*spinStrand)(int32_t x, int32_t top, int32_t bottom, int32_t scale);
    // The strand's bottom follows the beast (whole units).
    void (*strandBottom)(GameObject* strand, int32_t bottom);
    // The strand draws itself back up and goes.
    void (*retractStrand)(GameObject* strand);
    // ClimbableWeb::SetClimberPosition: the web's pulse moves to the climber's whole y.
    void (*climberAt)(GameObject* web, int32_t y);
};

extern SkellionLinks gSkellionLinks;
