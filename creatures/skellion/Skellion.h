// A skellion: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Skellion : public MapRecordObject
{
public:
    Skellion(MapRecord record, MapRecordId id);
};
