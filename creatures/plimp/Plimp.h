// A plimp: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Plimp : public MapRecordObject
{
public:
    Plimp(MapRecord record, MapRecordId id);
};
