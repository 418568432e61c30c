// Leaving the menus for play: the load page, the start of play (new game, level-list choice, a read save) and
// the demo start (attract or chosen), with the save scan and the archive test they use.
#include "PSXEmu/LIBCD.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineCalls.h"
#include "engine/core/PtrArray.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/state/SaveFile.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndArt.h"
#include "frontend/FrontEndLists.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/FrontEndPageHandlers.h"
#include "frontend/FrontEndSaveList.h"
#include "frontend/PauseMenu.h"
#include "frontend/movie/MovieObject.h"
#include "hero/Kiv.h"
#include "platform/ErrorOutput.h"
#include "platform/winapi_kernel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

using namespace FrontEndArt;

FrontEndSaveList gFrontEndSaves = {};

void FrontEnd_ScanSaves()
{
    FrontEndSaveList& list = gFrontEndSaves;
    list.count = 0;
    // Every file is looked at, so that the newest are kept when there are more than the list holds.
    static FrontEndSave found[kSaveListCapacity + 1];
    const auto newer = [](const FrontEndSave& a, const FrontEndSave& b) {
        if (a.writeTime != b.writeTime) {
            return a.writeTime > b.writeTime;
        }
        return std::strcmp(a.fileName, b.fileName) < 0;
    };
    int32_t count = 0;
    kiv_finddata_t entry;
    const intptr_t handle = kiv_findfirst("*.sav", &entry);
    if (handle != -1) {
        do {
            const int length = int(std::strlen(entry.name)) - 4;
            if ((entry.attrib & 0x10) || length <= 0 || size_t(length) >= sizeof found[0].fileName) {
                continue;
            }
            FrontEndSave& e = found[count];
            std::memcpy(e.fileName, entry.name, size_t(length));
            e.fileName[length] = 0;
            const int shown = std::min(length, kSaveShownLength);
            std::memcpy(e.shown, entry.name, size_t(shown));
            e.shown[shown] = 0;
            e.writeTime = entry.time_write;
            // One spare place: the oldest of them drops out.
            std::sort(found, found + count + 1, newer);
            count = std::min(count + 1, kSaveListCapacity);
        } while (kiv_findnext(handle, &entry) == 0);
        kiv_findclose(handle);
    }
    std::copy(found, found + count, list.entries);
    list.count = count;
    list.shownPosition = list.count == 0 ? -1 : std::clamp(list.shownPosition, 0, list.count - 1);
}

bool FrontEnd_LoadSave(const FrontEndSave& save)
{
    const std::string path = std::string(save.fileName) + ".sav";
    FILE* file = kiv_fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    // One byte more than a block, so that a longer file is told from a whole one.
    static uint8_t scratch[kQuikSaveBlockSize + 1];
    const size_t got = std::fread(scratch, 1, sizeof scratch, file);
    std::fclose(file);
    if (const char* why = SaveFile_BlockError(scratch, got)) {
        // The player is told which file was refused; the name is quoted with bytes a terminal acts on as \xNN.
        std::string name;
        for (const char* c = save.fileName; *c; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            name += byte < 0x20 || byte > 0x7E ? std::string(hex) : std::string(1, *c);
        }
        ErrorOutput_Printf("\"%s.sav\" is not loaded: %s (%zu bytes)\n", name.c_str(), why, got);
    }
    return SaveFile_AcceptBlock(scratch, got);
}

