// An electric wall: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class ElectricWall : public MapRecordObject
{
public:
    ElectricWall(MapRecord record, MapRecordId id);
};
