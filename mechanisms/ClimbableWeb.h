// A climbable web: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class ClimbableWeb : public MapRecordObject
{
public:
    ClimbableWeb(MapRecord record, MapRecordId id);
};
