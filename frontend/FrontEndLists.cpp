// The movie, level and demo lists: their tables, auto-repeat, update and render, movies played from the list
// and the start of the credits.
#include "frontend/FrontEndLists.h"

#include "engine/core/Engine.h"
#include "engine/input/PadInput.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndArt.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/FrontEndPageHandlers.h"
#include "frontend/StartLogos.h"
#include "frontend/movie/MovieObject.h"

#include <algorithm>

using namespace FrontEndArt;

// clang-format off
const std::array<FrontEndListEntry, 28> kMovieList = {{
    {"Pxn Logo", 0, 0, 0, 3, 0, 0},
    {"Varnholt Intro", 0, 0, 0, 1, 0, 0},
    {"Kiv's Vessanth", 0, 0, 0, 5, 0, 0},
    {"Vorgeschichte", 0, 0, 0, 4, 0, 0},
    {"Prophezeiung", 1, 0, 0, 1, 0, 0},
    {"Vision", 1, 0, 0, 24, 0, 0},
    {"Vorspann", 1, 0, 0, 2, 0, 0},
    {"Die Br\x81he", 1, 0, 0, 26, 0, 0},
    {"Br\x81he - \x9A" "berleitung", 1, 0, 0, 31, 0, 0},
    {"Die Flucht", 1, 0, 0, 25, 0, 0},
    {"Die Belohnung", 2, 0, 0, 22, 0, 0},
    {"Yallo", 5, 0, 0, 4, 0, 0},
    {"Die Informationszelle", 5, 0, 0, 3, 0, 0},
    {"Zug 1", 6, 0, 0, 5, 0, 0},
    {"Zug 2", 9, 0, 0, 15, 0, 0},
    {"Zug 3", 8, 0, 0, 6, 0, 0},
    {"Tumbo Info", 5, 0, 0, 2, 0, 0},
    {"Tumbo Explodiert", 5, 0, 0, 1, 0, 0},
    {"Kalvon Info", 6, 0, 0, 4, 0, 0},
    {"Kalvon Explodiert", 6, 0, 0, 3, 0, 0},
    {"Drusk Info", 8, 0, 0, 4, 0, 0},
    {"Drusk Explodiert", 8, 0, 0, 5, 0, 0},
    {"Brightmaw Info", 9, 0, 0, 14, 0, 0},
    {"Die Zutat", 9, 0, 0, 16, 0, 0},
    {"Konferenz", 9, 0, 0, 13, 0, 0},
    {"Happy-End", 9, 0, 0, 17, 0, 0},
    {"Trauriges Ende", 9, 0, 0, 18, 0, 0},
    {"Mitwirkende", 16, 0, 0, -1, 0, 0},
}};

// ListUpdate copies a row of this table into the menu's choice fields when the list is not in
// movie mode. The row "Minen" gives level 1, path 1, camera 4 and the position 2712, 1300, so the
// six numbers of a row have to be changed together.
const std::array<FrontEndListEntry, 15> kLevelList = {{
    {"Minen", 1, 1, 4, -1, 2712, 1300},
    {"Minen Ende", 1, 6, 10, -1, 2935, 2525},
    {"Cindre", 2, 2, 1, -1, 2885, 1388},
    {"Grabst\x84tte der Ishtal", 3, 1, 1, -1, 110, 917},
    {"Ishtal Ende", 11, 13, 1, -1, 437, 454},
    {"Grabst\x84tte der Pellacore", 4, 6, 3, -1, 836, 873},
    {"Pellacore Ende", 7, 9, 4, -2, 1600, 550},
    {"Yallo Depot", 5, 1, 1, -1, 4563, 972},
    {"Yallo Depot Ende", 12, 11, 5, -1, 1965, 1650},
    {"Barracks", 6, 1, 4, -1, 1562, 1651},
    {"Barracks Ende", 13, 11, 5, -1, 961, 1132},
    {"Ossuvale", 8, 1, 1, -1, 813, 451},
    {"Ossuvale Ende", 14, 14, 10, -1, 810, 710},
    {"Brauerei", 9, 16, 6, -1, 1962, 1232},
    {".. und Tsch\x81ss!", 10, 1, 1, -1, 460, 968},
}};

