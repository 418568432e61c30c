// A status light: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class StatusLight : public MapRecordObject
{
public:
    StatusLight(MapRecord record, MapRecordId id);
};
