// A pull ring: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class PullRing : public MapRecordObject
{
public:
    PullRing(MapRecord record, MapRecordId id);
};
