// The executive: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Morbath : public MapRecordObject
{
public:
    Morbath(MapRecord record, MapRecordId id);
};
