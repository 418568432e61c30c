// A guard beast: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class Brak : public MapRecordObject
{
public:
    Brak(MapRecord record, MapRecordId id);
};
