// Resource heap: first-fit and highest-fit blocks, reference counts, budgeted compaction and the file splitter.
#include "engine/resources/ResourceHeap.h"

#include <cstdio>
#include <cstring>

#include "POS/SYS.h"
#include "PSXEmu/ByteReader.h"
#include "engine/core/PtrArray.h"

// Manages one fixed stretch of the arena as a chain of blocks in address order, where each block
// starts with a 16-byte header and its handle node points just past it. Allocation walks the
// chain, joins free neighbours and splits what it takes; a release only marks the block free.
// Compaction slides used blocks down and updates their nodes, so callers keep handles and fetch
// addresses again. The file splitter turns a block that a file was read onto into one block per
// chunk. The used count must follow each change between free and used, and ResourceHeap_Init has
// to run before anything is allocated.
uint32_t gResourceHeapUsed = 0;
uint32_t gResourceHeapPeak = 0;
// Set by a failed allocation and cleared by the next compaction that runs, which then ignores its
// budget and works through the whole heap.
int16_t gResourceHeapAllocFailed = 0;
int16_t gResourceHeapLockCount = 0;

namespace {

// Each node is either in the block chain or in the free pool, and the two together must come to
// kResourceHandleCount.
ResourceHandleNode gHeapNodes[kResourceHandleCount];
ResourceHandleNode* gHeapFreeNodes = nullptr;
ResourceHandleNode* gHeapHead = nullptr;
ArenaAddr gHeapBase = 0;
uint8_t* gHeapBytes = nullptr;

ResourceHeader* HeaderAt(ArenaAddr headerAddr)
{
    return reinterpret_cast<ResourceHeader*>(gHeapBytes + (headerAddr - gHeapBase));
}

// Valid only for a node in the chain. A pool node has data 0, which would give an address outside
// the heap.
ResourceHeader* Hdr(const ResourceHandleNode* node)
{
    return HeaderAt(node->data - kResourceHeaderSize);
}

ArenaAddr HeapEnd()
{
    return gHeapBase + kResourceHeapSize;
}

// Leaves the used count alone; a caller that turns used bytes into free ones has to subtract them
// itself.
void WriteFreeHeader(ResourceHeader* h, uint32_t size)
{
    h->size = size;
    h->refCount = 0;
    h->flags = 0;
    h->type = kResourceTypeFree;
    h->id = 0;
}

void CountUsed(uint32_t size)
{
    gResourceHeapUsed += size;
    if (gResourceHeapUsed >= gResourceHeapPeak) {
        gResourceHeapPeak = gResourceHeapUsed;
    }
}

// Joins every free block that directly follows node into it.
void AbsorbFreeNeighbours(ResourceHandleNode* node)
{
    ResourceHeader* h = Hdr(node);
    while (node->next && Hdr(node->next)->type == kResourceTypeFree) {
        ResourceHandleNode* gone = node->next;
        h->size += Hdr(gone)->size;
        // The link has to be taken before ReturnHandle, which points gone->next into the pool; the
        // other way round the chain would run on into the free nodes.
        node->next = gone->next;
        ResourceHeap_ReturnHandle(gone);
    }
}

void MakeFree(ResourceHeader* h)
{
    if (h->type == kResourceTypeFree) {
        return; // already free: its size has left the used count before
    }
    h->type = kResourceTypeFree;
    h->flags = 0;
    h->refCount = 0;
    // The size stays in the header because the chain is still walked over this block. Joining it
    // with its neighbours waits for the next allocation or compaction.
    gResourceHeapUsed -= h->size;
}

ResourceHandle TypedAlloc(uint32_t type, uint32_t id, uint32_t payloadSize, int mode)
{
    // Tested before the header size is added, since a payload close to 4 GB would wrap to a tiny
    // total and succeed.
    if (payloadSize > kResourceHeapSize) {
        gResourceHeapAllocFailed = 1;
        return nullptr;
    }
    const uint32_t total = payloadSize + kResourceHeaderSize;
    ResourceHandle h = ResourceHeap_AllocBlock(total, mode);
    if (!h) {
        // Budget 0 asks for a full pass. While compaction is locked this does nothing, and the
        // second attempt normally fails like the first.
        ResourceHeap_Compact(0);
        h = ResourceHeap_AllocBlock(total, mode);
        if (!h) {
            return nullptr;
        }
    }
    ResourceHeader* hdr = Hdr(h);
    hdr->type = type;
    hdr->id = id;
    hdr->refCount = 1;
    // Blocks placed at the top are locked, so later compactions do not slide them down into the
    // lower part.
    hdr->flags = mode == kResourceFitHighest ? uint16_t(ResourceFlag::Locked) : uint16_t(0);
    return h;
}

} // namespace

