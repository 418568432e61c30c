// A second drawing of another animation's current frame at the holder's own position, layer, scale and colour.
// Holders (debris, sparks, ropes, webs) embed one per piece and fill its fields.
#pragma once

#include "engine/render/SpriteAnim.h"

#include <cstdint>

struct SpriteCopyFlag
{
    enum : uint16_t {
        Drawn = 0x0004,
        KeepSourceColour = 0x8000, // the source primitive's colour instead of the copy's own
    };
};

class SpriteCopy
{
public:
    SpriteCopy() = default;
    // Gives back the two primitives (they live in the arena, where the ordering table can link them).
    virtual ~SpriteCopy();
    SpriteCopy(const SpriteCopy&) = delete;
    SpriteCopy& operator=(const SpriteCopy&) = delete;

    // With SpriteCopyFlag::Drawn: the source's current frame as one quad at x (world display units from the
    // screen's left edge) and y (frame pixels), linked in at the copy's layer. The last two values are not read.
    virtual void Render(int32_t x, int32_t y, uint32_t* orderingTable, int16_t unusedA, int16_t unusedB);
    // Forgets the source; the holder clears the drawn flag too.
    virtual void Clear();

    // The rectangle of the quad last built in the current buffer set's primitive.
    SpriteRect GetScreenRect() const;
    // The buffer set's quad, null before the first render.
    PolyFT4* Prim(int set) const;

    uint16_t flags = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    int16_t layer = 0;
    ArenaAddr prims = 0; // two PolyFT4, one per buffer set, made at the first render
    SpriteAnim* source = nullptr;
    int32_t scale = 0x10000;
};
