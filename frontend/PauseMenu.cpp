// Pause menu: quick save and load on F5 and F6, and the modal menu over the frozen world with its main, controls
// help, status and quit pages (the file pages are in PauseMenuFiles.cpp).
#include "frontend/PauseMenu.h"

#include "PSXEmu/Arena.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineCalls.h"
#include "engine/core/Shell.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/Controls.h"
#include "engine/input/PadInput.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/state/SaveFile.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "hero/FartCloud.h"
#include "hero/Kiv.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// Serves quick save and load requests and, on a pause press, runs a nested loop that draws the
// scene, reads the pad and hands the presses to the current page. A page is a record of two
// functions, an item list, a selected row and a fill colour, and ShowPage swaps it whole. Page
// functions change pages or call Close, which clears the Open flag that the loop tests. Open has
// to run before the loop, since it sets that flag and the first page. Render lets the page draw
// its texts first, because these collect the bands that go under them.
PauseMenu* gPauseMenu = nullptr;
// Set to 1 by Open and put back to 0 at the end of Update, so it is still 1 after Close until the
// loop has returned.
int16_t gPauseMenuOpen = 0;

// Behind each row of text a black band, so that nothing bright of the world shows through the darkening
// between the letters (a panel's digits beside the title, a lamp under a word).
inline constexpr int kTextBands = 24;
// In frame pixels: a centred text narrower than 160 still gets a band for 160. At x 184 that is
// 104 to 264, which AddTextBand widens and scales to screen columns 170 to 469.
inline constexpr int32_t kCentredBandHalf = 80;

// One set for each of the two display buffers, both in one arena block. Render and AddTextBand
// pick the set by currentBuffer & 1, so building one frame leaves the other frame's primitives
// alone.
struct PauseMenu::Prims
{
    TileP fill;
    TPagePrim mode;
    TileP bands[kTextBands];
};

