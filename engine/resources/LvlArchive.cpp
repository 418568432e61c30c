// Level archives: opening one as the current disc image, checking and searching its directory, reading files.
#include "engine/resources/LvlArchive.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBCD.h"
#include "engine/resources/ResourceLoader.h"
#include "platform/winapi_kernel.h"

// Defined here rather than with the loader so that archive reading stands on its own.
int16_t gResourceLoaderBusy = 0;
// LvlArchive_ReportDamagedFile adds one for each report; the code here does not set it back, so it
// covers every archive opened since the start.
int32_t gLvlArchiveDamagedFiles = 0;

LvlArchive gLvlArchive;
LvlArchive gSpareLvlArchive;

namespace {

// An error about an archive, with its file name.
void ReportArchive(const char* archive, const char* text)
{
    // A null or empty name leaves file empty, as when OpenAt has its directory refused, and the
    // message then starts with "level archive" instead.
    char file[64];
    LvlArchive_FileName(archive, file, sizeof file);
    char line[192];
    std::snprintf(line, sizeof line, "%s: %s", file[0] ? file : "level archive", text);
    Resource_ReportError("LvlArchive", line);
}

constexpr int kReadMode = 128;

// Seeks to sector and reads count sectors into dest, waiting for the read; 1 when it was done in full.
uint16_t ReadSectorsWaiting(int32_t sector, int32_t count, void* dest)
{
    CdPos pos;
    CdSectorToPos(sector, &pos);
    // The position must be set before the read starts, since CdReadSectors is given a count and a
    // destination but no sector.
    if (!CdCommand(kCdSetLocation, &pos, nullptr)) {
        return 0;
    }
    const int started = CdReadSectors(count, dest, kReadMode);
    // A read that did not start, a wait that ended in -1 and a non-zero image status all count as
    // failure. dest may then be partly overwritten, which is why callers that read onto a heap
    // header go through Refuse.
    if (!started || CdReadWait(0, nullptr) == -1 || CdImageStatus() != 0) {
        return 0;
    }
    return 1;
}

} // namespace

void LvlArchive_ReportDamagedFile(const char* source, const char* archive, const char* entry, const char* why)
{
    char line[192];
    // The precision stops at 12 characters, so a stored name that fills its whole field is printed
    // without needing a terminator.
    std::snprintf(line, sizeof line, "%.12s in %s: %s", entry ? entry : "",
                  archive && archive[0] ? archive : "the level archive", why);
    Resource_ReportError(source, line);
    ++gLvlArchiveDamagedFiles;
}

// Rebuilds the header before the release because a read may have left anything in it. The release
// subtracts size from the used count, so size must be the one the block was counted with. A
// refCount above 1 would only be decremented, and a type of Free would make the release return
// without giving the bytes back. Pend with one reference gets past both.
void LvlArchive_RefuseBlock(ResourceHandle block, uint32_t blockSize)
{
    ResourceHeader* h = ResourceHeap_GetHeader(block);
    h->size = blockSize;
    h->refCount = 1;
    h->flags = 0;
    h->type = kResourceTypePend;
    h->id = 0;
    ResourceHeap_Release(block);
}

namespace {

void Refuse(ResourceHandle block, uint32_t blockSize)
{
    LvlArchive_RefuseBlock(block, blockSize);
}

} // namespace

// The fields are read in the order of ResourceHeader: size at byte 0, refCount skipped, flags at
// 6, type at 8, id skipped, then the entry count at 16, the first word after the header.
const char* LvlArchive_CheckDirectory(const uint8_t* bytes, size_t size)
{
    ByteReader r(bytes, size);
    const uint32_t blockSize = r.U32();
    r.Skip(2);
    const uint16_t flags = r.U16();
    const uint32_t type = r.U32();
    r.Skip(4);
    const uint32_t count = r.U32();
    if (!r.Ok() || size < kLvlDirectorySize) {
        return "level archive shorter than its directory";
    }
    if (blockSize != kLvlDirectorySize) {
        return "level archive directory has the wrong size";
    }
    // These bytes stay in place as a live heap header. A type of Free would let the next
    // allocation hand the block out again, and HeaderOnly would make compaction move 16 bytes and
    // lose the entries.
    if (type == kResourceTypeFree || type == kResourceTypePend || type == kResourceTypeEnd ||
        (flags & ResourceFlag::HeaderOnly)) {
        return "level archive directory has a type or flags the heap reserves";
    }
    // With 425 entries of 24 bytes starting at 32 the table ends at byte 10,232, just inside the
    // 10,240 of the directory.
    if (count > kLvlMaxEntries) {
        return "level archive directory has too many entries";
    }
    return nullptr;
}