void ResourceHeap_Init()
{
    // The heap's block is taken again from an arena made after the one it came from.
    static uint32_t heapGeneration = 0;
    if (!gHeapBase || heapGeneration != Arena_Generation()) {
        gHeapBase = Arena_Alloc(kResourceHeapSize, 16);
        gHeapBytes = Arena_As<uint8_t>(gHeapBase);
        heapGeneration = Arena_Generation();
    }
    gResourceHeapUsed = 0;
    gResourceHeapPeak = 0;
    gResourceHeapAllocFailed = 0;
    gResourceHeapLockCount = 0;
    gHeapHead = nullptr;
    gHeapFreeNodes = nullptr;
    if (!gHeapBytes) {
        return; // no arena: every allocation fails
    }
    // The heap starts as a single free block on node 0. Every handle given out before a new Init
    // is void, since all nodes are reset here.
    WriteFreeHeader(HeaderAt(gHeapBase), kResourceHeapSize);
    gHeapNodes[0].data = gHeapBase + kResourceHeaderSize;
    gHeapNodes[0].next = nullptr;
    gHeapHead = &gHeapNodes[0];
    for (int i = 1; i < kResourceHandleCount; ++i) {
        gHeapNodes[i].data = 0;
        gHeapNodes[i].next = i + 1 < kResourceHandleCount ? &gHeapNodes[i + 1] : nullptr;
    }
    gHeapFreeNodes = &gHeapNodes[1];
}

ResourceHandle ResourceHeap_TakeHandle()
{
    ResourceHandle n = gHeapFreeNodes;
    if (n) {
        gHeapFreeNodes = n->next;
        n->next = nullptr;
    }
    return n;
}

// Data 0 marks a pooled node: the integrity check expects it, and a release through such a node
// does nothing.
void ResourceHeap_ReturnHandle(ResourceHandle handle)
{
    if (!handle) {
        return;
    }
    handle->data = 0;
    handle->next = gHeapFreeNodes;
    gHeapFreeNodes = handle;
}

// Returns the block counted as used but still typed Free with no references. The caller must set
// type and refCount before the next heap call, or the same block can be joined or handed out
// again. First fit takes the lowest block that is large enough; highest fit takes the upper end of
// the last one.
ResourceHandle ResourceHeap_AllocBlock(uint32_t totalSize, int fitMode)
{
    if (totalSize == 0 || totalSize > kResourceHeapSize) {
        gResourceHeapAllocFailed = 1;
        return nullptr;
    }
    // Every block has room for its header, so a split never leaves a block smaller than one.
    const uint32_t want = totalSize < kResourceHeaderSize ? kResourceHeaderSize : (totalSize + 3) & ~3u;
    ResourceHandle candidate = nullptr;
    for (ResourceHandle n = gHeapHead; n; n = n->next) {
        ResourceHeader* h = Hdr(n);
        if (h->type != kResourceTypeFree) {
            continue;
        }
        // Joined before the size test, so two free neighbours of 32 and 48 bytes can serve a
        // request for 64.
        AbsorbFreeNeighbours(n);
        if (h->size < want) {
            continue;
        }
        if (fitMode != kResourceFitHighest) {
            ResourceHeap_SplitBlock(n, want);
            // Counts the size the block really has, which exceeds want when the split was not
            // possible.
            CountUsed(h->size);
            return n;
        }
        // Overwritten by each later fit. The chain is in address order, so the last one kept is
        // the highest.
        candidate = n;
    }
    if (!candidate) {
        gResourceHeapAllocFailed = 1;
        return nullptr;
    }
    ResourceHeader* ch = Hdr(candidate);
    const uint32_t whole = ch->size;
    if (whole - want >= kResourceHeaderSize) {
        // Keeps the lower part free and gives out the tail: with 100 bytes free and 40 wanted, the
        // first 60 stay and the new node covers the last 40. If no node was left the size is
        // unchanged, and the whole block is given out.
        ResourceHeap_SplitBlock(candidate, whole - want);
        if (ch->size != whole) {
            candidate = candidate->next; // the upper part, at the top end of the free space
        }
    }
    CountUsed(Hdr(candidate)->size);
    return candidate;
}