namespace {

constexpr uint32_t kAnimType = ResourceType_Make("Anim");
constexpr int16_t kMenuLayer = 41;
constexpr int16_t kCreditsLevel = 16;

// A grey ramp: the item colours tint it.
const uint16_t kPausePalette[16] = {0x0000, 0x8421, 0x8842, 0x8C63, 0x9084, 0x14A5, 0x18C6, 0x1CE7,
                                    0x2108, 0x2529, 0x294A, 0x2D6B, 0x318C, 0x35AD, 0x39CE, 0x7FFF};

// The last field is the alignment DrawItems reads: 0 starts the text at x, 1 centres it on x and 2
// ends it at x. Key texts end at x by default, so that the explanation can start a few pixels to
// the right.
constexpr PauseMenuItem Sel(int16_t x, int16_t y, const char* text)
{
    return {2, x, y, 0, text, 128, 16, 255, 1};
}
constexpr PauseMenuItem Title(int16_t x, int16_t y, const char* text)
{
    return {1, x, y, 0, text, 127, 127, 127, 1};
}
constexpr PauseMenuItem Key(int16_t x, int16_t y, const char* text, uint8_t align = 2)
{
    return {1, x, y, 0, text, 160, 160, 160, align};
}
constexpr PauseMenuItem Text(int16_t x, int16_t y, const char* text, uint8_t align = 0)
{
    return {1, x, y, 0, text, 128, 16, 255, align};
}
// DrawItems stops at a null text, so each item list must end with this entry or the walk runs past
// the array.
constexpr PauseMenuItem kEnd = {0, 0, 0, 0, nullptr, 0, 0, 0, 0};

const char* const kMainTexts[8] = {"weiter", "quiksave", "steuerung", "status", "speichern", "laden",
                                   "pfad wieder anfangen", "verlassen"};

const PauseMenuItem kQuitItems[] = {
    Key(184, 110, "WIRKLICH VERLASSEN?", 1),
    Key(184, 135, "Eingabe ja   Esc nein", 1),
    kEnd,
};

const PauseMenuItem kHelp0[] = {
    Sel(184, 205, "mehr"),
    Title(184, 20, "Handlung"),
    Key(120, 50, "\x05+\x03\x04"),
    Key(120, 70, "\x07+\x03\x04"),
    Key(120, 90, "\x09"),
    Key(120, 110, "\x08+\x1a"),
    Key(120, 135, "\x02"),
    Key(120, 150, "\x06"),
    Key(120, 173, "\x01"),
    Text(130, 50, "laufen"),
    Text(130, 70, "schleichen"),
    Text(130, 90, "springen"),
    Text(130, 110, "werfen"),
    Text(130, 130, "hocken"),
    Text(130, 150, "handeln"),
    Text(130, 170, "hochziehen oder t\x81r betreten"),
    kEnd,
};

// Pages 1 to 5 share one layout: the words on two columns of four rows.
struct WordPage
{
    const char* title;
    const char* more;
    // Word i belongs to kWordCodes[i]; 0 to 3 fill the left column and 4 to 7 the right. A null
    // word leaves out its key as well.
    const char* words[8];
    bool chant;
};
constexpr int16_t kWordRows[4] = {104, 126, 148, 170};
const char* const kWordCodes[8] = {"\x0b", "\x0c", "\x0d", "\x0e", "\x0f", "\x10", "\x11", "\x12"};
const WordPage kWordPages[5] = {
    {"Spielsprache", "mehr", {"hallo", "mitkommen!", "warte", "an die Arbeit", "wut", "ihr alle", "mitleid",
                              "schluss damit"}, true},
    {"Grel Sprache", "mehr", {"hi", "bei fuss!", "halt", "fass!", "mehr bl\x94" "dsinn", "bl\x94" "dsinn",
                              "pass auf", "lache"}, false},
    {"Morbath Sprache", "mehr", {"hey!", "komm` her", "hier bleiben", "mach schon!", "mach' sie platt!",
                                 "ihr alle", "hilfe!", "lache"}, false},
    {"Skellion Sprache", "mehr", {"howdy", "los!", "warte", "mach schon", "angreifen", "ihr alle!", nullptr,
                                  nullptr}, false},
    {"Vorsk Sprache", "verlassen", {"wirbel kraft", "heulen", nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr}, false},
};

struct HelpLists
{
    // 21 is exactly the fullest page: the "mehr" row and the title, two chant rows, eight pairs of
    // key and word, and the end entry. A further row on the chant page needs a larger array.
    PauseMenuItem pages[5][21];
    HelpLists()
    {
        for (int p = 0; p < 5; ++p) {
            const WordPage& w = kWordPages[p];
            int n = 0;
            PauseMenuItem* items = pages[p];
            items[n++] = Sel(184, 205, w.more);
            items[n++] = Title(184, 20, w.title);
            if (w.chant) {
                items[n++] = Key(184, 55, "\x13", 1);
                items[n++] = Text(184, 75, "chanten", 1);
            }
            for (int i = 0; i < 8; ++i) {
                if (!w.words[i]) {
                    continue;
                }
                const bool right = i >= 4;
                const int16_t y = kWordRows[i % 4];
                items[n++] = Key(right ? 235 : 70, y, kWordCodes[i]);
                items[n++] = Text(right ? 240 : 75, y, w.words[i]);
            }
            items[n] = kEnd;
        }
    }
};
const HelpLists& Help()
{
    // Built on the first call and kept for the rest of the run, because the shown page holds a
    // bare pointer into these arrays.
    static const HelpLists lists;
    return lists;
}

const PauseMenuItem* HelpItems(int16_t page)
{
    // Page 0 is kHelp0 and pages 1 to 5 are entries 0 to 4 of the built lists. Numbers outside
    // that range fall back to the first or the last page.
    return page <= 0 ? kHelp0 : Help().pages[page > 5 ? 4 : page - 1];
}

void Zap(int16_t volume = 40, int16_t pitch = 2400)
{
    Sfx_PlayPitched(SfxId::PossessZap, volume, pitch, 0x10000);
}

void Swell()
{
    Sfx_Play(SfxId::Swell, 90, 0x10000);
}

// A quick save the player asked for is answered with the swell, so that he knows it was written.
void QuickSave()
{
    if (QuikSave_Save()) {
        Swell();
    }
}

void ItemListRender(PauseMenu* menu, uint32_t* orderingTable)
{
    menu->DrawItems(orderingTable, menu->page.items, menu->page.selected);
}

void MainUpdate(PauseMenu* menu, uint32_t pressed);
void HelpUpdate(PauseMenu* menu, uint32_t pressed);
void StatusUpdate(PauseMenu* menu, uint32_t pressed);
void StatusRender(PauseMenu* menu, uint32_t* orderingTable);
void QuitUpdate(PauseMenu* menu, uint32_t pressed);

void MainUpdate(PauseMenu* menu, uint32_t pressed)
{
    if (pressed & PadBit::Down) {
        // The eight choices are rows 0 to 7 of the main list, and moving wraps from 7 to 0 and
        // back. The title and the camera name come after them in the list, so the selection does
        // not reach them.
        menu->mainItem = int16_t(menu->mainItem >= 7 ? 0 : menu->mainItem + 1);
        Sfx_PlayPitched(SfxId::MenuTick, 45, 400, 0x10000);
    } else if (pressed & PadBit::Up) {
        menu->mainItem = int16_t(menu->mainItem <= 0 ? 7 : menu->mainItem - 1);
        Sfx_PlayPitched(SfxId::MenuTick, 45, 400, 0x10000);
    }
    // Copied before the keys below are tested: a confirm in the same frame as a move acts on the
    // new row.
    menu->page.selected = menu->mainItem;
    if (pressed & PadBit::MenuBack) {
        menu->Close();
        return;
    }
    if (!(pressed & PadBit::MenuConfirm)) {
        return;
    }
    // The case numbers are positions in kMainTexts, so reordering the texts means reordering the
    // cases too.
    switch (menu->mainItem) {
    case 0:
        menu->Close();
        break;
    case 1:
        menu->Close();
        QuickSave();
        break;
    case 2:
        menu->helpPage = 0;
        // Row 0 is the one that pulses. Each help list starts with its selectable row, which lets
        // HelpUpdate exchange the items and keep the rest of the page record.
        menu->ShowPage({&HelpUpdate, &ItemListRender, HelpItems(0), 0, 100, 100, 100}, PausePage::Help);
        Swell();
        break;
    case 3:
        menu->ShowPage({&StatusUpdate, &StatusRender, menu->statusItems, 4, 100, 100, 100}, PausePage::Status);
        Swell();
        break;
    case 4:
        PauseFiles::OpenSave(menu);
        break;
    case 5:
        PauseFiles::OpenLoad(menu);
        break;
    case 6:
        // When the restart is refused the menu stays open on this row, and only a different sound
        // tells the player.
        if (PauseMenu_RestartPath()) {
            menu->Close(3400);
        } else {
            Zap(70, 2200);
        }
        break;
    default:
        // Backing out of the question returns to the top row instead of to "verlassen". The -1
        // matches no row, so neither line of the question pulses.
        menu->mainItem = 0;
        menu->ShowPage({&QuitUpdate, &ItemListRender, kQuitItems, -1, 100, 100, 100}, PausePage::Quit);
        Swell();
        break;
    }
}

void HelpUpdate(PauseMenu* menu, uint32_t pressed)
{
    if (pressed & PadBit::MenuBack) {
        Zap();
        menu->ShowMain();
    } else if (pressed & PadBit::MenuConfirm) {
        // Page 5 is the last, and its row reads "verlassen" where the others read "mehr". The
        // counter goes back to 0 and the main page returns.
        if (menu->helpPage >= 5) {
            menu->helpPage = 0;
            Zap();
            menu->ShowMain();
            return;
        }
        ++menu->helpPage;
        menu->page.items = HelpItems(menu->helpPage);
        Swell();
    }
}

void StatusUpdate(PauseMenu* menu, uint32_t pressed)
{
    if (pressed & (PadBit::MenuBack | PadBit::MenuConfirm)) {
        Zap();
        menu->ShowMain();
    }
}

void StatusRender(PauseMenu* menu, uint32_t* orderingTable)
{
    if (menu->moodReady) {
        menu->mood.Render(180, 100, orderingTable, 0, 0);
    }
    ItemListRender(menu, orderingTable);
}

void QuitUpdate(PauseMenu* menu, uint32_t pressed)
{
    if (pressed & PadBit::MenuBack) {
        Zap();
        menu->ShowMain();
    } else if (pressed & PadBit::MenuConfirm) {
        menu->Close();
        // Leaving for the menus ends this object too. The pointer is cleared at once because
        // MakePlayObjects makes a new pause menu only when gUpdateLastObject is null.
        menu->flags |= ObjectFlag::Dead;
        if (gUpdateLastObject == menu) {
            gUpdateLastObject = nullptr;
        }
        gMapManager.RequestChange(0, 1, 1, 0, 0, 0);
        gActivePadIndex = 0;
    }
}

// "MIP01C04" as the menu shows it: letters in lower case, digits as the font's digit glyphs.
void FormatShownCameraName(char* out, size_t size)
{
    char name[kCameraFileNameSize] = {};
    LevelInfo_FormatCameraName(name, sizeof name, gMapManager.level, gMapManager.path, gMapManager.camera);
    size_t n = 0;
    // The test on n + 1 keeps room for the closing zero, so size must be at least 1.
    for (; n < 8 && n + 1 < size && name[n]; ++n) {
        const char c = name[n];
        // '0' to '9' become 246 to 255: "MIP01C04" turns into "mip", 246, 247, "c", 246, 250.
        out[n] = c >= '0' && c <= '9' ? char(uint8_t(c - '0' + 246)) : char(std::tolower(uint8_t(c)));
    }
    out[n] = 0;
}

bool InMotion(int16_t motion, std::initializer_list<int16_t> motions)
{
    for (int16_t m : motions) {
        if (motion == m) {
            return true;
        }
    }
    return false;
}

} // namespace

