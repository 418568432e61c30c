// Text message: one persistent centred line with up to two black shadows and an optional lifetime.
#include "engine/render/TextMessage.h"

#include <cstring>

const uint16_t kMessagePalette[16] = {0x0000, 0x8421, 0x8842, 0x8C63, 0x9084, 0x14A5, 0x1CE7, 0x2108,
                                      0x2529, 0x294A, 0x2D6B, 0x318C, 0x35AD, 0x3DEF, 0x4210, 0x4E73};

TextMessage::TextMessage(const char* text_, int32_t lifetime_, int16_t shadowCount_) : GameObject(1, 0)
{
    flags |= ObjectFlag::Persistent;
    type = uint16_t(ObjectType::TextMessage);
    if (gDrawList) {
        gDrawList->Push(this);
    }
    // The bounded length keeps the terminator inside the array: at most it lands at index 59, the
    // last element. A null text becomes an empty line.
    const size_t length = text_ ? strnlen(text_, kTextMessageLength) : 0;
    std::memcpy(text, text_ ? text_ : "", length);
    text[length] = 0;
    // The font needs room for every pass over the text: ten characters with two shadows ask for
    // 30.
    const int16_t passes = int16_t(shadowCount_ <= 0 ? 1 : shadowCount_ == 1 ? 2 : 3);
    font.Init(int32_t(length) * passes, kMessagePalette, &gFontSheet1);
    width = font.TextWidth(text);
    flags |= ObjectFlag::Drawable;
    yOffset = 0;
    shadowCount = shadowCount_;
    lifetime = lifetime_;
}

TextMessage::~TextMessage()
{
    if (gDrawList) {
        gDrawList->Remove(this);
    }
    flags &= uint16_t(~ObjectFlag::Drawable);
    font.Release();
}

void TextMessage::SetYOffset(int16_t, int16_t y)
{
    yOffset = y;
}

void TextMessage::Render(uint32_t* orderingTable)
{
    const int16_t x = int16_t(184 - width / 2);
    const int16_t y = int16_t(100 + yOffset);
    // The returned slot is handed to the next pass, so the passes must keep this order.
    int32_t slot = font.DrawText(orderingTable, text, x, y, 0, 1, 0, 42, 210, 150, 80, 0, 0x10000, 640, 0);
    if (shadowCount != 0) {
        slot = font.DrawText(orderingTable, text, x + 2, y + 2, 0, 1, 0, 42, 0, 0, 0, slot, 0x10000, 640, 0);
    }
    if (shadowCount > 1) {
        font.DrawText(orderingTable, text, x - 1, y - 1, 0, 1, 0, 42, 0, 0, 0, slot, 0x10000, 640, 0);
    }
    // Lifetime counts renders, and the text is still drawn on the one that marks it dead. A
    // starting value of zero or less never expires.
    if (lifetime > 0 && --lifetime == 0) {
        flags |= ObjectFlag::Dead;
    }
}
