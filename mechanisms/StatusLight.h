// A status light: shows its main switch steady or blinking in one colour, the other five switches deciding
// which, and goes dark when all is off.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

class StatusLight : public AnimatedObject
{
public:
    StatusLight(MapRecord record, MapRecordId id);
    ~StatusLight() override;

    void Update() override;
    void OnCameraChange() override;

    MapRecordId recordId = 0;
    int16_t mainSwitchId = 0;
    int16_t others[5] = {0, 0, 0, 0, 0}; // 0 unused
    int16_t freePlacement = 0;
    int32_t baseX = 0;
    int32_t baseY = 0;
};
