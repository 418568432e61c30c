// Quick-save: writes the world into the 8,192-byte block and reads it back through the map manager's change.
#include "engine/state/QuikSave.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/AnimatedObject.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/GameObject.h"
#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/state/SaveFile.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapManagerCalls.h"
#include "engine/world/PathData.h"

#include <array>
#include <cstring>

// Turns the running world into one fixed-size block and back. Saving writes the global values, the
// switches, one record per live object, a zero word, and then one word per saved map record.
// Loading happens in two steps: QuikSave_ReadBlock checks the block, restores the globals and
// requests a map change, and QuikSave_RestoreObjects later makes the objects and sets the map
// records. The record words carry no ids, so both sides must walk the same records in the same
// order. A separate small stash keeps the states of some records over a path restart.
uint8_t gQuikSaveBlock[kQuikSaveBlockSize];

int16_t gSaveHeaderKind = 0;
int16_t gTessuksRescued = 0;
int16_t gTessuksKilled = 0;
int16_t gHeroInvulnerable = 0;
int16_t gVisitedOssuvale = 0;
int16_t gVisitedBarracks = 0;
int16_t gVisitedYalloEnder = 0;
int16_t gTallyArea = 0;
int16_t gTessukTallyTotal = 0;
uint8_t gTallyAreaGone[kRescueCounterCount] = {};
int16_t gBarMeterCount = 0;
int16_t gBarMeterLevel = -1;
int16_t gBarMeterPath = -1;
int16_t gBarMeterDone = 0;
int32_t gGasStartFrame = 0;
int32_t gPlayStartFrame = 0;

// Filled by game/ at start-up; a block naming a type whose slot is empty is refused.
QuikSaveRestoreEntry gQuikSaveRestoreTable[kObjectTypeCount] = {};

namespace {

// SwitchReset records past the eighth are not stashed and keep whatever state they have at the
// restore.
constexpr size_t kMaxStash = 8;
uint16_t gStash[kMaxStash];
int16_t gStashCount = 0;

// The two 512-byte header templates, both all zero bytes.
constexpr std::array<uint8_t, 512> kHeaderTemplate{};

void Report(const char* text)
{
    Resource_ReportError("QuikSave", text);
}

// Save classes by MapRecordType.
constexpr std::array<uint8_t, kMapRecordTypeCount> MakeSaveClasses()
{
    // Types in neither list stay at class 0 and take no word in the block. Class 1 words lose
    // their Created and Done flags when Created is set; class 2 words are saved unchanged. Moving
    // a type to or from class 0 shifts all later words, so blocks saved before would be read out
    // of step.
    std::array<uint8_t, kMapRecordTypeCount> c{};
    for (int t : {5,  9,  11, 14, 19, 24, 31, 34, 35, 38, 52, 58, 64, 68,  69,  71,  72,  74, 77,
                  78, 80, 81, 86, 87, 88, 89, 91, 94, 95, 96, 97, 99, 100, 101, 104, 105, 110}) {
        c[size_t(t)] = 1;
    }
    for (int t : {0,  7,  15, 16, 25, 26, 28, 30, 37, 39, 41, 49,  57,  66,
                  73, 76, 79, 82, 83, 84, 85, 90, 92, 93, 98, 102, 103, 106}) {
        c[size_t(t)] = 2;
    }
    return c;
}
constexpr auto kSaveClasses = MakeSaveClasses();

// Binds view to a resident 'Path' of the current level (holding a reference in *handle).
bool BindResidentPath(int level, int path, PathData* view, ResourceHandle* handle)
{
    // On success the caller owns both the view and the reference, and must free the view before
    // releasing the handle. On failure nothing is held and the handle is null.
    const PathEntry* entry = LevelInfo_GetPathEntry(level, path);
    if (!entry || !entry->fileName) {
        return false;
    }
    *handle = ResourceHeap_Find(kResourceTypePath, uint32_t(path), 1, 0);
    if (!*handle) {
        return false;
    }
    if (!view->Init(entry->pathInfo, level, path, 0, *handle)) {
        ResourceHeap_Release(*handle);
        *handle = nullptr;
        return false;
    }
    return true;
}

// Visits the records of every resident path of the current level: paths in order, cells in index order, each
// cell up to its LastInCell record. visit returns false to end the whole walk.
template <class Visit> void ForEachLevelRecord(Visit visit)
{
    const int level = gMapManager.level;
    if (level < 0 || level >= kLevelCount) {
        return;
    }
    bool go = true;
    // Paths count from 1. One that is not resident is skipped silently, so saving and loading line
    // up only when the same paths are resident.
    for (int path = 1; go && path <= kLevelInfo[level].pathCount; ++path) {
        PathData view;
        ResourceHandle handle = nullptr;
        if (!BindResidentPath(level, path, &view, &handle)) {
            continue;
        }
        // The flag is tested in every loop instead of returning at once, so that the view and the
        // reference are still given back when a visitor stops the walk.
        for (int32_t cy = 0; go && cy < view.gridHeight; ++cy) {
            for (int32_t cx = 0; go && cx < view.gridWidth; ++cx) {
                for (MapRecord r = view.FirstRecordOfCell(cx, cy); go && r; r = view.NextRecord(r)) {
                    go = visit(r);
                }
            }
        }
        view.Free();
        ResourceHeap_Release(handle);
    }
}

// The next object id may never name a live object (persistent objects outlive a load).
void KeepNextIdAboveLiveObjects()
{
    // If the block says the next id is 100 and a surviving object has id 120, the next id becomes
    // 121.
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        const auto* object = static_cast<const GameObject*>(gObjectList->items[i]);
        if (object->id >= gNextObjectId) {
            gNextObjectId = object->id + 1;
        }
    }
}

} // namespace

