// The bar meter: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class BarMeter : public MapRecordObject
{
public:
    BarMeter(MapRecord record, MapRecordId id);
};
