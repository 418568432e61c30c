// The menu pages: key hints, the scrolling list, and the main, begin, options, controller choice, key
// assignment, controls reference and quit pages.
#include "engine/core/Engine.h"
#include "engine/core/Shell.h"
#include "engine/input/Controls.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/LevelInfo.h"
#include "frontend/FrontEndArt.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/FrontEndPageHandlers.h"
#include "effects/StarTransition.h"

#include <cstring>

using namespace FrontEndArt;

namespace {

// Room for 31 characters and the terminator; FrontEnd_DrawHint formats into a buffer of this size
// and checks it again before it adds a plus sign.
constexpr int kHintTextSize = 32;

// Hint sets by page; codes 1-25 name the key bound to PadBit 2^(code-1), 26 prints as code 21.
#define H(x, y, text, align, scale, raw) FrontEndHint{x, y, text, align, scale, raw}
const FrontEndHint kPage3[] = {H(35, 205, "x", 0, 0.75f, 0)};
const FrontEndHint kPage4[] = {H(35, 205, "x", 0, 0.75f, 0), H(330, 204, "esc", 0, 0.75f, 0)};
const FrontEndHint kPage5[] = {H(35, 205, "x", 0, 0.75f, 0), H(331, 205, "esc", 0, 0.75f, 0)};
const FrontEndHint kPage23[] = {H(161, 164, "x", 0, 0.75f, 0), H(165, 211, "esc", 0, 0.75f, 0)};
const FrontEndHint kPage0[] = {H(34, 27, "x", 0, 0.75f, 0), H(331, 204, "esc", 0, 0.75f, 0),
                               H(32, 203, "c", 0, 0.75f, 0)};
// Entries 2 to 9 run parallel to kKeyActions: action i is drawn at entry i + 2, four in the left
// column and four in the right. KeysRender takes the cursor's place from them, so a change of
// order here needs the same change there.
const FrontEndHint kPage1[] = {
    H(31, 26, "x", 0, 0.75f, 0),       H(331, 204, "esc", 0, 0.75f, 0),   H(152, 75, "\x05", 0, 0.88f, 1),
    H(152, 107, "\x07", 0, 0.88f, 1),  H(152, 140, "\x09", 0, 0.88f, 1),  H(152, 172, "\x18", 0, 0.88f, 1),
    H(250, 75, "\x06", 0, 0.88f, 1),   H(250, 107, "\x08", 0, 0.88f, 1),  H(250, 140, "\x0a", 0, 0.88f, 1),
    H(250, 172, "\x19", 0, 0.88f, 1)};
const FrontEndHint kPage6[] = {
    H(55, 182, "X", 0, 0.75f, 0),           H(153, 211, "esc", 0, 0.75f, 0),      H(175, 60, "\x04", 2, 0.88f, 0),
    H(175, 79, "\x07+ \x04", 2, 0.88f, 0),  H(175, 98, "\x05+ \x04", 2, 0.88f, 0), H(175, 117, "\x09", 2, 0.88f, 0),
    H(175, 136, "\x05+\x09", 2, 0.88f, 0),  H(175, 158, "\x02", 2, 0.88f, 0),     H(330, 60, "\x04", 2, 0.88f, 0),
    H(330, 79, "\x01", 2, 0.88f, 0),        H(330, 98, "\x06", 2, 0.88f, 0),      H(334, 117, "\x08+\x1a", 2, 0.88f, 0),
    H(330, 136, "\x0a", 2, 0.88f, 0),       H(330, 155, "\x11", 2, 0.88f, 0),     H(330, 174, "\x0f", 2, 0.88f, 0)};
const FrontEndHint kPageList[] = {H(32, 27, "x", 0, 0.75f, 0), H(331, 204, "esc", 0, 0.75f, 0)};
// The entry for code 19 has to stay first: FrontEnd_DrawHints picks it out by page 18 and index 0
// to draw it uncut.
const FrontEndHint kPage18[] = {
    H(184, 25, "\x13", 0, 0, 0),  H(151, 211, "esc", 0, 0.75f, 0), H(76, 52, "\x18", 2, 0, 0),
    H(252, 52, "\x19", 1, 0, 0),  H(57, 85, "\x0b", 2, 0, 0),      H(48, 115, "\x0c", 2, 0, 0),
    H(53, 147, "\x0d", 2, 0, 0),  H(61, 173, "\x0e", 2, 0, 0),     H(309, 85, "\x0f", 1, 0, 0),
    H(318, 115, "\x10", 1, 0, 0), H(316, 146, "\x11", 1, 0, 0),    H(309, 175, "\x12", 1, 0, 0)};
const FrontEndHint kPage19[] = {
    H(150, 211, "esc", 0, 0.75f, 0), H(76, 52, "\x18", 2, 0, 0),   H(252, 52, "\x19", 1, 0, 0),
    H(60, 85, "\x0b", 2, 0, 0),      H(61, 114, "\x0c", 2, 0, 0),  H(61, 152, "\x0d", 2, 0, 0),
    H(61, 179, "\x0e", 2, 0, 0),     H(317, 85, "\x0f", 1, 0, 0),  H(317, 117, "\x10", 1, 0, 0),
    H(317, 147, "\x11", 1, 0, 0),    H(317, 178, "\x12", 1, 0, 0)};
const FrontEndHint kPage20[] = {
    H(151, 211, "esc", 0, 0.75f, 0), H(76, 52, "\x18", 2, 0, 0),   H(252, 52, "\x19", 1, 0, 0),
    H(45, 84, "\x0b", 2, 0, 0),      H(40, 112, "\x0c", 2, 0, 0),  H(43, 149, "\x0d", 2, 0, 0),
    H(53, 182, "\x0e", 2, 0, 0),     H(321, 88, "\x0f", 1, 0, 0),  H(325, 118, "\x10", 1, 0, 0),
    H(321, 150, "\x11", 1, 0, 0),    H(313, 177, "\x12", 1, 0, 0)};
const FrontEndHint kPage21[] = {H(149, 212, "esc", 0, 0.75f, 0), H(76, 52, "\x18", 2, 0, 0),
                                H(40, 102, "\x0b", 2, 0, 0), H(57, 131, "\x0c", 2, 0, 0)};
const FrontEndHint kPage22[] = {
    H(150, 211, "esc", 0, 0.75f, 0), H(76, 53, "\x18", 2, 0, 0),  H(252, 53, "\x19", 1, 0, 0),
    H(59, 85, "\x0b", 2, 0, 0),      H(59, 116, "\x0c", 2, 0, 0), H(59, 147, "\x0d", 2, 0, 0),
    H(59, 178, "\x0e", 2, 0, 0),     H(313, 83, "\x0f", 1, 0, 0), H(313, 108, "\x10", 1, 0, 0)};
#undef H

// A view of one of the static tables above; it owns nothing, and a null pointer goes with count 0.
struct HintSet
{
    const FrontEndHint* hints;
    int count;
};

// Takes the array by reference so that the count comes from its type and follows the table when
// entries are added or removed.
template <size_t N> constexpr HintSet Set(const FrontEndHint (&h)[N])
{
    return {h, int(N)};
}

// The argument is an index into the menu's pages, not a camera number as in FrontEnd_Request, so
// 12 here and FrontEnd_Request(12) need not be the same page. A page with no set gets count 0, and
// the drawing loop then does nothing.
HintSet HintsOfPage(int16_t page)
{
    switch (page) {
    case 0:
        return Set(kPage0);
    case 1:
        return Set(kPage1);
    case 3:
        return Set(kPage3);
    case 4:
        return Set(kPage4);
    case 5:
        return Set(kPage5);
    case 6:
        return Set(kPage6);
    case 7:
    case 10:
    case 11:
    case 12:
        return Set(kPageList);
    case 18:
        return Set(kPage18);
    case 19:
        return Set(kPage19);
    case 20:
        return Set(kPage20);
    case 21:
        return Set(kPage21);
    case 22:
        return Set(kPage22);
    case 23:
        return Set(kPage23);
    default:
        return {nullptr, 0};
    }
}

void MenuTick(int16_t volume, int16_t pitch)
{
    Sfx_PlayPitched(SfxId::MenuTick, volume, pitch, 0x10000);
}

// The key assignment's actions in cursor order, and their names in the prompt.
constexpr uint32_t kKeyActions[8] = {PadBit::Run,    PadBit::Sneak, PadBit::Jump, PadBit::Speak1,
                                     PadBit::Action, PadBit::Throw, PadBit::Fart, PadBit::Speak2};
// Same order as kKeyActions, since keyCursor indexes both: cursor 5 assigns PadBit::Throw and the
// prompt names "Werfen".
const char* const kKeyActionNames[8] = {"Laufen",  "Schleichen", "Springen",      "Sprechen 1",
                                        "Handeln", "Werfen",     "Furzen/Rollen", "Sprechen 2"};

// Kind 0 is the keyboard; any other value counts as a game pad.
const char* ControllerName(int32_t kind)
{
    return kind == 0 ? "Tastatur" : "Game Pad";
}

// Centres the text in the 368 units of the picture's width but keeps a left margin of 16: a width
// of 100 starts at (368 - 100) / 2 = 134, while one of 336 or more starts at 16 and runs on to the
// right. The shadow is a second black copy, 2 right and 2 down, so a shadowed line uses glyph
// slots twice; callers must pass on the slot returned.
int32_t DrawCentred(FrontEndMenu* menu, uint32_t* orderingTable, const char* text, int32_t y, int layer, uint8_t r,
                    uint8_t g, uint8_t b, int32_t slot, bool shadow)
{
    const int32_t w = menu->font.TextWidth(text);
    const int32_t x = w >= 336 ? 16 : (368 - w) / 2;
    slot = menu->font.DrawText(orderingTable, text, x, y, 0, 1, 0, layer, r, g, b, slot, 0x10000, 640, 0);
    if (shadow) {
        slot = menu->font.DrawText(orderingTable, text, x + 2, y + 2, 0, 1, 0, layer, 0, 0, 0, slot, 0x10000, 640, 0);
    }
    return slot;
}

} // namespace

