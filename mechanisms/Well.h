// The object of a Well or ExpressWell record: it only blows leaves out of the well's mouth while its switch is
// on (the hero reads the well records himself).
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

// Running index into gRandomTable of the wells' leaf decisions.
extern uint8_t gWellRandomIndex;

class Well : public GameObject
{
public:
    Well(MapRecord record, int32_t x, int32_t y, MapRecordId id);
    ~Well() override;

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    MapRecordId recordId = 0;
    int16_t switchId = 0;
    int32_t scale = 0x10000;
    int32_t leafX = 0; // 16.16
    int32_t leafY = 0;
    int16_t leaves = 0;
};
