// A pattern mine: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class PatternMine : public MapRecordObject
{
public:
    PatternMine(MapRecord record, MapRecordId id);
};