// Formats the codes to key names, trims or extends the result, then places it. Hint places are in
// units of a picture 368 wide, while the text is drawn at x in units of 640, hence the factor
// 40/23. The text is measured and drawn with gFontPixelUnits at 1.
int32_t FrontEnd_DrawHint(const FrontEndHint& hint, uint32_t* orderingTable, Font* font, int32_t slot, bool cut)
{
    char text[kHintTextSize];
    Controls_FormatText(hint.text, text, sizeof text, hint.raw ? 0 : 1);
    // Keeps just what follows the first plus sign, so a formatted "A+B" becomes "B"; text without
    // a plus stays whole. memmove is needed because source and target overlap, and its count
    // includes the terminator.
    if (cut) {
        if (const char* plus = std::strchr(text, '+')) {
            std::memmove(text, plus + 1, std::strlen(plus + 1) + 1);
        }
    }
    if (!hint.raw && text[0] != 0) {
        // The test looks for codes 24 and 25 in the unformatted hint, as the formatted text holds
        // names and no longer shows where they came from. A hint with exactly one of the two gets
        // a trailing plus, to read as a key held together with another. Raw hints, such as those
        // of the key assignment page, get none.
        const bool shift1 = std::strchr(hint.text, 24) != nullptr;
        const bool shift2 = std::strchr(hint.text, 25) != nullptr;
        const size_t n = std::strlen(text);
        // Adding needs two bytes, the plus and a new terminator, so a text of 31 characters stays
        // as it is.
        if (shift1 != shift2 && n + 1 < sizeof text) {
            text[n] = '+';
            text[n + 1] = 0;
        }
    }
    // The scale is 16.16: 0 selects 55050, which is 0.84, and 0.75 gives 49152.
    const int32_t scale = hint.scale == 0 ? 55050 : int32_t(hint.scale * 65536.0f);
    int32_t x = 0;
    if (hint.align == 1) {
        // Adding 11, about half of 23, rounds to the nearest unit: x 252 gives 10091 / 23 = 438.
        x = (hint.x * 40 + 11) / 23;
    } else {
        // gFontPixelUnits is a global that other text drawing shares, so it is put back right
        // after the measuring and again after the drawing.
        const uint8_t units = gFontPixelUnits;
        gFontPixelUnits = 1;
        const int32_t w = font->ScaledTextWidth(text, scale);
        gFontPixelUnits = units;
        const int32_t left = hint.align == 2 ? hint.x - w : hint.x - w / 2;
        // The width is subtracted in picture units before the conversion; one unit for each
        // character is then added in drawing units.
        x = (left * 40 + 11) / 23 + int32_t(std::strlen(text));
    }
    // Raises the text by ten units at its scale, less one: y 205 at scale 0.75 gives 205 - 7 + 1 =
    // 199.
    const int32_t y = hint.y - (10 * scale) / 65536 + 1;
    const uint8_t units = gFontPixelUnits;
    gFontPixelUnits = 1;
    slot = font->DrawText(orderingTable, text, x, y, 0, 1, 0, 39, 0, 255, 0, slot, scale, 640, 0);
    gFontPixelUnits = units;
    return slot;
}

