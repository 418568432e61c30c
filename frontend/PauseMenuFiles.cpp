// The pause menu's file pages: saving under a typed name, the list of saves to load or delete, and the restart
// of the path from the snapshot of the last continue point.
#include "PSXEmu/ByteReader.h"
#include "engine/core/Engine.h"
#include "engine/core/Shell.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/Controls.h"
#include "engine/input/PadInput.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/state/SaveFile.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndSaveList.h"
#include "frontend/PauseMenu.h"
#include "hero/Kiv.h"
#include "hero/items/ThrowableInventory.h"
#include "hero/items/Throwables.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// This code marks the insertion point in saveName. It must stay a value that cannot be typed into
// a name, because NameLength takes the first one it finds as the end of the name.
constexpr char kCursor = 3;
constexpr int16_t kEffectTyped = 26;
constexpr int16_t kEffectRefused = 39;
// Carries the yes from the overwrite question into the next WriteSave, which would otherwise find
// the file again and ask once more.
bool gOverwriteConfirmed = false;

// A selectable line centred on x 184, the middle of the 368-wide frame. Only the text pointer is
// kept, so the text must outlive the item.
constexpr PauseMenuItem Blue(int16_t y, const char* text)
{
    return {2, 184, y, 0, text, 128, 16, 255, 1};
}
constexpr PauseMenuItem kEnd = {0, 0, 0, 0, nullptr, 0, 0, 0, 0};

// The literal is split after \x9a because a hex escape takes in all hex digits that follow, and
// the b and e of the next word are hex digits.
const PauseMenuItem kOverwriteItems[] = {
    {1, 184, 180, 0, "Eingabe \x9a" "berschreiben   Esc Abbrechen", 160, 160, 160, 1},
    kEnd,
};

// The rows are 25 pixels apart. The selected save is drawn in row 2, at y 55, and the list scrolls
// past it.
constexpr int16_t kLoadRows[6] = {5, 30, 55, 80, 105, 130};
// The icons stand left of the names, one per row; the list position whose icon is in slot 0 (none: INT32_MIN).
constexpr int16_t kIconX[6] = {40, 40, 40, 40, 40, 40};
constexpr int16_t kIconY[6] = {7, 32, 57, 82, 107, 132};
int32_t gIconsFrom = INT32_MIN;
constexpr int16_t kMenuLayer = 41;
const char* const kLoadHints[3] = {"\x01\x02  Ausw\x84hlen", "Eingabe Laden        Entf  L\x94schen",
                                   "Esc  Abbrechen       F6  QuikSave laden"};

void Zap(int16_t volume = 40, int16_t pitch = 2400)
{
    Sfx_PlayPitched(SfxId::PossessZap, volume, pitch, 0x10000);
}

void Swell()
{
    Sfx_Play(SfxId::Swell, 90, 0x10000);
}

void Effect(int16_t id)
{
    Sfx_Play(id, 90, 0x10000);
}

// Counts the characters before the cursor, which is also the index where the next one goes. Once
// the cursor has been cut off, the whole string counts.
size_t NameLength(const PauseMenu* menu)
{
    const char* cursor = std::strchr(menu->saveName, kCursor);
    return cursor ? size_t(cursor - menu->saveName) : std::strlen(menu->saveName);
}

// Puts the cursor over the terminating zero and a new zero behind it. The name must not hold a
// cursor already and needs two bytes of room.
void AppendCursor(PauseMenu* menu)
{
    const size_t n = std::strlen(menu->saveName);
    menu->saveName[n] = kCursor;
    menu->saveName[n + 1] = 0;
}

// Undoes what Enter did in TakeTyped, which cut off the cursor and stopped the typing. The name
// itself is kept for correction.
void BackToTyping(PauseMenu* menu)
{
    menu->saveState = 0;
    AppendCursor(menu);
    Controls_ResumeTyping();
}

