// A greenish, wobbling curtain of two overlapping meshes that slides down over the screen as its level rises
// from 0 to 255 (the gas of the gas countdown). At level 0 it hangs above the screen; at 255 it covers it, its
// bottom edge fading out.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>

class ScreenDissolve : public GameObject
{
public:
    static constexpr int kGrid = 5;

    ScreenDissolve(int16_t layer, int16_t speed);
    ~ScreenDissolve() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    // Survives path changes within its level and area while a hero exists.
    void OnCameraChange() override;

    int16_t level = 0;
    int16_t speed = 0;
    int16_t done = 0;
    int16_t layer = 39;

    // Shared by every dissolve: the two grids' points.
    struct Shared
    {
        uint8_t phase[2][kGrid][kGrid];
        uint8_t step[2][kGrid][kGrid];
        int32_t dx[2][kGrid][kGrid], dy[2][kGrid][kGrid]; // 16.16 wobble
        uint8_t green[2][kGrid][kGrid];
    };
    static Shared shared;

private:
    struct Prims;
    Prims* prims_ = nullptr; // two, one per display buffer, in the arena
    bool onDrawList_ = false;
};

// Dissolves in existence (the gas countdown makes one only while it is 0).
extern int32_t gScreenDissolveCount;
