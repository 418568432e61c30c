// Overwrites a sprite's palette slot in video memory with one colour, eight entries a frame from entry 1 up
// (entry 0 keeps its value). Not in gObjectList: its owner updates and deletes it; it draws through gDrawList.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>

class PaletteTransfer : public GameObject
{
public:
    // colour: a 15-bit console colour word.
    PaletteTransfer(int16_t slotX, int16_t slotY, int16_t length, uint16_t colour);
    ~PaletteTransfer() override;

    // Called by the owner once a frame; the owner's update delay on the transfer is counted down here.
    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override {}

    int16_t slotX = 0;
    int16_t slotY = 0;
    int16_t length = 0;
    uint16_t fill[8] = {};
    int16_t position = 1;
    int16_t count = 8;
    int16_t waiting = 1;
    int16_t done = 0;

private:
    bool onDrawList_ = false;
};
