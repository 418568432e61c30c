// The train door: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class TrainDoor : public MapRecordObject
{
public:
    TrainDoor(MapRecord record, MapRecordId id);
};
