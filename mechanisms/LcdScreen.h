// An LCD screen: a line of text running right to left through its record's rectangle, ticking softly; a fixed
// message (or, while a switch is on, another one) and a random one of a key range take turns, each in the other
// of two palettes.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Font.h"
#include "engine/world/MapRecord.h"

inline constexpr int kLcdMessageCount = 101;
extern const char* const kLcdMessages[kLcdMessageCount];
// The message of a key; keys outside the table are empty.
const char* LcdScreen_Message(int32_t key);

class LcdScreen : public GameObject
{
public:
    LcdScreen(MapRecord record, MapRecordId id);
    ~LcdScreen() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    // The text now on display, from its first (partly) shown character.
    const char* Shown() const { return text + shownFrom; }

    Font font;
    PaletteSlot secondPalette{};
    char text[512] = {};
    int32_t shownFrom = 0;
    const char* firstUnfit = nullptr;
    int16_t tick = 0;
    int16_t fixedKey = 0;
    int16_t scroll = 0;
    int16_t charWidth = 0; // width of the first character plus 2
    uint16_t switchKey = 0;
    int16_t switchId = 0;
    int16_t alternation = 0; // 1 while the random message shows
    int16_t randomLow = 0;
    int16_t randomHigh = 0;
    MapRecordId recordId = 0;
    MapRect rect{};

private:
    void Start(int32_t key);
    void MeasureFirst();
    int32_t ScreenLeft() const;
    bool onDrawList_ = false;
    bool sheetCounted_ = false;
    uint8_t* areaPrims_ = nullptr; // two draw-area primitives for each display buffer
};
