// A timed switch group: six switches that must all be set within a time limit operate its output; then they
// must all be cleared within the limit to operate it again.
#pragma once

#include "engine/world/MapRecordObject.h"

class TimedSwitchGroup : public MapRecordObject
{
public:
    TimedSwitchGroup(MapRecord record, MapRecordId id);

    void Update() override;
    void OnCameraChange() override;

    int16_t inputs[6] = {0, 0, 0, 0, 0, 0}; // id 1: unused; id 0: reads off
    int16_t outputSwitchId = 0;
    int16_t outputOp = 0;
    int32_t startFrame = 0;      // 0 none
    int32_t completionFrame = 0; // 0 none
    uint32_t timeLimit = 0;
    uint16_t mode = 0; // bit 0: 0 arming, 1 disarming

private:
    void Arm();
    void Disarm();
};
