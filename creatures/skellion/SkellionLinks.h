// What the beast calls in classes of the webs that are not linked in yet: the strand it lowers itself on and the
// web it climbs. An empty slot means the object is not made (the descent goes on without a strand) or the call
// has nothing to reach.
#pragma once

#include "engine/core/Units.h"

#include <cstdint>

class GameObject;

struct SkellionLinks
{
    // A WebStrand hanging from (x, top) down to bottom (16.16 x, whole top and bottom) at a scale.
    GameObject* (*spinStrand)(Fixed16 x, WholeUnits top, WholeUnits bottom, int32_t scale);
    // The strand's bottom follows the beast (whole units).
    void (*strandBottom)(GameObject* strand, WholeUnits bottom);
    // The strand draws itself back up and goes.
    void (*retractStrand)(GameObject* strand);
    // ClimbableWeb::SetClimberPosition: the web's pulse moves to the climber's whole y.
    void (*climberAt)(GameObject* web, WholeUnits y);
};

extern SkellionLinks gSkellionLinks;