// One typed character on the name page; false when the page was left.
bool TakeTyped(PauseMenu* menu, int32_t c)
{
    const size_t n = NameLength(menu);
    if (c == 27) {
        Zap();
        Controls_StopTyping();
        menu->ShowMain();
        return false;
    }
    if (c == 13) {
        if (n == 0) {
            Effect(kEffectRefused);
            return true;
        }
        Swell();
        // The zero replaces the cursor, so from here on saveName is a plain string that can serve
        // as a file name.
        menu->saveName[n] = 0;
        menu->saveState = 4;
        Controls_StopTyping();
        // False also ends the reading loop here, although the page stays open: state 4 is acted on
        // by the next SaveUpdate.
        return false;
    }
    if (c == 8) {
        if (n == 0) {
            Effect(kEffectRefused);
            return true;
        }
        // The cursor moves onto the deleted character: with "AB" and the cursor at 2, index 1
        // becomes the cursor and index 2 the zero, leaving "A".
        menu->saveName[n - 1] = kCursor;
        menu->saveName[n] = 0;
        Effect(SfxId::Swipe);
        return true;
    }
    // The file is the name plus ".sav" in the save directory: only characters that cannot leave it.
    if (c <= 0 || c > 255 || !SaveFile_IsNameChar(uint8_t(c))) {
        Zap(70, 2200);
        return true;
    }
    // A space is refused at the start and after another space, but a single one at the end is
    // accepted.
    if (c == ' ' && (n == 0 || menu->saveName[n - 1] == ' ')) {
        Zap(30, 2600);
        return true;
    }
    // This bounds the writes below: n is at most kSaveNameLength - 1, so the closing zero lands no
    // further than index kSaveNameLength + 1.
    if (n >= kSaveNameLength) {
        Zap(30, 2400);
        return true;
    }
    menu->saveName[n] = char(c);
    menu->saveName[n + 1] = kCursor;
    menu->saveName[n + 2] = 0;
    Effect(kEffectTyped);
    return true;
}

// Runs in state 4 with the cursor already removed. An existing name takes two passes: the first
// sets state 8 to ask, and after the yes the second finds gOverwriteConfirmed set and writes.
void WriteSave(PauseMenu* menu)
{
    const char* name = menu->saveName;
    if (!SaveFile_IsValidName(name)) {
        // A name that names a device of the host: typing goes on.
        Zap(70, 2200);
        BackToTyping(menu);
        return;
    }
    if (SaveFile_Exists(name) && !gOverwriteConfirmed) {
        menu->saveState = 8;
        return;
    }
    // One yes counts for one write only.
    gOverwriteConfirmed = false;
    if (SaveFile_SaveNamed(name)) {
        gFrontEndSaves.shownPosition = 0;
    }
    menu->Close();
}

} // namespace

