// A security orb: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class SecurityOrb : public MapRecordObject
{
public:
    SecurityOrb(MapRecord record, MapRecordId id);
};