bool PauseMenu_MayAct()
{
    // Gates both the quick requests and the pause press. The null test must come first, since the
    // checks below read the hero's fields.
    Kiv* hero = Kiv_Get();
    if (!hero || hero->health <= 0 || (hero->creatureFlags & CreatureFlag::Dead)) {
        return false;
    }
    const int16_t motion = hero->currentMotion;
    if ((motion >= 75 && motion <= 83) || InMotion(motion, {86, 119, 120})) {
        return false;
    }
    if (const auto* who = dynamic_cast<const Creature*>(gControlledCharacter)) {
        if (who->creatureFlags & CreatureFlag::Teleporting) {
            return false;
        }
    }
    // A steered cloud may be paused, but not while the chant is setting it off.
    if (gControlledCharacter && gControlledCharacter->type == uint16_t(ObjectType::FartCloud) &&
        static_cast<const FartCloud*>(gControlledCharacter)->mode == FartCloudMode::Detonating) {
        return false;
    }
    // Any other value means that a pick-up has a target, and the menu and quick saves wait until
    // it is -1 again.
    return hero->pickUpTargetId == -1;
}

PauseMenu::PauseMenu() : AnimatedObject(0)
{
    // Requests made before this menu existed are dropped, so its first update does not act on
    // them.
    gShellState.quickSaveRequest = 0;
    gShellState.quickLoadRequest = 0;
    type = uint16_t(ObjectType::PauseMenu);
    flags &= uint16_t(~ObjectFlag::Drawable);
    flags |= ObjectFlag::Persistent;
    // Remembered so that the destructor removes the menu from the draw list only if it got in.
    onDrawList = gDrawList && gDrawList->Push(this);
    menuFlags &= uint16_t(~(PauseFlag::Cleared2 | PauseFlag::FilePage | PauseFlag::Cleared8));
    updateDelay = 25;
    // The sheet is shared, so a width of 0 marks it as not loaded yet and a second menu does not
    // load it again.
    if (gFontSheet1.rect.width == 0) {
        gFontSheet1.Load(1);
    }
    font.Init(256, kPausePalette, &gFontSheet1);
    prims = Arena_As<Prims>(Arena_Alloc(uint32_t(2 * sizeof(Prims)), 16));
    // The rest of the constructor still runs after a failure, which is why the loop below tests
    // prims and Render returns without them.
    if (!onDrawList || !prims) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
    }
    for (int i = 0; prims && i < 2; ++i) {
        InitTile(&prims[i].fill);
        SetTPagePrim(&prims[i].mode, 0, 0, MakeTPage(2, 2, 0, 0));
        for (TileP& band : prims[i].bands) {
            InitTile(&band);
            SetPrimSemiTrans(&band, 1);
            // The blend mode set above subtracts the primitive's colour from the picture. Full
            // white therefore leaves black, while a page's fill of 100, 100, 100 only darkens.
            band.c.r = band.c.g = band.c.b = 255;
        }
    }
    MakeMoodPicture();
    // The icon the saves carry into the list; without it they carry none.
    if (LvlFileEntry entry; gLvlArchive.Find(kSaveIconFile, &entry)) {
        ResourceHeap_LoadFile(kSaveIconFile, nullptr);
        AttachResource(kSaveIconResourceType, kSaveIconResourceId);
    }

    for (int i = 0; i < 8; ++i) {
        mainItems[i] = Sel(184, int16_t(48 + 22 * i), kMainTexts[i]);
    }
    mainItems[8] = Title(184, 16, "angehalten");
    // The camera name here and the two count lines of the status page are member buffers. The
    // items hold pointers to them, so Open can rewrite the text without building the lists again.
    mainItems[9] = Title(280, 16, cameraName);
    mainItems[9].align = 0;
    mainItems[10] = kEnd;
    statusItems[0] = Title(184, 20, "KIV'S STATUS");
    statusItems[1] = Text(184, 120, "DU HAST", 1);
    statusItems[2] = Text(184, 145, rescuedLine, 1);
    statusItems[3] = Text(184, 170, killedLine, 1);
    statusItems[4] = Sel(184, 205, "VERLASSEN");
    statusItems[5] = kEnd;

    gPauseMenu = this;
    gUpdateLastObject = this;
    SaveIcons_Alloc();
    menuFlags &= uint16_t(~PauseFlag::Open);
    gPauseMenuOpen = 0;
}

