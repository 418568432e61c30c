// The "Z" that rises from a sleeper: a three-segment Gouraud line that rises, sways, brightens and grows, then
// bursts into six short rays 20 units above its start.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"

#include <array>
#include <cstdint>

// Sideways steps in whole units.
inline constexpr std::array<int16_t, 37> SnoreSway = {1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, -1, 0, -1, 0, -1, -1, -1, -1, -1, -1, 0, -1, 0, 0};

class SnoreZ : public GameObject
{
public:
    // x, y: 16.16.
    SnoreZ(int32_t x, int32_t y, int16_t layer, int32_t scale);
    ~SnoreZ() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    int32_t startX = 0;
    int32_t startY = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t sway = 0;
    int32_t riseSpeed = 0;
    int32_t size = 0;
    int32_t growth = 0;
    int16_t layer = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint16_t swayIndex = 0;
    int16_t burstFrames = 1;
    uint16_t state = 0; // 0 rising, 1 ends at once, 2 bursting

private:
    struct Prims
    {
        LineG z;
        LineG rays[6];
        TPagePrim mode;
    };
    Prims* prims_ = nullptr;
    bool onDrawList_ = false;
};
