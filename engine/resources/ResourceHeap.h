// The resource heap: one fixed arena block of typed, reference-counted blocks reached through movable handles.
#pragma once

#include <cstdint>
#include <string>

#include "PSXEmu/Arena.h"
#include "engine/resources/ResourceHeader.h"

class PtrArray;

inline constexpr uint32_t kResourceHeapSize = 5120000;
inline constexpr uint32_t kResourceHeapPageSize = 4096;
inline constexpr int kResourceHandleCount = 375;

// A handle node: the block's data address (an arena address, 16 bytes past its header) and the next node
// in address order. Code that keeps a handle re-reads the data address after anything that can compact.
struct ResourceHandleNode
{
    ArenaAddr data;
    ResourceHandleNode* next;
};
using ResourceHandle = ResourceHandleNode*;

extern uint32_t gResourceHeapUsed;
extern uint32_t gResourceHeapPeak;
extern int16_t gResourceHeapAllocFailed;
extern int16_t gResourceHeapLockCount;

// Fit modes of ResourceHeap_AllocBlock.
inline constexpr int kResourceFitFirst = 0;
inline constexpr int kResourceFitHighest = 2;

void ResourceHeap_Init();
ResourceHandle ResourceHeap_Alloc(uint32_t type, uint32_t id, uint32_t payloadSize);
ResourceHandle ResourceHeap_AllocHigh(uint32_t type, uint32_t id, uint32_t payloadSize);
// The fitter: the block comes back with its header still typed 'Free'; the caller types it at once.
ResourceHandle ResourceHeap_AllocBlock(uint32_t totalSize, int fitMode);
ResourceHandle ResourceHeap_SplitBlock(ResourceHandle handle, uint32_t keepSize);
ResourceHandle ResourceHeap_Find(uint32_t type, uint32_t id, int16_t addRef, int16_t lock);
void ResourceHeap_AddRef(ResourceHandle handle);
int16_t ResourceHeap_Release(ResourceHandle handle);
int16_t ResourceHeap_ReleaseData(ArenaAddr data);
ResourceHeader* ResourceHeap_GetHeader(ResourceHandle handle);
ResourceHeader* ResourceHeap_SetFlags(ResourceHandle handle, uint16_t bits);
ResourceHeader* ResourceHeap_ClearFlags(ResourceHandle handle, uint16_t bits);
ResourceHandle ResourceHeap_FindFirstOfType(uint32_t type);
ResourceHandle ResourceHeap_FindNextOfType(ResourceHandle handle);
void ResourceHeap_FreeAllOfType(uint32_t type);
void ResourceHeap_Compact(uint32_t budget);
void ResourceHeap_LockCompaction();
void ResourceHeap_UnlockCompaction();
bool ResourceHeap_IsCompactionLocked();
uint32_t ResourceHeap_Checksum();
int32_t ResourceId_FromName(const char* name);

// Handle pool: null when empty.
ResourceHandle ResourceHeap_TakeHandle();
void ResourceHeap_ReturnHandle(ResourceHandle handle);

// Splits a block that a resource file was read onto into one resident block per chunk (pushed on out when
// given). Every chunk header is checked against the bytes of the block; the first bad one ends the file
// and everything from it to the next heap block becomes free. Returns the number of chunks kept.
int ResourceHeap_SplitFile(ResourceHandle block, PtrArray* out);
// The same walk, calling onChunk (when given) for every chunk kept.
int ResourceHeap_SplitFileVisit(ResourceHandle block, void (*onChunk)(ResourceHandle, void*), void* context);
// Reads a whole file of the open level archive and waits for it; 1 when it was read and split.
int16_t ResourceHeap_LoadFile(const char* fileName, PtrArray* out);
// Callback of a load request, given the request's user value (pointer-wide so that it can carry an object).
using ResourceLoadCallback = void (*)(uintptr_t userValue);
int16_t ResourceHeap_LoadFileAsync(const char* fileName, ResourceLoadCallback callback, uintptr_t userValue,
                                   PtrArray* out);

// Pointer to a block's data (null for a null handle).
uint8_t* ResourceHeap_Data(ResourceHandle handle);
// Arena address of the first byte of the heap region, and the number of handles left in the pool.
ArenaAddr ResourceHeap_Base();
int ResourceHeap_FreeHandleCount();
// Walks the whole heap and returns an empty text when the chain, the pool and the used count agree,
// else what is wrong. Tests call it after every step that touches the heap.
std::string ResourceHeap_CheckIntegrity();

// Errors found in resource data go on the system layer's error stack (source: a constant text). The newest
// text and the number of entries on the stack can be read back.
void Resource_ReportError(const char* source, const char* text);
const char* Resource_LastError();
int Resource_ErrorCount();