int32_t FrontEnd_DrawHints(int16_t page, uint32_t* orderingTable, Font* font, int32_t slot)
{
    const HintSet set = HintsOfPage(page);
    for (int i = set.count - 1; i >= 0; --i) {
        slot = FrontEnd_DrawHint(set.hints[i], orderingTable, font, slot, !(page == 18 && i == 0));
    }
    return slot;
}

// Moves by the present speed first and lowers the speed after, and stops at exactly 0 instead of
// crossing it, because other code tests listOffset against 0 to know that the list rests. From 26
// with speed 4.5 the offset goes 21.5, 17.2, 13.1, 9.2, 5.5, 2.0, 0. The start speed must suffice
// for the distance: once it has fallen to 0 the offset no longer moves. A start at 4.5 covers
// about 52.
void FrontEnd_StepScroll(FrontEndMenu* menu)
{
    if (menu->listOffset > 0) {
        menu->listOffset = menu->listOffset > menu->listSpeed ? menu->listOffset - menu->listSpeed : 0;
    } else if (menu->listOffset < 0) {
        menu->listOffset = -menu->listOffset > menu->listSpeed ? menu->listOffset + menu->listSpeed : 0;
    }
    menu->listSpeed = menu->listSpeed > 13107 ? menu->listSpeed - 13107 : 0;
}

