// A soft, slowly moving pattern of light over a rectangle of the camera, like light rippling on a wall: a smooth
// surface over a 6 x 6 grid of control points whose inner heights wave on drifting phases, evaluated each drawn
// frame into a half-resolution image of brightness that the port layer blends over the picture. It may fade in
// and out with a switch; while bright it raises gShimmerBright. At most one exists.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class ShimmerSurface : public GameObject
{
public:
    ShimmerSurface(int16_t layer, MapRecord record, MapRecordId id);
    ~ShimmerSurface() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }
    int16_t FadeFlag() const { return fade; }

    // Evaluates the surface into the image.
    void BuildImage();

    MapRecordId recordId = 0;
    int16_t layer = 39;
    int16_t fade = 0;
    uint16_t switchId = 0;
    int16_t switchOn = 0;
    int32_t brightness = 0; // 16.16, 0 to 1.0
    int16_t left = 0, right = 0, top = 0, bottom = 0; // frame pixels
    int32_t columns = 0, rows = 0;
    uint16_t* image = nullptr; // columns x rows, in the arena; null when empty
    float phases[6][6] = {};
    float heights[6][6] = {};
    float* columnBasis = nullptr; // columns x 7, the degree-5 weights of c / columns
    float* rowBasis = nullptr;    // rows x 7

private:
    BlendImagePrim* prim_ = nullptr;
    bool onDrawList_ = false;
};

// Makes a surface only while none lives; null otherwise.
ShimmerSurface* ShimmerSurface_Create(int16_t layer, MapRecord record, MapRecordId id);
// The surface's own generator, 1 when the program starts: state × 214013 + 2531011, giving bits 16-30.
int32_t Shimmer_Rand();
void Shimmer_SeedRand(uint32_t state);

extern int32_t gShimmerCount;
// 1 while a fading surface is at brightness 0.3 or more.
extern int16_t gShimmerBright;
