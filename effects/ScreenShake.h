// A short decaying shake of the whole picture (16 frames): a draw-offset primitive at ordering-table entry 0
// sets the offsets by which the finished frame is copied to the screen.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"

#include <array>
#include <cstdint>

struct ShakeOffset
{
    int8_t dx;
    int8_t dy;
};

// By frames left; dx in world units, dy in pixels.
inline constexpr std::array<ShakeOffset, 14> ShakeOffsets = {{{0, -1},
                                                              {-1, 0},
                                                              {1, -1},
                                                              {-1, 1},
                                                              {0, -2},
                                                              {-2, 0},
                                                              {2, -2},
                                                              {-2, 2},
                                                              {0, -3},
                                                              {-3, 0},
                                                              {3, -3},
                                                              {-3, 3},
                                                              {0, -9},
                                                              {-9, 0}}};

class ScreenShake : public GameObject
{
public:
    // A loud, unreduced shake posts Event::ScreenShake now and in every update.
    ScreenShake(int16_t loud, int16_t reduced);
    ~ScreenShake() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;

    int16_t framesLeft = 16;
    int16_t loud = 0;
    int16_t reduced = 0;

private:
    TPagePrim* prims_ = nullptr; // two draw-offset primitives in the arena
    bool onDrawList_ = false;
};