int32_t FrontEnd_DrawScrollList(FrontEndMenu* menu, const char* const* rows, int32_t count, int32_t choice,
                                uint32_t* orderingTable, int32_t slot)
{
    // At rest five rows show, at y 60 to 164. While the offset is positive the rows sit lower, so
    // one more is drawn at the top: at offset 26, row -3 stands at 26 - 78 + 112 = 60, where row
    // -2 will come to rest. A negative offset needs the extra row at the bottom in the same way.
    const int32_t first = menu->listOffset > 0 ? -3 : -2;
    const int32_t last = menu->listOffset < 0 ? 3 : 2;
    for (int32_t row = first; row <= last; ++row) {
        const int32_t i = choice + row;
        // Rows outside the list and null rows leave a gap; they do not move the others up.
        if (i < 0 || i >= count || !rows[i]) {
            continue;
        }
        const int32_t y = menu->listOffset / 65536 + 26 * row + 112;
        slot = row == 0 ? DrawCentred(menu, orderingTable, rows[i], y, 32, 255, 218, 140, slot, true)
                        : DrawCentred(menu, orderingTable, rows[i], y, 32, 210, 150, 80, slot, true);
    }
    return slot;
}

namespace {

// The controller choice's and the load page's scroll: a move while the list still scrolls is undone.
void FollowCursor(FrontEndMenu* menu, int32_t* cursor, int32_t* shown)
{
    if (menu->listOffset != 0 && *cursor != *shown) {
        *cursor = *shown;
    } else if (*cursor > *shown) {
        *shown = *cursor;
        menu->listOffset = 26 * 65536;
        menu->listSpeed = int32_t(4.5 * 65536);
    } else if (*cursor < *shown) {
        *shown = *cursor;
        menu->listOffset = -26 * 65536;
        menu->listSpeed = int32_t(4.5 * 65536);
    }
    FrontEnd_StepScroll(menu);
}

} // namespace

