// A security door: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class SecurityDoor : public MapRecordObject
{
public:
    SecurityDoor(MapRecord record, MapRecordId id);
};