PauseMenu::~PauseMenu()
{
    if (moodReady) {
        mood.Release();
    }
    font.Release();
    if (onDrawList && gDrawList) {
        gDrawList->Remove(this);
    }
    if (prims) {
        Arena_Free(Arena_AddrOf(prims));
    }
    // Compared before clearing, so that a menu made in the meantime keeps its place in both
    // globals.
    if (gPauseMenu == this) {
        gPauseMenu = nullptr;
    }
    if (gUpdateLastObject == this) {
        gUpdateLastObject = nullptr;
    }
}

// The hero's mood on the status page; without its art the page shows none.
void PauseMenu::MakeMoodPicture()
{
    for (const char* file : {"EMOHAP.BAN", "EMOANGRY.BAN", "EMONORM.BAN"}) {
        LvlFileEntry entry;
        // Only files found in the level archive are loaded, and a missing one is passed over
        // quietly.
        if (gLvlArchive.Find(file, &entry)) {
            ResourceHeap_LoadFile(file, nullptr);
        }
    }
    for (uint32_t animId : {201u, 202u, 203u}) {
        AttachResource(kAnimType, animId);
    }
    // Animation 203 is needed to set the picture up. Without it moodReady is not set, even if the
    // other two faces were found.
    if (ResourceHandle normal = ResourceHeap_Find(kAnimType, 203, 0, 0)) {
        moodReady = mood.Init(1248, this, 54, 47, normal, 1) != 0;
        if (moodReady) {
            mood.layer = kMenuLayer;
            mood.colour[0] = mood.colour[1] = mood.colour[2] = 128;
        }
    }
}

