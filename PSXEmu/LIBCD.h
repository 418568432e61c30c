// Virtual disc over host files: data directories, disc images opened by name, sector reads, host-file calls.
#pragma once

#include <cstdint>

inline constexpr int kCdSectorSize = 2048;

// Disc position: minute + 2, second, sector within the second (plain binary), 0.
struct CdPos
{
    uint8_t minute;
    uint8_t second;
    uint8_t sector;
    uint8_t pad;
};

// One entry of the sector map (built at start-up, never looked up).
struct CdFileEntry
{
    uint16_t checksum;
    char name[66];
    uint32_t startSector;
    uint32_t size;
};

// The data directories, each ending in a backslash; room for 127 characters, the backslash and the terminator.
inline constexpr int kCdDataDirSize = 129;
extern char gCdDataDir1[kCdDataDirSize];
extern char gCdDataDir2[kCdDataDirSize];
extern char gCdDataDir3[kCdDataDirSize];
// Letters of the CD-ROM drives found at start, in drive order, zero-ended.
extern char gCdDriveLetters[24];

extern CdFileEntry* gCdSectorMap;
extern int32_t gCdSectorMapCount;
extern int32_t gCdSectorMapSectors;

// The program hands over its CD-ROM drive list at start-up. Images open with synchronous reads when
// "-syncread" was given (the system layer's flag) or CdSetSyncRead asked for them.
void CdSetDriveLetters(const char* letters);
void CdSetSyncRead(int syncRead);

int CdSetDataDirs(const char* dir1, const char* dir2, const char* dir3);
// Forgets the data directories and their sector map (each CdSetDataDirs adds its directories' files to the map),
// and closes the open image.
void CdResetDataDirs();
int CdScanDir(const char* dir);
uint16_t CdNameChecksum(const void* bytes, int length);
// Copies name in lower case up to its end or its first ';', cut to outSize - 1 characters.
void CdLowerName(char* out, const char* name, int outSize);

CdPos* CdSectorToPos(int32_t sector, CdPos* out);
int32_t CdPosToSector(const CdPos* pos);
CdPos* CdFilePos(CdPos* out, const char* name);

inline constexpr uint8_t kCdSetLocation = 2;
int CdOpenImage(const char* name, int search);
int CdCommand(uint8_t command, const CdPos* pos, uint8_t* result);
int CdReadSectors(int count, void* buffer, int mode);
// -1 without an image; mode 0 waits for a pending read first; 1 while a read is pending, else 0.
int CdReadWait(int mode, uint8_t* result);
int CdCheckImage();
int CdSeekImage(long offset, int origin);
// Closes the current image (the program's shut-down and tests).
void CdCloseImage();
// Size of the current image in whole sectors (0 without one), and the last read's status (0 or -1 after a short read).
int32_t CdImageSectors();
int32_t CdImageStatus();

// Host files.
int PCopen(const char* name, int mode, int unused);
int PCopenRetry(const char* name, int mode);
int PCcreateFile(const char* name);
long PCseekFile(int handle, long offset, int origin);
int PCreadFile(int handle, void* buffer, int count);
int PCwriteFile(int handle, const void* buffer, int count);
int PCcloseFile(int handle);

// Save files.
struct SaveFileInfo
{
    char name[20];
    uint32_t attributes;
    uint32_t size;
    intptr_t search;
};
int SaveFileRemove(const char* name);
SaveFileInfo* SaveFileFindFirst(const char* pattern, SaveFileInfo* info);
SaveFileInfo* SaveFileFindNext(SaveFileInfo* info);

// Console calls that do nothing here.
int CdStartup();
int CdSetOption(int option);
int CdDriveStatus();
int CdSendCommand(int command);
int SysReset();
int SysStop();
int SysSetOption(int option);
void StFrameDone();
