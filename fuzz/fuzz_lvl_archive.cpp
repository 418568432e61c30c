// Fuzz target for level archives read through the virtual disc: bytes 0-1 give how many of the directory's
// 10,240 bytes follow (the rest of the directory is zeros), and the bytes after them are the archive's files.
// The archive is opened, every entry looked up and the first ones read by entry, by name, as resource files
// and into the spare archive; a nested archive is opened at an entry's sector. The heap stays whole.
#include "PSXEmu/ByteReader.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceHeap.h"
#include "fuzz/DiscFuzz.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMaxReadEntries = 24;
constexpr uint32_t kMaxReadSectors = 16;

// Reads the entry into a block of its sectors that is given back at once.
void ReadIntoBlock(LvlArchive& archive, const LvlFileEntry& e)
{
    if (archive.CheckEntry(e) || e.sectorCount > kMaxReadSectors) {
        return;
    }
    ResourceHandle block = ResourceHeap_AllocBlock(e.sectorCount * kCdSectorSize, kResourceFitFirst);
    if (!block) {
        return;
    }
    ResourceHeader* h = ResourceHeap_GetHeader(block);
    const uint32_t blockSize = h->size;
    h->type = kResourceTypePend;
    archive.ReadFile(&e, h);
    // Another entry may share the name: it is read by name only when it fits the block too.
    LvlFileEntry byName;
    if (archive.Find(e.name, &byName) && !archive.CheckEntry(byName) && byName.sectorCount <= e.sectorCount) {
        archive.ReadFileByName(e.name, h);
    }
    // The file's bytes overwrote the header: it is made a block of ours again before it goes.
    LvlArchive_RefuseBlock(block, blockSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& dir = DiscFuzz_Dir("lvl");
    static const bool arena = Arena_Init();
    if (!arena || size < 2 || size > (1u << 20)) {
        return 0;
    }
    DiscFuzz_Host();
    ByteReader in(data, size);
    const size_t head = std::min<size_t>(in.U16(), kLvlDirectorySize);
    const size_t taken = std::min(head, in.Remaining());
    std::vector<uint8_t> image(kLvlDirectorySize + (in.Remaining() - taken), 0);
    std::memcpy(image.data(), in.Here(), taken);
    in.Skip(taken);
    if (in.Remaining() > 0) {
        std::memcpy(image.data() + kLvlDirectorySize, in.Here(), in.Remaining());
    }
    if (!DataKit_WriteFile(dir / "fuzz.lvl", image)) {
        std::abort();
    }

    ResourceHeap_Init();
    if (gLvlArchive.Open("\\FUZZ.LVL;1")) {
        const uint8_t* directory = ResourceHeap_Data(gLvlArchive.directory);
        const uint32_t count = std::min(LoadLE32(directory), kLvlMaxEntries);
        const uint8_t* entries = directory + (kLvlEntriesOffset - kResourceHeaderSize);
        for (uint32_t i = 0; i < count; ++i) {
            LvlFileEntry e;
            if (!LvlArchive_ReadEntry(entries, kLvlDirectorySize - kLvlEntriesOffset, i, &e)) {
                std::abort();
            }
            LvlFileEntry found;
            if (!gLvlArchive.Find(e.name, &found) || std::strncmp(found.name, e.name, 12) != 0) {
                std::abort(); // an entry's own name always finds an entry of that name
            }
            gLvlArchive.GetFileSector(e.name);
            if (i < kMaxReadEntries) {
                ReadIntoBlock(gLvlArchive, e);
                if (e.sectorCount <= kMaxReadSectors) {
                    ResourceHeap_LoadFile(e.name, nullptr);
                }
                gSpareLvlArchive.LoadFile(gLvlArchive.GetFileSector(e.name), e.name);
                gSpareLvlArchive.Close();
            }
        }
        if (count > 0) {
            LvlFileEntry first;
            LvlArchive_ReadEntry(entries, kLvlDirectorySize - kLvlEntriesOffset, 0, &first);
            LvlArchive nested;
            if (nested.OpenAt(int32_t(first.sector))) {
                nested.Find("FUZZ.BAN", nullptr);
                nested.Close();
            }
        }
        gLvlArchive.Close();
    }
    CdCloseImage();
    if (const std::string why = ResourceHeap_CheckIntegrity(); !why.empty()) {
        std::fprintf(stderr, "heap: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
