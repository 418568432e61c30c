// The page handlers of the front-end menu, the lists, and the movie seam the pages play through.
#pragma once

#include "frontend/FrontEndMenu.h"

struct MovieEntry;

namespace FrontEndPages {

// Main menu, begin, options, controller choice, key assignment, controls reference, quit, number of players and
// the two-player note (FrontEndPages.cpp).
int32_t MainUpdate(FrontEndMenu* menu, uint32_t pressed);
void MainRender(FrontEndMenu* menu, uint32_t* orderingTable);
void BeginEnter(FrontEndMenu* menu);
int32_t BeginUpdate(FrontEndMenu* menu, uint32_t pressed);
void BeginExit(FrontEndMenu* menu);
void BeginRender(FrontEndMenu* menu, uint32_t* orderingTable);
int32_t OptionsUpdate(FrontEndMenu* menu, uint32_t pressed);
void OptionsRender(FrontEndMenu* menu, uint32_t* orderingTable);
void ControllerEnter(FrontEndMenu* menu);
int32_t ControllerUpdate(FrontEndMenu* menu, uint32_t pressed);
void ControllerRender(FrontEndMenu* menu, uint32_t* orderingTable);
void KeysEnter(FrontEndMenu* menu);
int32_t KeysUpdate(FrontEndMenu* menu, uint32_t pressed);
void KeysRender(FrontEndMenu* menu, uint32_t* orderingTable);
int32_t ControlsUpdate(FrontEndMenu* menu, uint32_t pressed);
void ControlsRender(FrontEndMenu* menu, uint32_t* orderingTable);
void QuitEnter(FrontEndMenu* menu);
int32_t PlayersUpdate(FrontEndMenu* menu, uint32_t pressed);
int32_t NoteUpdate(FrontEndMenu* menu, uint32_t pressed);

// The word menu and the word pages (FrontEndHead.cpp).
int32_t WordMenuUpdate(FrontEndMenu* menu, uint32_t pressed);
void WordMenuRender(FrontEndMenu* menu, uint32_t* orderingTable);
int32_t HeroWordsUpdate(FrontEndMenu* menu, uint32_t pressed);
int32_t SpeciesWordsUpdate(FrontEndMenu* menu, uint32_t pressed);
void WordsRender(FrontEndMenu* menu, uint32_t* orderingTable);
void SpeciesEnter(FrontEndMenu* menu);
void SpeciesExit(FrontEndMenu* menu);

// Load page, start of play and demo start (FrontEndPlay.cpp).
void LoadEnter(FrontEndMenu* menu);
int32_t LoadUpdate(FrontEndMenu* menu, uint32_t pressed);
void LoadRender(FrontEndMenu* menu, uint32_t* orderingTable);
void LoadExit(FrontEndMenu* menu);
int32_t StartPlayUpdate(FrontEndMenu* menu, uint32_t pressed);
int32_t DemoStartUpdate(FrontEndMenu* menu, uint32_t pressed);

// Movie, level and demo lists (FrontEndLists.cpp).
int32_t ListUpdate(FrontEndMenu* menu, uint32_t pressed);
int32_t DemoListUpdate(FrontEndMenu* menu, uint32_t pressed);
void ListRender(FrontEndMenu* menu, uint32_t* orderingTable);
void MovieListEnter(FrontEndMenu* menu);
void MovieListExit(FrontEndMenu* menu);

} // namespace FrontEndPages

// ---- Shared by the pages ----

// A hint: a text with control codes 1-25 for bound keys, drawn at a place of the camera picture.
struct FrontEndHint
{
    int32_t x;
    int32_t y;
    const char* text;
    uint8_t align; // 1 left edge at x, 2 right edge at x, else centred
    float scale;   // 0: 0.84
    uint8_t raw;   // codes named without the keyboard fall-back, no "+"
};

// Draws a hint in green on layer 39; returns the next glyph slot.
int32_t FrontEnd_DrawHint(const FrontEndHint& hint, uint32_t* orderingTable, Font* font, int32_t slot, bool cut);
// Draws a page's hint set, last to first (the first hint of page 18 keeps both shift names).
int32_t FrontEnd_DrawHints(int16_t page, uint32_t* orderingTable, Font* font, int32_t slot);
// The scrolling list of the controller choice and the load page: the rows around the choice with their copies.
int32_t FrontEnd_DrawScrollList(FrontEndMenu* menu, const char* const* rows, int32_t count, int32_t choice,
                                uint32_t* orderingTable, int32_t slot);
// Moves the list's scroll offset toward 0 and lowers the speed by 0.2 a frame.
void FrontEnd_StepScroll(FrontEndMenu* menu);

enum class FrontEndListKind { Movies, Levels, Demos };
void FrontEndLists_Show(FrontEndMenu* menu, FrontEndListKind kind);

// Plays one movie entry to its end from the menu (the name given replaces the entry's); false when its file is
// found nowhere.
bool FrontEnd_PlayMovie(const MovieEntry* entry, const char* name, int16_t discLevel);
// After a movie: the display shown, the camera picture reloaded with a full redraw, the sounds resumed.
void FrontEnd_RestoreAfterMovie();

// The level archive (such as "\ST.LVL;1") is in a data directory, directly or inside "ATTRACT".
bool FrontEnd_FileExists(const char* name);
