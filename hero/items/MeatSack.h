// The meat sack: tosses out meat for the record's count while no meat is left anywhere; its idle animation plays
// by itself.
#pragma once

#include "hero/items/ThrowableDispenser.h"

class MeatSack : public ThrowableDispenser
{
public:
    MeatSack(MapRecord record, MapRecordId madeFrom);
};
