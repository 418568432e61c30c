// A lift mover: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class LiftMover : public MapRecordObject
{
public:
    LiftMover(MapRecord record, MapRecordId id);
};
