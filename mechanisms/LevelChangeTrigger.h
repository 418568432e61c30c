// A level change trigger: once its switch is on, the screen fades out and the map changes to the record's place
// (through its movie, when it names one). Its record's marks stay as they are when it goes.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

class LevelChangeTrigger : public GameObject
{
public:
    LevelChangeTrigger(MapRecord record, MapRecordId id);

    void Update() override;

    int16_t switchId = 0;
    int16_t state = 0; // 0 waiting, 1 fading, 2 done
    int16_t destinationLevel = 0;
    int16_t destinationPath = 0;
    int16_t destinationCamera = 0;
    int16_t movieId = 0;
    MapRecordId recordId = 0;
    int32_t fadeId = -1;
};