namespace {

std::string JoinDir(const char* dir, const std::string& name)
{
    std::string path = dir ? dir : "";
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
    return path + name;
}

constexpr int16_t kSfxRefused = 39; // what the save name page plays for a key it cannot take

void MenuTick(int16_t pitch)
{
    Sfx_PlayPitched(SfxId::MenuTick, kMenuTickVolume, pitch, 0x10000);
}

// Makes the pause menu and the hero where they are missing; the hero or null.
Kiv* MakePlayObjects()
{
    if (!gUpdateLastObject) {
        new (std::nothrow) PauseMenu();
    }
    if (gHero == kNoHero) {
        if (auto* hero = new (std::nothrow) Kiv(kKivStartFrameSet, 85, 57, 55)) {
            gHero = hero;
        }
    }
    return gHero == kNoHero ? nullptr : gHero;
}

// The menu and its star go with the end of this frame. The menu is kept out of a quick load's delete pass,
// which runs inside this update.
void EndMenu(FrontEndMenu* menu)
{
    menu->KillStar();
    menu->flags |= ObjectFlag::Dead | ObjectFlag::Persistent;
}

void HeadToIdleForPlay(FrontEndMenu* menu)
{
    if (!menu->SlotLoaded(kSlotSpeak) && gResourceLoader) {
        gResourceLoader->WaitUntilIdle(0);
    }
    menu->ShowHead(kSetKivIdle, kSlotIdle);
    menu->ReleaseSlot(kSlotSpeak);
    ResourceHeap_Compact(0);
}

void StartQuickLoad()
{
    QuikSave_Load();
    // The load deleted objects of this update pass: it ends here.
    gStopUpdatePass = 1;
}

} // namespace

void FrontEnd_EndMenus()
{
    if (!gObjectList) {
        return;
    }
    for (int16_t i = 0; i < gObjectList->count; ++i) {
        if (auto* menu = dynamic_cast<FrontEndMenu*>(static_cast<GameObject*>(gObjectList->items[i]))) {
            EndMenu(menu);
        }
    }
}

