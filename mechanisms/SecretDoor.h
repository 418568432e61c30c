// A secret door: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class SecretDoor : public MapRecordObject
{
public:
    SecretDoor(MapRecord record, MapRecordId id);
};
