// Developer overlay: debug text, free movement, a teleporter to any level, path and camera, and a movie tester.
// It acts only with the developer keys ("-qvcheat") and is driven from the second pad.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/LevelInfo.h"

#include <array>
#include <cstdint>

class DevOverlay : public GameObject
{
public:
    DevOverlay();

    void Update() override;
    void OnCameraChange() override {}

    void TeleportPage(uint32_t pressed);
    // The watch rows in use, one line each, below the page while the overlay is shown.
    void PrintWatches();
    void MoviePage(uint32_t pressed);
    // Pressed bits of the pad that is not the active one, with auto-repeat of its held bits.
    uint32_t ReadOverlayInput();

    int32_t textLines = 0;
    int16_t page = 0;
    int16_t pageCursor = 0;
    int32_t inputBits = 0;
    int16_t overlayFlags = 0; // 0x1 shown, 0x2 choosing a page, 0x4 teleport pending
};

struct DevOverlayFlag
{
    enum : int16_t { Shown = 0x1, Choosing = 0x2, TeleportPending = 0x4 };
};

extern int16_t gCreatureDebugLines;
extern int16_t gDevShowPosition;
extern int16_t gTeleportLevel, gTeleportPath, gTeleportCamera;
extern int32_t gMovieTesterIndex;
extern const char* const kDevLevelNames[kLevelCount];

// A watched value shown on the overlay; a row without a value is not in use.
struct DevWatchRow
{
    const int16_t* value;
    const char* label;
};
inline constexpr int kDevWatchRows = 10;
// The overlay puts the developer adjustments "Tweak X" and "Tweak Y" into rows 0 and 1 when it is made.
extern DevWatchRow gDevWatches[kDevWatchRows];

// Makes the overlay on gObjectList; nothing further when the allocation fails.
void DevOverlay_Create();
// Takes every watch row out of use (the engine calls it after the frame loop).
void DevOverlay_ClearWatches();
