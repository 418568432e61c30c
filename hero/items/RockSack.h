// The rock sack: tosses out a rock for the record's count while no rock is left anywhere; the rock keeps its own
// scale and layer.
#pragma once

#include "hero/items/ThrowableDispenser.h"

class RockSack : public ThrowableDispenser
{
public:
    RockSack(MapRecord record, MapRecordId madeFrom);
};
