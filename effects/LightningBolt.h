// An electric arc between two points: many copies of one small spark sprite laid along a smooth curve through a
// row of jittered control points, renewed every second frame. Kind 0 waves and ends by itself after its
// duration; kind 1 jitters at random and lives until its owner deletes it, moving its ends each frame.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/AnimatedObject.h"

#include <cstdint>

inline constexpr uint32_t kLightningAnimId = 355;
inline constexpr int32_t kLightningWaveSet = 288;
inline constexpr int32_t kLightningRandomSet = 276;
inline constexpr int kLightningMaxPoints = 28;
inline constexpr int kLightningMaxSteps = 20;
inline constexpr int kLightningMaxPieces = 280;

class LightningBolt : public AnimatedObject
{
public:
    // Ends in world units (16.16); duration in frames (kind 0); kind 0 or 1; the ordering-table layer.
    LightningBolt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t duration, int16_t kind, int16_t layer);
    ~LightningBolt() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    // Both ends become camera-relative frame pixels, shifted by the sprite frame's draw offset.
    void SetEndpoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void JitterWave();
    void JitterRandom();
    void PlacePieces();

    struct Point
    {
        int32_t x, y; // 16.16 frame pixels
    };
    struct Piece
    {
        int16_t x, y;
    };

    int16_t startX = 0, startY = 0, endX = 0, endY = 0;
    int16_t colourMode = 0;
    int16_t age = 0;
    int16_t duration = 0;
    int16_t kind = 0;
    int16_t state = 0;
    int16_t pointCount = 0;
    int16_t steps = 0;
    int16_t pieceCount = 0;
    int16_t blend = 1;
    Point points[kLightningMaxPoints] = {};
    int32_t weights[kLightningMaxSteps][3] = {};
    Piece pieces[kLightningMaxPieces] = {};

private:
    void BuildWeights();
    void CopyPieces();
    void NewPoints();
    struct Prims
    {
        SpriteP sprites[kLightningMaxPieces];
        TPagePrim mode;
    };
    Prims* prims_ = nullptr; // one set per display buffer, in the arena
};
