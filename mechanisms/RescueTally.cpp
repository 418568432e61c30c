// The rescue tally: sets the tally area and its size, and draws the four numbers right-aligned, 16 units apart.
#include "mechanisms/RescueTally.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/RescueTallyRecord.h"
#include "frontend/PauseMenu.h"

#include <algorithm>
#include <cstdio>

const int16_t kLevelWorkers[kLevelWorkerCount] = {0, 75, 10, 5, 14, 26, 49, 14, 31, 90, 90, 5, 26, 49, 31, 0, 0};

const uint16_t kLcdPalette[16] = {0x0000, 0x8001, 0x8401, 0x8420, 0x8021, 0x8420, 0x8421, 0xCE65,
                                  0x8C65, 0xB18C, 0x9413, 0xCE64, 0xCE65, 0x98D7, 0xA114, 0xD818};

namespace {

constexpr int32_t kDigitSlots = 3;
constexpr int16_t kTextLayer = 22;
constexpr int16_t kRightEdge = 33;
constexpr int16_t kLineStep = 16;

} // namespace

int32_t Lcd_ClampThreeDigits(int32_t value)
{
    return std::clamp(value, -99, 999);
}

int16_t Lcd_Jitter()
{
    return gPauseMenuOpen ? int16_t(0) : int16_t(50);
}

RescueTally::RescueTally(MapRecord record, MapRecordId recordId_) : GameObject(1, 0), recordId(recordId_)
{
    type = uint16_t(ObjectType::None);
    flags |= ObjectFlag::UpdateEnabled;
    // The font sheet is shared and counted: the first user loads it and the last one frees it. It
    // has to be loaded before the fonts below are set up on it.
    if (gFontSheet2Users++ == 0) {
        gFontSheet2.Load(2);
    }
    sheetCounted_ = true;
    for (Font& f : fonts) {
        f.Init(kDigitSlots, kLcdPalette, &gFontSheet2);
    }
    // Remembers whether the push worked, so that the destructor takes off the list only what was
    // put on it.
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (onDrawList_) {
        flags |= ObjectFlag::Drawable;
    }
    // Without a record the default values still go into the tally globals below, and the panel
    // stays at screen position 0, 0.
    const RescueTallyRecord f = record ? RecordLayout_Read<RescueTallyRecord>(record) : RescueTallyRecord{};
    if (record) {
        const MapRect r = record.rect();
        // Turns the map position into a screen position: a left edge of 400 with the camera at 368
        // gives 32.
        screenX = int16_t(r.left - gMapManager.cameraX / kFixedOne);
        screenY = int16_t(r.top - gMapManager.cameraY / kFixedOne);
    }
    gTessukTallyTotal = f.areaWorkers;
    gTallyArea = f.areaIndex;
    hidden = f.hidden;
}

RescueTally::~RescueTally()
{
    // The fonts let go before the sheet they were set up on can be freed further down.
    for (Font& f : fonts) {
        f.Release();
    }
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    MapRecord_SetState(recordId, -1, 0, 0);
    if (sheetCounted_ && --gFontSheet2Users <= 0) {
        gFontSheet2Users = 0;
        gFontSheet2.Free();
    }
}

void RescueTally::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
}

void RescueTally::OnCameraChange()
{
    GameObject::OnCameraChange();
    flags |= ObjectFlag::Dead;
}

// Also stores the second number in lastRemaining, which is why it is not const. A level outside
// the table shows 0 workers.
void RescueTally::Numbers(int32_t out[4])
{
    const int16_t level = gMapManager.level;
    out[0] = level >= 0 && level < kLevelWorkerCount ? kLevelWorkers[level] : 0;
    // An area index past the counters has no one gone from it.
    const uint8_t gone = gTallyArea >= 0 && gTallyArea < kRescueCounterCount ? gTallyAreaGone[gTallyArea] : 0;
    lastRemaining = uint8_t(gTessukTallyTotal - gone);
    out[1] = lastRemaining;
    out[2] = gTessuksRescued;
    out[3] = gTessuksKilled;
}

void RescueTally::Render(uint32_t* orderingTable)
{
    if (hidden || !orderingTable) {
        return;
    }
    int32_t numbers[4];
    Numbers(numbers);
    int16_t widest = 0;
    for (int i = 0; i < 4; ++i) {
        char text[8];
        // The clamp keeps the text within the font's three slots, and the padding turns 7 into two
        // blanks and a 7.
        std::snprintf(text, sizeof text, "%3d", int(Lcd_ClampThreeDigits(numbers[i])));
        const int16_t width = fonts[i].TextWidth(text);
        widest = std::max(widest, width);
        // Subtracting the measured width makes the lines end together: with screenX 100, a text 24
        // wide starts at 109 and ends at 133.
        fonts[i].DrawText(orderingTable, text, screenX + kRightEdge - width, screenY + i * kLineStep, 0, 0, 0,
                          kTextLayer, 127, 127, 127, 0, kFixedOne, 640, Lcd_Jitter());
    }
    if (gCameraBackground) {
        // The dirty area uses a wider horizontal scale, 40 for every 23, in which 368 becomes 640.
        // A right edge of 133 becomes 231 and a widest text of 24 becomes 41, so the area runs
        // from 190 to 231. Its height of 64 covers the four lines of 16.
        const int32_t right = (screenX + kRightEdge) * 40 / 23;
        gCameraBackground->MarkDirty(int16_t(right - widest * 40 / 23), screenY, int16_t(right),
                                     int16_t(screenY + 64));
    }
}
