// The rock-fall controller: the single object that, while the level's rock fall runs (gRockFallActive), shakes
// the whole picture and drops code-made rocks one after another along a line, with explosions on level 1. It
// lives for its path; the controller record of each camera configures it again.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

#include <array>
#include <cstdint>

struct RockShakeOffset
{
    int8_t dx;
    int8_t dy;
};

inline constexpr std::array<RockShakeOffset, 8> RockShakeOffsets = {
    {{0, -2}, {-2, 0}, {2, -2}, {-2, 2}, {0, -3}, {-3, 0}, {3, -3}, {-3, 3}}};

class RockFallController : public GameObject
{
public:
    struct Flag
    {
        enum : uint16_t {
            DropsRocks = 0x1,
            RightToLeft = 0x2,
            Configured = 0x4,
        };
    };

    RockFallController();
    ~RockFallController() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    // Takes its line, timing and switch from a controller record of the current camera.
    void Configure(MapRecord record);

    int16_t shakeIndex = 0;
    int16_t shakeStep = 1;
    int16_t wait = 0;
    int16_t rockIndex = 0;
    int16_t lineLeft = 0;
    int16_t lineTop = 0;
    int16_t lineWidth = 0;
    int16_t lineHeight = 0;
    int32_t scale = 0x10000;
    int16_t switchId = 0;
    int16_t interval = 0;
    int16_t startOffset = 0;
    int16_t spacing = 0;
    uint16_t controllerFlags = 0;

private:
    void DropRock();
    TPagePrim* prims_ = nullptr; // two draw-offset primitives in the arena
    bool onDrawList_ = false;
};

// Starts the rock fall now (the collapse countdown at zero).
void RockFallController_StartNow();

// The single controller, or null.
extern RockFallController* gRockFallController;
// Non-zero while the level's rock fall runs (defined with the explosions, which shake less during it).
extern int16_t gRockFallActive;
