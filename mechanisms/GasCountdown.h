// The gas countdown: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class GasCountdown : public MapRecordObject
{
public:
    GasCountdown(MapRecord record, MapRecordId id);
};
