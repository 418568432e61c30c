// A rolling ball: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class RollingBall : public MapRecordObject
{
public:
    RollingBall(MapRecord record, MapRecordId id);
};