uint8_t QuikSave_SaveClass(MapRecordType type)
{
    // The unsigned cast sends negative types out of range too, so they get class 0.
    return uint32_t(type) < kMapRecordTypeCount ? kSaveClasses[uint32_t(type)] : 0;
}

bool QuikSave_LoadPending()
{
    return gMapManager.pendingObjectRecords != nullptr;
}

bool QuikSave_Save()
{
    // The objects of a load still to come are read from the block: a save now would replace them.
    if (QuikSave_LoadPending()) {
        return false;
    }
    LoadingIcon_Show();
    MapCall_MarkWholeFrameDirty();
    return QuikSave_WriteBlock(gQuikSaveBlock);
}

bool QuikSave_Load()
{
    LoadingIcon_Show();
    return QuikSave_ReadBlock(gQuikSaveBlock);
}

// Writes at fixed byte offsets that QuikSave_ReadWorld mirrors, so a change here needs the same
// change there. Bytes 10-11 are not written.
void QuikSave_WriteWorld(uint8_t* world)
{
    StoreLE32(world + 0, uint32_t(gFrameCounter));
    StoreLE16(world + 4, uint16_t(gMapManager.level));
    StoreLE16(world + 6, uint16_t(gMapManager.path));
    StoreLE16(world + 8, uint16_t(gMapManager.camera));
    int16_t x = 0;
    int16_t bottom = 0;
    int16_t fullScale = 0;
    // The cast gives null both without a controlled character and for one that is no
    // AnimatedObject; the three values then stay 0. QuikSave_ReadWorld does not read them back.
    if (const auto* who = dynamic_cast<const AnimatedObject*>(gControlledCharacter)) {
        x = int16_t(who->x / 65536);
        bottom = who->GetBoundingBox(1).bottom;
        fullScale = who->scale == 0x10000 ? 1 : 0;
    }
    StoreLE16(world + 12, uint16_t(x));
    StoreLE16(world + 14, uint16_t(bottom));
    StoreLE16(world + 16, uint16_t(fullScale));
    StoreLE16(world + 18, uint16_t(gTessuksRescued));
    StoreLE16(world + 20, uint16_t(gTessuksKilled));
    // One byte holds this total, so only 0 to 255 come back unchanged.
    world[22] = uint8_t(gTessukTallyTotal);
    // The counters have 21 entries: 20 fill bytes 24-43, and the last sits here because byte 44 is
    // taken by the tally area.
    world[23] = gTallyAreaGone[20];
    std::memcpy(world + 24, gTallyAreaGone, 20);
    world[44] = uint8_t(gTallyArea);
    world[45] = uint8_t(gBarMeterCount);
    StoreLE16(world + 46, uint16_t(gSaveHeaderKind));
    StoreLE16(world + 48, uint16_t(gBarMeterDone));
    StoreLE16(world + 50, uint16_t(gVisitedOssuvale));
    StoreLE16(world + 52, uint16_t(gVisitedBarracks));
    StoreLE16(world + 54, uint16_t(gVisitedYalloEnder));
    StoreLE32(world + 56, uint32_t(gGasStartFrame));
    StoreLE16(world + 60, uint16_t(gHeroInvulnerable));
}

