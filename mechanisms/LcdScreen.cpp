// The LCD screen: scrolls 3 pixels a frame, drops the first character once it has scrolled out, and starts the
// next message at the end of one.
#include "mechanisms/LcdScreen.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/Shell.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/Controls.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/LcdScreenRecord.h"
#include "frontend/PauseMenu.h"

#include <utility>

namespace {

// Keeps one message moving left through a rectangle and brings in the next when it has gone. The
// constructor counts itself as a user of the shared font sheet, takes two palettes and starts the
// first message. Update then advances scroll and shownFrom, and Render places the text from both.
// The font must be set up before Start runs, because the width of the character at shownFrom
// decides when Update drops it. Each change of message at the end of a text also swaps the two
// palettes.
constexpr int32_t kGlyphSlots = 60;
constexpr int16_t kTextLayer = 24;
constexpr int32_t kAreaPrimSize = 16;

constexpr uint16_t kFontPalette[16] = {0x0000, 0x8001, 0x8401, 0x8420, 0x8021, 0x8420, 0x8421, 0xCE65,
                                       0x8C65, 0xB18C, 0x8E60, 0xCE64, 0xCE65, 0x98D7, 0xA114, 0xD818};
constexpr uint16_t kSecondPalette[16] = {0x0000, 0x8001, 0x8401, 0x8420, 0x8021, 0x8420, 0x8421, 0x8405,
                                         0x8C65, 0xB18C, 0x9413, 0xCE64, 0xCE65, 0x98D7, 0xA114, 0xD818};

// Screen pixels of world units across.
int32_t UnitsToPixels(int32_t units)
{
    // Forty pixels go to 23 units, and the 11 rounds positive input to the nearest pixel: 10 units
    // give 411 / 23 = 17. Negative input is cut towards zero.
    return (units * 40 + 11) / 23;
}

// Puts the font into pixel units for the length of a scope. The destructor writes 0 and does not
// bring back an earlier value, so two of these must not be nested.
struct PixelUnits
{
    PixelUnits() { gFontPixelUnits = 1; }
    ~PixelUnits() { gFontPixelUnits = 0; }
};

} // namespace

const char* LcdScreen_Message(int32_t key)
{
    // Keys 0 to 100 reach the table; the test keeps a negative key, or 101, from reading outside
    // it.
    return key >= 0 && key < kLcdMessageCount ? kLcdMessages[key] : "";
}

LcdScreen::LcdScreen(MapRecord record, MapRecordId recordId_) : GameObject(1, 0)
{
    const LcdScreenRecord r = RecordLayout_Read<LcdScreenRecord>(record);
    type = uint16_t(ObjectType::None);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    fixedKey = r.fixedKey;
    randomLow = r.randomLow;
    randomHigh = r.randomHigh;
    switchKey = r.switchKey;
    switchId = r.switchId;
    rect = record.rect();
    // The count is raised as it is tested, so the first screen loads the sheet and later ones
    // share it until the last destructor frees it.
    if (gFontSheet2Users++ == 0) {
        gFontSheet2.Load(2);
    }
    sheetCounted_ = true;
    font.Init(kGlyphSlots, kFontPalette, &gFontSheet2);
    if (Palette_Alloc(&secondPalette, 16)) {
        Palette_Upload(secondPalette, kSecondPalette, nullptr);
    }
    // 64 bytes: Render uses the first 32 for one display buffer and the last 32 for the other.
    areaPrims_ = Arena_As<uint8_t>(Arena_Alloc(4 * kAreaPrimSize));
    // The switch picks the first message. alternation is still 0, so a random one comes second.
    Start(SwitchTable_Get(switchId) != 0 ? switchKey : fixedKey);
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (onDrawList_) {
        flags |= ObjectFlag::Drawable;
    }
}

