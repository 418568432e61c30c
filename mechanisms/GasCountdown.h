// The gas clock on the wall: "mm:ss" on an LCD. Its start switch sets it running, its stop switch halts it; at
// the end the screen dissolves into gas and, three seconds on, the hero and every worker are gassed on every
// frame. The running time is kept in globals, so every camera of one path shows the same countdown.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Font.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class PathData;

class GasCountdown : public GameObject
{
public:
    GasCountdown(MapRecord record, MapRecordId id);
    ~GasCountdown() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    // Every clock goes with its camera; a change of level or path also drops the countdown.
    void OnCameraChange() override;

    FontSheet sheet;
    Font font;
    MapRecordId recordId = 0;
    int16_t screenX = 0;
    int16_t screenY = 0;
    int16_t startSwitch = 0;
    int16_t stopSwitch = 0;
    int16_t secondsLeft = 0;
    uint16_t duration = 0;

private:
    // Seconds left of a running countdown, truncated toward zero.
    int16_t RunningSeconds() const;
    bool onDrawList_ = false;
};
