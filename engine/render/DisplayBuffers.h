// The game's draw and display set-up and its ordering table of 43 layers (one buffer set in use), the frame's
// presentation, and the two key waits of the screens drawn outside the frame loop.
#pragma once

#include "PSXEmu/LIBGPU.h"

#include <cstdint>

inline constexpr int kOrderTableCapacity = 256;

struct DisplayBufferSet
{
    DrawEnv drawEnv;
    DispEnv dispEnv;
    uint32_t* orderTable; // kOrderTableCapacity entries in the arena
};

class DisplayBuffers
{
public:
    void Init();
    // Draws the ordering table (unless the frame is skipped), paces the frame and switches the display.
    void Present();
    // Shows the frame area once more without drawing.
    void ShowDisplay();
    // Copies the camera picture area to the frame through a one-primitive table drawn at once.
    void ShowPictureNow(uint16_t buffer);
    // Entry 0 of the current buffer set's ordering table (in the arena).
    uint32_t* CurrentOrderTable() const { return orderTable[currentBuffer & 1]; }

    uint16_t width = 640;
    uint16_t height = 240;
    uint16_t bufferCount = 1;
    uint16_t layerCount = 43;
    uint16_t currentBuffer = 0;
    DisplayBufferSet sets[2] = {};
    uint32_t* orderTable[2] = {nullptr, nullptr};
    void* moveImagePrim = nullptr; // arena block for ShowPictureNow
    // What keeps a skipped frame's dirty tiles for the next drawn frame (the camera background installs its
    // MergeOldest here).
    void (*keepSkippedTiles)() = nullptr;
};

extern DisplayBuffers gDisplayBuffers;

// Waits until no button is read, then until one is; returns the bits read.
uint32_t Display_WaitForKey();
void Display_PresentAndWait();
