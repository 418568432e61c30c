// A drawable object that restricts drawing to a rectangle from its ordering-table layer on.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>

struct ClipPoint
{
    int16_t x, y;
};

class ClipRect : public GameObject
{
public:
    ClipRect(ClipPoint topLeft, ClipPoint bottomRight, int16_t layer);
    ~ClipRect() override;

    void Render(uint32_t* orderingTable) override;
    // A clip rectangle outlives camera changes.
    void OnCameraChange() override {}
    // Grows the rectangle to cover the given one as well.
    void Extend(ClipPoint topLeft, ClipPoint bottomRight);

    void* drawAreaPrims[2] = {nullptr, nullptr}; // one per buffer set, in the arena
    ClipPoint topLeft;
    ClipPoint bottomRight;
    int16_t layer;
};
