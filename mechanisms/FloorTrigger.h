// A floor trigger plate: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class FloorTrigger : public MapRecordObject
{
public:
    FloorTrigger(MapRecord record, MapRecordId id);
};
