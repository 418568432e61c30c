// A glow lamp: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class GlowLamp : public MapRecordObject
{
public:
    GlowLamp(MapRecord record, MapRecordId id);
};
