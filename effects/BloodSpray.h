// Blood drops thrown from a point: each falls under gravity and drag; after five frames the spray thins out,
// ten drops a frame from the end. The drops are sprite copies of the spray's own drop animation.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/render/SpriteCopy.h"

#include <cstdint>
#include <memory>

class BloodSpray : public AnimatedObject
{
public:
    // x, y, vx, vy: 16.16.
    BloodSpray(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t scale, int16_t dropCount);

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    struct Drop
    {
        int32_t x, y, vx, vy; // 16.16, from the camera's corner at creation
        SpriteCopy copy;
    };

    int16_t dropCount = 0;
    int16_t initialDropCount = 0;
    int32_t age = 0;
    int16_t screenStartX = 0;
    int16_t screenStartY = 0;
    uint8_t randomIndex = 0; // a private index into gRandomTable
    std::unique_ptr<Drop[]> drops;
};
