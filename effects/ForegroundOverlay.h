// One camera's foreground: from the camera's 'FG1 ' chunk, masked copies of the camera picture drawn back over the
// sprites at four depths where the picture's pillars and railings stand in front, and whole tiles handed to the
// camera background's layer-redraw sets. It lives until the next camera change.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"

#include <cstdint>
#include <span>

// Ordering-table layers of depths 0-3, those at which the camera background redraws its layer sets.
inline constexpr int16_t ForegroundDepthLayers[4] = {4, 18, 23, 37};

inline constexpr int kForegroundMaxRows = 16;

// One command of an 'FG1 ' stream as read: a mask sprite (command 0) or an always-redrawn rectangle (-2).
struct ForegroundItem
{
    int16_t command;
    uint16_t depth; // 0-3
    int16_t x, y;
    uint16_t width;
    uint16_t rows; // sprites: 0-16; rectangles: the height
    uint32_t masks[kForegroundMaxRows];
};

// Reads an 'FG1 ' chunk, calling sink for each sprite (at most the count of byte 0) and rectangle. Every read is
// bounded by the chunk; rows are clamped to 16, depths taken & 3, a compressed block unpacks into at most its
// stated size and may not nest. Returns null when the stream ended on its -1, else why it stopped early (what
// was read before stays).
template <class Sink> const char* ForegroundOverlay_ReadChunk(std::span<const uint8_t> chunk, Sink& sink);
const char* ForegroundOverlay_ReadChunk(std::span<const uint8_t> chunk, void (*sink)(void*, const ForegroundItem&),
                                        void* context);

// One sprite's slot in the arena, where the primitives can point at its masks.
struct ForegroundSlot
{
    PolyFT4 quads[2]; // one per display buffer
    int16_t layer;
    int16_t rows;
    int16_t x, y, width;
    int16_t pad;
    uint32_t masks[kForegroundMaxRows];
};

class ForegroundOverlay : public GameObject
{
public:
    explicit ForegroundOverlay(ResourceHandle block);
    ~ForegroundOverlay() override;

    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    int16_t level = 0;
    int16_t path = 0;
    int16_t spriteCount = 0;             // slots set up
    ResourceHandle chunkBlock = nullptr; // the 'CHNK' block of slots; it may move when the heap compacts
    ForegroundSlot* Slots() const;

private:
    void AddSprite(const ForegroundItem& item);
    int16_t capacity_ = 0;
};

template <class Sink> const char* ForegroundOverlay_ReadChunk(std::span<const uint8_t> chunk, Sink& sink)
{
    return ForegroundOverlay_ReadChunk(
        chunk, [](void* c, const ForegroundItem& item) { (*static_cast<Sink*>(c))(item); }, &sink);
}
