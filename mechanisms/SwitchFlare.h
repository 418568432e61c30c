// A small flame, or a green light, shown while its switch is on.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

class PathData;

class SwitchFlare : public AnimatedObject
{
public:
    SwitchFlare(MapRecord record, MapRecordId id);
    ~SwitchFlare() override;

    void Update() override;

    int32_t recordId = 0;
    int16_t switchId = 0;
    int16_t shown = 0;
};