// The menu outlives changes that free every animation (the end of a demo, the ending): it lets go of its mood
// pictures before, so that neither the picture nor its resource slots point into the freed art.
void PauseMenu::ReleaseMoodPicture()
{
    if (moodReady) {
        mood.Release();
        moodReady = false;
    }
    for (int16_t i = 0; i < resources.count; ++i) {
        auto* handle = static_cast<ResourceHandle>(resources.items[i]);
        const ResourceHeader* h = handle ? ResourceHeap_GetHeader(handle) : nullptr;
        if (h && h->type == kAnimType) {
            ResourceHeap_Release(handle);
            // The slot is emptied but the array keeps its length, so the loop's indices stay
            // valid; code that walks these slots has to accept null.
            resources.items[i] = nullptr;
        }
    }
}

void PauseMenu::OnCameraChange()
{
    if (gMapManager.nextLevel == kCreditsLevel) {
        flags |= ObjectFlag::Dead;
    }
    if (gMapManager.purgeAnimations) {
        ReleaseMoodPicture();
    }
}

void PauseMenu::Update()
{
    const bool mayAct = PauseMenu_MayAct();
    // While acting is not allowed the requests are left standing, and they are served in the first
    // update that allows it. If both are set, the save is made and the load is dropped, since both
    // are cleared below.
    if (mayAct) {
        if (gShellState.quickSaveRequest) {
            QuickSave();
        } else if (gShellState.quickLoadRequest) {
            // An empty or damaged block is refused whole: the world goes on as it is.
            if (QuikSave_Load()) {
                Sound_StopSequence(10);
            }
        }
        gShellState.quickSaveRequest = 0;
        gShellState.quickLoadRequest = 0;
    }
    // Any index other than 1 reads the first pad.
    const PadState& pad = gPadInput.pads[gActivePadIndex == 1 ? 1 : 0];
    if (mayAct && (pad.pressed & PadBit::Pause) && !(flags & ObjectFlag::Dead)) {
        Open();
        // Does not return until the menu is closed or the game quits. The update pass waits here,
        // and that is what holds the world still.
        RunModalLoop();
    }
    gPauseMenuOpen = 0;
}

