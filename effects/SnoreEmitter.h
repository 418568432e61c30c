// An invisible sleeper: a snore Z rises from its point every interval while its switch is off.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

class SnoreEmitter : public GameObject
{
public:
    SnoreEmitter(MapRecord record, MapRecordId id);
    // Lets the record be made again on the next visit.
    ~SnoreEmitter() override;

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    int32_t x = 0; // 16.16
    int32_t y = 0;
    int32_t scale = 0x10000;
    MapRecordId recordId = 0;
    int16_t switchId = 0;
    int32_t nextFrame = 0;
    int16_t interval = 0;
};
