// The brightness patch: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class ShimmerSurface : public MapRecordObject
{
public:
    ShimmerSurface(int16_t layer, int16_t kind, MapRecord record, MapRecordId id);
    ~ShimmerSurface() override;
};

// Non-null while the single patch exists.
extern ShimmerSurface* gShimmerSurface;
