// A moving bomb: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class MovingBomb : public MapRecordObject
{
public:
    MovingBomb(MapRecord record, MapRecordId id);
};
