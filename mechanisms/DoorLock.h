// A door lock: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class DoorLock : public MapRecordObject
{
public:
    DoorLock(MapRecord record, MapRecordId id);
};
