// The front-end menu object: page table, buttons and cursor, idle timeouts, the five-step page change, the
// start-up logo movies and the credits roll. The head is in FrontEndHead.cpp, the pages in FrontEndPages.cpp,
// FrontEndPlay.cpp and FrontEndLists.cpp.
#include "frontend/FrontEndMenu.h"

#include "effects/StarTransition.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineCalls.h"
#include "engine/input/Controls.h"
#include "engine/input/PadInput.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/MusicController.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/Game.h"
#include "engine/state/QuikSave.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndArt.h"
#include "frontend/FrontEndPageHandlers.h"
#include "frontend/StartLogos.h"
#include "platform/ErrorOutput.h"

#include <cstdio>
#include <cstring>
#include <new>

using namespace FrontEndArt;

// Raised by the constructor and lowered by the destructor; the factory creates a menu only while
// it is zero.
int16_t gFrontEndMenuCount = 0;
// Set by the credits row of the movie list. While it is set, FrontEndMenu::Update runs nothing but
// the roll and ListRender draws nothing.
int16_t gCreditsRolling = 0;
// Points into one of the constant tables and is not owned. It is only meaningful together with
// gFrontEndListCount.
const FrontEndListEntry* gFrontEndList = nullptr;
int16_t gFrontEndListCount = 0;
// A row of the demo list, kept outside the menu object so that a new menu on camera 30 opens on
// the demo chosen last.
int16_t gDemoChoice = 0;
int16_t gAttractCounter = 0;
int16_t gFullMovieListCheat = 0;
int16_t gLevelListCheat = 0;

void FrontEnd_RegisterCallback(void (*)()) {}

namespace {
// The font sheet outlives a single menu, so later menus skip the load. A failed load leaves this
// false and the next menu tries again.
bool gMenuFontLoaded = false;
} // namespace

// Puts the globals back to their initial values. A new global of this file needs a line here too,
// or it keeps its value over a reset; clearing gMenuFontLoaded makes the next menu load its font
// sheet again.
void FrontEnd_ResetGlobals()
{
    gFrontEndMenuCount = 0;
    gCreditsRolling = 0;
    gFrontEndList = nullptr;
    gFrontEndListCount = 0;
    gDemoChoice = 0;
    gAttractCounter = 0;
    gFullMovieListCheat = 0;
    gLevelListCheat = 0;
    gMenuFontLoaded = false;
}

namespace {

constexpr uint32_t kAnimType = ResourceType_Make("Anim");
// The menu palette of the font: a gold ramp.
const uint16_t kMenuPalette[16] = {0x0000, 0x8421, 0x8842, 0x8C63, 0x9084, 0x14A5, 0x1CE7, 0x2108,
                                   0x2529, 0x294A, 0x2D6B, 0x318C, 0x35AD, 0x3DEF, 0x4210, 0x4E73};

// Holds one entry more than there are buttons, for the end mark.
template <size_t N> struct ButtonList
{
    FrontEndButton buttons[N + 1];
};

// Turns the art table of a page into the form the page table points to. The pages store no button
// count: SelectButton and Update walk the array until they meet kind 0, so the closing entry is
// essential and no real button may have kind 0.
template <size_t N> constexpr ButtonList<N> MakeButtons(const std::array<ButtonArt, N>& art)
{
    ButtonList<N> list{};
    for (size_t i = 0; i < N; ++i) {
        list.buttons[i] = {art[i].kind, art[i].x, art[i].y, 0, art[i].cursorSet};
    }
    list.buttons[N] = {0, 0, 0, 0, 0};
    return list;
}

// These arrays live as long as the program, which the page table needs because it keeps plain
// pointers to them.
constexpr auto kMainButtons = MakeButtons(kMainMenuButtons);
constexpr auto kWordButtons = MakeButtons(kWordMenuButtons);
constexpr auto kOptionButtons = MakeButtons(kOptionsButtons);
constexpr auto kLoadPageButtons = MakeButtons(kLoadButtons);
constexpr auto kListPageButtons = MakeButtons(kListButtons);
constexpr auto kPlayerButtons = MakeButtons(kPlayersButtons);
constexpr auto kNotePageButtons = MakeButtons(kNoteButtons);
constexpr auto kBeginPageButtons = MakeButtons(kBeginButtons);

// Camera transition of each leave kind (7: the start-up logo change, one movie).
int16_t TransitionOfLeaveKind(int16_t kind)
{
    switch (kind) {
    case 3:
        return 3;
    case 4:
        return 4;
    case 5:
        return 1;
    case 6:
        return 2;
    case 7:
        return 5;
    // Kinds 0 and 2 have the star in place of a camera transition, and kind 1 is what a change
    // falls back to when no star can be made.
    default:
        return 0;
    }
}

// Asked in several steps of the page change. The answer has to follow leaveKind each time, since
// step 1 may rewrite it.
bool UsesStar(int16_t kind)
{
    return kind == 0 || kind == 2;
}

} // namespace

