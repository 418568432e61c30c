// Fuzz target: a resource file read onto a heap block of whole sectors and split into resident chunks.
#include "engine/resources/ResourceHeap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Longer input is cut to this many sectors, 131,072 bytes, by the clamp and the copy below.
constexpr uint32_t kMaxSectors = 64;
constexpr uint32_t kSentinelSize = 64;

// Gets each chunk the split reports. The context is two addresses, low and high; the chunk's data
// address lies just past its header, so the header size is taken off before comparing, and the
// header's size field must cover at least the header itself.
void CheckChunk(ResourceHandle chunk, void* context)
{
    const auto* bounds = static_cast<const ArenaAddr*>(context);
    const ResourceHeader* h = ResourceHeap_GetHeader(chunk);
    const ArenaAddr start = chunk->data - kResourceHeaderSize;
    if (start < bounds[0] || h->size < kResourceHeaderSize || start + h->size > bounds[1]) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Arena_Init();
    if (!ready) {
        return 0;
    }
    ResourceHeap_Init();
    // Rounds up to whole sectors: 2,048 bytes give 1, 2,049 give 2, and empty input is raised from
    // 0 to 1.
    const uint32_t sectors = std::clamp<uint32_t>(uint32_t((size + 2047) / 2048), 1, kMaxSectors);
    ResourceHandle block = ResourceHeap_AllocBlock(sectors * 2048, kResourceFitFirst);
    if (block) {
        ResourceHeap_GetHeader(block)->type = kResourceTypePend; // reserved before anything else is fitted
    }
    ResourceHandle sentinel = ResourceHeap_Alloc(ResourceType_Make("Sent"), 1, kSentinelSize);
    if (!block || !sentinel) {
        std::abort();
    }
    std::memset(ResourceHeap_Data(sentinel), 0x5A, kSentinelSize);
    ResourceHeader* h = ResourceHeap_GetHeader(block);
    auto* at = reinterpret_cast<uint8_t*>(h);
    // This wipes the block's own header too, since the file image starts there: the first chunk
    // header comes from the input, and a short last sector ends in zeros.
    std::memset(at, 0, sectors * 2048);
    if (size) {
        std::memcpy(at, data, std::min<size_t>(size, sectors * 2048));
    }
    const ArenaAddr bounds[2] = {block->data - kResourceHeaderSize, sentinel->data - kResourceHeaderSize};
    ResourceHeap_SplitFileVisit(block, CheckChunk, const_cast<ArenaAddr*>(bounds));
    const uint8_t* s = ResourceHeap_Data(sentinel);
    // A changed byte here means something wrote past the block into its neighbour.
    for (uint32_t i = 0; i < kSentinelSize; ++i) {
        if (s[i] != 0x5A) {
            std::abort();
        }
    }
    if (!ResourceHeap_CheckIntegrity().empty()) {
        std::abort();
    }
    // The kept chunks behave as heap blocks: freed, compacted, and the heap stays whole.
    ResourceHeap_Find(ResourceType_Make("Anim"), 1, 1, 0);
    ResourceHeap_Release(sentinel);
    ResourceHeap_Compact(0);
    if (!ResourceHeap_CheckIntegrity().empty()) {
        std::abort();
    }
    return 0;
}
