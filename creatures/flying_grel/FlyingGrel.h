// A flying guard: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class FlyingGrel : public MapRecordObject
{
public:
    FlyingGrel(MapRecord record, MapRecordId id);
};
