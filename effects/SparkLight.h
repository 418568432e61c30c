// A spark light: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class SparkLight : public MapRecordObject
{
public:
    SparkLight(MapRecord record, MapRecordId id);
};
