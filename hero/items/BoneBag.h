// The bone bag: tosses out a bone for the record's count while no bone is left anywhere.
#pragma once

#include "hero/items/ThrowableDispenser.h"

class BoneBag : public ThrowableDispenser
{
public:
    BoneBag(MapRecord record, MapRecordId madeFrom);
};