namespace PauseFiles {

void OpenSave(PauseMenu* menu)
{
    menu->ShowPage({&SaveUpdate, &SaveRender, menu->saveItems, -1, 160, 160, 160}, PausePage::Save);
    Swell();
    menu->saveState = 0;
    menu->menuFlags &= uint16_t(~(PauseFlag::Cleared2 | PauseFlag::Cleared8));
    menu->menuFlags |= PauseFlag::FilePage;
    // The file holds the world as it was when the page was opened, and the save list's icon.
    QuikSave_Save();
    // The icon goes into the snapshot block, so this has to follow QuikSave_Save. The size passed
    // is that of the data without its resource header, or 0 when there is no header.
    if (ResourceHandle icon = ResourceHeap_Find(kSaveIconResourceType, kSaveIconResourceId, 0, 0)) {
        const ResourceHeader* header = ResourceHeap_GetHeader(icon);
        SaveIcons_Stamp(gQuikSaveBlock, ResourceHeap_Data(icon), header ? header->size - sizeof(ResourceHeader) : 0);
    }
    char name[kCameraFileNameSize] = {};
    LevelInfo_FormatCameraName(name, sizeof name, gMapManager.level, gMapManager.path, gMapManager.camera);
    // The suggested name is at most the first eight characters of the camera name.
    name[8] = 0;
    // Clearing the whole buffer supplies the terminating zero, which the copy below leaves out and
    // AppendCursor searches for.
    std::memset(menu->saveName, 0, sizeof menu->saveName);
    std::memcpy(menu->saveName, name, std::strlen(name));
    gOverwriteConfirmed = false;
    AppendCursor(menu);
    Controls_ResumeTyping();
}

// Typing (0) leads to writing (4) on Enter. Writing closes the menu, returns to 0 on a bad name or
// goes to 8 for an existing file; 8 leads back to 4 or 0.
void SaveUpdate(PauseMenu* menu, uint32_t pressed)
{
    switch (menu->saveState) {
    case 0:
        // Takes all characters waiting, so that several keys typed between two updates are not
        // delayed. It stops early once TakeTyped has changed the state or the page.
        while (int32_t c = Controls_ReadTypedChar()) {
            if (!TakeTyped(menu, c)) {
                break;
            }
        }
        break;
    case 4:
        WriteSave(menu);
        break;
    case 8:
        if (pressed & PadBit::MenuConfirm) {
            Zap();
            gOverwriteConfirmed = true;
            menu->saveState = 4;
        } else if (pressed & PadBit::MenuBack) {
            Swell();
            BackToTyping(menu);
        }
        break;
    default:
        menu->saveState = 0;
        break;
    }
}

void SaveRender(PauseMenu* menu, uint32_t* orderingTable)
{
    if (menu->saveState == 8) {
        menu->DrawItems(orderingTable, kOverwriteItems, -1);
        return;
    }
    // The cursor code would be read as a key name: it is shown as a bar.
    static char shown[sizeof menu->saveName];
    // The bar is put into a copy because saveName must keep its real cursor for NameLength. The
    // copy is static since saveItems still points to it after the return.
    std::memcpy(shown, menu->saveName, sizeof shown);
    std::replace(shown, shown + sizeof shown - 1, kCursor, '_');
    menu->saveItems[0] = Blue(120, shown);
    menu->saveItems[1] = Blue(180, "Eingabe Speichern");
    menu->saveItems[2] = Blue(205, "Esc Abbrechen ");
    menu->saveItems[3] = kEnd;
    menu->DrawItems(orderingTable, menu->saveItems, -1);
}

void OpenLoad(PauseMenu* menu)
{
    FrontEnd_ScanSaves();
    // The front end gives the icon area back when it is left, which may be after this menu reserved it.
    SaveIcons_Alloc();
    // Makes the next LoadRender fill all icon slots again, whatever they held before.
    gIconsFrom = INT32_MIN;
    // A negative position means that no save was chosen yet, so the first one is taken.
    if (gFrontEndSaves.count > 0 && gFrontEndSaves.shownPosition < 0) {
        gFrontEndSaves.shownPosition = 0;
    }
    menu->ShowPage({&LoadUpdate, &LoadRender, menu->loadItems, 2, 160, 160, 160}, PausePage::Load);
    Swell();
    menu->menuFlags &= uint16_t(~(PauseFlag::Cleared2 | PauseFlag::Cleared8));
    menu->menuFlags |= PauseFlag::FilePage;
}

void LoadUpdate(PauseMenu* menu, uint32_t pressed)
{
    FrontEndSaveList& list = gFrontEndSaves;
    if (gShellState.quickLoadRequest) {
        // Cleared before the attempt, so a failed quick load is not repeated on each update; the
        // page then stays open.
        gShellState.quickLoadRequest = 0;
        if (QuikSave_Load()) {
            menu->Close();
        }
        return;
    }
    if (list.count > 0) {
        // The list may have shrunk since the position was set: position 4 with 4 saves left
        // becomes 3. Movement stops at both ends and does not wrap.
        int32_t at = std::clamp(list.shownPosition, 0, list.count - 1);
        if (pressed & PadBit::Up) {
            at = std::max(at - 1, 0);
        } else if (pressed & PadBit::Down) {
            at = std::min(at + 1, list.count - 1);
        } else if (pressed & PadBit::MenuPageUp) {
            at = std::max(at - 4, 0);
        } else if (pressed & PadBit::MenuPageDown) {
            at = std::min(at + 4, list.count - 1);
        }
        if (at != list.shownPosition) {
            list.shownPosition = at;
            Sfx_PlayPitched(SfxId::MenuTick, 35, 400, 0x10000);
        }
    }
    if (pressed & PadBit::MenuConfirm) {
        // The main page is shown first, so that is where the player ends up when the list is empty
        // or the load fails. The menu closes only after both load steps succeed.
        menu->ShowMain();
        Swell();
        if (list.count > 0 && FrontEnd_LoadSave(list.entries[list.shownPosition])) {
            if (Kiv* hero = Kiv_Get()) {
                hero->x = 0;
                hero->y = 0;
            }
            if (QuikSave_Load()) {
                menu->Close();
            }
        }
        return;
    }
    if (pressed & PadBit::MenuBack) {
        menu->ShowMain();
        Zap();
        return;
    }
    if ((pressed & PadBit::MenuDelete) && list.count > 0) {
        SaveFile_DeleteNamed(list.entries[list.shownPosition].fileName);
        FrontEnd_ScanSaves();
        // After a deletion the same position can stand for another file, which LoadRender's
        // comparison of positions would not notice.
        gIconsFrom = INT32_MIN;
    }
}

void LoadRender(PauseMenu* menu, uint32_t* orderingTable)
{
    const FrontEndSaveList& list = gFrontEndSaves;
    int n = 0;
    for (int row = 0; row < 6; ++row) {
        // Row 2 shows the selected entry. At position 0, rows 0 and 1 stand for entries -2 and -1
        // and stay blank, and row 2 shows entry 0.
        const int32_t entry = list.shownPosition - 2 + row;
        const char* text = "";
        if (list.count == 0) {
            text = row == 4 ? "Keine Retten Spiel" : "";
        } else if (entry >= 0 && entry < list.count) {
            text = list.entries[entry].shown;
        }
        menu->loadItems[n++] = Blue(kLoadRows[row], text);
    }
    const bool empty = list.count == 0;
    menu->loadItems[n++] = Blue(163, empty ? "" : kLoadHints[0]);
    menu->loadItems[n++] = Blue(188, empty ? "" : kLoadHints[1]);
    menu->loadItems[n++] = Blue(213, kLoadHints[2]);
    // Six rows, three hints and this end mark fill the ten loadItems exactly; another line needs a
    // larger array.
    menu->loadItems[n] = kEnd;
    menu->DrawItems(orderingTable, menu->loadItems, 2);
    // Each shown file's icon from its header, read again only when the rows show other files.
    const int32_t first = list.shownPosition - 2;
    if (first != gIconsFrom) {
        for (int row = 0; row < 6; ++row) {
            const int32_t entry = first + row;
            if (list.count > 0 && entry >= 0 && entry < list.count) {
                // Each slot is either loaded or cleared, so no icon from an earlier scroll
                // position remains beside a blank row.
                SaveIcons_UploadFile(row, list.entries[entry].fileName);
            } else {
                SaveIcons_Clear(row);
            }
        }
        gIconsFrom = first;
    }
    SaveIcons_Draw(orderingTable + kMenuLayer, kIconX, kIconY, 6, 2, gDisplayBuffers.currentBuffer);
}

} // namespace PauseFiles

