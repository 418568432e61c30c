// A grenade machine: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class GrenadeMachine : public MapRecordObject
{
public:
    GrenadeMachine(MapRecord record, MapRecordId id);
};
