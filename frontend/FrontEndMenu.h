// The front-end menu: the one object that runs the start level's menu pages. Each page is a camera of path 1;
// the menu adds the cursor over the page's buttons, key hints, lists and the talking head, and changes pages in
// five steps wrapped in a star. It is made by the type-54 record and survives every change of the front end.
// (Its globals shared with the engine are in engine/services/FrontEndServices.h.)
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/render/Font.h"
#include "engine/services/FrontEndServices.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class FrontEndMenu;
class PathData;
struct FrontEndListEntry;

// A page update gets the pressed bits and returns 0 (stay) or a change request (FrontEnd_Request).
using FrontEndUpdateFn = int32_t (*)(FrontEndMenu* menu, uint32_t pressed);
using FrontEndRenderFn = void (*)(FrontEndMenu* menu, uint32_t* orderingTable);
using FrontEndHookFn = void (*)(FrontEndMenu* menu);

// Button kinds: 0 ends the list, 1 selectable, 3 shown but never selected by the cursor.
struct FrontEndButton
{
    int16_t kind;
    int16_t x;
    int16_t y;
    int16_t zero;
    uint32_t cursorSet; // AnimSet of the cursor in 'Anim' 8002
};

struct FrontEndPage
{
    int16_t camera;
    int32_t idleTimeout; // 0: never
    int16_t timeoutCamera;
    int16_t leaveKind; // of the timeout change; 7 also marks the start-up logo page
    int16_t timeoutButton;
    int16_t showsHead;
    FrontEndUpdateFn update;
    FrontEndRenderFn render;
    const FrontEndButton* buttons;
    FrontEndHookFn enter;
    FrontEndHookFn exit;
};

inline constexpr int16_t kFrontEndPageCount = 24;
// What PageOfCamera answers for a camera of no page: an empty page (no handlers, buttons, timeout or head).
inline constexpr int16_t kFrontEndNoPage = 24;
extern const FrontEndPage gFrontEndPages[kFrontEndPageCount + 1];

// Change request of a page update: bits 0-7 camera, 8-15 leave kind, 16-23 button (255 = -1).
constexpr int32_t FrontEnd_Request(int16_t camera, int16_t leaveKind = 0, int16_t button = 0)
{
    return int32_t((uint32_t(camera) & 0xFF) | ((uint32_t(leaveKind) & 0xFF) << 8) | ((uint32_t(button) & 0xFF) << 16));
}

struct MenuFlag
{
    enum : uint16_t {
        Introduction = 0x1, // the head plays its introduction: cursor hidden, page changes wait
        FirstFrameSeen = 0x2,
        LoadPageOpen = 0x4,
        SaveChosen = 0x10,
        Speaking = 0x20, // no page update runs
        Chanting = 0x80, // the chant sequence plays
        LevelChoice = 0x100,
    };
};

class FrontEndMenu : public AnimatedObject
{
public:
    explicit FrontEndMenu(MapRecordId recordId);
    ~FrontEndMenu() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override {}

    static int16_t PageOfCamera(int16_t camera);
    // 1 while a step ran this frame, 0 when idle.
    int16_t StepPageChange();
    void PulseCursor();
    void RequestHeadState(int16_t state, int16_t startFrame);
    void UpdateHead();
    void LoadHeadPalette();

    // Starts a change to the page of the camera (next button -1: the first selectable).
    void BeginChange(int16_t camera, int16_t leaveKind, int16_t button);
    // Selects a button of the current page (-1: the first selectable) and restarts the cursor at its AnimSet.
    void SelectButton(int16_t button);
    // The head on an AnimSet of a slot's resource, with that resource's palette.
    void ShowHead(uint32_t animSet, int16_t slot);
    // Slot helpers: take the loaded 'Anim' with a reference, or release it.
    bool TakeSlot(int16_t slot);
    void ReleaseSlot(int16_t slot);
    void ReleaseDeferredSlots();
    bool SlotLoaded(int16_t slot) const { return headResources[slot] != nullptr; }
    // Starts the background load of KIVSPEAK.BAN unless 'Anim' 130 is present.
    void LoadSpeakInBackground();
    const FrontEndPage& Page() const;
    // The star of page changes when it still lives, else null.
    GameObject* Star() const;
    void StartStar(int16_t opening);
    bool StarDone() const;
    void KillStar();

    ResourceHandle headResources[11] = {};
    Font font;
    SpriteAnim cursor;
    MapRecordId recordId = {};
    int32_t creditsTime = 0;
    int32_t idleFrames = 0;
    int16_t selectedButton = 0;
    int16_t cursorBrightness = 40;
    int16_t cursorStep = -8;
    int16_t repeatCounter = 15;
    uint32_t repeatBits = 0;
    int32_t starId = -1; // held by id: a camera change into another area may delete it
    int16_t currentPage = 0;
    int16_t previousPage = 0;
    int16_t nextPage = 0;
    int16_t nextButton = 0;
    int16_t leaveKind = 0;
    int16_t changeStep = 0;
    int16_t headState = 1;
    int16_t pendingHeadState = 0;
    // The page's camera where the back button was pressed while the head spoke (0 none).
    int16_t backWhileSpeaking = 0;
    int16_t pendingStartFrame = 0;
    uint32_t nextGestureFrame = 0;
    int32_t headBusy = 0;
    int16_t listPosition = 0; // also the word pages' word index (0-7, 8 while leaving)
    int16_t choiceLevel = 0, choicePath = 0, choiceCamera = 0, choiceX = 0, choiceY = 0, choiceScale = 0;
    int16_t listShown = 0;
    int32_t listOffset = 0; // 16.16
    int32_t listSpeed = 0;  // 16.16
    int16_t movieListMode = 0;
    int16_t levelListMode = 0;
    uint16_t menuFlags = 0;
    int16_t creditsCamera = 0;
    int16_t creditsPath = 1;
    // The options pages: the controller choice, the key assignment and the begin page's keep flag.
    int32_t controllerChoice = 0;
    int32_t controllerCursor = 0;
    int32_t keyCursor = 0;
    int32_t keyState = 0;
    int16_t keepSpeak = 0;
    int16_t creditsJustEnded = 0;
    uint16_t deferredReleases = 0; // slots released while the head still showed them
    bool destroying = false;
};

// Takes a callback and does nothing with it.
void FrontEnd_RegisterCallback(void (*callback)());

// What the controls pages do when they are left; both write the settings file "kiv2.ini".
// Controller choice confirmed: that controller kind is taken, its names rebuilt and the file written.
void FrontEnd_ConfirmControllerChoice(int32_t choice);
// Key assignment left with Back: the file written.
void FrontEnd_LeaveKeyAssignment();

// A game started from outside the menu (a developer jump into a level): every menu and its star end with this
// frame, as a start of play from the menu ends them.
void FrontEnd_EndMenus();

// The record's factory: one menu (a second record on the same start level makes nothing).
void Factory_FrontEndMenu(MapRecord record, PathData* pathData, MapRecordId id);

// Globals of the front end.
extern int16_t gFrontEndMenuCount;
extern int16_t gCreditsRolling;
extern const FrontEndListEntry* gFrontEndList;
extern int16_t gFrontEndListCount;
extern int16_t gDemoChoice;
extern int16_t gAttractCounter;
extern int16_t gFullMovieListCheat;
extern int16_t gLevelListCheat;

// The front end's globals as the program starts with them, the menu font to be loaded again: for a second start of
// the engine in one process, whose resource heap no longer holds the font.
void FrontEnd_ResetGlobals();
