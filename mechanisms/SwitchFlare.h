// A switch flare: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class SwitchFlare : public MapRecordObject
{
public:
    SwitchFlare(MapRecord record, MapRecordId id);
};
