// An LCD screen: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class LcdScreen : public MapRecordObject
{
public:
    LcdScreen(MapRecord record, MapRecordId id);
};
