// Palette transfers: one line of fill colour loaded into the slot each frame until the slot is covered.
#include "effects/PaletteTransfer.h"

#include "PSXEmu/LIBGPU.h"

PaletteTransfer::PaletteTransfer(int16_t slotX_, int16_t slotY_, int16_t length_, uint16_t colour)
    : GameObject(0, 0), slotX(slotX_), slotY(slotY_), length(length_)
{
    type = uint16_t(ObjectType::PaletteTransfer);
    for (uint16_t& f : fill) {
        f = colour;
    }
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (onDrawList_) {
        flags |= ObjectFlag::Drawable;
    }
    if (length <= 1) {
        done = 1; // nothing past entry 0 to write
    }
}

PaletteTransfer::~PaletteTransfer()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
}

void PaletteTransfer::Update()
{
    // The transfer counts its own delay, so the flash's blue and black passes start behind the white one.
    if (updateDelay > 0) {
        --updateDelay;
        return;
    }
    if (waiting) {
        waiting = 0;
        return;
    }
    if (done) {
        return;
    }
    if (position == length - 1) {
        done = 1;
        return;
    }
    position = int16_t(position + 8 < length - 1 ? position + 8 : length - 1);
    if (position + count >= length - 1) {
        count = int16_t(length - position);
    }
}

void PaletteTransfer::Render(uint32_t*)
{
    if (done || waiting || count <= 0) {
        return;
    }
    const VramRect rect{int16_t(slotX + position), slotY, count, 1};
    LoadImage16(rect, reinterpret_cast<const ConsolePixel*>(fill));
}