using namespace FrontEndPages;

// clang-format off
const FrontEndPage gFrontEndPages[kFrontEndPageCount + 1] = {
    /* 0 */ {23, 0, 0, -1, 0, 0, ControllerUpdate, ControllerRender, nullptr, ControllerEnter, nullptr},
    /* 1 */ {5, 0, 0, -1, 0, 0, KeysUpdate, KeysRender, nullptr, KeysEnter, nullptr},
    /* 2 */ {11, 0, 0, -1, 0, 0, nullptr, nullptr, nullptr, QuitEnter, nullptr},
    /* 3 */ {1, 0, 0, 0, 0, 1, MainUpdate, MainRender, kMainButtons.buttons, nullptr, nullptr},
    /* 4 */ {2, 900, 1, 0, 4, 0, WordMenuUpdate, WordMenuRender, kWordButtons.buttons, nullptr, nullptr},
    /* 5 */ {3, 900, 1, 0, 3, 1, OptionsUpdate, OptionsRender, kOptionButtons.buttons, nullptr, nullptr},
    /* 6 */ {9, 1600, 3, 0, 0, 0, ControlsUpdate, ControlsRender, nullptr, nullptr, nullptr},
    /* 7 */ {4, 1000, 1, 0, 2, 0, LoadUpdate, LoadRender, kLoadPageButtons.buttons, LoadEnter, LoadExit},
    /* 8 */ {5, 900, 1, 0, 0, 1, PlayersUpdate, nullptr, kPlayerButtons.buttons, nullptr, nullptr},
    /* 9 */ {11, 1800, 5, 0, 1, 0, NoteUpdate, nullptr, kNotePageButtons.buttons, nullptr, nullptr},
    /* 10 */ {6, 0, 0, 0, 0, 0, ListUpdate, ListRender, kListPageButtons.buttons, MovieListEnter, MovieListExit},
    /* 11 */ {31, 0, 0, 0, 0, 0, ListUpdate, ListRender, kListPageButtons.buttons, nullptr, nullptr},
    /* 12 */ {30, 0, 0, 0, 0, 0, DemoListUpdate, ListRender, nullptr, nullptr, nullptr},
    /* 13 */ {13, 0, 0, -1, 0, 0, StartPlayUpdate, nullptr, nullptr, nullptr, nullptr},
    /* 14 */ {22, 0, 0, -1, 0, 0, DemoStartUpdate, nullptr, nullptr, nullptr, nullptr},
    /* 15 */ {20, 150, 25, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* 16 */ {25, 150, 1, 7, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* 17 */ {23, 150, 25, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* 18 */ {14, 1600, 2, 0, 0, 1, HeroWordsUpdate, WordsRender, nullptr, nullptr, nullptr},
    /* 19 */ {15, 1600, 2, 0, 1, 1, SpeciesWordsUpdate, WordsRender, nullptr, SpeciesEnter, SpeciesExit},
    /* 20 */ {16, 1600, 2, 0, 2, 1, SpeciesWordsUpdate, WordsRender, nullptr, SpeciesEnter, SpeciesExit},
    /* 21 */ {17, 1600, 2, 0, 3, 1, SpeciesWordsUpdate, WordsRender, nullptr, SpeciesEnter, SpeciesExit},
    /* 22 */ {18, 1600, 2, 0, 4, 1, SpeciesWordsUpdate, WordsRender, nullptr, SpeciesEnter, SpeciesExit},
    /* 23 */ {12, 900, 1, 0, 0, 0, BeginUpdate, BeginRender, kBeginPageButtons.buttons, BeginEnter, BeginExit},
    // The empty page of a camera outside the table.
    /* 24 */ {0, 0, 0, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

void Factory_FrontEndMenu(MapRecord, PathData*, MapRecordId id)
{
    // One menu at a time; the record is looked at again on later visits.
    if (gFrontEndMenuCount > 0) {
        MapRecord_SetState(id, -1, 0, 0);
        return;
    }
    new (std::nothrow) FrontEndMenu(id);
}

// Sets up the font, the head, the cursor and the page that belongs to the current camera. Missing
// art does not stop the menu: the head and the cursor are simply not drawn, and the pages still
// work.
FrontEndMenu::FrontEndMenu(MapRecordId recordId_) : AnimatedObject(0)
{
    FrontEnd_RegisterCallback(nullptr);
    // The menus read keys as pad bits, not as typed text.
    Controls_StopTyping();
    ++gFrontEndMenuCount;
    EngineCall_SetInGame(0); // back in the menus
    // The page change polls gFreezeCounter from Update in its fourth step, so Update has to be
    // called while that counter is still running.
    flags |= ObjectFlag::UpdateWhenFrozen;

    if (!gMenuFontLoaded) {
        gMenuFontLoaded = gFontSheet1.Load(int16_t(kMenuFontId));
    }
    font.Init(kMenuFontSlots, kMenuPalette, &gFontSheet1);

    // The idle art is taken before the start animation is chosen, because it is the fallback when
    // the door cannot be had.
    TakeSlot(kSlotIdle);
    TakeSlot(kSlotSparkle);
    const int16_t camera = gMapManager.camera;
    uint32_t startSet = kSetDoorOpens;
    int16_t startSlot = kSlotDoor;
    // On camera 6 the menu opens on the movie list with the idle head, so neither the intro nor
    // the door file is loaded.
    if (camera == 6) {
        startSet = kSetKivIdle;
        startSlot = kSlotIdle;
    } else {
        // TakeSlot only finds what is already in the heap, so each file must be loaded before its
        // slot is taken.
        if (ResourceHeap_LoadFile(kFileKivIntro, nullptr)) {
            TakeSlot(kSlotIntro);
        }
        if (ResourceHeap_LoadFile(kFileDoor, nullptr)) {
            TakeSlot(kSlotDoor);
        }
        if (!SlotLoaded(kSlotDoor)) {
            // Without the door the head starts on the idle hero.
            startSet = kSetKivIdle;
            startSlot = kSlotIdle;
        }
    }
    if (!SlotLoaded(startSlot) || !InitAnimation(int32_t(startSet), kHeadMaxWidth, kHeadMaxHeight,
                                                 headResources[startSlot], 1, 1)) {
        ErrorOutput_Printf("The menu's head art is missing: the menu runs without its head\n");
        // A failed head animation would otherwise leave the whole object marked as failed or dead.
        // Clearing both flags keeps the menu alive, and Render tests the resource before it draws
        // the head.
        flags &= uint16_t(~(ObjectFlag::ConstructionFailed | ObjectFlag::Dead));
    }
    red = green = blue = 127;

    TakeSlot(kSlotCursor);
    // The cursor is optional as well; SelectButton and Render check its resource. Once pushed on
    // the animation list it is known there by address, so the destructor has to take it out again.
    if (SlotLoaded(kSlotCursor) &&
        cursor.Init(int32_t(kSetCursorButton), this, kCursorMaxWidth, kCursorMaxHeight, headResources[kSlotCursor],
                    1)) {
        if (gAnimationList) {
            gAnimationList->Push(&cursor);
        }
        cursor.flags |= AnimFlag::SemiTransparent | AnimFlag::Animate | AnimFlag::Visible;
        cursor.flags &= uint16_t(~AnimFlag::RawTexture);
        cursor.blendMode = 1;
        cursor.layer = 38;
        cursor.scale = scale;
    }
    // The first PulseCursor call steps from 40 to 32, finds that below the range, turns the step
    // to +8 and returns to 40. The pulse therefore starts at its dark end and rises from there.
    cursorBrightness = 40;
    cursorStep = -8;

    recordId = recordId_;
    // The page must be known before SelectButton below, which reads the button list through
    // Page().
    currentPage = PageOfCamera(camera);
    previousPage = currentPage;
    menuFlags = 0;
    headState = 1;
    pendingHeadState = 0;
    idleFrames = 0;
    selectedButton = 0;
    listPosition = 0;
    changeStep = 0;
    starId = -1;
    movieListMode = 0;
    levelListMode = 0;
    repeatCounter = 15;
    if (Page().buttons) {
        SelectButton(-1);
    }

    // While the Introduction flag is set, Update stops before the idle count, the buttons and the
    // page update, and Render leaves out the cursor. Input has no effect until the flag is
    // cleared.
    if (camera == 1) {
        RequestHeadState(9, 0);
        menuFlags |= MenuFlag::Introduction;
    }

    // A new menu starts with empty tallies, so no counts of an earlier game are carried into the
    // next one.
    gTessuksRescued = 0;
    gTessuksKilled = 0;
    gTessuksRescuedCopy = 0;
    gTessuksKilledCopy = 0;
    std::memset(gTallyAreaGone, 0, sizeof gTallyAreaGone);
    gFullMovieListCheat = 0;
    gLevelListCheat = 0;
    gAttractMode = 0;

    // A menu created directly on a list camera has not gone through a page change, so no step has
    // prepared its list. The table, the position and the head are set up here instead.
    if (camera == 6) {
        FrontEndLists_Show(this, FrontEndListKind::Movies);
        listPosition = 0;
        movieListMode = 1;
        ShowHead(kSetKivIdle, kSlotIdle);
    } else if (camera == 30) {
        ResourceHeap_Compact(0);
        if (!SlotLoaded(kSlotSpeak) && ResourceHeap_LoadFile(kFileKivSpeak, nullptr)) {
            TakeSlot(kSlotSpeak);
        }
        FrontEndLists_Show(this, FrontEndListKind::Demos);
        listPosition = gDemoChoice;
        ShowHead(kSetKivIdle, kSlotIdle);
    }
}

// Sets the map record's state back to 0 and gives up everything the menu holds: the cursor, the
// head slots, the font and the star.
FrontEndMenu::~FrontEndMenu()
{
    MapRecord_SetState(recordId, -1, 0, 0);
    // The cursor is a member of this object, so it has to leave the list before the object is
    // gone, or the list would keep a dangling pointer.
    if (gAnimationList) {
        gAnimationList->Remove(&cursor);
    }
    cursor.Release();
    // Must be set before the loop. Without it ReleaseSlot would put off the slot the head draws
    // from, and no later call would come to release it.
    destroying = true;
    for (int16_t slot = 0; slot < kHeadSlotCount; ++slot) {
        ReleaseSlot(slot);
    }
    --gFrontEndMenuCount;
    font.Release();
    KillStar();
}

// Finds the first row with this camera, so the order of the page table matters. Camera 5 stands in
// rows 1 and 8 and the lookup gives 1. A camera found in no row gives the empty page.
int16_t FrontEndMenu::PageOfCamera(int16_t camera)
{
    for (int16_t page = 0; page < kFrontEndPageCount; ++page) {
        if (gFrontEndPages[page].camera == camera) {
            return page;
        }
    }
    return kFrontEndNoPage;
}

// An index out of range gives the empty page, so the reference is always valid. Its handlers are
// null, which is why callers test each one before the call.
const FrontEndPage& FrontEndMenu::Page() const
{
    return gFrontEndPages[currentPage >= 0 && currentPage <= kFrontEndNoPage ? currentPage : kFrontEndNoPage];
}

// Makes the slot hold its animation if the heap already has it; it loads nothing. A slot that is
// held is not looked up again, so one release in ReleaseSlot matches one successful find. The
// result tells whether the slot can be used now.
bool FrontEndMenu::TakeSlot(int16_t slot)
{
    // An animation id of 0 marks a slot without art of its own.
    if (slot < 0 || slot >= kHeadSlotCount || kSlotArt[size_t(slot)].animId == 0) {
        return false;
    }
    if (!headResources[slot]) {
        headResources[slot] = ResourceHeap_Find(kAnimType, kSlotArt[size_t(slot)].animId, 1, 0);
    }
    return headResources[slot] != nullptr;
}

void FrontEndMenu::ReleaseSlot(int16_t slot)
{
    if (slot < 0 || slot >= kHeadSlotCount || !headResources[slot]) {
        return;
    }
    // The head still draws from it: it goes once the head shows something else.
    if (headResources[slot] == anim.resource && !destroying) {
        // One bit stands for each slot, so slot 3 sets 0x8. The mask has 16 bits, which limits the
        // number of slots that can be put off.
        deferredReleases = uint16_t(deferredReleases | (1u << slot));
        return;
    }
    ResourceHeap_Release(headResources[slot]);
    headResources[slot] = nullptr;
    deferredReleases = uint16_t(deferredReleases & ~(1u << slot));
}

// Releases the waiting slots the head no longer draws from; one that is still in use keeps its bit
// for a later call. It has an effect only after the head has changed to another resource.
void FrontEndMenu::ReleaseDeferredSlots()
{
    for (int16_t slot = 0; slot < kHeadSlotCount; ++slot) {
        if ((deferredReleases & (1u << slot)) && headResources[slot] != anim.resource) {
            ReleaseSlot(slot);
        }
    }
}

namespace {

void OnSpeakLoaded(uintptr_t userValue)
{
    // The menu may have gone while the file loaded; the callback finds the live one.
    (void)userValue;
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        // The list holds game objects of all kinds, and the cast picks out the menu. A null entry
        // gives a null result and is passed over.
        if (auto* menu = dynamic_cast<FrontEndMenu*>(o)) {
            menu->TakeSlot(kSlotSpeak);
        }
    }
}

} // namespace

// Asks for the speaking animation without waiting for it. A slot already held, or art already in
// the heap, needs no request; otherwise OnSpeakLoaded takes the slot later, so callers cannot
// count on it straight after this call.
void FrontEndMenu::LoadSpeakInBackground()
{
    if (SlotLoaded(kSlotSpeak) || TakeSlot(kSlotSpeak) || !gResourceLoader) {
        return;
    }
    gResourceLoader->RequestResource(kFileKivSpeak, kAnimType, kAnimKivSpeak, nullptr, 0, OnSpeakLoaded, 0);
}

// The star is remembered by its id and looked up each time, so a star that has been destroyed in
// the meantime gives null and not a stale pointer. A dead one counts as gone too.
GameObject* FrontEndMenu::Star() const
{
    if (starId < 0 || !gObjectIds) {
        return nullptr;
    }
    GameObject* o = gObjectIds->Find(starId);
    return o && !o->Has(ObjectFlag::Dead) ? o : nullptr;
}

// Step 1 of a page change calls this with 1 and step 4 with 0. A living star is started again in
// the wanted direction; only an opening may create one.
void FrontEndMenu::StartStar(int16_t opening)
{
    if (auto* star = static_cast<StarTransition*>(Star())) {
        star->Start(40, opening, 0, 16);
        return;
    }
    if (!opening) {
        return;
    }
    auto* star = new (std::nothrow) StarTransition(40, 1, 0, 16, int16_t(leaveKind == 2 ? 2 : 1));
    // A star that could not be built is marked dead and forgotten. Star() then returns null, by
    // which StepPageChange sees that it must go on without one.
    if (star && star->Has(ObjectFlag::ConstructionFailed)) {
        star->flags |= ObjectFlag::Dead;
        star = nullptr;
    }
    starId = star ? star->id : -1;
}

// A missing star counts as finished, so a page change does not wait for one that has disappeared.
bool FrontEndMenu::StarDone() const
{
    auto* star = static_cast<StarTransition*>(Star());
    return !star || star->done;
}

void FrontEndMenu::KillStar()
{
    if (GameObject* star = Star()) {
        star->flags |= ObjectFlag::Dead;
    }
    starId = -1;
}

// Selects a button of the current page and gives the cursor its matching animation. A negative
// index asks for the first button of kind 1; without one the selection stays -1, and then no
// cursor is drawn or moved. Other indexes are not checked against the page's list.
void FrontEndMenu::SelectButton(int16_t button)
{
    const FrontEndButton* buttons = Page().buttons;
    if (!buttons) {
        selectedButton = -1;
        return;
    }
    if (button < 0) {
        button = -1;
        for (int16_t i = 0; buttons[i].kind != 0; ++i) {
            if (buttons[i].kind == 1) {
                button = i;
                break;
            }
        }
    }
    selectedButton = button;
    if (button >= 0 && cursor.resource) {
        cursor.SetAnimation(int32_t(buttons[button].cursorSet), nullptr);
    }
}

// Only notes where to go; StepPageChange does the work over the following frames. The current page
// stays in force until step 4, and a non-zero changeStep is the sign that a change is under way.
void FrontEndMenu::BeginChange(int16_t camera, int16_t kind, int16_t button)
{
    nextPage = PageOfCamera(camera);
    nextButton = button;
    leaveKind = kind;
    changeStep = 1;
}

// Moves the brightness in steps of 8 between 40 and 80. From 80 the next step gives 88, so the
// direction turns and 80 is shown once more. The undo keeps the value in range before it is cut to
// a byte.
void FrontEndMenu::PulseCursor()
{
    cursorBrightness = int16_t(cursorBrightness + cursorStep);
    if (cursorBrightness < 40 || cursorBrightness > 80) {
        cursorStep = int16_t(-cursorStep);
        cursorBrightness = int16_t(cursorBrightness + cursorStep);
    }
    cursor.colour[0] = cursor.colour[1] = cursor.colour[2] = uint8_t(cursorBrightness);
}

namespace {

void PlayLogoMovies()
{
    FrontEnd_PlayStartLogos();
}

} // namespace

// Carries a page change forward by at most one step per call and returns 1 while it has used the
// frame. It returns 0 without a change, when the last step is done, and also while the head speaks
// or has a state pending, so callers must look at changeStep as well.
int16_t FrontEndMenu::StepPageChange()
{
    if (changeStep <= 0 || (menuFlags & MenuFlag::Speaking) || pendingHeadState != 0) {
        return 0;
    }
    switch (changeStep) {
    case 1:
        // A change that needs the star but cannot have one is made at once instead of waiting for ever.
        if (UsesStar(leaveKind)) {
            StartStar(1);
            if (!Star()) {
                // The kind is rewritten in the member itself, so the later steps do not wait for a
                // star or close one either.
                leaveKind = 1;
            }
        }
        changeStep = 2;
        return 1;
    case 2:
        // This asks the page being left, which is still the current one, and not the kind of the
        // change. Of the table only the page on camera 25 has kind 7. The map request here goes to
        // camera 1 directly.
        if (Page().leaveKind == 7) {
            PlayLogoMovies();
            gDisplayBuffers.ShowDisplay();
            gMapManager.RequestChange(0, 1, 1, 5, uint16_t(kIntroMovieId), 0);
            ShowHead(kSetDoorOpens, kSlotDoor);
            menuFlags |= MenuFlag::Introduction;
            // The head state is set directly instead of being requested. A pending state would
            // stop this function at its first test, and the change would have to wait for the
            // head.
            headState = 9;
            pendingHeadState = 0;
            anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
            changeStep = 3;
            return 1;
        }
        // The camera may change only when the star has finished its first half, or the switch
        // would be seen.
        if (UsesStar(leaveKind) && !StarDone()) {
            return 1;
        }
        gMapManager.RequestChange(0, 1, gFrontEndPages[nextPage].camera, TransitionOfLeaveKind(leaveKind), 0, 0);
        // Render draws the head only with both flags set. Step 4 gives back Visible and step 5
        // Animate, so the head stays hidden while the camera changes.
        anim.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));
        changeStep = 3;
        return 1;
    case 3:
        // The exit handler runs while the old page is still current, one step before the enter
        // handler of the new one.
        if (Page().exit) {
            Page().exit(this);
        }
        changeStep = 4;
        return 1;
    case 4:
        // Waits here until the freeze counter has run out; the new page is not entered before
        // that.
        if (gFreezeCounter > 0) {
            return 1;
        }
        if (UsesStar(leaveKind)) {
            StartStar(0);
        }
        anim.flags |= AnimFlag::Visible;
        // The page is switched before SelectButton and the enter handler, because both are reached
        // through Page() and have to see the new one.
        previousPage = currentPage;
        currentPage = nextPage;
        idleFrames = 0;
        changeStep = 5;
        if (Page().buttons) {
            SelectButton(nextButton);
        }
        if (Page().enter) {
            Page().enter(this);
        }
        return 1;
    default:
        // For kind 7 step 2 has already set the head going for the introduction, so its flags are
        // left alone.
        if (leaveKind != 7) {
            anim.flags |= AnimFlag::Animate | AnimFlag::Visible;
        }
        if (UsesStar(leaveKind) && !StarDone()) {
            return 1;
        }
        // Returning 0 with no step left lets Update go on to the new page in this same frame.
        changeStep = 0;
        return 0;
    }
}

// Runs the credits if they are on, and otherwise the music, the cursor, the page change, the head,
// the idle timeout, the button movement and the page's own update, in that order. Each of the
// later stages is skipped when an earlier one holds the menu.
void FrontEndMenu::Update()
{
    const PadState& pad = gPadInput.pads[0];
    if (gCreditsRolling) {
        // The held bits are used here, so back ends the roll even if it was already down before.
        bool end = (pad.held & PadBit::MenuBack) != 0;
        if (!end && gFrameCounter >= creditsTime) {
            ++creditsCamera;
            creditsTime = gFrameCounter + kCreditsFramesPerCamera;
            // Running past the cameras of path 2 continues with camera 1 of path 1. The reset
            // comes before the next test, which then sees camera 1 and requests it; running past
            // path 1 ends the roll.
            if (creditsPath == 2 && creditsCamera > kCreditsPath2Cameras) {
                creditsPath = 1;
                creditsCamera = 1;
            }
            if (creditsPath == 1 && creditsCamera > kCreditsPath1Cameras) {
                end = true;
            } else {
                gMapManager.RequestChange(kCreditsLevel, creditsPath, creditsCamera, 3, 0, 0);
            }
        }
        if (end) {
            gCreditsRolling = 0;
            creditsJustEnded = 1;
            // Goes back to camera 6, the movie list, from which the roll is started.
            gMapManager.RequestChange(0, 1, 6, 0, 0, 0);
        }
        return;
    }

    const int16_t camera = gMapManager.camera;
    MusicMood mood = MusicMood::None;
    if (camera == 4 || camera == 5 || camera == 11) {
        mood = MusicMood::Tension;
    } else if (camera == 12 || camera == 13) {
        mood = MusicMood::Chase;
    }
    Music_Request(mood, this, 0, 0);

    PulseCursor();
    // StepPageChange comes before UpdateHead, so a step that changes the head is already seen by
    // the head in this frame. The test below needs changeStep too, because a change held up by the
    // head returns 0 here.
    const int16_t stepped = StepPageChange();
    UpdateHead();
    // A change that waits (for the head, the star or a transition) holds everything else as well.
    if (stepped || changeStep > 0 || (menuFlags & MenuFlag::Introduction)) {
        return;
    }

    const FrontEndPage& page = Page();
    // On these cameras a held button does not reset the count, so the 150 frames of cameras 20 and
    // 25 run out whatever the player does. Elsewhere the count measures the frames without input.
    if (pad.held != 0 && page.camera != 25 && page.camera != 20 && page.camera != 23) {
        idleFrames = 0;
    } else {
        ++idleFrames;
    }
    // A timeout of 0 means the page stays. With 150 the change begins when the count reaches 151.
    if (page.idleTimeout > 0 && page.timeoutCamera > 0 && idleFrames > page.idleTimeout) {
        idleFrames = 0;
        BeginChange(page.timeoutCamera, page.leaveKind, page.timeoutButton);
        return;
    }

    // Camera 4 is left out, so the direction buttons do not move the selection here on the load
    // page.
    if (page.buttons && selectedButton >= 0 && camera != 4) {
        int16_t direction = 0;
        if (pad.pressed & (PadBit::Up | PadBit::Left)) {
            direction = -1;
        } else if (pad.pressed & (PadBit::Down | PadBit::Right)) {
            direction = 1;
        }
        if (direction != 0) {
            int16_t count = 0;
            while (page.buttons[count].kind != 0) {
                ++count;
            }
            int16_t b = selectedButton;
            do {
                // Adding the count keeps the sum from going negative: with three buttons, going up
                // from 0 gives (0 - 1 + 3) % 3 = 2. Buttons of another kind than 1 are stepped
                // over, and the loop ends at the starting button if there is no other choice.
                b = int16_t((b + direction + count) % count);
            } while (b != selectedButton && page.buttons[b].kind != 1);
            if (b != selectedButton) {
                SelectButton(b);
                Sfx_PlayPitched(SfxId::MenuTick, kMenuTickVolume, kMenuTickPitch, 0x10000);
            }
        }
    }

    // No page update runs while the head speaks; a back press meanwhile is kept for the page's next update, so
    // that it is not lost.
    uint32_t pressed = pad.pressed;
    if (menuFlags & MenuFlag::Speaking) {
        if (pressed & PadBit::MenuBack) {
            backWhileSpeaking = camera;
        }
    } else if (backWhileSpeaking != 0) {
        // The camera was stored with the press, so a back press made on one page is dropped and
        // not passed to another. It is used up in either case.
        if (backWhileSpeaking == camera) {
            pressed |= PadBit::MenuBack;
        }
        backWhileSpeaking = 0;
    }
    if (!(menuFlags & MenuFlag::Speaking) && page.update) {
        const int32_t request = page.update(this, pressed);
        // The request is packed: the low byte is the camera, the next the leave kind and the third
        // the button, where 255 stands for -1. So 0x00FF000D asks for camera 13 with kind 0 and
        // the first selectable button.
        const int16_t nextCamera = int16_t(request & 0xFF);
        // Camera 0 or the present camera means no change. The last test protects a change that the
        // page's update has begun itself.
        if (nextCamera > 0 && nextCamera != camera && changeStep == 0) {
            const int16_t button = int16_t((request >> 16) & 0xFF);
            BeginChange(nextCamera, int16_t((request >> 8) & 0xFF), button == 255 ? int16_t(-1) : button);
        }
    }
}

// Draws the head, then the cursor, then whatever the page adds. The head needs both of its flags,
// a page that shows it and a loaded animation.
void FrontEndMenu::Render(uint32_t* orderingTable)
{
    const FrontEndPage& page = Page();
    const uint16_t shown = AnimFlag::Animate | AnimFlag::Visible;
    if ((anim.flags & shown) == shown && page.showsHead && anim.resource) {
        anim.colour[0] = uint8_t(red);
        anim.colour[1] = uint8_t(green);
        anim.colour[2] = uint8_t(blue);
        anim.Render(kHeadX, kHeadY, orderingTable, 0, 0);
        if (gCameraBackground) {
            const SpriteRect r = anim.GetScreenRect();
            // The area just drawn over is marked as dirty in the background picture, since the
            // head's outline changes from frame to frame.
            gCameraBackground->MarkDirtyNow(r.left, r.top, r.right, r.bottom);
        }
    }
    // The cursor is also hidden during the introduction, when Update does not react to the
    // buttons.
    if (page.buttons && !(menuFlags & MenuFlag::Introduction) && selectedButton >= 0 && cursor.resource) {
        const FrontEndButton& b = page.buttons[selectedButton];
        cursor.Render(b.x, b.y, orderingTable, 0, 0);
        if (gCameraBackground) {
            const SpriteRect r = cursor.GetScreenRect();
            gCameraBackground->MarkDirtyNow(r.left, r.top, r.right, r.bottom);
        }
    }
    if (page.render) {
        page.render(this, orderingTable);
    }
}

namespace {

// Shared by both functions below. A failed write is reported and nothing is undone, so the
// settings in memory stay in force.
void SaveSettings()
{
    if (!Controls_SaveSettings()) {
        ErrorOutput_Printf("%s cannot be written: the controls stay as they are only until the game ends\n",
                           kSettingsFileName);
    }
}

} // namespace

// BuildBindingNames takes no argument, so the new choice must be in gControllerKind before it is
// called. Saving comes last and so writes the finished state.
void FrontEnd_ConfirmControllerChoice(int32_t choice)
{
    gControllerKind = choice;
    Controls_BuildBindingNames();
    SaveSettings();
}

// Saves on every departure from the key assignment, without asking whether a key was changed.
void FrontEnd_LeaveKeyAssignment()
{
    SaveSettings();
}