bool FrontEnd_FileExists(const char* name)
{
    if (!name) {
        return false;
    }
    if (*name == '\\') {
        ++name;
    }
    std::string lower;
    for (const char* c = name; *c && *c != ';'; ++c) {
        lower += char(std::tolower(uint8_t(*c)));
    }
    if (kiv_access(JoinDir(gCdDataDir1, lower).c_str(), 0) == 0 ||
        kiv_access(JoinDir(gCdDataDir2, lower).c_str(), 0) == 0) {
        return true;
    }
    std::string third = JoinDir(gCdDataDir3, lower);
    if (third.empty()) {
        return false;
    }
    for (const char* drive = gCdDriveLetters; *drive; ++drive) {
        third[0] = *drive;
        if (kiv_access(third.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

namespace FrontEndPages {

// ---- Load page ----

void LoadEnter(FrontEndMenu* menu)
{
    menu->listPosition = 0;
    menu->selectedButton = -1;
    FrontEnd_ScanSaves();
    gFrontEndSaves.cursor = gFrontEndSaves.shownPosition;
    menu->menuFlags &= uint16_t(~MenuFlag::LoadPageOpen);
    menu->creditsTime = 0;
    menu->listOffset = 0;
}

int32_t LoadUpdate(FrontEndMenu* menu, uint32_t pressed)
{
    FrontEndSaveList& list = gFrontEndSaves;
    const auto back = [menu]() {
        menu->menuFlags &= uint16_t(~MenuFlag::SaveChosen);
        return FrontEnd_Request(1, 0, 2);
    };
    if (pressed & PadBit::MenuBack) {
        return back();
    }
    if (menu->listOffset == 0 && list.count > 0) {
        int32_t c = list.cursor;
        if (pressed & PadBit::Up) {
            c = std::max(c - 1, 0);
        } else if (pressed & PadBit::Down) {
            c = std::min(c + 1, list.count - 1);
        } else if (pressed & PadBit::MenuPageUp) {
            c = c <= 3 ? 0 : c - 3;
        } else if (pressed & PadBit::MenuPageDown) {
            c = std::min(c + 3, list.count - 1);
        }
        if (c != list.cursor) {
            list.cursor = c;
            MenuTick(kMenuTickPitch);
        }
    }
    if (pressed & PadBit::MenuConfirm) {
        if (list.count == 0) {
            return back();
        }
        if (list.shownPosition < 0 || list.shownPosition >= list.count) {
            return 0;
        }
        if (!FrontEnd_LoadSave(list.entries[list.shownPosition])) {
            // A file that is no whole, valid save leaves the page as it is, with the name page's refusal.
            Sfx_Play(kSfxRefused, 90, 0x10000);
            return 0;
        }
        menu->menuFlags |= MenuFlag::SaveChosen;
        return FrontEnd_Request(13, 0, -1);
    }
    return 0;
}

void LoadRender(FrontEndMenu* menu, uint32_t* orderingTable)
{
    FrontEndSaveList& list = gFrontEndSaves;
    int32_t slot = 0;
    if (list.count == 0) {
        slot = menu->font.DrawText(orderingTable, "Keine Retten Spiel", 120, 110, 0, 1, 0, 32, 255, 218, 140, slot,
                                   0x10000, 640, 0);
        slot = menu->font.DrawText(orderingTable, "Keine Retten Spiel", 122, 112, 0, 1, 0, 32, 0, 0, 0, slot, 0x10000,
                                   640, 0);
    } else {
        if (menu->listOffset != 0 && list.cursor != list.shownPosition) {
            list.cursor = list.shownPosition;
        } else if (list.cursor != list.shownPosition) {
            menu->listOffset = (list.cursor > list.shownPosition ? 26 : -26) * 65536;
            menu->listSpeed = int32_t(4.5 * 65536);
            list.shownPosition = list.cursor;
        }
        FrontEnd_StepScroll(menu);
        const char* rows[kSaveListCapacity];
        for (int32_t i = 0; i < list.count; ++i) {
            rows[i] = list.entries[i].shown;
        }
        slot = FrontEnd_DrawScrollList(menu, rows, list.count, list.shownPosition, orderingTable, slot);
    }
    FrontEnd_DrawHints(menu->currentPage, orderingTable, &menu->font, slot);
}

void LoadExit(FrontEndMenu* menu)
{
    menu->menuFlags &= uint16_t(~MenuFlag::LoadPageOpen);
    SaveIcons_Free();
    if (menu->menuFlags & MenuFlag::SaveChosen) {
        for (int16_t slot = 0; slot < kHeadSlotCount; ++slot) {
            if (menu->headResources[slot] != menu->anim.resource) {
                menu->ReleaseSlot(slot);
            }
        }
    }
}

// ---- Start of play ----

int32_t StartPlayUpdate(FrontEndMenu* menu, uint32_t)
{
    // The second frame acts, so that the star is drawn once before the heavy loads.
    if (!(menu->menuFlags & MenuFlag::FirstFrameSeen)) {
        menu->menuFlags |= MenuFlag::FirstFrameSeen;
        return 0;
    }
    HeadToIdleForPlay(menu);
    Kiv* hero = MakePlayObjects();
    EngineCall_SetInGame(1);
    if (menu->menuFlags & MenuFlag::SaveChosen) {
        EndMenu(menu);
        if (hero) {
            hero->x = 0;
            hero->y = 0;
        }
        StartQuickLoad();
        return 0;
    }
    if (menu->menuFlags & MenuFlag::LevelChoice) {
        menu->menuFlags &= uint16_t(~MenuFlag::LevelChoice);
        gMapManager.RequestChange(menu->choiceLevel, menu->choicePath, menu->choiceCamera, 0, 0, 0);
        if (hero) {
            hero->updateDelay = 1;
            // The list's places are stored coordinates: the world's plus the path's record origin (a path's left
            // and top are 0 in every path). The first mines path's origin takes "Minen" to the new game's start.
            const PathEntry* entry = LevelInfo_GetPathEntry(menu->choiceLevel, menu->choicePath);
            const int32_t originX = entry && entry->pathInfo ? entry->pathInfo->recordOriginX : 0;
            const int32_t originY = entry && entry->pathInfo ? entry->pathInfo->recordOriginY : 0;
            hero->x = (menu->choiceX - originX) * 65536;
            hero->y = (menu->choiceY - originY) * 65536;
            if (menu->choiceScale == -2) {
                hero->scale = 0x8000;
                hero->layer = 0;
                hero->anim.layer = 13;
            } else {
                hero->scale = 0x10000;
                hero->layer = 1;
                hero->anim.layer = 32;
            }
        }
        EndMenu(menu);
        return 0;
    }
    gMapManager.RequestChange(1, 1, 4, 5, uint16_t(kOpeningMovieId), 0);
    if (hero) {
        // Made on the start level, he would step out of its camera before the change takes him away.
        hero->updateDelay = 1;
        hero->x = 837 * 65536;
        hero->y = 1300 * 65536;
        hero->lastFloorY = 1400 * 65536;
    }
    EndMenu(menu);
    return 0;
}

// ---- Demo start ----

int32_t DemoStartUpdate(FrontEndMenu* menu, uint32_t)
{
    if (!(menu->menuFlags & MenuFlag::FirstFrameSeen)) {
        menu->menuFlags |= MenuFlag::FirstFrameSeen;
        return 0;
    }
    const bool chosen = gDemoFromMenu != 0;
    const int16_t giveUpCamera = chosen ? 30 : 1;
    int16_t index = chosen ? gDemoChoice : gAttractCounter;
    if (index < 0 || index >= kDemoCount) {
        index = 0;
    }
    int16_t counter = gAttractCounter;
    if (!chosen) {
        counter = int16_t(counter + 1 > 24 ? 1 : counter + 1);
        index = int16_t(counter - 1 < kDemoCount ? counter - 1 : 0);
    }
    const FrontEndListEntry& demo = kDemoList[size_t(index)];
    const LevelInfo* info = demo.level >= 0 && demo.level < kLevelCount ? &kLevelInfo[demo.level] : nullptr;
    const char* archive = info ? info->archives[0].name : nullptr;
    const auto available = [archive]() {
        if (!archive) {
            return false;
        }
        const char* bare = archive[0] == '\\' ? archive + 1 : archive;
        return FrontEnd_FileExists(archive) || FrontEnd_FileExists((std::string("ATTRACT\\") + bare).c_str());
    };
    while (!available()) {
        // A movie's disc prompt meanwhile asks for this level's disc. The prompt remembers no disc of its own, so
        // there is none to forget for a chosen demo.
        gMovieDiscLevel = demo.level;
        // An attract demo plays unattended: a prompt left alone counts as refused, or the cycle would stop here.
        if (!ResourceLoader_PromptScreen(info ? info->discNumber : 1, 2) || !chosen) {
            if (!available()) {
                menu->idleFrames = 0;
                menu->menuFlags &= uint16_t(~MenuFlag::FirstFrameSeen);
                return FrontEnd_Request(giveUpCamera);
            }
        }
    }

    // The demo's block is loaded and checked before the menu goes; a bad one returns to the menu.
    char fileName[16];
    std::snprintf(fileName, sizeof fileName, kDemoFileFormat, int(demo.value));
    bool ready = false;
    if (ResourceHeap_LoadFile(fileName, nullptr)) {
        ResourceHandle block = ResourceHeap_Find(ResourceType_Make("NxtP"), kDemoBlockId, 0, 0);
        const ResourceHeader* header = block ? ResourceHeap_GetHeader(block) : nullptr;
        if (header && header->size - sizeof(ResourceHeader) >= size_t(kDemoBlockSize)) {
            ready = SaveFile_AcceptBlock(ResourceHeap_Data(block), kQuikSaveBlockSize);
        }
        if (block) {
            ResourceHeap_Release(block);
        }
    }
    if (!ready) {
        ErrorOutput_Printf("Demo %s cannot be played: its block is missing or damaged\n", fileName);
        menu->idleFrames = 0;
        menu->menuFlags &= uint16_t(~MenuFlag::FirstFrameSeen);
        return FrontEnd_Request(giveUpCamera);
    }
    if (chosen) {
        const uint32_t nextId = 1024;
        std::memcpy(gQuikSaveBlock + kQuikSaveNextIdOffset, &nextId, 4);
    } else {
        gAttractCounter = counter;
    }

    HeadToIdleForPlay(menu);
    if (Kiv* hero = MakePlayObjects()) {
        hero->x = 0;
        hero->y = 0;
    }
    gAttractMode = 1;
    EndMenu(menu);
    StartQuickLoad();
    return 0;
}

} // namespace FrontEndPages
