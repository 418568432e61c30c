// A plimp spawner: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class PlimpSpawner : public MapRecordObject
{
public:
    PlimpSpawner(MapRecord record, MapRecordId id);
};