void QuikSave_ReadWorld(const uint8_t* world)
{
    ByteReader in(world, kQuikSaveWorldSize);
    auto s16 = [&in](size_t at) {
        ByteReader r(in.Data() + at, 2);
        return r.S16();
    };
    gSaveHeaderKind = s16(46);
    std::memcpy(gTallyAreaGone, world + 24, 20);
    gTallyAreaGone[20] = world[23];
    gTallyArea = world[44];
    gTessuksKilled = s16(20);
    gTessuksRescued = s16(18);
    gTessukTallyTotal = world[22];
    gBarMeterCount = world[45];
    gBarMeterDone = s16(48);
    // The bar meter's level and path have no fields of their own; they take the saved level and
    // path.
    gBarMeterLevel = s16(4);
    gBarMeterPath = s16(6);
    gGasStartFrame = int32_t(LoadLE32(world + 56));
    gHeroInvulnerable = s16(60);
    gVisitedOssuvale = s16(50);
    gVisitedBarracks = s16(52);
    gVisitedYalloEnder = s16(54);
    // Object records may hold frames relative to this counter, as the ending selector's does, so
    // it must be back before the objects are restored.
    gFrameCounter = int32_t(LoadLE32(world + 0));
}

// Returns the bytes written, or -1 when the room runs out, in which case the destination holds
// only part of the words.
int32_t QuikSave_WriteRecordStates(uint8_t* destination, size_t room)
{
    size_t used = 0;
    bool fits = true;
    ForEachLevelRecord([&](MapRecord r) {
        const uint8_t saveClass = QuikSave_SaveClass(r.type());
        if (saveClass == 0) {
            return true;
        }
        uint16_t word = r.FlagsAndState();
        // The saved word then describes a record whose object has yet to be made. A record that is
        // Done without being Created keeps its Done flag.
        if (saveClass == 1 && (word & MapRecordFlag::Created)) {
            word &= uint16_t(~(MapRecordFlag::Created | MapRecordFlag::Done));
        }
        if (room - used < 2) {
            fits = false;
            return false;
        }
        StoreLE16(destination + used, word);
        used += 2;
        return true;
    });
    return fits ? int32_t(used) : -1;
}

