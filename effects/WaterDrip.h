// A water drip: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class WaterDrip : public MapRecordObject
{
public:
    WaterDrip(MapRecord record, MapRecordId id);
};
