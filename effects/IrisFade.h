// The iris that closes around (or opens from) a point while the world is frozen: a subtractive sprite with four
// subtractive tiles around it. Each SetDirection takes one hold on the freeze, given back once, at the end level
// or at deletion. It survives camera changes.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/AnimatedObject.h"

class IrisFade : public AnimatedObject
{
public:
    enum : uint16_t {
        Closing = 1,
        Done = 2,
        DestroyWhenDone = 4,
    };

    // x, y: 16.16 world position; scale 16.16 (the sprite is drawn at twice it).
    IrisFade(int32_t x, int32_t y, int32_t scale, int16_t closing, int16_t destroyWhenDone);
    ~IrisFade() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override {}
    // Callers call it again only once IsDone.
    virtual void SetDirection(int16_t closing, int16_t destroyWhenDone);
    virtual int16_t IsDone() const { return (irisFlags & Done) != 0; }

    int16_t level = 0; // 0-255
    int16_t step = 0;  // +12 closing, -12 opening
    uint16_t irisFlags = 0;

private:
    struct Prims
    {
        TileP tiles[4];
        TPagePrim mode;
    };
    Prims* prims_ = nullptr; // two, one per buffer set, in the arena
    bool holding_ = false;
    void GiveBackHold();
};

// Makes an iris; persistent sets ObjectFlag::Persistent. Null when it could not be made.
IrisFade* IrisFade_Spawn(int32_t x, int32_t y, int32_t scale, int16_t closing, int16_t destroyWhenDone,
                         int16_t persistent);