ResourceHandle ResourceHeap_SplitBlock(ResourceHandle handle, uint32_t keepSize)
{
    if (!handle) {
        return handle;
    }
    ResourceHeader* h = Hdr(handle);
    // Refuses any cut that would leave either part without room for its own 16-byte header.
    if (keepSize < kResourceHeaderSize || keepSize >= h->size || h->size - keepSize < kResourceHeaderSize) {
        return handle;
    }
    ResourceHandle tail = ResourceHeap_TakeHandle();
    if (!tail) {
        return handle; // pool empty: the block keeps its whole size
    }
    const uint32_t rest = h->size - keepSize;
    // Data lies 16 bytes into a block, so adding keepSize gives the same point in the tail. This
    // must be set before Hdr(tail) is used below.
    tail->data = handle->data + keepSize;
    tail->next = handle->next;
    handle->next = tail;
    WriteFreeHeader(Hdr(tail), rest);
    h->size = keepSize;
    return handle;
}

ResourceHandle ResourceHeap_Alloc(uint32_t type, uint32_t id, uint32_t payloadSize)
{
    return TypedAlloc(type, id, payloadSize, kResourceFitFirst);
}

ResourceHandle ResourceHeap_AllocHigh(uint32_t type, uint32_t id, uint32_t payloadSize)
{
    return TypedAlloc(type, id, payloadSize, kResourceFitHighest);
}

ResourceHandle ResourceHeap_Find(uint32_t type, uint32_t id, int16_t addRef, int16_t lock)
{
    for (ResourceHandle n = gHeapHead; n; n = n->next) {
        ResourceHeader* h = Hdr(n);
        if (h->type == type && h->id == id) {
            if (addRef) {
                ++h->refCount;
            }
            if (lock) {
                h->flags |= ResourceFlag::Locked;
            }
            return n;
        }
    }
    return nullptr;
}

void ResourceHeap_AddRef(ResourceHandle handle)
{
    if (handle) {
        ++Hdr(handle)->refCount;
    }
}

int16_t ResourceHeap_Release(ResourceHandle handle)
{
    return ResourceHeap_ReleaseData(handle ? handle->data : 0);
}

// Returns 1 when the block is free afterwards or data is 0, and 0 when references remain or the
// address is outside the heap. Only the range is tested, so data must be the start of a block's
// contents.
int16_t ResourceHeap_ReleaseData(ArenaAddr data)
{
    if (!data) {
        return 1;
    }
    if (!gHeapBytes || data < gHeapBase + kResourceHeaderSize || data >= HeapEnd()) {
        return 0;
    }
    ResourceHeader* h = HeaderAt(data - kResourceHeaderSize);
    if (h->refCount > 1) {
        --h->refCount;
        return 0;
    }
    MakeFree(h);
    return 1;
}

ResourceHeader* ResourceHeap_GetHeader(ResourceHandle handle)
{
    return handle ? Hdr(handle) : nullptr;
}

ResourceHeader* ResourceHeap_SetFlags(ResourceHandle handle, uint16_t bits)
{
    ResourceHeader* h = ResourceHeap_GetHeader(handle);
    if (h) {
        h->flags |= bits;
    }
    return h;
}

ResourceHeader* ResourceHeap_ClearFlags(ResourceHandle handle, uint16_t bits)
{
    ResourceHeader* h = ResourceHeap_GetHeader(handle);
    if (h) {
        h->flags &= uint16_t(~bits);
    }
    return h;
}

ResourceHandle ResourceHeap_FindFirstOfType(uint32_t type)
{
    for (ResourceHandle n = gHeapHead; n; n = n->next) {
        if (Hdr(n)->type == type) {
            return n;
        }
    }
    return nullptr;
}

ResourceHandle ResourceHeap_FindNextOfType(ResourceHandle handle)
{
    if (!handle) {
        return nullptr;
    }
    // The type is read from the block itself, so take the next handle before freeing this one;
    // once freed, the search would look for free blocks.
    const uint32_t type = Hdr(handle)->type;
    for (ResourceHandle n = handle->next; n; n = n->next) {
        if (Hdr(n)->type == type) {
            return n;
        }
    }
    return nullptr;
}

