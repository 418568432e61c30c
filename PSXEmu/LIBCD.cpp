// Virtual disc: data directories and sector map, the current disc image, sector reads, host-file and save calls.
#include "PSXEmu/LIBCD.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "POS/SYS.h"
#include "platform/winapi_kernel.h"

// Serves 2,048-byte sector reads from one host file at a time, opened by name in the data
// directories or on other drive letters. A set-location command stores a sector, a read starts
// there and moves it on, and a wait collects the result. With asynchronous reads the buffer and
// file stay in use until that result is taken, so closing, seeking and starting another read first
// settle the pending one. The PC calls keep their own table of stdio streams behind small integer
// handles, apart from the image. Scanning directories also builds a sector map that numbers the
// files found as if they lay end to end.
char gCdDataDir1[kCdDataDirSize];
char gCdDataDir2[kCdDataDirSize];
char gCdDataDir3[kCdDataDirSize];
char gCdDriveLetters[24];

CdFileEntry* gCdSectorMap = nullptr;
int32_t gCdSectorMapCount = 0;
// Running total of sectors, which is also the start sector the next scanned file receives.
int32_t gCdSectorMapSectors = 0;

namespace {

// The current disc image, read through the system layer's file objects: with asynchronous reads the reader
// thread fills the buffer while the game polls.
struct CdImage
{
    // Null while no image is open; the sector calls test this first.
    SYS_File_t* file = nullptr;
    char name[260] = {};
    // Next sector to read, counted from the start of the image file.
    int32_t sector = 0;
    int32_t status = 0;
    // Set from the start of an asynchronous read until CdImage_Complete takes its status, even if
    // the reader thread has already finished.
    bool busy = false;
};

CdImage gCdImage;
int gCdSyncRead = 0;

// The loop stops at the shorter name's end, so the last comparison is true only when both ended
// together: "ab" and "abc" differ.
bool SameNameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

int gPcWorkDirSet = 0;
char gPcWorkDir[1024];
constexpr int kPcMaxFiles = 16;
FILE* gPcFiles[kPcMaxFiles];

// Waits for the pending read and takes its result.
void CdImage_Complete()
{
    CdImage& im = gCdImage;
    if (!im.busy) {
        return;
    }
    SYS_FileWait(im.file);
    // Loaded after the wait, so it is the finished read's result and not an earlier one.
    im.status = im.file ? im.file->status.load() : -1;
    im.busy = false;
}

// Starts a read at a byte offset, first settling the previous one. A missing file or failed seek
// zero-fills the buffer and leaves status -1; the callers learn of it through CdImageStatus, as
// nothing is returned here.
void CdImage_BeginRead(uint8_t* buffer, uint32_t bytes, long offset)
{
    CdImage& im = gCdImage;
    CdImage_Complete();
    if (!im.file || SYS_FileSeek(im.file, offset, SEEK_SET) != 0) {
        std::memset(buffer, 0, bytes);
        im.status = -1;
        return;
    }
    const int32_t result = SYS_FileRead(im.file, buffer, bytes);
    // For an asynchronous file a result of 0 means the read has started, not that the buffer is
    // filled, so the status is left for CdImage_Complete.
    if ((im.file->flags & kSysFileAsync) && result == 0) {
        im.busy = true;
        return;
    }
    im.status = result == 0 ? 0 : -1;
}

void CdImage_Close()
{
    // The reader thread must be done with the file and the caller's buffer before the file object
    // goes away.
    CdImage_Complete();
    SYS_FileClose(gCdImage.file);
    gCdImage = CdImage{};
}

SYS_File_t* OpenIn(const char* dir, const char* fileName)
{
    char path[kCdDataDirSize + 260];
    std::snprintf(path, sizeof path, "%s%s", dir, fileName);
    // Either switch, this module's or the system layer's, is enough to make the image synchronous.
    const bool async = gCdSyncRead == 0 && SYS_SyncRead() == 0;
    return SYS_FileOpen(path, kSysFileRead | (async ? kSysFileAsync : 0));
}

bool SetDir(char* dir, const char* text)
{
    const size_t n = std::strlen(text);
    // 127 characters, the added backslash at index 127 and the terminator at index 128 just fill
    // the 129 bytes.
    if (n > 127) {
        return false;
    }
    std::memcpy(dir, text, n + 1);
    // Scanned before the backslash is added, because CdScanDir puts its own in the search pattern.
    // The scan's result is ignored, so a directory that can't be listed is still accepted.
    CdScanDir(dir);
    if (n == 0 || dir[n - 1] != '\\') {
        dir[n] = '\\';
        dir[n + 1] = '\0';
    }
    return true;
}

// Takes ownership of the stream and returns the lowest free slot as a handle from 3 to 18. With
// all slots taken it closes the stream, so the caller has nothing to release.
int PcSlot(FILE* f)
{
    for (int i = 0; i < kPcMaxFiles; ++i) {
        if (!gPcFiles[i]) {
            gPcFiles[i] = f;
            return i + 3; // after the standard streams
        }
    }
    std::fclose(f);
    return -1;
}

FILE* PcFile(int handle)
{
    const int i = handle - 3;
    return i >= 0 && i < kPcMaxFiles ? gPcFiles[i] : nullptr;
}

FILE* PcOpenName(const char* name, int mode)
{
    static const char* const kModes[] = {"rb", "wb", "r+b"};
    if (mode < 0 || mode > 2) {
        return nullptr;
    }
    FILE* f = kiv_fopen(name, kModes[mode]);
    // The recorded working directory is a second chance for relative names after the process has
    // moved to another directory.
    if (!f && gPcWorkDirSet) {
        char path[1024 + 260];
        std::snprintf(path, sizeof path, "%s\\%s", gPcWorkDir, name);
        f = kiv_fopen(path, kModes[mode]);
    }
    return f;
}

} // namespace

