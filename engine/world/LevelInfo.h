// The table of the 17 levels: file names, path and movie tables, sound banks and sequence bundle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/world/PathTables.h"

struct SoundBankEntry;

inline constexpr int kLevelCount = 17;
inline constexpr size_t kCameraFileNameSize = 16; // "STP01C25.CAM" and its terminator, with room

struct MovieEntry
{
    const char* fileName; // such as "LOGO.STR"; null ends the table
    int16_t discPosition;
    int16_t flags; // 0x4000: sounds keep running
    int16_t extraFlags;
    int16_t volume;
};

struct LevelArchiveName
{
    int32_t discFile; // not read
    const char* name;
};

struct LevelInfo
{
    const PathEntry* paths;   // indexed by path number, entry 0 empty
    const MovieEntry* movies; // indexed by movie number, entry 0 empty
    SoundBankEntry* soundBanks;
    const char* sequenceBundle;
    int16_t effectDepth;
    int16_t ambienceRow;
    const char* code;
    int16_t pathCount;
    int16_t discNumber;
    LevelArchiveName archives[3]; // level archive, overlay archive, movie archive (only the first is read)
    const char* indexFile;        // not read
    const char* pathBundle;
};

extern const LevelInfo kLevelInfo[kLevelCount];

// True for a level of the table and a path from 1 to its path count.
bool LevelInfo_IsValidPath(int level, int path);
// The path's entry; null for a level or path outside the table.
const PathEntry* LevelInfo_GetPathEntry(int level, int path);
// The movie's entry; null for a level outside the table or a number past the level's movies.
const MovieEntry* LevelInfo_GetMovie(int level, int movie);
// Writes "%sP%02dC%02d.CAM" with the level's code (such as STP01C25.CAM); an empty text for a bad level.
void LevelInfo_FormatCameraName(char* buffer, size_t size, int level, int path, int camera);
