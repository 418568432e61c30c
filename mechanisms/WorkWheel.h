// A work wheel on its map record: the hero or a worker turns it; it counts the frames it is turned and, past
// its threshold, keeps its switch on (off again past its limit, when it has one). On the brewery's last level
// switch 100 starts the ending.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

class WorkWheel : public AnimatedObject
{
public:
    WorkWheel(MapRecord record, MapRecordId id);
    ~WorkWheel() override;

    void Update() override;
    void OnCameraChange() override;

    virtual void StartTurning();
    // clear non-zero: the switch is cleared when the record asks for it.
    virtual void StopTurning(int16_t clear);

    MapRecordId recordId = 0;
    int16_t switchId = 0;
    int16_t turning = 0;
    int16_t threshold = 0;
    uint16_t turnedFrames = 0;
    uint16_t limit = 0;
    uint16_t wheelFlags = 0;
};

// The hero's link: StopTurning with his clear request.
void WorkWheel_Release(GameObject* wheel, int16_t clear);