bool LvlArchive_ReadEntry(const uint8_t* entries, size_t size, uint32_t index, LvlFileEntry* out)
{
    ByteReader r(entries, size);
    // Entry 2 starts 48 bytes in. An index past the data fails here or at the Ok test below, and
    // out is then left untouched.
    if (!r.Skip(size_t(index) * kLvlEntrySize)) {
        return false;
    }
    char name[12];
    r.Bytes(name, sizeof name);
    const uint32_t sector = r.U32();
    const uint32_t count = r.U32();
    const uint32_t bytes = r.U32();
    if (!r.Ok()) {
        return false;
    }
    if (out) {
        std::memcpy(out->name, name, sizeof name);
        out->name[12] = '\0';
        out->sector = sector;
        out->sectorCount = count;
        out->byteSize = bytes;
    }
    return true;
}

void LvlArchive_FileName(const char* archive, char* out, size_t size)
{
    if (!out || size == 0) {
        return;
    }
    size_t n = 0;
    const char* at = archive && archive[0] == '\\' ? archive + 1 : archive;
    // The bound n + 1 < size keeps one byte for the terminator, so a long name is cut rather than
    // written past out.
    for (; at && *at && *at != ';' && n + 1 < size; ++at) {
        out[n++] = char(std::tolower(static_cast<unsigned char>(*at)));
    }
    out[n] = '\0';
}

// Reserves the heap block first, then opens the image and reads the directory straight onto the
// block. Each failure after the reservation gives the block back: by a plain release while the
// header is still the heap's own, through Refuse once a read may have overwritten it. The previous
// archive is closed in either case.
uint16_t LvlArchive::Open(const char* name)
{
    Close();
    notFound = false;
    ResourceHandle block = ResourceHeap_AllocBlock(kLvlDirectorySize, kResourceFitFirst);
    if (!block) {
        ReportArchive(name, "no room in the heap for the archive's directory");
        return 0;
    }
    ResourceHeader* h = ResourceHeap_GetHeader(block);
    // The block can be larger than asked for. A free block of 10,252 bytes would leave 12, too few
    // for a header, so it is handed out whole. The read overwrites this size, so it is kept here
    // for AdoptDirectory and Refuse.
    const uint32_t blockSize = h->size;
    // AllocBlock returns the block still typed Free. Without this type another allocation could
    // take it, and a release would leave its bytes in the used count.
    h->type = kResourceTypePend;
    h->refCount = 1;
    if (!CdOpenImage(name, 1)) {
        ReportArchive(name, "not found in the data directories");
        notFound = true;
        ResourceHeap_Release(block);
        return 0;
    }
    const int32_t sectors = CdImageSectors();
    if (sectors < int32_t(kLvlDirectorySectors)) {
        ReportArchive(name, "level archive shorter than its directory");
        ResourceHeap_Release(block);
        return 0;
    }
    // The directory sectors land on the block's header; the archive's first 16 bytes are its heap header.
    if (!ReadSectorsWaiting(0, kLvlDirectorySectors, h)) {
        ReportArchive(name, "level archive directory cannot be read");
        Refuse(block, blockSize);
        return 0;
    }
    if (!AdoptDirectory(block, blockSize, sectors, name)) {
        return 0;
    }
    LvlArchive_FileName(name, fileName, sizeof fileName);
    return 1;
}

uint16_t LvlArchive::AdoptDirectory(ResourceHandle block, uint32_t blockSize, int32_t sectors, const char* name)
{
    ResourceHeader* h = ResourceHeap_GetHeader(block);
    const char* error = LvlArchive_CheckDirectory(reinterpret_cast<const uint8_t*>(h), kLvlDirectorySize);
    if (error) {
        ReportArchive(name, error);
        Refuse(block, blockSize);
        return 0;
    }
    // The stored refCount is replaced as well, so that one Close frees the block. Type, id and the
    // remaining flags stay as the archive has them.
    h->size = blockSize; // the block may be a few bytes larger than the stored 10,240
    h->refCount = 1;
    directory = block;
    // Right for an image opened by name, whose directory is at sector 0. OpenAt sets its own base
    // after this call.
    baseSector = 0;
    imageSectors = sectors;
    return 1;
}

bool LvlArchive::Find(const char* name, LvlFileEntry* out) const
{
    if (!directory || !name) {
        return false;
    }
    const uint8_t* data = ResourceHeap_Data(directory);
    // The heap's data pointer is already past the 16-byte header, so the count is its first word
    // and the entries begin 16 bytes further on.
    const uint32_t count = LoadLE32(data);
    const uint8_t* entries = data + (kLvlEntriesOffset - kResourceHeaderSize);
    const size_t size = kLvlDirectorySize - kLvlEntriesOffset;
    for (uint32_t i = 0; i < count && i < kLvlMaxEntries; ++i) {
        LvlFileEntry e;
        if (!LvlArchive_ReadEntry(entries, size, i, &e)) {
            return false;
        }
        if (std::strncmp(e.name, name, 12) == 0) {
            if (out) {
                *out = e;
            }
            return true;
        }
    }
    return false;
}

