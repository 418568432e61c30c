// A teleporter: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Teleporter : public MapRecordObject
{
public:
    Teleporter(MapRecord record, MapRecordId id);
};
