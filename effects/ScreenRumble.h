// An endless one-pixel jitter of the picture while its owner (the rolling ball) rolls; the owner sets stop.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"

#include <array>
#include <cstdint>

// Describes an 18-entry loop of draw offsets and the object that plays it. Update advances step
// and Render reads the table at step, so step must stay from 0 to 17. The loop has no end of its
// own and runs until stop is set.
struct RumbleOffset
{
    int16_t dx;
    int16_t dy;
};

// Every second entry is (0, 0), so each kick is followed by a step at rest.
inline constexpr std::array<RumbleOffset, 18> RumbleOffsets = {{{1, 0},
                                                                {0, 0},
                                                                {-1, 1},
                                                                {0, 0},
                                                                {-1, -1},
                                                                {0, 0},
                                                                {1, -1},
                                                                {0, 0},
                                                                {0, 1},
                                                                {0, 0},
                                                                {1, 0},
                                                                {0, 0},
                                                                {1, 1},
                                                                {0, 0},
                                                                {-1, -1},
                                                                {0, 0},
                                                                {0, -1},
                                                                {0, 0}}};

class ScreenRumble : public GameObject
{
public:
    ScreenRumble();
    ~ScreenRumble() override;

    void Update() override;
    // Draws the step's offset; once stopped, (0, 0) once and then dead.
    void Render(uint32_t* orderingTable) override;

    int16_t step = 0;
    // Nonzero makes Render ignore step and send its last offset.
    int16_t stop = 0;

private:
    TPagePrim* prims_ = nullptr;
    // Set only when the push succeeded, so the destructor removes nothing it did not add.
    bool onDrawList_ = false;
};