namespace FrontEndPages {

// ---- Main menu ----

int32_t MainUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    // Anything held on the first pad, not just the menu buttons, restarts the idle count and ends
    // the attract chain.
    if (gPadInput.pads[0].held != 0) {
        menu->idleFrames = 0;
        gAttractChain = 0;
    }
    // The first wait is 1500 frames. Once it has run out, gAttractChain shortens the next waits to
    // 300 until something is held on the pad.
    if (menu->idleFrames > (gAttractChain ? 300 : 1500)) {
        gAttractChain = 1;
        menu->selectedButton = 0;
        // Button -1 is packed as 255, so this request is 0xFF0016: camera 22, leave kind 0, first
        // selectable button.
        return FrontEnd_Request(22, 0, -1);
    }
    if (pressed & PadBit::MenuConfirm) {
        if (menu->SlotLoaded(kSlotSpeak)) {
            menu->RequestHeadState(4, 0);
        }
        switch (menu->selectedButton) {
        case 0:
            return FrontEnd_Request(12);
        case 1:
            menu->RequestHeadState(6, 0);
            return FrontEnd_Request(11);
        case 2:
            menu->listPosition = 0;
            return FrontEnd_Request(4, 0, -1);
        case 3:
            return FrontEnd_Request(3);
        case 4:
            menu->listPosition = 0;
            return FrontEnd_Request(2);
        default:
            return 0;
        }
    }
    // Reached only in a frame without a confirm, as each case above returns. If both cheats are
    // set, the movie list opens and the level cheat stays set for a later call. The flag is
    // cleared here so that one cheat opens the list once.
    if (gFullMovieListCheat || gLevelListCheat) {
        const bool movies = gFullMovieListCheat != 0;
        if (movies) {
            gFullMovieListCheat = 0;
        } else {
            gLevelListCheat = 0;
        }
        menu->movieListMode = movies ? 1 : 0;
        menu->levelListMode = movies ? 0 : 1;
        FrontEndLists_Show(menu, movies ? FrontEndListKind::Movies : FrontEndListKind::Levels);
        menu->listPosition = 0;
        menu->listOffset = 0;
        return FrontEnd_Request(movies ? 6 : 31, 0, -1);
    }
    return 0;
}

void MainRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, 0);
}

// ---- Begin page ----

void BeginEnter(FrontEndMenu* menu)
{
    menu->ReleaseSlot(kSlotSpeak);
    menu->keepSpeak = 0;
}

