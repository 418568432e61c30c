// The one memory region behind every 32-bit address (resource heap, primitive and ordering-table buffers,
// decoded frames). An address is a byte offset into the arena; 0 is null.
#pragma once

#include <cstddef>
#include <cstdint>

using ArenaAddr = uint32_t;

inline constexpr uint32_t kArenaDefaultSize = 64u << 20;

// Reserves the arena (zeroed). Safe to call again: later calls keep the existing arena.
bool Arena_Init(uint32_t size = kArenaDefaultSize);
// Releases everything; the next Arena_Init starts afresh (tests).
void Arena_Shutdown();
// Counts the arenas made so far: a block kept across an Arena_Shutdown belongs to an older generation.
uint32_t Arena_Generation();

// A block of at least size bytes aligned to align (a power of two, at least 16); 0 when full.
ArenaAddr Arena_Alloc(uint32_t size, uint32_t align = 16);
// Gives a block back; 0 and unknown addresses are ignored.
void Arena_Free(ArenaAddr addr);
// Size of a live block, 0 if addr is not the start of one.
uint32_t Arena_BlockSize(ArenaAddr addr);

// Pointer to addr, null for 0 or an address outside the arena.
void* Arena_Ptr(ArenaAddr addr);
template <class T> T* Arena_As(ArenaAddr addr) { return static_cast<T*>(Arena_Ptr(addr)); }
// Address of a pointer into the arena, 0 for null or a pointer outside it.
ArenaAddr Arena_AddrOf(const void* p);
// True when [addr, addr + size) lies inside the arena and addr is not null.
bool Arena_Contains(ArenaAddr addr, uint32_t size);

uint32_t Arena_Size();
uint32_t Arena_BytesInUse();
