// A vorsk spawner: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class VorskSpawner : public MapRecordObject
{
public:
    VorskSpawner(MapRecord record, MapRecordId id);
};