int32_t BeginUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    if (pressed & PadBit::MenuConfirm) {
        if (menu->selectedButton == 1) {
            gActivePadIndex = 0;
            gPlayStartFrame = gFrameCounter;
            return FrontEnd_Request(13, 0, -1);
        }
        // The movie plays to its end inside this call, and the display is restored whether or not
        // its file was found. The page then stays, with the cursor moved to button 1, so the next
        // confirm starts play.
        if (menu->selectedButton == 0) {
            FrontEnd_PlayMovie(LevelInfo_GetMovie(0, 4), nullptr, 0);
            FrontEnd_RestoreAfterMovie();
            menu->SelectButton(1);
        }
        return 0;
    }
    if (pressed & PadBit::MenuBack) {
        // Back starts the reload before the change is requested and sets keepSpeak, so that
        // BeginExit does not compact the heap and start the load a second time.
        ResourceHeap_Compact(0);
        menu->LoadSpeakInBackground();
        menu->keepSpeak = 1;
        menu->menuFlags &= uint16_t(~MenuFlag::LevelChoice);
        return FrontEnd_Request(1);
    }
    return 0;
}

// Runs for each way out of the page. Leaving by starting play has not reloaded the speak resource,
// so it is done here, with the heap compacted before the load. Both ways then wait for the loader.
void BeginExit(FrontEndMenu* menu)
{
    if (!menu->keepSpeak) {
        ResourceHeap_Compact(0);
        menu->LoadSpeakInBackground();
    }
    if (gResourceLoader) {
        gResourceLoader->WaitUntilIdle(0);
    }
}

void BeginRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, 0);
}

// ---- Options ----

int32_t OptionsUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    if (pressed & PadBit::MenuConfirm) {
        menu->RequestHeadState(4, 0);
        if (menu->selectedButton == 0) {
            return FrontEnd_Request(23);
        }
        if (menu->selectedButton == 1) {
            // The offset is shared by all scrolling lists, so a scroll left over from another one
            // must not carry into the demo list.
            menu->listOffset = 0;
            FrontEndLists_Show(menu, FrontEndListKind::Demos);
            menu->ShowHead(kSetKivIdle, kSlotIdle);
            menu->listPosition = 0;
            return FrontEnd_Request(30, 0, -1);
        }
        return 0;
    }
    if (pressed & PadBit::MenuBack) {
        menu->RequestHeadState(4, 0);
        return FrontEnd_Request(1);
    }
    return 0;
}

void OptionsRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, 0);
}

// ---- Controller choice ----

void ControllerEnter(FrontEndMenu* menu)
{
    menu->controllerChoice = gControllerKind;
    menu->controllerCursor = gControllerKind;
    menu->listOffset = 0;
}

int32_t ControllerUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    // Moves are taken only while the list rests. ControllerRender ends the scroll, so holding
    // input cannot run ahead of the picture.
    if (menu->listOffset == 0) {
        if ((pressed & PadBit::Up) && menu->controllerCursor > 0) {
            --menu->controllerCursor;
            MenuTick(kMenuTickListVolume, 0);
        } else if ((pressed & PadBit::Down) && menu->controllerCursor + 1 < gControllerChoiceCount) {
            ++menu->controllerCursor;
            MenuTick(kMenuTickListVolume, 0);
        }
    }
    if (pressed & PadBit::MenuBack) {
        return FrontEnd_Request(3);
    }
    if (pressed & PadBit::MenuConfirm) {
        // Confirms controllerChoice, the row shown as chosen, and not controllerCursor: a move
        // pressed in the same frame has not reached the choice yet, as FollowCursor copies it
        // during rendering.
        FrontEnd_ConfirmControllerChoice(menu->controllerChoice);
        return FrontEnd_Request(3);
    }
    if (pressed & PadBit::MenuConfigure) {
        // The kind is taken before the page changes, because the key assignment reads
        // gControllerKind to choose its rows and prompts, and the binding names depend on it.
        gControllerKind = menu->controllerChoice;
        Controls_BuildBindingNames();
        return FrontEnd_Request(5);
    }
    return 0;
}

void ControllerRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    FollowCursor(menu, &menu->controllerCursor, &menu->controllerChoice);
    // Two names only, so gControllerChoiceCount must not exceed 2; the list is indexed up to that
    // count.
    const char* rows[2] = {ControllerName(0), ControllerName(1)};
    const int32_t slot = FrontEnd_DrawScrollList(menu, rows, gControllerChoiceCount, menu->controllerChoice,
                                                 orderingTable, 0);
    FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, slot);
}

