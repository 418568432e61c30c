// Fuzz target: a level archive's directory sectors (after a u32 archive size in sectors) taken by the reader.
#include "PSXEmu/ByteReader.h"
#include "engine/resources/LvlArchive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Builds a resource block by hand in a freshly set up heap, overlays it with input bytes and has
// LvlArchive adopt it as its directory. After adoption each entry is read, looked up by its stored
// name and checked, and the archive is closed. Adopted or refused, the heap must end intact with
// nothing in use.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Arena_Init();
    if (!ready) {
        return 0;
    }
    ResourceHeap_Init();
    ByteReader r(data, size);
    const int32_t imageSectors = int32_t(r.U32() & 0xFFFFF);
    ResourceHandle block = ResourceHeap_AllocBlock(kLvlDirectorySize, kResourceFitFirst);
    if (!block) {
        std::abort();
    }
    ResourceHeader* h = ResourceHeap_GetHeader(block);
    // Saved first because the directory is laid over the block from its header on, so the memset
    // below wipes h->size.
    const uint32_t blockSize = h->size;
    h->type = kResourceTypePend;
    h->refCount = 1;
    auto* at = reinterpret_cast<uint8_t*>(h);
    std::memset(at, 0, kLvlDirectorySize);
    if (r.Remaining() > 0) {
        std::memcpy(at, r.Here(), std::min<size_t>(r.Remaining(), kLvlDirectorySize));
    }

    LvlArchive archive;
    if (archive.AdoptDirectory(block, blockSize, imageSectors)) {
        // kLvlEntriesOffset counts from the block's start, but ResourceHeap_Data points past the
        // header, hence the subtraction.
        const uint8_t* entries = ResourceHeap_Data(block) + (kLvlEntriesOffset - kResourceHeaderSize);
        for (uint32_t i = 0; i < kLvlMaxEntries; ++i) {
            LvlFileEntry stored;
            if (!LvlArchive_ReadEntry(entries, kLvlDirectorySize - kLvlEntriesOffset, i, &stored)) {
                std::abort();
            }
            LvlFileEntry found;
            if (archive.Find(stored.name, &found)) {
                archive.CheckEntry(found);
            }
        }
        archive.Find("STP01C25.CAM", nullptr);
        archive.Close();
    }
    if (!ResourceHeap_CheckIntegrity().empty() || gResourceHeapUsed != 0) {
        std::abort();
    }
    return 0;
}
