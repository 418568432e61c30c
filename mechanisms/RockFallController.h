// The rock-fall controller: so far only made from its map record, keeping its record id.
#pragma once

#include "engine/world/MapRecordObject.h"

class PathData;

class RockFallController : public MapRecordObject
{
public:
    RockFallController();
    ~RockFallController() override;
    // Takes its settings from a record of the current camera.
    void Configure(MapRecord record);

    int32_t configureCount = 0;
};

// Non-null while the single controller exists.
extern RockFallController* gRockFallController;
