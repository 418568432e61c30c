// The train door: open until the hero has come out of it, then closed for good (also on later visits).
#pragma once

#include "mechanisms/DoorBase.h"

struct TrainDoorBase
{
    int32_t x; // 16.16
    int32_t y;
};
// Where the single train door stands; the developer adjustments in whole units are added each frame.
extern TrainDoorBase gTrainDoorBase;
extern int16_t gTweakX;
extern int16_t gTweakY;

class TrainDoor : public DoorBase
{
public:
    TrainDoor(MapRecord record, MapRecordId id);
    ~TrainDoor() override;

    void Update() override;
};
