// A guard: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Grel : public MapRecordObject
{
public:
    Grel(MapRecord record, MapRecordId id);
};
