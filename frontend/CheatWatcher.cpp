// Button-sequence watcher: persistent, survives every change.
#include "frontend/CheatWatcher.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/Engine.h"
#include "engine/input/PadInput.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/state/QuikSave.h"
#include "engine/state/SaveFile.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"

#include <cstdio>

namespace {

constexpr uint16_t U = PadBit::Up, L = PadBit::Left, R = PadBit::Right;
// Byte 10 of the world record: the number of the next level-skip save.
constexpr size_t kNextSkipOffset = kQuikSaveWorldOffset + 10;

void ToggleMovieList()
{
    if (gMapManager.camera == 1) {
        gFullMovieListCheat = int16_t(!gFullMovieListCheat);
    }
}

void ToggleLevelList()
{
    if (gMapManager.camera == 1) {
        gLevelListCheat = int16_t(!gLevelListCheat);
    }
}

void LevelSkip()
{
    Cheat_LevelSkip();
}

} // namespace

CheatSequence gCheatSequences[kCheatSequenceCount] = {
    {0x1, 8, {R, R, U, U, L, L, U, U}, 0, &ToggleMovieList},
    {0x1, 8, {L, L, U, U, R, R, U, U}, 0, &ToggleLevelList},
    {~0x1u, 6, {U, U, R, R, U, U}, 0, &LevelSkip},
};

CheatWatcher::CheatWatcher() : GameObject(1, 0)
{
    flags |= ObjectFlag::Persistent;
    sequencePosition = 0;
}

CheatWatcher::~CheatWatcher()
{
    if (gCheatWatcher == this) {
        gCheatWatcher = nullptr;
    }
}

void CheatWatcher::Update()
{
    const PadState& pad = gPadInput.pads[gActivePadIndex == 1 ? 1 : 0];
    const uint32_t pressed = pad.pressed & 0xFFFF;
    if (pressed == 0 || !(pad.held & PadBit::Run)) {
        return;
    }
    const int16_t level = gMapManager.level;
    for (CheatSequence& s : gCheatSequences) {
        if (level < 0 || level >= 32 || !(s.levelMask & (1u << level))) {
            continue;
        }
        if (s.progress >= 0 && s.progress < s.length && pressed == s.sequence[s.progress]) {
            if (++s.progress >= s.length) {
                s.progress = 0;
                s.handler();
            }
        } else {
            s.progress = 0;
        }
    }
}

bool Cheat_LevelSkip()
{
    char name[16];
    std::snprintf(name, sizeof name, "NXTP%04d.SAV", int(LoadLE16(gQuikSaveBlock + kNextSkipOffset)));
    // Looked for before anything is deleted: without the file the world goes on as it is.
    LvlFileEntry entry;
    if (!gLvlArchive.Find(name, &entry) || !ResourceHeap_LoadFile(name, nullptr)) {
        return false;
    }
    ResourceHandle block = ResourceHeap_Find(ResourceType_Make("NxtP"), 0, 0, 0);
    bool ready = false;
    if (block) {
        const ResourceHeader* header = ResourceHeap_GetHeader(block);
        if (header && header->size >= sizeof(ResourceHeader) + kQuikSaveBlockSize) {
            ready = SaveFile_AcceptBlock(ResourceHeap_Data(block), kQuikSaveBlockSize);
        }
        ResourceHeap_Release(block);
    }
    if (!ready) {
        return false;
    }
    StoreLE32(gQuikSaveBlock + kQuikSaveNextIdOffset, 1024);
    ResourceHeap_Compact(0);
    return QuikSave_Load();
}
