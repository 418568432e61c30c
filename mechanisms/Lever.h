// A lever: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Lever : public MapRecordObject
{
public:
    Lever(MapRecord record, MapRecordId id);
};
