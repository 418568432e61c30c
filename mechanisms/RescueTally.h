// The rescue tally: a panel of four numbers drawn with the LCD font (the level's workers, those left in the
// current tally area, the rescued and the killed). Its record sets the tally globals; a hidden one only sets them.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Font.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

inline constexpr int kLevelWorkerCount = 17;
// Workers of each level, shown on the first line.
extern const int16_t kLevelWorkers[kLevelWorkerCount];
// The LCD font's colours, shared by the tally, the bar meter and the brew machine.
extern const uint16_t kLcdPalette[16];

// The figure a three-slot LCD number can show (-99 to 999).
int32_t Lcd_ClampThreeDigits(int32_t value);
// The glyph jitter of the LCD numbers: 50 either way, none while the pause menu is open.
int16_t Lcd_Jitter();

class RescueTally : public GameObject
{
public:
    RescueTally(MapRecord record, MapRecordId id);
    ~RescueTally() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    // The four numbers as drawn: level workers, left in the area, rescued, killed.
    void Numbers(int32_t out[4]);

    Font fonts[4];
    MapRecordId recordId = 0;
    int16_t screenX = 0;
    int16_t screenY = 0;
    int16_t hidden = 0;
    uint8_t lastRemaining = 0;

private:
    bool sheetCounted_ = false;
    bool onDrawList_ = false;
};
