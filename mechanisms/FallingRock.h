// A falling rock: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class FallingRock : public MapRecordObject
{
public:
    FallingRock(MapRecord record, MapRecordId id);
};
