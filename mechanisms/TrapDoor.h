// A trap door: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class TrapDoor : public MapRecordObject
{
public:
    TrapDoor(MapRecord record, PathData* pathData, MapRecordId id);
};