void ResourceHeap_FreeAllOfType(uint32_t type)
{
    if (type == kResourceTypeFree) {
        return;
    }
    for (ResourceHandle n = gHeapHead; n; n = n->next) {
        ResourceHeader* h = Hdr(n);
        // Neither the reference count nor the Locked flag holds a block back here, so handles to
        // it that others still keep go stale.
        if (h->type == type && !(h->flags & ResourceFlag::KeepOnFreeByType)) {
            MakeFree(h);
        }
    }
}

// Moves free space upwards by swapping each free block with the used block after it. Budget is the
// number of bytes that may be copied in this call; 0, or an allocation that failed before, means
// no practical limit. Handles stay valid, but data pointers into moved blocks do not.
void ResourceHeap_Compact(uint32_t budget)
{
    if (gResourceHeapLockCount != 0) {
        return;
    }
    if (gResourceHeapAllocFailed || budget == 0) {
        budget = kResourceHeapSize;
        gResourceHeapAllocFailed = 0;
    }
    uint32_t remaining = budget;
    ResourceHandle prev = nullptr;
    ResourceHandle cur = gHeapHead;
    while (cur) {
        ResourceHeader* h = Hdr(cur);
        if (h->type != kResourceTypeFree) {
            prev = cur;
            cur = cur->next;
            continue;
        }
        ResourceHandle next = cur->next;
        if (!next) {
            break;
        }
        ResourceHeader* nh = Hdr(next);
        if (nh->type == kResourceTypeFree) {
            h->size += nh->size;
            cur->next = next->next;
            ResourceHeap_ReturnHandle(next);
            continue;
        }
        const uint32_t move = (nh->flags & ResourceFlag::HeaderOnly) ? kResourceHeaderSize : nh->size;
        // The gap stays below a block that is locked or too large for the remaining budget, and
        // the walk goes on above it, where a smaller block may still be moved.
        if ((nh->flags & ResourceFlag::Locked) || move > remaining) {
            prev = cur;
            cur = next;
            continue;
        }
        remaining -= move;
        // Both sizes are read before the copy, which overwrites the free header and may overwrite
        // the moved block's old one.
        const uint32_t freeSize = h->size;
        const uint32_t movedSize = nh->size;
        uint8_t* dst = reinterpret_cast<uint8_t*>(h);
        // Source and destination overlap whenever the gap is smaller than the block. With 32 free
        // bytes at offset 0 and a 100-byte block at 32, the block ends up at 0 and the free header
        // is written at 100.
        std::memmove(dst, nh, move);
        WriteFreeHeader(reinterpret_cast<ResourceHeader*>(dst + movedSize), freeSize);
        // The moved block's node now comes first and points at the moved data; the free node follows it.
        ResourceHandle after = next->next;
        // Takes the free node's address before the next line advances it. The free node stays
        // current, so it can join or pass the block that follows.
        next->data = cur->data;
        cur->data = cur->data + movedSize;
        if (prev) {
            prev->next = next;
        } else {
            gHeapHead = next;
        }
        next->next = cur;
        cur->next = after;
        prev = next;
    }
}

// Locks nest, and each needs its own unlock. While the count is not zero no block moves, so data
// pointers hold, but allocations also go without their compaction retry.
void ResourceHeap_LockCompaction()
{
    ++gResourceHeapLockCount;
}

void ResourceHeap_UnlockCompaction()
{
    --gResourceHeapLockCount;
}

bool ResourceHeap_IsCompactionLocked()
{
    return gResourceHeapLockCount > 0;
}

uint32_t ResourceHeap_Checksum()
{
    uint32_t sum = 0;
    if (!gHeapBytes) {
        return 0;
    }
    for (uint32_t page = 0; page < kResourceHeapSize / kResourceHeapPageSize; ++page) {
        // Only the first four bytes of each page are sampled, so a change elsewhere in a page does
        // not show.
        sum ^= LoadLE32(gHeapBytes + page * kResourceHeapPageSize);
    }
    return sum;
}

