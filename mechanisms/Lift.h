// A lift: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Lift : public MapRecordObject
{
public:
    Lift(MapRecord stop, MapRecordId id);

    // What the lift-stop factory reads to avoid a second lift.
    uint16_t liftId = 0;
    int32_t x = 0; // 16.16
    int16_t level = -1;
    int16_t path = -1;
};
