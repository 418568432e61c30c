// A timed switch group: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class TimedSwitchGroup : public MapRecordObject
{
public:
    TimedSwitchGroup(MapRecord record, MapRecordId id);
};
