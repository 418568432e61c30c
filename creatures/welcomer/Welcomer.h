// A welcomer robot: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Welcomer : public MapRecordObject
{
public:
    Welcomer(MapRecord record, MapRecordId id);
};
