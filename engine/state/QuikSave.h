// The 8,192-byte world save block: the globals that outlive objects, the switches, one record per live object
// that saves itself and the words of the level's map records that keep state; its writer, checker and reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/ObjectType.h"
#include "engine/world/MapRecordType.h"

inline constexpr size_t kQuikSaveBlockSize = 8192;
inline constexpr size_t kQuikSaveNextIdOffset = 512;
inline constexpr size_t kQuikSaveWorldOffset = 516;
inline constexpr size_t kQuikSaveWorldSize = 64;
inline constexpr size_t kQuikSaveSwitchesOffset = 1116;
inline constexpr size_t kQuikSaveObjectsOffset = 1372;
inline constexpr size_t kQuikSaveCameraNameOffset = 32;
inline constexpr size_t kQuikSavePlayTimeOffset = 50;
inline constexpr int kObjectTypeCount = 151;
inline constexpr int kRescueCounterCount = 21;

extern uint8_t gQuikSaveBlock[kQuikSaveBlockSize];

// The world globals the block keeps (named after their slots in QuikSaveWorld).
extern int16_t gSaveHeaderKind;
extern int16_t gTessuksRescued;
extern int16_t gTessuksKilled;
extern int16_t gHeroInvulnerable;
extern int16_t gVisitedOssuvale;
extern int16_t gVisitedBarracks;
extern int16_t gVisitedYalloEnder;
extern int16_t gTallyArea;        // rescue counter in use, 0-20
extern int16_t gTessukTallyTotal; // target of the current rescue tally
extern uint8_t gTallyAreaGone[kRescueCounterCount];
extern int16_t gBarMeterCount;
extern int16_t gBarMeterDone;
// The place (level and path) the bar meters' count was made in; -1 when none. A save's count belongs to its place.
extern int16_t gBarMeterLevel;
extern int16_t gBarMeterPath;
extern int32_t gGasStartFrame;
extern int32_t gPlayStartFrame;

// A restore function rebuilds its object from its record (size bytes, beginning with the type) and returns the
// record's size. The table gives each type its record size, so a block can be checked before anything is made.
using QuikSaveRestoreFn = int32_t (*)(const uint8_t* record, size_t size);
struct QuikSaveRestoreEntry
{
    QuikSaveRestoreFn restore;
    uint16_t recordSize;
};
// Indexed by ObjectType; a slot without a function stops a load (the block is refused).
extern QuikSaveRestoreEntry gQuikSaveRestoreTable[kObjectTypeCount];

// Per MapRecordType: 0 not saved, 1 saved with Created and Done cleared when Created is set, 2 saved as it is.
uint8_t QuikSave_SaveClass(MapRecordType type);

// F5: the loading icon, the whole frame marked dirty, the block written. False (block unchanged) while the hero
// is dead, while a load has still to read the block, or when the world does not fit.
bool QuikSave_Save();
// A load has read the block's globals but not yet its objects (they come with the map change).
bool QuikSave_LoadPending();
// F6: the loading icon, the block read. False (nothing changed) for a bad block.
bool QuikSave_Load();
bool QuikSave_WriteBlock(uint8_t* block);
// Checks the whole block first (place, rescue index, object records, terminator); refuses it with nothing
// deleted, or deletes the non-persistent objects, restores globals and switches and requests the saved place.
bool QuikSave_ReadBlock(const uint8_t* block);
// Null when the block can be read, else what is wrong with it.
const char* QuikSave_CheckBlock(const uint8_t* block);
void QuikSave_WriteWorld(uint8_t* world);
void QuikSave_ReadWorld(const uint8_t* world);
// The map-record words of the current level's resident paths; bytes written, or -1 when they do not fit.
int32_t QuikSave_WriteRecordStates(uint8_t* destination, size_t room);
// Rebuilds the saved objects from the first object record up to end (the block's end), then gives the saved
// words back to the records. Called by the map manager inside the change.
void QuikSave_RestoreObjects(const uint8_t* records, const uint8_t* end);

void QuikSave_StashPathRestartStates();
void QuikSave_RestorePathRestartStates();
int16_t QuikSave_StashCount();
