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
    int32_t WriteSaveRecord(uint8_t* buffer) override;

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

inline constexpr int32_t kWorkWheelRecordSize = 16;

// The hero's links: StopTurning with his clear request; StartTurning.
void WorkWheel_Release(GameObject* wheel, int16_t clear);
void WorkWheel_Start(GameObject* wheel);
// The quick-load entry: the wheel made again from its map record, turning on with its count when it was turned.
// A record that does not fit the current path (or is damaged) makes nothing; the size is returned either way.
int32_t WorkWheel_Restore(const uint8_t* record, size_t size);
