// The current camera picture in video memory and its dirty tiles, redrawn into the ordering table after every
// other object, so that the never-cleared frame always shows the picture behind the sprites.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"

#include <cstdint>

inline constexpr int kCameraTileWidth = 32;
inline constexpr int kCameraTileHeight = 16;
inline constexpr int kCameraTileColumns = 20;
inline constexpr int kCameraTileRows = 15;
inline constexpr int kCameraTileCount = kCameraTileColumns * kCameraTileRows;

// Dirty-tile sets: three rotating ones, the forced one and one per camera foreground layer.
inline constexpr int kCameraSetForced = 3;
inline constexpr int kCameraSetLayer0 = 4;
inline constexpr int kCameraSetCount = 8;

// One 32 x 16 piece of the picture: a 16-bit sprite and the draw mode that selects its texture page.
struct CameraTile
{
    SpriteP sprite;
    TPagePrim mode;
};

// Column c covers x 32c to 32c + 31; bit r of its mask covers y 16r to 16r + 15.
struct DirtyTileSet
{
    uint16_t columns[kCameraTileColumns];
};

class CameraBackground : public GameObject
{
public:
    // picture: the 'Bits' resource (null: a black picture); cameraPosition: the map manager's 16.16 x, y.
    CameraBackground(ResourceHandle picture, int32_t* cameraPosition);
    ~CameraBackground() override;

    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override {}

    void Init(ResourceHandle picture);
    void LoadPicture(ResourceHandle picture);
    void ShowPicture();

    void MarkDirty(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int set);
    // What drawn objects call: the current set.
    void MarkDirtyNow(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    void MarkDirty(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { MarkDirtyNow(x1, y1, x2, y2); }
    void MarkLayerDirty(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int layer);
    void MarkForced(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    int IsTileDirty(int set, int x, int y) const;
    void ClearSet(int set);
    void ClearLayerSets();
    void MergeOldest();
    void PublishDirtyTiles();

    int32_t* cameraPosition = nullptr;
    CameraTile* tiles = nullptr; // in the arena, where the ordering table can link them
    VramRect pictureRect = {0, 272, 640, 240};
    uint16_t currentSet = 2;
    uint16_t previousSet = 1;
    uint16_t oldestSet = 0;
    uint8_t active = 0;
    DirtyTileSet sets[kCameraSetCount] = {};
    int32_t dirtyMarks = 0; // rectangles marked in the current set since construction

private:
    void FlushRun(uint32_t* orderingTable);

    CameraTile* runFirst_ = nullptr;
    int runLayer_ = 0;
    int runY_ = -1;
};

extern CameraBackground* gCameraBackground;

// Texture-page word of the 64 x 256 page holding (x, y); x and y become the offsets inside the page.
TPageWord CameraBackground_TilePage(int depthCode, int blendMode, int* x, int* y);
