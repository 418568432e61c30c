// A land mine: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class LandMine : public MapRecordObject
{
public:
    LandMine(MapRecord record, MapRecordId id);
};
