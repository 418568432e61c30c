// A guard spawner: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class GrelSpawner : public MapRecordObject
{
public:
    GrelSpawner(MapRecord record, MapRecordId id);
};
