// A zubble: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Zubble : public MapRecordObject
{
public:
    Zubble(MapRecord record, MapRecordId id);
};