// ---- Key assignment ----

void KeysEnter(FrontEndMenu* menu)
{
    menu->cursor.SetAnimation(int32_t(kSetCursorKeys), nullptr);
    menu->keyCursor = 0;
    menu->keyState = 0;
}

// keyState 0 moves the cursor; confirm starts the star and goes to 1, letting go of confirm to 2,
// and the finished star to 3, where the new binding is awaited. Outside state 0 the pressed bits
// are not read, so Back cannot leave the page in the middle of an assignment.
int32_t KeysUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    if (menu->keyState == 0) {
        // Selecting a button puts the cursor on that button's AnimSet; this brings back the one
        // for the keys, and only when it differs.
        if (menu->cursor.animSetOffset != int32_t(kSetCursorKeys)) {
            menu->cursor.SetAnimation(int32_t(kSetCursorKeys), nullptr);
        }
        const bool keyboard = gControllerKind == 0;
        int32_t c = menu->keyCursor;
        if (pressed & PadBit::Up) {
            // Positions 0-3 are the left column and 4-7 the right, and up and down run through
            // both with wrap-around. The keyboard has no choice at 3 and 7, the two speak actions,
            // so they are stepped over: up from 4 passes 3 and lands on 2, and up from 0 passes 7
            // and lands on 6. Adding 7 instead of subtracting 1 keeps the remainder from going
            // negative.
            do {
                c = (c + 7) % 8;
            } while (keyboard && (c == 3 || c == 7));
        } else if (pressed & PadBit::Down) {
            do {
                c = (c + 1) % 8;
            } while (keyboard && (c == 3 || c == 7));
        } else if ((pressed & PadBit::Left) && c >= 4) {
            c -= 4;
        } else if ((pressed & PadBit::Right) && c < 4) {
            c += 4;
        }
        // Left and right change column without skipping, so a landing on a speak action is undone
        // here.
        if (keyboard && (c == 3 || c == 7)) {
            c = menu->keyCursor;
        }
        if (c != menu->keyCursor) {
            menu->keyCursor = c;
            MenuTick(kMenuTickListVolume, 0);
        }
        if (pressed & PadBit::MenuBack) {
            FrontEnd_LeaveKeyAssignment();
            menu->selectedButton = -1;
            return FrontEnd_Request(9);
        }
        if (pressed & PadBit::MenuConfirm) {
            menu->StartStar(1);
            menu->keyState = 1;
        }
        return 0;
    }
    if (menu->keyState == 1 && !(gPadInput.pads[0].held & PadBit::MenuConfirm)) {
        menu->keyState = 2;
    }
    // The finished star leads to state 3 from 1 as well as from 2. A result of 0 leaves the state
    // at 3, so the binding is asked for again in the next update while the prompt stays; any other
    // result returns to choosing and starts a star again.
    if (menu->StarDone()) {
        menu->keyState = 3;
        if (Controls_WaitForBinding(kKeyActions[menu->keyCursor]) != 0) {
            menu->keyState = 0;
            menu->StartStar(0);
        }
    }
    return 0;
}

void KeysRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    if (menu->keyState == 3) {
        char line[64];
        // The literals are split after \x81 because the following c is a hex digit and would
        // become part of the escape. The r in the last line of the prompt is not one, so that
        // literal needs no split.
        int32_t slot = DrawCentred(menu, orderingTable,
                                   gControllerKind ? "Dr\x81" "cke einen Button um sie" : "Dr\x81" "cke eine Taste, um sie",
                                   88, 41, 40, 20, 0, 0, false);
        std::snprintf(line, sizeof line, "mit %s zu", kKeyActionNames[menu->keyCursor]);
        slot = DrawCentred(menu, orderingTable, line, 120, 41, 40, 20, 0, slot, false);
        DrawCentred(menu, orderingTable, "F\x81r nichts dr\x81" "cke BkSp, Esc zu verlassen", 152, 41, 40, 20, 0, slot,
                    false);
        return;
    }
    int32_t slot = 0;
    if (gControllerKind == 0) {
        // For the keyboard a dash stands near each of the speak rows, the two that KeysUpdate
        // steps over.
        const FrontEndHint dash[2] = {{152, 174, "-", 0, 0.75f, 0}, {250, 174, "-", 0, 0.75f, 0}};
        slot = FrontEnd_DrawHint(dash[0], orderingTable, &menu->font, slot, true);
        slot = FrontEnd_DrawHint(dash[1], orderingTable, &menu->font, slot, true);
    }
    FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, slot);
    if (menu->cursor.resource) {
        // Cursor 5 takes entry 2 + 1 + 4 = 7, at 250, 107, and the cursor is drawn 18 to the left
        // and 8 below, at 232, 115.
        const FrontEndHint& h = kPage1[2 + (menu->keyCursor % 4) + (menu->keyCursor >= 4 ? 4 : 0)];
        // Three times the pulsing brightness, held at 255 since it is stored in a byte: 40 gives
        // 120, and anything from 85 up gives 255.
        const int v = menu->cursorBrightness * 3 > 255 ? 255 : menu->cursorBrightness * 3;
        menu->cursor.colour[0] = menu->cursor.colour[1] = menu->cursor.colour[2] = uint8_t(v);
        menu->cursor.Render(h.x - 18, h.y + 8, orderingTable, 0, 0);
    }
}

// ---- Controls reference, quit and the pages never shown ----

int32_t ControlsUpdate(FrontEndMenu*, uint32_t pressed)
{
    // Input is ignored while the freeze counter runs.
    if (gFreezeCounter > 0) {
        return 0;
    }
    if (pressed & PadBit::MenuConfirm) {
        MenuTick(kMenuTickVolume, 0);
        return FrontEnd_Request(2);
    }
    if (pressed & PadBit::MenuBack) {
        return FrontEnd_Request(3);
    }
    return 0;
}

void ControlsRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, 0);
}

// Entering the page is the decision to quit; no further confirm is asked for.
void QuitEnter(FrontEndMenu*)
{
    gQuitGame = 1;
}

int32_t PlayersUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    // With LevelChoice set, the level has been picked already: confirm goes straight to camera 13,
    // and Back returns to camera 31 with the flag kept. Without it, button 1 leads to camera 11
    // with its button 1 selected, and the other choice to camera 12.
    const bool levelChoice = (menu->menuFlags & MenuFlag::LevelChoice) != 0;
    if (pressed & PadBit::MenuConfirm) {
        gPlayStartFrame = gFrameCounter;
        // Set before the page changes, with 1 for the second button and 0 for anything else.
        gSaveHeaderKind = menu->selectedButton == 1 ? 1 : 0;
        gActivePadIndex = 0;
        menu->RequestHeadState(5, 0);
        if (levelChoice) {
            return FrontEnd_Request(13, 0, -1);
        }
        return menu->selectedButton == 1 ? FrontEnd_Request(11, 0, 1) : FrontEnd_Request(12);
    }
    if (pressed & PadBit::MenuBack) {
        if (levelChoice) {
            return FrontEnd_Request(31, 0, -1);
        }
        menu->menuFlags &= uint16_t(~MenuFlag::LevelChoice);
        menu->RequestHeadState(4, 0);
        return FrontEnd_Request(1);
    }
    return 0;
}

// Confirm and Back both lead on to camera 12; this page offers no way back.
int32_t NoteUpdate(FrontEndMenu*, uint32_t pressed)
{
    return (pressed & (PadBit::MenuConfirm | PadBit::MenuBack)) ? FrontEnd_Request(12) : 0;
}

} // namespace FrontEndPages
