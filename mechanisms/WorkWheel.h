// A work wheel: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class WorkWheel : public MapRecordObject
{
public:
    WorkWheel(MapRecord record, MapRecordId id);
};
