// A beast spawner: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class BrakSpawner : public MapRecordObject
{
public:
    BrakSpawner(MapRecord record, MapRecordId id);
};
