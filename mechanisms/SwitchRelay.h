// A switch relay: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class SwitchRelay : public MapRecordObject
{
public:
    SwitchRelay(MapRecord record, MapRecordId id);
};
