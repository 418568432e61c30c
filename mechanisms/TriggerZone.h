// A trigger zone: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class TriggerZone : public MapRecordObject
{
public:
    TriggerZone(MapRecord record, MapRecordId id);
};
