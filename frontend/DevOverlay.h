// Developer overlay: debug text, free movement and teleporting, active only with the developer keys.
#pragma once

#include "engine/core/GameObject.h"

class DevOverlay : public GameObject
{
public:
    DevOverlay();

    void Update() override;
    void OnCameraChange() override {}

    int32_t textLines = 0;
    int16_t page = 0;
    int16_t pageCursor = 0;
    int32_t inputBits = 0;
    int16_t overlayFlags = 0; // 0x1 shown, 0x2 choosing a page, 0x4 teleport pending
};

// Makes the overlay on gObjectList; nothing further when the allocation fails.
void DevOverlay_Create();
void DevOverlay_ClearWatches();
