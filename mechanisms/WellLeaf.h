// A leaf blown out of a well: it drifts down, settles once on a floor of its layer, then falls on out of view.
#pragma once

#include "engine/core/AnimatedObject.h"

// Running index into gRandomTable of the leaves' drift.
extern uint8_t gLeafRandomIndex;

class WellLeaf : public AnimatedObject
{
public:
    WellLeaf(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t scale);

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    uint16_t leafFlags = 0; // bit 0: landed
};
