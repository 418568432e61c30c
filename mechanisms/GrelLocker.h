// A guard locker: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class GrelLocker : public MapRecordObject
{
public:
    GrelLocker(MapRecord record, MapRecordId id);
};
