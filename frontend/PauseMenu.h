// The pause menu: made once by the hero-start record (or the front end's start of play) and updated after every
// other object. It serves F5 and F6, and on the pause button it runs a modal loop of its own: the world stays
// frozen and drawn, its pages are drawn over a darkened picture until it is closed.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/render/Font.h"

#include <cstdint>

class PauseMenu;

// Item kinds: 2 selectable, 1 text; a list ends with an item whose text is null.
struct PauseMenuItem
{
    int16_t kind;
    int16_t x; // frame pixels of the 368-wide frame
    int16_t y;
    int16_t zero;
    const char* text;
    uint8_t red, green, blue;
    uint8_t align; // 0 left at x, 1 centred on x, 2 right edge at x
};

using PauseUpdateFn = void (*)(PauseMenu* menu, uint32_t pressed);
using PauseRenderFn = void (*)(PauseMenu* menu, uint32_t* orderingTable);

struct PauseMenuPage
{
    PauseUpdateFn update;
    PauseRenderFn render;
    const PauseMenuItem* items;
    int16_t selected; // -1 none
    uint8_t red, green, blue; // of the subtracted fill
};

struct PauseFlag
{
    enum : uint16_t {
        Open = 0x1,     // the modal loop runs
        Cleared2 = 0x2,
        FilePage = 0x4, // a save or load page is shown
        Cleared8 = 0x8,
    };
};

struct PausePage
{
    enum : int16_t { Main = 0, Help = 1, Quit = 2, Status = 3, Load = 4, Save = 5 };
};

class PauseMenu : public AnimatedObject
{
public:
    PauseMenu();
    ~PauseMenu() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    void Open();
    void MakeMoodPicture();
    void ReleaseMoodPicture();
    void RunModalLoop();
    // Ends the modal loop with the closing sound and the sounds resumed.
    void Close(int16_t pitch = 2400);
    void ShowPage(const PauseMenuPage& page, int16_t number);
    void ShowMain();
    // Draws an item list; returns the next primitive.
    void DrawItems(uint32_t* orderingTable, const PauseMenuItem* items, int16_t selected);
    // A black band behind a text drawn this frame at (left, y) of the given width (frame pixels).
    void AddTextBand(int32_t left, int32_t top, int32_t width);

    Font font;
    uint16_t menuFlags = 0;
    int16_t highlight = 40;
    int16_t highlightStep = 8;
    int16_t mainItem = 0;
    int16_t pageNumber = 0;
    int16_t helpPage = 0;
    int16_t saveState = 0; // 0 typing the name, 4 writing, 8 asking to overwrite
    char saveName[32] = {}; // the name, the cursor (code 3) and a zero
    int32_t primitive = 0;
    int bandCount = 0; // text bands of this frame
    PauseMenuPage page = {};
    SpriteAnim mood;
    bool moodReady = false;
    char cameraName[12] = {};
    char rescuedLine[40] = {};
    char killedLine[40] = {};
    PauseMenuItem mainItems[11] = {};
    PauseMenuItem statusItems[6] = {};
    PauseMenuItem loadItems[10] = {};
    PauseMenuItem saveItems[4] = {};
    struct Prims;
    Prims* prims = nullptr; // the fill, in the arena
    bool onDrawList = false;
};

// Non-null while the pause menu exists.
extern PauseMenu* gPauseMenu;
// 1 while the modal loop runs; objects that must not act during the pause read it.
extern int16_t gPauseMenuOpen;

// Whether F5, F6 and the pause button may act now: the hero alive and free (no well, story stone, morph,
// teleport, steered cloud or pending pick-up).
bool PauseMenu_MayAct();
// Restarts the path from the continue-point snapshot; false (nothing changed) when there is none.
bool PauseMenu_RestartPath();

// The save, load and restart pages (PauseMenuFiles.cpp).
namespace PauseFiles {
void OpenSave(PauseMenu* menu);
void SaveUpdate(PauseMenu* menu, uint32_t pressed);
void SaveRender(PauseMenu* menu, uint32_t* orderingTable);
void OpenLoad(PauseMenu* menu);
void LoadUpdate(PauseMenu* menu, uint32_t pressed);
void LoadRender(PauseMenu* menu, uint32_t* orderingTable);
// Typed characters of the save name: 0 taken, else the refusal's kind (1 not allowed, 2 space, 3 too long).
int TypeChar(char* name, size_t size, int32_t c);
} // namespace PauseFiles