int32_t ResourceId_FromName(const char* name)
{
    uint32_t value = 0;
    if (!name) {
        return 0;
    }
    for (int i = 0; i < 8 && name[i] != '\0' && name[i] != '.'; ++i) {
        const char c = name[i];
        int32_t add;
        if (c >= '0' && c <= '9') {
            // A leading 0 counts as 9 so that it is not lost: "01" gives 91 while "1" gives 1.
            add = (i == 0 && c == '0') ? 9 : c - '0';
        } else if (c >= 'a' && c <= 'z') {
            // Subtracting 32 gives a small letter the value of its capital: 'a' becomes 65 and
            // adds 5, as 'A' does. Different names can share an id, since 'K' (75) adds 5 too.
            add = (c - 32) % 10;
        } else {
            add = int32_t(int8_t(c)) % 10; // C++ remainder takes the sign of the code
        }
        value = value * 10u + uint32_t(add);
    }
    return int32_t(value);
}

namespace {

// Gives the bytes from pos to limit to the last kept chunk (no room or no node for a free block there).
void GiveSlack(ResourceHandle last, ArenaAddr pos, ArenaAddr limit)
{
    Hdr(last)->size += limit - pos;
    gResourceHeapUsed += limit - pos;
}

} // namespace

// Expects a block that is still counted as used in full, with file bytes lying from its header on.
// Walks the chunk headers, gives each valid chunk a node in the chain and frees what is left over.
// Returns the number of chunks kept; their refCount and flags stay as the file has them.
int ResourceHeap_SplitFileVisit(ResourceHandle block, void (*onChunk)(ResourceHandle, void*), void* context)
{
    if (!block || !gHeapBytes) {
        return 0;
    }
    // The read block reaches up to the next block of the chain, whatever its first header now says.
    const ArenaAddr start = block->data - kResourceHeaderSize;
    const ArenaAddr limit = block->next ? block->next->data - kResourceHeaderSize : HeapEnd();
    // The block was counted at its reserved size; each chunk kept is counted again below.
    gResourceHeapUsed -= limit - start;
    ResourceHandle last = nullptr;
    ArenaAddr pos = start;
    int kept = 0;
    while (pos < limit) {
        ByteReader r(gHeapBytes + (pos - gHeapBase), limit - pos);
        const uint32_t size = r.U32();
        r.Skip(4);
        const uint32_t type = r.U32();
        const bool headerThere = r.Ok();
        // The lower limit on size also makes sure that pos advances, and the last test keeps a
        // chunk from reaching into the next block.
        const bool valid = headerThere && type != kResourceTypeEnd && type != kResourceTypePend &&
                           type != kResourceTypeFree && size >= kResourceHeaderSize && size % 4 == 0 &&
                           size < kResourceHeapSize && size <= limit - pos;
        if (!valid) {
            // An end marker, a Pend type, a zero size or too few bytes for a header end the file
            // quietly. Anything else is reported, and the chunks before it are kept.
            if (headerThere && type != kResourceTypeEnd && type != kResourceTypePend && size != 0) {
                char text[96];
                std::snprintf(text, sizeof text, "bad chunk header at byte %u of a resource file",
                              unsigned(pos - start));
                Resource_ReportError("ResourceHeap", text);
            }
            break;
        }
        // The first chunk reuses the caller's node, so the handle passed in stays good; later
        // chunks are linked behind it in file order.
        ResourceHandle node = block;
        if (last) {
            node = ResourceHeap_TakeHandle();
            if (!node) {
                Resource_ReportError("ResourceHeap", "no handle left for a chunk of a resource file");
                break;
            }
            node->data = pos + kResourceHeaderSize;
            node->next = last->next;
            last->next = node;
        }
        last = node;
        CountUsed(size);
        ++kept;
        if (onChunk) {
            // The callback must not cause a compaction: the bytes after this chunk belong to no
            // node yet, and pos and limit would no longer match the data.
            onChunk(node, context);
        }
        pos += size;
    }
    if (pos == limit) {
        return kept;
    }
    if (!last) {
        WriteFreeHeader(HeaderAt(start), limit - start); // nothing valid: the whole block is free again
        return kept;
    }
    // In a block of 10,240 bytes, chunks of 6,000 and 4,000 leave 240, which become a free block.
    // Chunks adding up to 10,232 leave only 8, too few for a header, so the last chunk grows by
    // them.
    ResourceHandle freeNode = limit - pos >= kResourceHeaderSize ? ResourceHeap_TakeHandle() : nullptr;
    if (!freeNode) {
        GiveSlack(last, pos, limit);
        return kept;
    }
    freeNode->data = pos + kResourceHeaderSize;
    freeNode->next = last->next;
    last->next = freeNode;
    WriteFreeHeader(HeaderAt(pos), limit - pos);
    return kept;
}

