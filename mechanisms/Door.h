// A door of the level: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Door : public MapRecordObject
{
public:
    Door(MapRecord record, MapRecordId id);
};
