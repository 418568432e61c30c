// A bird: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Bird : public MapRecordObject
{
public:
    Bird(int16_t frameTable, int16_t a, int16_t b, int16_t c, MapRecordId id, int32_t scale);

    // Written by the factory after construction.
    int32_t x = 0; // 16.16
    int32_t y = 0;
    int32_t scale = 0x10000;
};
