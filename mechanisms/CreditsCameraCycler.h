// The credits camera cycler: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class CreditsCameraCycler : public MapRecordObject
{
public:
    CreditsCameraCycler(MapRecord record, MapRecordId id);
};
