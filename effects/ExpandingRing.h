// A flat-coloured, semi-transparent elliptic band of up to 64 quads around a centre, growing outward until it
// has passed the farthest corner of the screen (or a small radius) or shrinking to its centre. Its kind fixes
// its colour, size, speed and what it does: some follow the hero, one damages the creatures it crosses, one
// calls the Tessuks it crosses, the shrinking ones end with a swell. Saved in quick-saves.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/resources/ResourceHeap.h"

#include <cstddef>
#include <cstdint>

class ExpandingRingBase : public GameObject
{
public:
    ExpandingRingBase() : GameObject(1, 0) {}
    void Update() override = 0;
    void Render(uint32_t* orderingTable) override = 0;
    void OnCameraChange() override = 0;
    virtual void Follow(GameObject* object) = 0;
};

inline constexpr int kExpandingRingKindCount = 15;
inline constexpr int32_t kExpandingRingRecordSize = 40;

class ExpandingRing : public ExpandingRingBase
{
public:
    enum class Group : uint8_t { Small, Screen, Inward };
    static constexpr int kSegments = 64;

    // x, y: 16.16 world point; kind 0-14 (any other kind makes a dead ring).
    ExpandingRing(int32_t x, int32_t y, int16_t kind, int32_t scale);
    ~ExpandingRing() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void Follow(GameObject* object) override;

    Group GroupOf() const;
    bool Fades() const;

    // A box in camera-relative world units; empty when its segment was not drawn in the last render.
    struct HitBox
    {
        int16_t x1, y1, x2, y2;
        bool empty;
    };

    int16_t layer = 39;
    ResourceHandle wave = nullptr;
    HitBox hitBoxes[kSegments] = {};
    int32_t centreX = 0, centreY = 0;
    int32_t inner = 0, outer = 0, speed = 0, thickness = 0;
    int32_t xStretch = 0x11999; // 1.1
    int32_t yStretch = 0x10000;
    int16_t limit = 0;
    int16_t cameraX = 0, cameraY = 0;
    int16_t screenX = 0, screenY = 0;
    int16_t red = 0, green = 0, blue = 0;
    int16_t semiTransparent = 1;
    int16_t blendMode = 1;
    int16_t level = 0, path = 0;
    int16_t kind = 0;
    int32_t followedId = -1;
    int32_t segmentCount = 16;
    int16_t restored = 0;
    int32_t scale = 0x10000;

private:
    enum class HitMode { Damage, Call };
    void HitCreatures(HitMode mode);
    struct Prims;
    Prims* prims_ = nullptr;
    bool onDrawList_ = false;
};

// Allocates and constructs a ring; null when memory runs out.
ExpandingRing* ExpandingRing_Create(int32_t x, int32_t y, int16_t kind, int32_t scale);
// Rebuilds a ring from its 40-byte record; a damaged record makes nothing. Returns 40.
int32_t ExpandingRing_Restore(const uint8_t* record, size_t size);