// The position is left at zero here. The menu remembers a demo by its row and not by its file
// number, so inserting or moving a row changes which demo a stored gDemoChoice means.
const std::array<FrontEndListEntry, 23> kDemoList = {{
    {"Tessuks 1", 1, 8, 5, 0, 0, 0},
    {"Tessuks 2", 1, 8, 32, 1, 0, 0},
    {"Tessuks 3", 1, 8, 21, 2, 0, 0},
    {"Fliegender Grel", 1, 9, 18, 4, 0, 0},
    {"Blinde Tessuks 1", 1, 11, 27, 5, 0, 0},
    {"Blinde Tessuks 2", 1, 11, 22, 3, 0, 0},
    {"Lore", 1, 12, 2, 6, 0, 0},
    {"Zubbles", 2, 7, 1, 7, 0, 0},
    {"Skellion - Jagd", 3, 2, 13, 8, 0, 0},
    {"Skellionisch", 3, 6, 8, 27, 0, 0},
    {"Vorsk und Zubbles", 4, 12, 2, 9, 0, 0},
    {"Unsichtbarkeit", 4, 13, 5, 10, 0, 0},
    {"Furze ahoi!", 5, 6, 3, 12, 0, 0},
    {"Fliegende Grels 2", 5, 12, 1, 14, 0, 0},
    {"Gep\x84" "ckaufbewahrung", 12, 13, 1, 15, 0, 0},
    {"Vantaxis", 6, 3, 10, 16, 0, 0},
    {"Kriechende Grels", 6, 4, 6, 17, 0, 0},
    {"Brak-Angriff", 8, 11, 7, 18, 0, 0},
    {"Morbath", 14, 13, 9, 19, 0, 0},
    {"W\x81tende Tessuks", 9, 13, 10, 22, 0, 0},
    {"Grels", 9, 26, 4, 23, 0, 0},
    {"Gefolterte Tessuks", 9, 27, 7, 24, 0, 0},
    {"Begr\x81sser ... und BOOM", 9, 28, 4, 25, 0, 0},
}};
// clang-format on

void FrontEndLists_Show(FrontEndMenu*, FrontEndListKind kind)
{
    // The pointer and the count are set as a pair, because MoveInList, Entry and ListRender take
    // their bounds from the count. The list position is not touched; a caller that switches to a
    // shorter list has to set it itself.
    switch (kind) {
    case FrontEndListKind::Movies:
        gFrontEndList = kMovieList.data();
        gFrontEndListCount = int16_t(kMovieList.size());
        break;
    case FrontEndListKind::Levels:
        gFrontEndList = kLevelList.data();
        gFrontEndListCount = int16_t(kLevelList.size());
        break;
    case FrontEndListKind::Demos:
        gFrontEndList = kDemoList.data();
        gFrontEndListCount = int16_t(kDemoList.size());
        break;
    }
}

// Plays one movie and tells whether it ran. A missing entry, or one without any file name, gives
// false before any global is changed.
bool FrontEnd_PlayMovie(const MovieEntry* entry, const char* name, int16_t discLevel)
{
    if (!entry) {
        return false;
    }
    const char* file = name ? name : entry->fileName;
    if (!file) {
        return false;
    }
    // The disc level holds only while FrontEnd_RunMovie runs; the earlier value comes back whether
    // or not the movie played.
    const int16_t before = gMovieDiscLevel;
    gMovieDiscLevel = discLevel;
    const bool played = FrontEnd_RunMovie(file, *entry);
    gMovieDiscLevel = before;
    return played;
}

// Brings the menu picture and the sound back once a movie has had the screen. The picture of the
// current camera is loaded before it is shown, and a camera without bits skips that step.
void FrontEnd_RestoreAfterMovie()
{
    gDisplayBuffers.ShowDisplay();
    CameraRecord* current = gMapManager.cameras[0];
    if (gCameraBackground && current && current->bits) {
        gCameraBackground->LoadPicture(current->bits);
        gCameraBackground->ShowPicture();
    }
    if (gCameraBackground) {
        // The rectangle is inclusive and covers 640 by 240 pixels, so the whole picture is marked
        // and not just the parts the menu draws over.
        gCameraBackground->MarkForced(0, 0, 639, 239);
    }
    Sound_ResumeAll();
}

