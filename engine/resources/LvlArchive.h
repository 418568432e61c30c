// Level archives: the open archive's directory, resident in the resource heap, and reads of its files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/resources/ResourceHeap.h"

inline constexpr uint32_t kLvlDirectorySectors = 5;
inline constexpr uint32_t kLvlDirectorySize = 10240;
inline constexpr uint32_t kLvlMaxEntries = 425;
inline constexpr uint32_t kLvlEntrySize = 24;
inline constexpr uint32_t kLvlEntriesOffset = 32;

// One directory entry as read from the archive.
struct LvlFileEntry
{
    char name[13]; // 12 stored characters and a terminator
    uint32_t sector;
    uint32_t sectorCount;
    uint32_t byteSize;
};

class LvlArchive
{
public:
    // 1 when the directory was read and is sound, 0 when the archive cannot be opened or is refused.
    uint16_t Open(const char* name);
    // After a failed Open: true when no data directory had the file (a disc to ask for), false when it was there
    // but cut short or damaged.
    bool notFound = false;
    // The first entry whose 12 stored characters equal the name's first 12 (case-sensitive); false when none.
    bool Find(const char* name, LvlFileEntry* out) const;
    // Reads the entry's sectors into dest and waits; 1 on success.
    uint16_t ReadFile(const LvlFileEntry* entry, void* dest);
    uint16_t ReadFileByName(const char* name, void* dest);
    int32_t GetFileSector(const char* name) const;
    uint16_t OpenAt(int32_t sector);
    uint16_t LoadFile(int32_t baseSector, const char* name);
    void Close();
    // Takes a block that the five directory sectors were read onto: checks them and keeps the block as the
    // directory (1), or reports, frees the block and leaves the archive closed (0). blockSize is the block's
    // size before the read, imageSectors the archive's size.
    uint16_t AdoptDirectory(ResourceHandle block, uint32_t blockSize, int32_t imageSectors, const char* name = nullptr);

    // Error text when the entry cannot be read from this archive (no sectors, larger than the heap, past the
    // end of the image), else null.
    const char* CheckEntry(const LvlFileEntry& entry) const;

    ResourceHandle directory = nullptr;
    int32_t baseSector = 0;
    int32_t imageSectors = 0; // size of the archive's image, for checking entries
    char fileName[32] = "";   // the file opened by name ("mi.lvl"), for errors about its entries
};

// Reports a file that the open archive lists but that cannot be read from it ("MIPATH.BND in mi.lvl: why") and
// counts it: the archive is damaged, and the map manager ends the game on the count.
void LvlArchive_ReportDamagedFile(const char* source, const char* archive, const char* entry, const char* why);
extern int32_t gLvlArchiveDamagedFiles;

extern LvlArchive gLvlArchive;
extern LvlArchive gSpareLvlArchive;

void LvlArchive_StaticInit();
void LvlArchive_StaticExit();

// Checks the five directory sectors as read (header, entry count); error text or null.
const char* LvlArchive_CheckDirectory(const uint8_t* bytes, size_t size);
// Gives back a reserved directory block whose header the archive's bytes may have overwritten.
void LvlArchive_RefuseBlock(ResourceHandle block, uint32_t blockSize);
// Entry index of a directory whose entries start at dir[0] (count already checked); false past the data.
bool LvlArchive_ReadEntry(const uint8_t* entries, size_t size, uint32_t index, LvlFileEntry* out);
// The file name an archive name opens in the data directories ("\ST.LVL;1" is "st.lvl").
void LvlArchive_FileName(const char* archive, char* out, size_t size);