// Fails without touching the block when the hero is not alive or the world does not fit; only the
// final copy changes it.
bool QuikSave_WriteBlock(uint8_t* block)
{
    if (!MapCall_HeroAlive()) {
        return false;
    }
    // Built aside, so that a world too large for the block leaves the previous save whole.
    static uint8_t work[kQuikSaveBlockSize];
    static uint8_t scratch[kQuikSaveBlockSize];
    // Starting from the old block gives bytes that no step writes a defined value.
    std::memcpy(work, block, kQuikSaveBlockSize);
    StoreLE32(work + kQuikSaveNextIdOffset, uint32_t(gNextObjectId));
    std::memcpy(work, kHeaderTemplate.data(), kHeaderTemplate.size());
    SaveTitle_WritePlayTime(work + kQuikSavePlayTimeOffset);
    char name[kCameraFileNameSize] = {};
    LevelInfo_FormatCameraName(name, sizeof name, gMapManager.level, gMapManager.path, gMapManager.camera);
    SaveTitle_ToConsoleText(name, work + kQuikSaveCameraNameOffset, 8);
    QuikSave_WriteWorld(work + kQuikSaveWorldOffset);
    std::memcpy(work + kQuikSaveSwitchesOffset, gSwitches, kSwitchCount);

    size_t pos = kQuikSaveObjectsOffset;
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (object->Has(ObjectFlag::Dead)) {
            continue;
        }
        // The size is known only after the record is written, so it goes to a buffer as large as
        // the whole block first.
        const int32_t n = object->WriteSaveRecord(scratch);
        if (n <= 0) {
            continue;
        }
        // Four bytes stay reserved for the end word: at position 8000 a record may have at most
        // 188 bytes. This also keeps the position low enough for the subtraction not to wrap on
        // the next round.
        if (size_t(n) > kQuikSaveBlockSize - 4 - pos) {
            Report("world does not fit into the save block");
            return false;
        }
        std::memcpy(work + pos, scratch, size_t(n));
        pos += size_t(n);
    }
    // The readers take four zero bytes at a record's start as the end, so no object record may
    // begin with them.
    StoreLE32(work + pos, 0);
    pos += 4;
    if (QuikSave_WriteRecordStates(work + pos, kQuikSaveBlockSize - pos) < 0) {
        Report("map records do not fit into the save block");
        return false;
    }
    std::memcpy(block, work, kQuikSaveBlockSize);
    return true;
}

// Returns null for a usable block, otherwise the reason for refusing it. It steps through the
// object records just as the restore will, but makes nothing, so a bad block is found before the
// running world is touched.
const char* QuikSave_CheckBlock(const uint8_t* block)
{
    if (!block) {
        return "no block";
    }
    const uint8_t* world = block + kQuikSaveWorldOffset;
    const int16_t level = int16_t(LoadLE16(world + 4));
    const int16_t path = int16_t(LoadLE16(world + 6));
    const int16_t camera = int16_t(LoadLE16(world + 8));
    if (!LevelInfo_IsValidPath(level, path)) {
        return "saved level or path not in the tables";
    }
    if (camera < 0 || camera > 99) {
        return "saved camera out of range";
    }
    // This byte becomes gTallyArea, which must name one of the counters.
    if (world[44] >= kRescueCounterCount) {
        return "rescue counter index out of range";
    }
    ByteReader in(block, kQuikSaveBlockSize);
    in.Skip(kQuikSaveObjectsOffset);
    for (;;) {
        if (!in.Has(4)) {
            return "object records not ended";
        }
        if (LoadLE32(in.Here()) == 0) {
            return nullptr;
        }
        const uint16_t type = LoadLE16(in.Here());
        if (type >= kObjectTypeCount || !gQuikSaveRestoreTable[type].restore) {
            return "object record of a type that cannot be restored";
        }
        const uint16_t size = gQuikSaveRestoreTable[type].recordSize;
        // A size below 4 could not cover the word just read, and a size of 0 would keep this loop
        // on the same record forever.
        if (size < 4 || !in.Has(size)) {
            return "object record runs past the block";
        }
        in.Skip(size);
    }
}

// A refused block leaves the game as it was. After the check there is no way back: the old objects
// go first, then the globals are replaced. The new objects appear only once the map change calls
// for them.
bool QuikSave_ReadBlock(const uint8_t* block)
{
    if (const char* error = QuikSave_CheckBlock(block)) {
        Report(error);
        return false;
    }
    gNextObjectId = int32_t(LoadLE32(block + kQuikSaveNextIdOffset));
    Objects_DeleteNonPersistent();
    // Runs after the deletion, so only the surviving objects can raise the next id.
    KeepNextIdAboveLiveObjects();
    EventBoard_Reset();
    gStopUpdatePass = 1;
    const uint8_t* world = block + kQuikSaveWorldOffset;
    QuikSave_ReadWorld(world);
    std::memcpy(gSwitches, block + kQuikSaveSwitchesOffset, kSwitchCount);
    // These point into the block itself, not to a copy, so the block must stay unchanged until the
    // records are restored. QuikSave_Save refuses to run while they are set for this reason.
    gMapManager.pendingObjectRecords = block + kQuikSaveObjectsOffset;
    gMapManager.pendingObjectRecordsEnd = block + kQuikSaveBlockSize;
    gMapManager.RequestChange(int16_t(LoadLE16(world + 4)), int16_t(LoadLE16(world + 6)), int16_t(LoadLE16(world + 8)),
                              0, 0, 1);
    gMapManager.restoreLevel = 1;
    return true;
}

