// A slam door: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class SlamDoor : public MapRecordObject
{
public:
    SlamDoor(MapRecord record, MapRecordId id);
};
