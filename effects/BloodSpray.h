// Blood drops thrown from a point: each falls under gravity and drag; after five frames the spray thins out,
// ten drops a frame from the end. The drops are free-size sprites of the drop animation's frame, drawn at its own
// size whatever the spray's scale, kept with their positions in a working block of the resource heap.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/AnimatedObject.h"

#include <cstdint>

class BloodSpray : public AnimatedObject
{
public:
    // x, y, vx, vy: 16.16. Dead at once when the working block cannot be had.
    BloodSpray(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t scale, int16_t dropCount);
    ~BloodSpray() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    struct Drop
    {
        int32_t x, y, vx, vy; // 16.16, from the camera's corner at creation
        SpriteP sprite[2];    // one per display buffer
    };
    // The drops in the working block, then one draw-mode primitive per display buffer; null without a block.
    Drop* Drops() const;
    TPagePrim* Modes() const;

    int16_t dropCount = 0;
    int16_t initialDropCount = 0;
    int32_t age = 0;
    int16_t screenStartX = 0;
    int16_t screenStartY = 0;
    int16_t colourMode = 0; // 0 4-bit, 1 8-bit, 2 16-bit pixels
    uint8_t randomIndex = 0; // a private index into gRandomTable
    ResourceHandle block = nullptr;
};

inline constexpr uint32_t kBloodDropBytes = 64;
static_assert(sizeof(BloodSpray::Drop) <= kBloodDropBytes);
