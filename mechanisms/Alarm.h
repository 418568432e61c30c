// An alarm: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Alarm : public MapRecordObject
{
public:
    Alarm(MapRecord record, MapRecordId id);
};
