// A motion detector: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class MotionDetector : public MapRecordObject
{
public:
    MotionDetector(MapRecord record, MapRecordId id, int16_t carrier);
};
