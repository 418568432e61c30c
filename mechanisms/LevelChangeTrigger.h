// A level change trigger: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class LevelChangeTrigger : public MapRecordObject
{
public:
    LevelChangeTrigger(MapRecord record, MapRecordId id);
};