namespace {

// The bits a list acts on this frame: the pressed ones, or the held ones again after 15 frames and then every
// 4 while they stay held.
uint32_t RepeatedBits(FrontEndMenu* menu)
{
    const int16_t pad = gActivePadIndex == 1 ? 1 : 0;
    const uint32_t held = gPadInput.pads[pad].held;
    // Every change of the held set restarts the wait, also when one of two buttons is let go. That
    // frame answers with the newly pressed bits, so a fresh press acts at once.
    if (held != menu->repeatBits) {
        menu->repeatBits = held;
        menu->repeatCounter = 15;
        return gPadInput.pads[pad].pressed;
    }
    if (held == 0) {
        return 0;
    }
    // After a press at call 0 the counter goes from 15 to 0 over the next 15 calls, and the 15th
    // returns the held bits. From then on the counter starts at 4, so every fourth call repeats.
    if (--menu->repeatCounter < 1) {
        menu->repeatCounter = 4;
        return held;
    }
    return 0;
}

// Moves the selection by one or by three rows and stops at both ends without wrapping. ListRender
// notices the changed position later and starts the scroll.
void MoveInList(FrontEndMenu* menu, uint32_t bits)
{
    // Input is ignored while the last move still scrolls, so a held button moves on only after the
    // rows have settled.
    if (menu->listOffset != 0 || gFrontEndListCount <= 0) {
        return;
    }
    const int16_t lastEntry = int16_t(gFrontEndListCount - 1);
    int16_t p = menu->listPosition;
    if (bits & (PadBit::Up | PadBit::Left)) {
        p = int16_t(std::max(p - 1, 0));
    } else if (bits & (PadBit::Down | PadBit::Right)) {
        p = int16_t(std::min<int>(p + 1, lastEntry));
    } else if (bits & PadBit::MenuPageUp) {
        // From row 4 a page up goes to row 1; from rows 0 to 3 it goes to row 0, so the position
        // cannot become negative.
        p = int16_t(p < 4 ? 0 : p - 3);
    } else if (bits & PadBit::MenuPageDown) {
        // In the movie list with its 28 rows, a page down from row 26 would give 29 and is cut to
        // the last row, 27.
        p = int16_t(std::min<int>(p + 3, lastEntry));
    }
    // The tick sounds only for a real move, so pushing against either end of the list stays
    // silent.
    if (p != menu->listPosition) {
        menu->listPosition = p;
        Sfx_PlayPitched(SfxId::MenuTick, kMenuTickVolume, kMenuTickPitch, 0x10000);
    }
}

// Gives the selected row, or null when no table is set or the position lies outside it. ListUpdate
// relies on the null to ignore a confirm.
const FrontEndListEntry* Entry(const FrontEndMenu* menu)
{
    if (!gFrontEndList || menu->listPosition < 0 || menu->listPosition >= gFrontEndListCount) {
        return nullptr;
    }
    return &gFrontEndList[menu->listPosition];
}

} // namespace

namespace FrontEndPages {

// Serves both the movie list and the level list; movieListMode decides what a confirm does. The
// result is a page request that FrontEndMenu::Update unpacks, and 0 means stay on this page.
int32_t ListUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    gFullMovieListCheat = 0;
    gLevelListCheat = 0;
    if (gMovieObjectCount > 0) {
        return 0; // the list waits for a movie that is playing
    }
    // Only the movement goes through the auto-repeat. Back and confirm use the bits handed in, so
    // holding confirm does not start one entry after another.
    MoveInList(menu, RepeatedBits(menu));
    if (pressed & PadBit::MenuBack) {
        menu->menuFlags &= uint16_t(~MenuFlag::LevelChoice);
        return FrontEnd_Request(1);
    }
    const FrontEndListEntry* e = Entry(menu);
    if (!(pressed & PadBit::MenuConfirm) || !e) {
        return 0;
    }
    // Outside movie mode the row is a level. Its numbers are stored in the menu before the request
    // is returned, so they are in place when the page change begins.
    if (menu->movieListMode == 0) {
        menu->menuFlags |= MenuFlag::LevelChoice;
        menu->choiceLevel = e->level;
        menu->choicePath = e->path;
        menu->choiceCamera = e->camera;
        menu->choiceX = e->x;
        menu->choiceY = e->y;
        menu->choiceScale = e->value;
        return FrontEnd_Request(13, 0, -1);
    }
    // In the movie table a negative value marks the credits row instead of a movie index. The end
    // time of the first camera must be set here, because FrontEndMenu::Update compares it with the
    // frame counter as soon as gCreditsRolling is set.
    if (e->value < 0) {
        gCreditsRolling = 1;
        menu->creditsCamera = 1;
        menu->creditsPath = 1;
        menu->creditsTime = gFrameCounter + kCreditsFramesPerCamera;
        gMapManager.RequestChange(kCreditsLevel, 1, 1, 0, 0, 0);
        return 0;
    }
    // A movie played from the list; only an archive the movie opened would be closed here (none is).
    FrontEnd_PlayMovie(LevelInfo_GetMovie(e->level, e->value), nullptr, e->level);
    // Runs even if the movie was not found or did not play, as the result of the call above is not
    // looked at.
    FrontEnd_RestoreAfterMovie();
    return 0;
}

