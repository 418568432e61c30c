// The rescue tally: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class RescueTally : public MapRecordObject
{
public:
    RescueTally(MapRecord record, MapRecordId id);
};
