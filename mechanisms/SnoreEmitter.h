// A snore emitter: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class SnoreEmitter : public MapRecordObject
{
public:
    SnoreEmitter(MapRecord record, MapRecordId id);
};
