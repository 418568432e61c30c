// Falling pebbles: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class FallingPebbles : public MapRecordObject
{
public:
    FallingPebbles(MapRecord record, MapRecordId id);
};