// Both demo flags are cleared on every update and gDemoFromMenu is set again only by a confirm.
// The chosen row goes to gDemoChoice, from which a later menu on camera 30 restores its position.
int32_t DemoListUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    gAttractMode = 0;
    gDemoFromMenu = 0;
    MoveInList(menu, RepeatedBits(menu));
    if (pressed & PadBit::MenuBack) {
        return FrontEnd_Request(3, 0, 1);
    }
    if (pressed & PadBit::MenuConfirm) {
        gDemoFromMenu = 1;
        gDemoChoice = menu->listPosition;
        return FrontEnd_Request(22, 0, -1);
    }
    return 0;
}

// Draws four rows around the shown entry and starts the scroll when the selection has moved.
// listPosition is what the input wants and listShown is what is drawn.
void ListRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    // Nothing is drawn during the credits, nor on the first call after them; that call uses up
    // creditsJustEnded.
    if (gCreditsRolling || menu->creditsJustEnded) {
        menu->creditsJustEnded = 0;
        return;
    }
    // A position changed in the middle of a scroll is put back, so that a scroll in progress is
    // never restarted from a new row.
    if (menu->listPosition != menu->listShown && menu->listOffset != 0) {
        menu->listPosition = menu->listShown;
    } else if (menu->listPosition != menu->listShown) {
        // The offset is 16.16 fixed point. Moving down starts at +26 pixels, so the new entry is
        // first placed at 117 + 26 = 143, where it stood as the next row, and then slides up to
        // 117. A jump of three rows also scrolls by one row height only.
        menu->listOffset = (menu->listPosition > menu->listShown ? 26 : -26) * 65536;
        menu->listSpeed = 6 * 65536;
        menu->listShown = menu->listPosition;
    }
    FrontEnd_StepScroll(menu);
    int32_t slot = FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, 0);
    // Rows -2 to 1 rest at y 65, 91, 117 and 143; row 0 is the selected one. Rows before the start
    // or after the end of the table are skipped.
    for (int row = -2; row <= 1; ++row) {
        const int i = menu->listShown + row;
        if (!gFrontEndList || i < 0 || i >= gFrontEndListCount) {
            continue;
        }
        const char* title = gFrontEndList[i].title;
        const int32_t w = menu->font.TextWidth(title);
        // Titles are centred in 368 pixels: a width of 100 starts at x 134. From 336 on the left
        // edge stays at 16, the same value the formula gives at 336, so long titles run out to the
        // right only.
        const int32_t x = w >= 336 ? 16 : (368 - w) / 2;
        const int32_t y = menu->listOffset / 65536 + 26 * row + 117;
        const uint8_t r = row == 0 ? 255 : 210, g = row == 0 ? 218 : 150, b = row == 0 ? 140 : 80;
        slot = menu->font.DrawText(orderingTable, title, x, y, 0, 1, 0, 32, r, g, b, slot, 0x10000, 640, 0);
        // The black copy, two pixels to the right and down, is the title's shadow. The slot
        // returned by each call is passed to the next, so the calls must stay chained.
        slot = menu->font.DrawText(orderingTable, title, x + 2, y + 2, 0, 1, 0, 32, 0, 0, 0, slot, 0x10000, 640, 0);
    }
}

// Gives up the speaking animation while the movie list is open; MovieListExit gets it back. If the
// head still draws from it, ReleaseSlot puts the release off.
void MovieListEnter(FrontEndMenu* menu)
{
    menu->ReleaseSlot(kSlotSpeak);
}

void MovieListExit(FrontEndMenu* menu)
{
    // The heap is compacted before the file may be loaded into it. The load happens only when the
    // animation is not to be had already, and the slot has to be taken again afterwards, because
    // loading does not fill it.
    ResourceHeap_Compact(0);
    if (!menu->TakeSlot(kSlotSpeak) && ResourceHeap_LoadFile(kFileKivSpeak, nullptr)) {
        menu->TakeSlot(kSlotSpeak);
    }
    // With movie mode left on, ListUpdate would treat the rows of the level list as movies.
    menu->movieListMode = 0;
    menu->levelListMode = 0;
}

} // namespace FrontEndPages
