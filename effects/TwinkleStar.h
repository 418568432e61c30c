// A twinkling star: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class TwinkleStar : public MapRecordObject
{
public:
    TwinkleStar(MapRecord record, MapRecordId id);
};
