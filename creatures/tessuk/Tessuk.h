// A worker: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Tessuk : public MapRecordObject
{
public:
    Tessuk(MapRecord record, MapRecordId id);
};