void PauseMenu::Open()
{
    Sound_StopAll();
    Zap();
    SaveList_Reset();
    // On only from here to the end of RunModalLoop, so the menu takes no part in normal drawing.
    flags |= ObjectFlag::Drawable;
    mainItem = 0;
    pageNumber = PausePage::Main;
    menuFlags &= uint16_t(~PauseFlag::Cleared8);
    menuFlags |= PauseFlag::Open;
    highlight = 40;
    highlightStep = 8;
    // The world stands still while the menu is open, so the camera name and the counts need to be
    // written only once.
    FormatShownCameraName(cameraName, sizeof cameraName);
    std::snprintf(rescuedLine, sizeof rescuedLine, "%d VON 300 TESSUKS GERETTET", int(gTessuksRescued));
    std::snprintf(killedLine, sizeof killedLine, "%d WURDEN LIQUIDIERT", int(gTessuksKilled));
    if (!moodReady) {
        MakeMoodPicture(); // let go of at a change that freed the animations
    }
    if (moodReady) {
        const Kiv* hero = Kiv_Get();
        const int16_t heroMood = hero ? hero->mood : 0;
        uint32_t animId = 0;
        uint32_t set = 0;
        if (heroMood == 0) {
            animId = 203;
            set = 1248;
        } else if (heroMood == 3) {
            animId = 202;
            set = 1076;
        } else if (heroMood == 5) {
            animId = 201;
            set = 1252;
        }
        // Moods other than 0, 3 and 5 leave the id at 0, and the picture keeps the face it had.
        if (animId != 0) {
            if (ResourceHandle r = ResourceHeap_Find(kAnimType, animId, 0, 0)) {
                mood.SetAnimation(int32_t(set), r);
            }
        }
        // Each face has colours of its own; the slot may still hold another face's.
        mood.LoadFramePalette();
    }
    gPauseMenuOpen = 1;
    ShowMain();
}

