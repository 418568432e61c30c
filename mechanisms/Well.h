// A well: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Well : public MapRecordObject
{
public:
    Well(MapRecord record, int32_t x, int32_t y, MapRecordId id);

    int32_t x = 0; // 16.16
    int32_t y = 0;
};
