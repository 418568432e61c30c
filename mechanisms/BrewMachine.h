// The brew machine: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class BrewMachine : public MapRecordObject
{
public:
    BrewMachine(MapRecord record, MapRecordId id);
};