void PauseMenu::ShowMain()
{
    // Uses the current mainItem, so coming back from help or status lands on the row the player
    // left.
    ShowPage({&MainUpdate, &ItemListRender, mainItems, mainItem, 100, 100, 100}, PausePage::Main);
}

void PauseMenu::ShowPage(const PauseMenuPage& next, int16_t number)
{
    // The record is copied but the items are not. The list must outlive the page, so lists are
    // static or members of the menu.
    page = next;
    pageNumber = number;
}

void PauseMenu::RunModalLoop()
{
    // A quit ends the loop without Close, so the Open flag is then still set.
    while ((menuFlags & PauseFlag::Open) && !gQuitGame) {
        if (gResourceLoader) {
            // The normal frame loop is held up, so loading and window messages have to be served
            // here or both would stall while the menu is open.
            gResourceLoader->Update();
        }
        Shell_PumpMessages();
        uint32_t* const ot = gDisplayBuffers.CurrentOrderTable();
        for (int16_t i = 0; gDrawList && i < gDrawList->count; ++i) {
            auto* object = static_cast<GameObject*>(gDrawList->items[i]);
            if (!object) {
                break;
            }
            if (object->Has(ObjectFlag::Drawable) && !object->Has(ObjectFlag::Dead)) {
                object->Render(ot);
            }
        }
        if (gCameraBackground) {
            gCameraBackground->Render(ot);
        }
        EngineCall_DrawWait();
        ResourceHeap_Compact(500000);
        gDisplayBuffers.Present();
        gPadInput.Update();
        highlight = int16_t(highlight + highlightStep);
        // The pulse runs from 40 to 120 in steps of 8. At 120 the next value, 128, is out of
        // range, so the step turns negative and the value goes back to 120; 40 is held for a
        // second frame in the same way.
        if (highlight > 120 || highlight < 40) {
            highlightStep = int16_t(-highlightStep);
            highlight = int16_t(highlight + highlightStep);
        }
        const uint32_t pressed = gPadInput.pads[gActivePadIndex == 1 ? 1 : 0].pressed;
        if (page.update) {
            // Last in the pass, so a page change is drawn in the next frame, and a Close here ends
            // the loop at its next test.
            page.update(this, pressed);
        }
    }
    // Reads the pad again, so that the presses the last page acted on are replaced before the
    // world looks at it.
    gPadInput.Update();
    flags &= uint16_t(~ObjectFlag::Drawable);
}

void PauseMenu::Close(int16_t pitch)
{
    // Only the flag ends the loop. Code after a Close in a page function still runs, and
    // QuitUpdate and the quick save choice rely on that.
    menuFlags &= uint16_t(~PauseFlag::Open);
    Zap(40, pitch);
    Sound_ResumeAll();
}

void PauseMenu::Render(uint32_t* orderingTable)
{
    if (!orderingTable || !prims) {
        return;
    }
    // Both counters are filled by the page's drawing and must start at 0 in each frame, or texts
    // and bands would go on from the last one.
    primitive = 0;
    bandCount = 0;
    if (page.render) {
        page.render(this, orderingTable);
    }
    Prims& p = prims[gDisplayBuffers.currentBuffer & 1];
    // Added after the text and before the fill: drawn after the fill, under the text.
    for (int i = 0; i < bandCount; ++i) {
        AddPrimToList(orderingTable + kMenuLayer, &p.bands[i]);
    }
    p.fill.c.r = page.red;
    p.fill.c.g = page.green;
    p.fill.c.b = page.blue;
    p.fill.x = 0;
    p.fill.y = 0;
    p.fill.w = 640;
    p.fill.h = 240;
    SetPrimSemiTrans(&p.fill, 1);
    AddPrimToList(orderingTable + kMenuLayer, &p.fill);
    // What is added later to a layer is drawn earlier. The mode goes in last so that the
    // subtracting blend is set before the fill and the bands are drawn.
    AddPrimToList(orderingTable + kMenuLayer, &p.mode);
    if (gCameraBackground) {
        // The fill covers the whole 640 by 240 picture, so the whole background is marked and not
        // just the text rows.
        gCameraBackground->MarkDirtyNow(0, 0, 640, 240);
    }
}

