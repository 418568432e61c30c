// A timed bomb: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class TimedBomb : public MapRecordObject
{
public:
    TimedBomb(MapRecord record, MapRecordId id);
};
