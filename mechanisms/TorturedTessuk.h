// The tortured worker: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class TorturedTessuk : public MapRecordObject
{
public:
    TorturedTessuk(MapRecord record, MapRecordId id);
};