bool PauseMenu_RestartPath()
{
    const uint8_t* block = gQuikSaveBlock;
    // Before the first continue point there is nothing to go back to.
    if (!SaveFile_CheckSnapshot(block)) {
        return false;
    }
    const uint8_t* world = block + kSnapshotWorldOffset;
    // The snapshot was checked before this point because the current world is given up from here
    // on and the function no longer fails.
    Objects_DeleteNonPersistent();
    QuikSave_StashPathRestartStates();
    std::memcpy(gSwitches, block + kSnapshotSwitchesOffset, kSwitchCount);
    Kiv_Restore(block + kSnapshotHeroOffset, kKivSaveRecordSize);
    QuikSave_ReadWorld(world);
    // Level and path come from the snapshot, not from gMapManager, so the restart goes to where
    // the continue point was stored.
    const int16_t level = int16_t(LoadLE16(world + 4));
    const int16_t path = int16_t(LoadLE16(world + 6));
    gMapManager.RequestChange(level, path, int16_t(LoadLE16(world + 8)), 0, 1, 1);
    gMapManager.restoreLevel = 1;
    // The inventory went with the world; what the hero carried at the continue point is counted in again.
    Kiv* hero = Kiv_Get();
    // Read after Kiv_Restore, so this is the count from the snapshot and not the one the hero had
    // before the restart.
    if (hero && hero->throwableCount > 0) {
        Throwables_LoadForPath(level, path);
        if (ThrowableInventory* inventory = ThrowableInventory_Get()) {
            inventory->Add(hero->throwableCount);
        }
    }
    // Objects were deleted above, so an update pass still under way should not carry on through
    // them.
    gStopUpdatePass = 1;
    return true;
}