// Needs the level's paths to be resident already, since the map record words are laid over the
// records found there.
void QuikSave_RestoreObjects(const uint8_t* records, const uint8_t* end)
{
    if (!records || !end || end <= records) {
        return;
    }
    ByteReader in(records, size_t(end - records));
    bool ended = false;
    while (in.Has(4)) {
        if (LoadLE32(in.Here()) == 0) {
            in.Skip(4);
            ended = true;
            break;
        }
        const uint16_t type = LoadLE16(in.Here());
        // A type beyond the table gets an empty entry, which the next test rejects like an
        // unfilled slot.
        const QuikSaveRestoreEntry entry =
            type < kObjectTypeCount ? gQuikSaveRestoreTable[type] : QuikSaveRestoreEntry{};
        if (!entry.restore || entry.recordSize < 4 || !in.Has(entry.recordSize)) {
            break;
        }
        const int32_t n = entry.restore(in.Here(), entry.recordSize);
        // A different size means the start of the next record is unknown, so the walk stops and
        // the map records are left alone.
        if (n != entry.recordSize) {
            break;
        }
        in.Skip(size_t(n));
    }
    // Without the terminator the words cannot be found: the records keep the states of the reloaded level.
    if (!ended) {
        Report("object records of the save block not ended; map records left as loaded");
    } else {
        ForEachLevelRecord([&](MapRecord r) {
            // Class 0 records must be passed over without reading a word, just as the writer
            // passed them over.
            if (QuikSave_SaveClass(r.type()) == 0) {
                return true;
            }
            if (!in.Has(2)) {
                return false;
            }
            const uint16_t word = in.U16();
            // The end-of-cell mark comes from the loaded map, not from the block. The walk itself
            // relies on it: a wrong mark would cut a cell short or run past its end.
            const uint8_t last = r.flags() & MapRecordFlag::LastInCell;
            r.SetFlagsAndState(uint16_t((word & ~MapRecordFlag::LastInCell) | last));
            return true;
        });
    }
    if (gResourceLoader) {
        gResourceLoader->WaitUntilIdle(0);
    }
}

// Keeps only the words, in walk order, and starts by discarding any earlier stash.
void QuikSave_StashPathRestartStates()
{
    gStashCount = 0;
    ForEachLevelRecord([](MapRecord r) {
        if (r.type() == MapRecordType::SwitchReset && size_t(gStashCount) < kMaxStash) {
            gStash[gStashCount++] = r.FlagsAndState();
        }
        return true;
    });
}

// Hands the words out in the order they were stashed, the first to the first SwitchReset record
// met, so the same paths must be resident as at the stash.
void QuikSave_RestorePathRestartStates()
{
    int16_t next = 0;
    ForEachLevelRecord([&next](MapRecord r) {
        // Ends the walk as soon as the words are used up; an empty stash stops at the first
        // record.
        if (next >= gStashCount) {
            return false;
        }
        if (r.type() == MapRecordType::SwitchReset) {
            const uint8_t last = r.flags() & MapRecordFlag::LastInCell;
            r.SetFlagsAndState(uint16_t((gStash[next++] & ~MapRecordFlag::LastInCell) | last));
        }
        return true;
    });
    // The stash serves once: a second call changes nothing until states are stashed again.
    gStashCount = 0;
}

int16_t QuikSave_StashCount()
{
    return gStashCount;
}
