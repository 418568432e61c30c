// First-fit allocator over one zeroed region; blocks are set up rarely (heap, buffers), never per pixel.
#include "PSXEmu/Arena.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <memory_resource>

namespace {

// Hands out blocks of one calloc'ed region as byte offsets, tracked by two maps keyed on offset.
// Arena_Alloc moves a range from the free map to the used map, and Arena_Free moves it back and
// merges it with its neighbours, so two free ranges never touch. Pointers and offsets convert by
// adding or subtracting the base. Nothing here takes a lock, so callers must serialise their
// calls.
struct ArenaState {
    uint8_t* base = nullptr;
    uint32_t size = 0;
    uint32_t inUse = 0;
    // The maps' nodes come back to this pool, so blocks made and freed as effects come and go reach no heap.
    std::pmr::unsynchronized_pool_resource nodes;
    // Declared after the pool so that the maps are destroyed first, while their nodes' memory
    // still exists.
    std::pmr::map<uint32_t, uint32_t> freeBlocks{&nodes}; // offset -> size, coalesced
    std::pmr::map<uint32_t, uint32_t> usedBlocks{&nodes}; // offset -> size
};

ArenaState gArenaState;
uint32_t gArenaGeneration = 0;

// The first bytes are never handed out so that offset 0 stays null.
constexpr uint32_t kArenaReserved = 16;

} // namespace

bool Arena_Init(uint32_t size)
{
    if (gArenaState.base) {
        return true;
    }
    if (size <= kArenaReserved) {
        return false;
    }
    gArenaState.base = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!gArenaState.base) {
        return false;
    }
    // Counted only once the region exists; shutdown leaves the count alone, so it tells successive
    // arenas apart.
    ++gArenaGeneration;
    gArenaState.size = size;
    gArenaState.inUse = 0;
    gArenaState.freeBlocks.clear();
    gArenaState.usedBlocks.clear();
    gArenaState.freeBlocks[kArenaReserved] = size - kArenaReserved;
    return true;
}

uint32_t Arena_Generation()
{
    return gArenaGeneration;
}

void Arena_Shutdown()
{
    std::free(gArenaState.base);
    gArenaState.base = nullptr;
    gArenaState.size = 0;
    gArenaState.inUse = 0;
    gArenaState.freeBlocks.clear();
    gArenaState.usedBlocks.clear();
    // Must follow both clears, since releasing the pool frees the memory that live nodes would
    // occupy.
    gArenaState.nodes.release();
}

ArenaAddr Arena_Alloc(uint32_t size, uint32_t align)
{
    if (!gArenaState.base && !Arena_Init()) {
        return 0;
    }
    if (align < 16 || (align & (align - 1)) != 0) {
        align = 16;
    }
    if (size == 0) {
        size = 1;
    }
    // Rounded in 64 bits so a size near 4 GB cannot wrap to a small block.
    const uint64_t want = (uint64_t(size) + 15) & ~uint64_t(15);
    for (auto it = gArenaState.freeBlocks.begin(); it != gArenaState.freeBlocks.end(); ++it) {
        const uint64_t start = it->first;
        const uint64_t end = start + it->second;
        // Aligns the offset, not the pointer. In a fresh arena, 100 bytes at alignment 64 give
        // start 16, aligned 64 and want 112; bytes 16 to 63 and everything from 176 stay free.
        const uint64_t aligned = (start + align - 1) & ~uint64_t(align - 1);
        if (aligned + want > end) {
            continue;
        }
        gArenaState.freeBlocks.erase(it);
        if (aligned > start) {
            gArenaState.freeBlocks[uint32_t(start)] = uint32_t(aligned - start);
        }
        if (aligned + want < end) {
            gArenaState.freeBlocks[uint32_t(aligned + want)] = uint32_t(end - aligned - want);
        }
        gArenaState.usedBlocks[uint32_t(aligned)] = uint32_t(want);
        gArenaState.inUse += uint32_t(want);
        return uint32_t(aligned);
    }
    return 0;
}

void Arena_Free(ArenaAddr addr)
{
    auto used = gArenaState.usedBlocks.find(addr);
    if (addr == 0 || used == gArenaState.usedBlocks.end()) {
        return;
    }
    uint32_t start = used->first;
    uint32_t size = used->second;
    gArenaState.usedBlocks.erase(used);
    gArenaState.inUse -= size;
    // The freed range is in neither map now, so this finds the first free range after it.
    auto next = gArenaState.freeBlocks.lower_bound(start);
    if (next != gArenaState.freeBlocks.end() && start + size == next->first) {
        size += next->second;
        next = gArenaState.freeBlocks.erase(next);
    }
    // After the erase, next is still the first free range past the block, so its predecessor is
    // the only one that can end at start.
    if (next != gArenaState.freeBlocks.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            prev->second += size;
            return;
        }
    }
    gArenaState.freeBlocks[start] = size;
}

uint32_t Arena_BlockSize(ArenaAddr addr)
{
    auto used = gArenaState.usedBlocks.find(addr);
    return used == gArenaState.usedBlocks.end() ? 0 : used->second;
}

void* Arena_Ptr(ArenaAddr addr)
{
    if (addr == 0 || addr >= gArenaState.size) {
        return nullptr;
    }
    return gArenaState.base + addr;
}

ArenaAddr Arena_AddrOf(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    if (!b || !gArenaState.base || b <= gArenaState.base || b >= gArenaState.base + gArenaState.size) {
        return 0;
    }
    return ArenaAddr(b - gArenaState.base);
}

bool Arena_Contains(ArenaAddr addr, uint32_t size)
{
    // The sum is 64-bit, so a large size cannot wrap past the check.
    return addr != 0 && uint64_t(addr) + size <= gArenaState.size;
}

uint32_t Arena_Size() { return gArenaState.size; }
uint32_t Arena_BytesInUse() { return gArenaState.inUse; }
