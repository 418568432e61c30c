// A centred line of text in the game's font, shown for a number of frames (the disc prompt uses it).
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Font.h"

#include <cstdint>

inline constexpr int kTextMessageLength = 59;
extern const uint16_t kMessagePalette[16];

class TextMessage : public GameObject
{
public:
    // Texts longer than the message holds are cut to its 59 characters.
    TextMessage(const char* text, int32_t lifetime, int16_t shadowCount);
    ~TextMessage() override;

    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override {}
    void SetYOffset(int16_t x, int16_t y);

    Font font;
    int16_t width = 0;
    int16_t yOffset = 0;
    int16_t shadowCount = 0;
    int32_t lifetime = 0;
    char text[kTextMessageLength + 1] = {};
};