void CdSetDriveLetters(const char* letters)
{
    std::snprintf(gCdDriveLetters, sizeof gCdDriveLetters, "%s", letters ? letters : "");
}

void CdSetSyncRead(int syncRead)
{
    gCdSyncRead = syncRead ? 1 : 0;
}

void CdResetDataDirs()
{
    // An image kept open would be found again by its name alone, though it lies in a directory now forgotten.
    CdImage_Close();
    std::free(gCdSectorMap);
    gCdSectorMap = nullptr;
    gCdSectorMapCount = 0;
    gCdSectorMapSectors = 0;
    gCdDataDir1[0] = gCdDataDir2[0] = gCdDataDir3[0] = '\0';
}

// A null argument leaves that directory as it was. The negative result tells which one was too
// long; those before it stay set and scanned.
int CdSetDataDirs(const char* dir1, const char* dir2, const char* dir3)
{
    if (dir1 && !SetDir(gCdDataDir1, dir1)) {
        return -1;
    }
    if (dir2 && !SetDir(gCdDataDir2, dir2)) {
        return -2;
    }
    if (dir3 && !SetDir(gCdDataDir3, dir3)) {
        return -3;
    }
    return 0;
}

int CdScanDir(const char* dir)
{
    char pattern[kCdDataDirSize + 8];
    std::snprintf(pattern, sizeof pattern, "%s\\*.*", dir);
    kiv_finddata_t data;
    const intptr_t handle = kiv_findfirst(pattern, &data);
    if (handle == -1) {
        return -1;
    }
    int result = 0;
    do {
        if (data.attrib & KIV_A_SUBDIR) {
            // In a do-while loop this jumps to the condition, so the search still moves on to the
            // next entry.
            continue;
        }
        auto* grown =
            static_cast<CdFileEntry*>(std::realloc(gCdSectorMap, size_t(gCdSectorMapCount + 1) * sizeof(CdFileEntry)));
        if (!grown) {
            // A failed realloc leaves the old block valid, so the entries gathered so far are
            // kept.
            result = -1;
            break;
        }
        gCdSectorMap = grown;
        CdFileEntry& e = gCdSectorMap[gCdSectorMapCount++];
        CdLowerName(e.name, data.name, int(sizeof e.name));
        e.checksum = CdNameChecksum(e.name, int(std::strlen(e.name)));
        e.startSector = uint32_t(gCdSectorMapSectors);
        e.size = data.size;
        // Rounds up to whole sectors: 2,049 bytes take 2, and an empty file takes none, so the
        // next file shares its start sector. The sum is made in 64 bits so that adding 2,047 to a
        // large size can't wrap.
        gCdSectorMapSectors += int32_t((uint64_t(data.size) + kCdSectorSize - 1) / kCdSectorSize);
    } while (kiv_findnext(handle, &data) == 0);
    kiv_findclose(handle);
    return result;
}