LcdScreen::~LcdScreen()
{
    Palette_Free(secondPalette);
    font.Release();
    if (areaPrims_) {
        Arena_Free(Arena_AddrOf(areaPrims_));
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

void LcdScreen::Start(int32_t key)
{
    // The buffer is bounded: a message longer than it is cut.
    Controls_FormatText(LcdScreen_Message(key), text, sizeof text, 0);
    text[sizeof text - 1] = 0;
    shownFrom = 0;
    scroll = 0;
    MeasureFirst();
}

void LcdScreen::MeasureFirst()
{
    const PixelUnits pixels;
    charWidth = int16_t(font.CharWidth(uint8_t(text[shownFrom])) + 2);
}

int32_t LcdScreen::ScreenLeft() const
{
    return UnitsToPixels(rect.left - gMapManager.cameraX / 65536);
}

void LcdScreen::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    scroll = int16_t(scroll + 3);
    if (scroll > charWidth) {
        // The rest carries over to the next character, which keeps the speed even: at width 10 the
        // scroll runs 3, 6, 9, 12, and the 12 becomes 2.
        scroll = int16_t(scroll - charWidth);
        // An empty message already stands on its terminator; a step past it would show old bytes
        // of the buffer.
        if (text[shownFrom]) {
            ++shownFrom;
        }
        if (!text[shownFrom]) {
            int32_t next = 0;
            if (alternation == 0) {
                next = Math_Random(randomLow, randomHigh);
                alternation = 1;
            } else {
                next = SwitchTable_Get(switchId) != 0 ? switchKey : fixedKey;
                alternation = 0;
            }
            Start(next);
            std::swap(font.paletteSlot, secondPalette);
        }
        MeasureFirst();
    }
    const char* unfit = nullptr;
    {
        const PixelUnits pixels;
        unfit = font.FitText(Shown(), ScreenLeft() - scroll, 0x10000, rect.right - gMapManager.cameraX / 65536);
    }
    // The first character that does not fit changes as text comes in at the right. Each change
    // flips tick and just those that find it at 0 can sound, so at most every second one is heard.
    // A space or the end of the text is silent but still flips it.
    if (unfit != firstUnfit) {
        firstUnfit = unfit;
        const int16_t wasTicking = tick;
        tick = int16_t(tick ^ 1);
        if (unfit && *unfit != ' ' && *unfit != 0 && wasTicking == 0) {
            Sfx_Play(SfxId::LcdTick, 0, 0x10000);
        }
    }
}

void LcdScreen::Render(uint32_t* orderingTable)
{
    if (gFreezeCounter != 0 || !orderingTable || !areaPrims_) {
        return;
    }
    const int buffer = gDisplayBuffers.currentBuffer & 1;
    const int16_t lines = buffer ? 256 : 0;
    const int32_t screenX = ScreenLeft();
    const int32_t middle = rect.top + (rect.bottom - rect.top) / 2 - gMapManager.cameraY / 65536;
    const int32_t right = rect.right - gMapManager.cameraX / 65536;
    uint8_t* panelArea = areaPrims_ + (buffer * 2) * kAreaPrimSize;
    uint8_t* fullArea = panelArea + kAreaPrimSize;
    // Linked in reverse: the panel's area, the text, then the whole screen again.
    SetDrawAreaPrim(fullArea, VramRect{0, lines, 640, 240});
    AddPrimToList(orderingTable + kTextLayer, fullArea);
    {
        const PixelUnits pixels;
        font.DrawText(orderingTable, Shown(), screenX - scroll, middle - 7, 0, 0, 0, kTextLayer, 127, 127, 127, 0,
                      0x10000, right, int16_t(gPauseMenuOpen ? 0 : 40));
    }
    const int16_t width = int16_t(UnitsToPixels(rect.right - rect.left));
    // The clip area lies in video memory, where the second buffer starts 256 lines down; the dirty
    // area below is in screen lines and leaves that offset out.
    SetDrawAreaPrim(panelArea, VramRect{int16_t(screenX), int16_t(middle - 19 + lines), width, 48});
    AddPrimToList(orderingTable + kTextLayer, panelArea);
    if (gCameraBackground) {
        gCameraBackground->MarkDirty(int16_t(screenX), int16_t(middle - 19), int16_t(screenX + width),
                                     int16_t(middle + 29));
    }
}