const char* LvlArchive::CheckEntry(const LvlFileEntry& entry) const
{
    if (entry.sectorCount == 0) {
        return "level archive file has no sectors";
    }
    if (uint64_t(entry.sectorCount) * kCdSectorSize > kResourceHeapSize) {
        return "level archive file is larger than the resource heap";
    }
    // Added in 64 bits, so a sector number near the top of the 32-bit range cannot wrap round to a
    // small end and pass.
    const uint64_t end = uint64_t(entry.sector) + uint64_t(uint32_t(baseSector)) + entry.sectorCount;
    if (end > uint64_t(uint32_t(imageSectors))) {
        return "level archive file lies past the end of the archive";
    }
    return nullptr;
}

// Whole sectors are written, whatever byteSize says, so dest needs room for sectorCount sectors.
uint16_t LvlArchive::ReadFile(const LvlFileEntry* entry, void* dest)
{
    if (!entry || !dest) {
        return 0;
    }
    const char* error = CheckEntry(*entry);
    if (error) {
        LvlArchive_ReportDamagedFile("LvlArchive", fileName, entry->name, error);
        return 0;
    }
    if (!ReadSectorsWaiting(int32_t(entry->sector) + baseSector, int32_t(entry->sectorCount), dest)) {
        LvlArchive_ReportDamagedFile("LvlArchive", fileName, entry->name, "short read of a level archive file");
        return 0;
    }
    return 1;
}

uint16_t LvlArchive::ReadFileByName(const char* name, void* dest)
{
    LvlFileEntry e;
    return Find(name, &e) ? ReadFile(&e, dest) : 0;
}

int32_t LvlArchive::GetFileSector(const char* name) const
{
    LvlFileEntry e;
    return Find(name, &e) ? int32_t(e.sector) + baseSector : 0;
}

// Reads a directory that starts at sector of the image already open; no image is opened here.
// Entry sectors then count from that sector.
uint16_t LvlArchive::OpenAt(int32_t sector)
{
    Close();
    ResourceHandle block = ResourceHeap_AllocBlock(kLvlDirectorySize, kResourceFitFirst);
    if (!block) {
        return 0;
    }
    ResourceHeader* h = ResourceHeap_GetHeader(block);
    const uint32_t blockSize = h->size;
    h->type = kResourceTypePend;
    h->refCount = 1;
    // A few attempts, not for ever: without an image every read is refused.
    uint16_t read = 0;
    for (int attempt = 0; attempt < 20 && !read; ++attempt) {
        read = ReadSectorsWaiting(sector, kLvlDirectorySectors, h);
    }
    if (!read) {
        Resource_ReportError("LvlArchive", "level archive directory cannot be read");
        Refuse(block, blockSize);
        return 0;
    }
    if (!AdoptDirectory(block, blockSize, CdImageSectors(), nullptr)) {
        return 0;
    }
    // Must follow AdoptDirectory, which sets baseSector to 0.
    baseSector = sector;
    return read;
}

uint16_t LvlArchive::LoadFile(int32_t sector, const char* name)
{
    if (gResourceLoaderBusy) {
        return 0;
    }
    LvlFileEntry e;
    if (!gLvlArchive.Find(name, &e)) {
        return 0;
    }
    // The file is read onto a block of directory size, so it may take five sectors at most.
    if (e.sectorCount > kLvlDirectorySectors) {
        Resource_ReportError("LvlArchive", "file too large for the spare archive block");
        return 0;
    }
    Close();
    ResourceHandle block = ResourceHeap_AllocBlock(kLvlDirectorySize, kResourceFitFirst);
    if (!block) {
        return 0;
    }
    ResourceHeader* h = ResourceHeap_GetHeader(block);
    const uint32_t blockSize = h->size;
    h->type = kResourceTypePend;
    h->refCount = 1;
    const uint16_t read = gLvlArchive.ReadFile(&e, h);
    if (!read) {
        Refuse(block, blockSize);
        return 0;
    }
    // Turns the file's chunks into heap blocks. The first one keeps this handle and the space
    // behind the last one is freed. If no chunk is valid the block comes back typed Free, and the
    // test below then leaves directory null.
    ResourceHeap_SplitFileVisit(block, nullptr, nullptr);
    if (ResourceHeap_GetHeader(block)->type != kResourceTypeFree) {
        ResourceHeap_GetHeader(block)->refCount = 1;
        directory = block;
    }
    baseSector = sector;
    return read;
}

void LvlArchive::Close()
{
    if (!directory) {
        return;
    }
    // Drops one reference; the block is freed only if no one else holds another. Clearing
    // directory makes a second Close do nothing.
    ResourceHeap_Release(directory);
    directory = nullptr;
    fileName[0] = '\0';
}

void LvlArchive_StaticExit()
{
    gLvlArchive.Close();
}

void LvlArchive_StaticInit()
{
    kiv_atexit(LvlArchive_StaticExit);
}