void PauseMenu::DrawItems(uint32_t* orderingTable, const PauseMenuItem* items, int16_t selected)
{
    for (int16_t i = 0; items && items[i].text; ++i) {
        const PauseMenuItem& item = items[i];
        // Kept in 32 bits so that the highlight can pass 255 and be capped when drawn. At a
        // highlight of 120 the colour 128, 16, 255 becomes 248, 136, 255.
        int32_t r = item.red, g = item.green, b = item.blue;
        if (i == selected) {
            r += highlight;
            g += highlight;
            b += highlight;
        }
        char text[128];
        // Comes before the measuring, since the width must be that of the text as drawn, with its
        // control codes already replaced.
        Controls_FormatText(item.text, text, sizeof text, 1);
        const int32_t width = font.TextWidth(text);
        int32_t left = item.x;
        if (item.align == 2) {
            left -= width;
        } else if (item.align == 1) {
            left -= width / 2;
        }
        // A text of 608 or more starts at 16 whatever its alignment, as ending or centring it at x
        // could push its start off the left edge.
        if (width >= 608) {
            left = 16;
        }
        if (item.align == 1) {
            // Centred rows (titles and choices) get one even column, whatever their length.
            const int32_t half = std::max<int32_t>(width / 2, kCentredBandHalf);
            AddTextBand(item.x - half, item.y, 2 * half);
        } else {
            AddTextBand(left, item.y, width);
        }
        // DrawText takes the next free primitive index and returns the one after its own, so the
        // rows of a frame do not overwrite each other.
        primitive = font.DrawText(orderingTable, text, left, item.y, 0, 1, 0, kMenuLayer, uint8_t(r > 255 ? 255 : r),
                                  uint8_t(g > 255 ? 255 : g), uint8_t(b > 255 ? 255 : b), primitive, 0x10000, 640,
                                  0);
    }
}

void PauseMenu::AddTextBand(int32_t left, int32_t top, int32_t width)
{
    if (!prims || width <= 0) {
        return;
    }
    Prims& p = prims[gDisplayBuffers.currentBuffer & 1];
    // Text positions are frame pixels of the 368-wide frame; the bands are screen pixels.
    constexpr int32_t kMargin = 6;
    // 40/23 is 640/368. A text at 130 that is 46 wide covers 124 to 182 with its margins, which
    // gives screen columns 215 to 316.
    int32_t x1 = (left - kMargin) * 40 / 23, x2 = (left + width + kMargin) * 40 / 23;
    const int32_t y1 = top - 1, y2 = top + 21; // rows 22 apart make one column
    // Texts of one row (the title and the camera's name) share one band from the first to the last.
    for (int i = 0; i < bandCount; ++i) {
        TileP& band = p.bands[i];
        // Equal tops mean the same row. The two word columns of a help page join in this way, so
        // the gap between them is black too.
        if (band.y == y1) {
            x1 = std::min<int32_t>(x1, band.x);
            x2 = std::max<int32_t>(x2, band.x + band.w);
            band.x = int16_t(std::max<int32_t>(0, x1));
            band.w = int16_t(std::min<int32_t>(640, x2) - band.x);
            return;
        }
    }
    // Past 24 different rows a text is still drawn, only without a band behind it.
    if (bandCount >= kTextBands) {
        return;
    }
    TileP& band = p.bands[bandCount++];
    band.x = int16_t(std::max<int32_t>(0, x1));
    band.y = int16_t(y1);
    // The width is taken from the clamped left edge, so a band cut off at 0 still ends at the
    // right column.
    band.w = int16_t(std::min<int32_t>(640, x2) - band.x);
    band.h = int16_t(y2 - y1);
}
