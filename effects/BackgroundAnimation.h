// A background animation: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class BackgroundAnimation : public MapRecordObject
{
public:
    BackgroundAnimation(MapRecord record, MapRecordId id);
};
