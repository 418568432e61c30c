// A flying guard spawner: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class FlyingGrelSpawner : public MapRecordObject
{
public:
    FlyingGrelSpawner(MapRecord record, MapRecordId id);
};
