// A screen-space shock ring: 32 segments expanding from a centre at a fixed speed, warping the picture inside a
// band of fixed width with textured quads that sample the frame already drawn (the band's middle magnified, its
// edges compressed). Grel and heroes its drawn quads touch are damaged; it dies once past the farthest corner.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/resources/ResourceHeap.h"

#include <cstdint>

class RingWave : public GameObject
{
public:
    static constexpr int kSegments = 32;
    static constexpr int kSteps = 5;

    // x, y, bandWidth, speed: 16.16; a radiusLimit above 0 lowers the limit to it.
    RingWave(int32_t x, int32_t y, int16_t layer, int32_t bandWidth, int32_t speed, int16_t radiusLimit);
    ~RingWave() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    struct Point
    {
        int32_t x, y; // 16.16 from the centre
    };
    // The 'Wave' block.
    struct Block;
    const Block* Data() const;

    // A segment's world rectangle from the last render; empty when none of its quads was drawn.
    struct Rect
    {
        int16_t left, top, right, bottom;
        bool empty;
    };

    int16_t layer = 37;
    ResourceHandle wave = nullptr;
    Rect rects[kSegments] = {};
    int32_t centreX = 0, centreY = 0;
    int16_t level = 0, path = 0;
    int32_t radius = 0, speed = 0;
    int16_t cameraX = 0, cameraY = 0;
    int16_t radiusLimit = 0;
    int16_t centreDx = 0, centreDy = 0;

private:
    Block* Mutable();
    void HitCreatures();
    bool onDrawList_ = false;
};

struct RingWave::Block
{
    Point sample[kSegments][kSteps];
    Point draw[kSegments][kSteps];
    Point velocity[kSegments];
    uint8_t quads[2][kSegments][4][44]; // PolyFT4 of each display buffer
};
