// A vorsk: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Vorsk : public MapRecordObject
{
public:
    Vorsk(MapRecord record, MapRecordId id, int16_t side);
};
