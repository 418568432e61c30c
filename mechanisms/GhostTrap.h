// A ghost trap: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class GhostTrap : public MapRecordObject
{
public:
    GhostTrap(MapRecord record, MapRecordId id);
};
