// A drill: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Drill : public MapRecordObject
{
public:
    Drill(MapRecord record, MapRecordId id);
};