// Adds the bytes as little-endian 16-bit words, an odd last byte counting as a low byte, then
// folds the carries in and inverts. The name "ab" gives 0x6261 and so 0x9D9E.
uint16_t CdNameChecksum(const void* bytes, int length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2) {
        sum += uint32_t(p[i]) | (uint32_t(p[i + 1]) << 8);
    }
    if (i < length) {
        sum += p[i];
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    // The first fold can itself carry: 0x1FFFF becomes 0x10000, and only this second fold brings
    // it to 1.
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

// A null name gives an empty string. With no room even for the terminator, out is left untouched.
void CdLowerName(char* out, const char* name, int outSize)
{
    if (outSize <= 0) {
        return;
    }
    int n = 0;
    for (; name && name[n] && name[n] != ';' && n < outSize - 1; ++n) {
        out[n] = char(std::tolower(static_cast<unsigned char>(name[n])));
    }
    out[n] = '\0';
}

// Sector 5000 becomes minute 3, second 6, sector 50: one whole minute of 4,500 plus the offset of
// 2, then 66 - 60 seconds, then the remainder of 75. The minute fits its byte up to sector
// 1,142,999.
CdPos* CdSectorToPos(int32_t sector, CdPos* out)
{
    const int32_t minute = sector / 4500;
    out->minute = uint8_t(minute + 2);
    out->second = uint8_t(sector / 75 - minute * 60);
    out->sector = uint8_t(sector % 75);
    out->pad = 0;
    return out;
}

int32_t CdPosToSector(const CdPos* pos)
{
    // Minutes below 2 count as 2, so the result can't be negative; position 0:00:00 gives sector
    // 0, the same as 2:00:00.
    const int32_t minute = pos->minute < 2 ? 2 : pos->minute;
    return minute * 4500 + pos->second * 75 + pos->sector - 9000;
}

// The name is ignored: a file is opened as an image of its own, so its data starts at sector 0.
CdPos* CdFilePos(CdPos* out, const char*)
{
    return CdSectorToPos(0, out);
}

// Returns 1 when the image is open, 0 when it wasn't found. Asking for the name already open
// returns at once and keeps the current sector, without going back to 0. Without search a failure
// leaves the previous image open; with search that image is closed first, so a failure leaves
// none.
int CdOpenImage(const char* name, int search)
{
    if (!name) {
        return 0;
    }
    if (gCdImage.file && SameNameIgnoringCase(gCdImage.name, name)) {
        return 1;
    }
    char fileName[260];
    CdLowerName(fileName, name[0] == '\\' ? name + 1 : name, int(sizeof fileName));
    SYS_File_t* f = nullptr;
    if (!search) {
        f = OpenIn(gCdDataDir1, fileName);
        if (!f) {
            return 0;
        }
        CdImage_Close();
    } else {
        CdImage_Close();
        f = OpenIn(gCdDataDir1, fileName);
        if (!f) {
            f = OpenIn(gCdDataDir2, fileName);
        }
        if (!f) {
            f = OpenIn(gCdDataDir3, fileName);
        }
        for (const char* letter = gCdDriveLetters; !f && *letter; ++letter) {
            // The drive that the second directory names was tried just above.
            if (std::toupper(static_cast<unsigned char>(*letter)) ==
                std::toupper(static_cast<unsigned char>(gCdDataDir2[0]))) {
                continue;
            }
            char dir[kCdDataDirSize];
            // Keeps the third directory's path and swaps its drive letter: "D:\DATA\" with letter
            // E is tried as "E:\DATA\".
            std::memcpy(dir, gCdDataDir3, sizeof dir);
            dir[0] = *letter;
            f = OpenIn(dir, fileName);
            if (f) {
                // Remembers the drive that worked, so the next search tries it through the second
                // directory before going through the letters.
                gCdDataDir2[0] = *letter;
            }
        }
        if (!f) {
            return 0;
        }
    }
    gCdImage.file = f;
    gCdImage.sector = 0;
    // Stored as the caller gave it, not in the lowered and trimmed form, because the check for an
    // image already open compares against the caller's name.
    std::snprintf(gCdImage.name, sizeof gCdImage.name, "%s", name);
    return 1;
}

void CdCloseImage()
{
    CdImage_Close();
}

int CdCommand(uint8_t command, const CdPos* pos, uint8_t*)
{
    if (command != kCdSetLocation || !pos) {
        return 0;
    }
    // The sector is changed only after the pending read has settled; the file itself is not moved
    // until CdReadSectors.
    CdImage_Complete();
    gCdImage.sector = CdPosToSector(pos);
    return 1;
}

// A result of 1 means the read was issued, not that it succeeded: wait with CdReadWait, then ask
// CdImageStatus. The buffer must stay valid until then. The sector moves on by count even if the
// read fails.
int CdReadSectors(int count, void* buffer, int)
{
    if (!gCdImage.file || !buffer || count <= 0) {
        return 0;
    }
    CdImage_Complete();
    CdImage_BeginRead(static_cast<uint8_t*>(buffer), uint32_t(count) * kCdSectorSize,
                      long(gCdImage.sector) * kCdSectorSize);
    gCdImage.sector += count;
    return 1;
}

int CdReadWait(int mode, uint8_t*)
{
    if (!gCdImage.file) {
        return -1;
    }
    if (mode == 0) {
        CdImage_Complete();
        return 0;
    }
    if (gCdImage.busy) {
        // The acquire load keeps the reads of status and buffer from being moved ahead of the
        // flag.
        if (gCdImage.file->busy.load(std::memory_order_acquire) == 0) {
            CdImage_Complete();
            return 0;
        }
        Sleep(0); // a poll yields, so a reader that runs only while the game waits gets its turn
        return 1;
    }
    return 0;
}

// Tells whether the image's first four bytes are repeated in the next four. It reads through the
// stream directly, so the pending read is settled first and the file position is put back
// afterwards. Fewer than 8 bytes give 0.
int CdCheckImage()
{
    if (!gCdImage.file) {
        return 0;
    }
    CdImage_Complete();
    FILE* stream = gCdImage.file->stream;
    const long at = std::ftell(stream);
    uint8_t first[8] = {};
    std::fseek(stream, 0, SEEK_SET);
    const size_t got = std::fread(first, 1, sizeof first, stream);
    std::fseek(stream, at, SEEK_SET);
    return got == sizeof first && std::memcmp(first, first + 4, 4) == 0;
}

// Moves only the host file's position. CdReadSectors seeks to its own stored sector, so this
// doesn't change where the next sector read begins.
int CdSeekImage(long offset, int origin)
{
    if (!gCdImage.file) {
        return -1;
    }
    CdImage_Complete();
    return SYS_FileSeek(gCdImage.file, offset, origin);
}

int32_t CdImageSectors()
{
    if (!gCdImage.file) {
        return 0;
    }
    CdImage_Complete();
    FILE* stream = gCdImage.file->stream;
    const long at = std::ftell(stream);
    std::fseek(stream, 0, SEEK_END);
    const long end = std::ftell(stream);
    std::fseek(stream, at, SEEK_SET);
    // A partial last sector counts as a whole one: 4,097 bytes are 3 sectors.
    return end <= 0 ? 0 : int32_t((end + kCdSectorSize - 1) / kCdSectorSize);
}

// While a read is pending this is still the earlier status, so call CdReadWait until it returns 0
// first.
int32_t CdImageStatus()
{
    return gCdImage.status;
}

int PCopen(const char* name, int mode, int)
{
    if (!name || mode < 0 || mode > 2) {
        return -1;
    }
    FILE* f = PcOpenName(name, mode);
    if (!f) {
        // The save files (".sav") may well be missing: no question for them.
        const size_t length = std::strlen(name);
        // Only the last letter is tested, so any name ending in "v" fails without a question.
        if (length == 0 || name[length - 1] == 'v' || name[length - 1] == 'V') {
            return -1;
        }
        SYS_ErrorBoxAlt("Error", -1, "PCopen() failed opening\n%s\nPlease locate the file", name);
        char title[300];
        std::snprintf(title, sizeof title, "Looking for \"%s\" or a substitute", name);
        char dir[1024] = {};
        char file[1024] = {};
        char path[1024] = {};
        // A filter list ends with an empty entry: the literal's own NUL ends "*.*", the written one the list.
        if (!SYS_LocateFile(title, ".", "*.*\0", dir, file, path, int(sizeof path))) {
            return -1;
        }
        // Changing the directory lets the bare file name open, and on the first successful PCopen
        // it also makes the chosen folder the one recorded below.
        if (kiv_chdir(dir) != 0) {
            return -1;
        }
        static const char* const kModes[] = {"rb", "wb", "r+b"};
        f = kiv_fopen(file, kModes[mode]);
        if (!f) {
            return -1;
        }
    }
    if (!gPcWorkDirSet && kiv_getcwd(gPcWorkDir, int(sizeof gPcWorkDir))) {
        gPcWorkDirSet = 1;
    }
    return PcSlot(f);
}

// Fails without asking the user and, unlike PCopen, doesn't record the working directory.
int PCopenRetry(const char* name, int mode)
{
    if (!name) {
        return -1;
    }
    FILE* f = PcOpenName(name, mode);
    return f ? PcSlot(f) : -1;
}

int PCcreateFile(const char* name)
{
    FILE* f = name ? kiv_fopen(name, "wb") : nullptr;
    return f ? PcSlot(f) : -1;
}

// Returns the new position, so offset 0 with origin 2 gives the file's length.
long PCseekFile(int handle, long offset, int origin)
{
    FILE* f = PcFile(handle);
    if (!f || origin < 0 || origin > 2) {
        return -1;
    }
    static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (std::fseek(f, offset, kOrigins[origin]) != 0) {
        return -1;
    }
    return std::ftell(f);
}

// A count below the one asked for, down to 0, is returned at the end of the file; -1 is for a bad
// handle, buffer or count.
int PCreadFile(int handle, void* buffer, int count)
{
    FILE* f = PcFile(handle);
    return f && buffer && count >= 0 ? int(std::fread(buffer, 1, size_t(count), f)) : -1;
}

int PCwriteFile(int handle, const void* buffer, int count)
{
    FILE* f = PcFile(handle);
    return f && buffer && count >= 0 ? int(std::fwrite(buffer, 1, size_t(count), f)) : -1;
}

int PCcloseFile(int handle)
{
    FILE* f = PcFile(handle);
    if (!f) {
        return -1;
    }
    // Frees the slot, so a later open may hand out the same handle number again.
    gPcFiles[handle - 3] = nullptr;
    return std::fclose(f);
}

// Returns 1 whether or not a file was deleted.
int SaveFileRemove(const char* name)
{
    DeleteFileA(name);
    return 1;
}

namespace {

SaveFileInfo* SaveFileFillInfo(SaveFileInfo* info, const kiv_finddata_t& data)
{
    std::snprintf(info->name, sizeof info->name, "%.19s", data.name);
    info->attributes = data.attrib;
    info->size = data.size;
    return info;
}

} // namespace

SaveFileInfo* SaveFileFindFirst(const char* pattern, SaveFileInfo* info)
{
    if (!info) {
        return nullptr;
    }
    kiv_finddata_t data;
    // The search handle stays in info between calls, and SaveFileFindNext closes it on reaching
    // the end. A null pattern leaves -1, which makes later calls stop at once.
    info->search = pattern ? kiv_findfirst(pattern, &data) : -1;
    if (info->search == -1) {
        return nullptr;
    }
    return SaveFileFillInfo(info, data);
}

SaveFileInfo* SaveFileFindNext(SaveFileInfo* info)
{
    if (!info || info->search == -1) {
        return nullptr;
    }
    kiv_finddata_t data;
    if (kiv_findnext(info->search, &data) != 0) {
        kiv_findclose(info->search);
        // Marks the search as over, so a further call doesn't use the closed handle.
        info->search = -1;
        return nullptr;
    }
    return SaveFileFillInfo(info, data);
}

// This and the calls below give fixed answers and touch no state, so they can't disturb an image
// or a pending read.
int CdStartup()
{
    return 1;
}

int CdSetOption(int)
{
    return 1;
}

int CdDriveStatus()
{
    return 0;
}

int CdSendCommand(int)
{
    return 0;
}

int SysReset()
{
    return 0;
}

int SysStop()
{
    return 0;
}

int SysSetOption(int)
{
    return 0;
}

void StFrameDone() {}