namespace {

void PushChunk(ResourceHandle chunk, void* context)
{
    static_cast<PtrArray*>(context)->Push(chunk);
}

} // namespace

int ResourceHeap_SplitFile(ResourceHandle block, PtrArray* out)
{
    return ResourceHeap_SplitFileVisit(block, out ? PushChunk : nullptr, out);
}

// The address holds only until the next compaction that moves the block.
uint8_t* ResourceHeap_Data(ResourceHandle handle)
{
    return handle && gHeapBytes ? gHeapBytes + (handle->data - gHeapBase) : nullptr;
}

ArenaAddr ResourceHeap_Base()
{
    return gHeapBase;
}

int ResourceHeap_FreeHandleCount()
{
    int n = 0;
    // The limit on n ends the count even if the list has come to loop.
    for (ResourceHandle f = gHeapFreeNodes; f && n <= kResourceHandleCount; f = f->next) {
        ++n;
    }
    return n;
}

// Returns an empty string when all is consistent, else the first problem found. It also reports a
// used-count mismatch between AllocBlock and the moment its caller sets the type, as the block is
// counted by then but still typed Free.
std::string ResourceHeap_CheckIntegrity()
{
    if (!gHeapBytes || !gHeapHead) {
        return "heap not initialised";
    }
    bool seen[kResourceHandleCount] = {};
    auto mark = [&](ResourceHandle n) -> bool {
        const ptrdiff_t i = n - gHeapNodes;
        if (i < 0 || i >= kResourceHandleCount || seen[i]) {
            return false;
        }
        seen[i] = true;
        return true;
    };
    char text[160];
    ArenaAddr pos = gHeapBase;
    uint64_t used = 0;
    int nodes = 0;
    for (ResourceHandle n = gHeapHead; n; n = n->next) {
        if (!mark(n)) {
            return "a chain node is foreign or appears twice";
        }
        ++nodes;
        // Blocks must follow each other without a gap, so each node has to point exactly 16 bytes
        // past the end of the block before it.
        if (n->data != pos + kResourceHeaderSize) {
            std::snprintf(text, sizeof text, "node %d points at %u, expected %u", nodes, unsigned(n->data),
                          unsigned(pos + kResourceHeaderSize));
            return text;
        }
        const ResourceHeader* h = Hdr(n);
        if (h->size < kResourceHeaderSize || h->size % 4 != 0 || h->size > HeapEnd() - pos) {
            std::snprintf(text, sizeof text, "block %d at heap offset %u has bad size %u", nodes,
                          unsigned(pos - gHeapBase), unsigned(h->size));
            return text;
        }
        if (h->type == kResourceTypeEnd) {
            return "an end marker is a live block";
        }
        if (h->type != kResourceTypeFree) {
            used += h->size;
        }
        pos += h->size;
    }
    if (pos != HeapEnd()) {
        std::snprintf(text, sizeof text, "blocks end at heap offset %u", unsigned(pos - gHeapBase));
        return text;
    }
    int pooled = 0;
    for (ResourceHandle f = gHeapFreeNodes; f; f = f->next) {
        // Uses the same seen table as the chain walk, so a node that is in both lists is found as
        // well.
        if (!mark(f)) {
            return "a pool node is foreign or appears twice";
        }
        if (f->data != 0) {
            return "a pool node still points at data";
        }
        ++pooled;
    }
    if (nodes + pooled != kResourceHandleCount) {
        return "handle nodes lost";
    }
    if (used != gResourceHeapUsed) {
        std::snprintf(text, sizeof text, "used count %u, blocks in use %llu", unsigned(gResourceHeapUsed),
                      static_cast<unsigned long long>(used));
        return text;
    }
    if (gResourceHeapPeak < gResourceHeapUsed) {
        return "peak below used count";
    }
    return {};
}

void Resource_ReportError(const char* source, const char* text)
{
    SYS_ErrorPush(source, 0, -1, text);
}

const char* Resource_LastError()
{
    const int n = SYS_ErrorStack.count;
    return n > 0 ? SYS_ErrorStack.entries[n - 1].text : "";
}

int Resource_ErrorCount()
{
    return SYS_ErrorStack.count;
}
