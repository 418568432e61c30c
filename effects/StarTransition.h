// The front end's page change: a spinning four-pointed star of Gouraud triangles that grows from the screen's
// centre (opening) or shrinks into it (closing), its level moved by the speed each update.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"

class StarTransition : public GameObject
{
public:
    StarTransition(int16_t layer, int16_t opening, int16_t destroyWhenDone, int16_t speed, int16_t blendMode);
    ~StarTransition() override;

    // Restarts it (the menu does between pages); speed 0 stops it where it is.
    void Start(int16_t layer, int16_t opening, int16_t destroyWhenDone, int16_t speed);
    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    int16_t level = 0;
    int16_t step = 0;
    int16_t opening = 0;
    int16_t done = 0;
    int16_t destroyWhenDone = 0;
    int16_t stopped = 0;
    int16_t layer = 0;
    int16_t centreX = 320;
    int16_t centreY = 120;
    uint8_t spin = 0;

private:
    struct Prims
    {
        PolyG3 triangles[8];
        TPagePrim mode;
    };
    Prims* prims_ = nullptr; // two, one per buffer set, in the arena
    int16_t areaId_ = -1;
};
