// A fire: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Fire : public MapRecordObject
{
public:
    Fire(MapRecord record, MapRecordId id);
};
