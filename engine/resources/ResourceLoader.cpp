// Resource loader: the request queue with its merges and cancels, the read state machine, delivery, the disc
// prompt, and the whole-file load helpers.
#include "engine/resources/ResourceLoader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "POS/SYS.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/resources/LvlArchive.h"
#include "engine/core/ObjectFlag.h"
#include "engine/core/ObjectType.h"
#include "engine/resources/ResourceLoaderCalls.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_mm.h"

// Null while there is no loader; both whole-file helpers at the end test it and then return 0
// without queuing anything.
ResourceLoader* gResourceLoader = nullptr;
int32_t gLoadWaitFrames = 0;
int16_t gLoadingIconShown = 0;

namespace {

constexpr uint32_t kReserveCompactBudget = 200000;
constexpr uint32_t kPromptCompactBudget = 500000;
// Both tests let 20 failures pass, so the prompt comes on the 21st, after which the count starts
// again from zero.
constexpr int kSeekAttemptsBeforePrompt = 20;
constexpr int kLoadingIconFrames = 180;
constexpr int kReadMode = 128;
constexpr int kVkReturn = 13;
constexpr int kVkEscape = 27;
constexpr DWORD kPromptPollMs = 10;

// Returns a copy with its terminator that the queue entry owns and FreeEntry deletes, so callers
// may drop their own string at once. Null when the allocation fails.
char* CopyName(const char* name)
{
    const size_t n = std::strlen(name);
    char* copy = new (std::nothrow) char[n + 1];
    if (copy) {
        std::memcpy(copy, name, n + 1);
    }
    return copy;
}

// The list holds a pair count, then the type and id of each pair in turn. In {2, T1, 7, T2, 9},
// pair 1 sits at indexes 3 and 4. A count of zero matches nothing.
bool ListHolds(const uint32_t* list, uint32_t type, uint32_t id)
{
    const uint32_t count = list[0];
    for (uint32_t i = 0; i < count; ++i) {
        if (list[1 + 2 * i] == type && list[2 + 2 * i] == id) {
            return true;
        }
    }
    return false;
}

LoadQueueEntry* EntryAt(const PtrArray& queue, int16_t i)
{
    return static_cast<LoadQueueEntry*>(queue.At(i));
}

} // namespace

ResourceLoader::ResourceLoader() : GameObject(1, 0)
{
    type = uint16_t(ObjectType::ResourceLoader);
    flags |= ObjectFlag::Persistent | ObjectFlag::UpdateWhenFrozen;
}

// CancelAll leaves an entry in place only when its read has reached Seek or later. Such an entry
// still holds a heap block and the compaction lock, so both are settled here before the loader
// goes away.
ResourceLoader::~ResourceLoader()
{
    CancelAll();
    // A read still under way is finished into its block, which is split into blocks nobody is given.
    if (current && state >= uint16_t(LoaderState::Seek)) {
        if (state == uint16_t(LoaderState::Wait)) {
            // Unlike the polling call in Update, this one waits for the end of the read, since the
            // disc must not go on writing into a block that is about to be split.
            CdReadWait(0, nullptr);
        } else if (state < uint16_t(LoaderState::Wait)) {
            readHeader->type = kResourceTypePend; // nothing was read: the split frees the block
        }
        // In the Deliver state the block has been split already, and splitting it a second time
        // would walk blocks that now stand on their own.
        if (state <= uint16_t(LoaderState::Split)) {
            ResourceHeap_SplitFileVisit(readBlock, nullptr, nullptr);
        }
        chunks.count = 0;
        gResourceLoaderBusy = 0;
        // Balances the lock taken when the block was reserved; without it the heap would stay
        // barred from compacting.
        ResourceHeap_UnlockCompaction();
        Finish();
    }
    if (gResourceLoader == this) {
        gResourceLoader = nullptr;
    }
}

// Frees the requests, the name and the entry, but does not touch the queue, so a queued entry must
// be removed first. The type/id list is left alone because the entry only borrows it. Null and
// half-built entries are accepted.
void ResourceLoader::FreeEntry(LoadQueueEntry* entry)
{
    if (!entry) {
        return;
    }
    for (int16_t i = 0; i < entry->requests.count; ++i) {
        delete static_cast<LoadRequest*>(entry->requests.items[i]);
    }
    delete[] entry->name;
    delete entry;
}

// Builds an entry and queues it, or returns null with nothing left behind. The list pointer is
// kept, not copied, so the list must outlive the entry: later requests are still compared with it.
LoadQueueEntry* ResourceLoader::NewEntry(const char* fileName, const uint32_t* list, uint32_t entryType,
                                         uint32_t entryId)
{
    auto* entry = new (std::nothrow) LoadQueueEntry;
    if (!entry) {
        return nullptr;
    }
    entry->name = CopyName(fileName);
    entry->list = list;
    entry->type = entryType;
    entry->id = entryId;
    // Push is tested last, so on any failure the entry is not in the queue and can be freed
    // directly.
    if (!entry->name || entry->requests.capacity == 0 || !queue.Push(entry)) {
        FreeEntry(entry);
        return nullptr;
    }
    return entry;
}

// The request keeps the output pointer as it is; the array must stay alive until delivery or
// cancellation. On failure the entry is unchanged.
bool ResourceLoader::AddRequest(LoadQueueEntry* entry, uint32_t reqType, uint32_t reqId, PtrArray* output,
                                uintptr_t userValue, ResourceLoadCallback callback, int16_t addRef)
{
    auto* r = new (std::nothrow) LoadRequest{reqType, reqId, output, userValue, callback, addRef};
    if (!r) {
        return false;
    }
    if (!entry->requests.Push(r)) {
        delete r;
        return false;
    }
    return true;
}

// Tries the heap first, then an entry already queued, and only then queues a new read. For a
// resident block the callback runs inside this call, so the caller must be ready for it before
// asking. A null file name is allowed and limits the search to the first two ways.
void ResourceLoader::RequestResource(const char* fileName, uint32_t reqType, uint32_t reqId, PtrArray* output,
                                     uintptr_t userValue, ResourceLoadCallback callback, int16_t addRef)
{
    if (ResourceHandle found = ResourceHeap_Find(reqType, reqId, 1, 0)) {
        if (output) {
            output->Push(found);
        }
        if (callback) {
            callback(userValue);
        }
        return;
    }
    for (int16_t i = 0; i < queue.count; ++i) {
        LoadQueueEntry* e = EntryAt(queue, i);
        // An entry made from a list brings each pair in it; one made for a single resource brings
        // just its own. A whole-file entry carries type 0 and id 0, so a request for a particular
        // resource does not join it.
        const bool brings = e->list ? ListHolds(e->list, reqType, reqId) : (e->type == reqType && e->id == reqId);
        if (brings) {
            AddRequest(e, reqType, reqId, output, userValue, callback, addRef);
            return;
        }
    }
    if (!fileName) {
        return;
    }
    if (LoadQueueEntry* e = NewEntry(fileName, nullptr, reqType, reqId)) {
        AddRequest(e, reqType, reqId, output, userValue, callback, addRef);
    }
}

void ResourceLoader::RequestResources(const char* fileName, const uint32_t* list, PtrArray* output, uintptr_t userValue,
                                      ResourceLoadCallback callback, int16_t addRef)
{
    if (!list || !fileName) {
        return;
    }
    const uint32_t count = list[0];
    bool allResident = true;
    for (uint32_t i = 0; i < count && allResident; ++i) {
        // Looks without taking references, so that finding the first few blocks and then missing
        // one leaves no counts to undo.
        allResident = ResourceHeap_Find(list[1 + 2 * i], list[2 + 2 * i], 0, 0) != nullptr;
    }
    if (allResident) {
        // Without an output list nobody could give references back, so none are taken.
        for (uint32_t i = 0; output && i < count; ++i) {
            output->Push(ResourceHeap_Find(list[1 + 2 * i], list[2 + 2 * i], addRef, 0));
        }
        return;
    }
    LoadQueueEntry* entry = nullptr;
    for (int16_t i = 0; i < queue.count && !entry; ++i) {
        LoadQueueEntry* e = EntryAt(queue, i);
        // Entries are matched by file name here, not by their pairs: one read brings the whole
        // file, and Deliver picks out what each request wants.
        if (std::strcmp(e->name, fileName) == 0) {
            entry = e;
        }
    }
    if (!entry) {
        entry = NewEntry(fileName, list, 0, 0);
    }
    if (!entry) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Each pair becomes its own request with the same callback, so a list of 3 pairs calls it
        // 3 times at delivery.
        AddRequest(entry, list[1 + 2 * i], list[2 + 2 * i], output, userValue, callback, addRef);
    }
}

// Type 0 with id 0 stands for every chunk of the file. No merging is tried, so asking twice for
// the same file queues two reads.
void ResourceLoader::RequestFile(const char* fileName, PtrArray* output, uintptr_t userValue,
                                 ResourceLoadCallback callback, int16_t addRef)
{
    if (!fileName) {
        return;
    }
    if (LoadQueueEntry* e = NewEntry(fileName, nullptr, 0, 0)) {
        AddRequest(e, 0, 0, output, userValue, callback, addRef);
    }
}

// Takes one step per call and keeps its place in state, so the game runs on between steps. A file
// with no retries needs at least six calls: Idle, Reserve, Seek, Read together with the first
// Wait, Split and Deliver.
void ResourceLoader::Update()
{
    switch (LoaderState(state)) {
    case LoaderState::Idle: {
        if (queue.count == 0) {
            return;
        }
        current = EntryAt(queue, 0);
        LvlFileEntry file;
        if (!gLvlArchive.Find(current->name, &file)) {
            Drop("file is not in the open level archive");
            return;
        }
        if (const char* error = gLvlArchive.CheckEntry(file)) {
            Drop(error, true);
            return;
        }
        gResourceLoaderBusy = 1;
        sectorCount = int32_t(file.sectorCount);
        // The archive stores sectors relative to its own start; adding the base gives the disc
        // sector to seek.
        sector = int32_t(file.sector) + gLvlArchive.baseSector;
        CdSectorToPos(sector, &position);
        reserveFailures = 0;
        retryCount = 0;
        state = uint16_t(LoaderState::Reserve);
        return;
    }
    case LoaderState::Reserve: {
        // The size is the total including the header, because the read starts at the header and
        // not at the data. The first chunk's own header thus lands where the block's header was.
        readBlock = ResourceHeap_AllocBlock(uint32_t(sectorCount) * kCdSectorSize, kResourceFitFirst);
        if (!readBlock) {
            // A partial compaction first, then the whole heap; a file that fits after neither is dropped.
            if (reserveFailures == 0) {
                ResourceHeap_Compact(kReserveCompactBudget);
            } else if (reserveFailures == 1) {
                ResourceHeap_Compact(0);
            } else {
                Drop("no room in the resource heap for a file");
                return;
            }
            ++reserveFailures;
            return;
        }
        readHeader = ResourceHeap_GetHeader(readBlock);
        // The fitter returns the block typed as free, so it is typed before anything else can take
        // it for free space.
        readHeader->type = kResourceTypePend;
        // From here to delivery the disc writes through a raw address, so the block must not move.
        ResourceHeap_LockCompaction();
        state = uint16_t(LoaderState::Seek);
        return;
    }
    case LoaderState::Seek:
        if (!CdCommand(kCdSetLocation, &position, nullptr)) {
            // Refusals 1 to 20 simply try again on the next Update.
            if (++retryCount <= kSeekAttemptsBeforePrompt) {
                return;
            }
            ResourceLoader_ShowPromptKind(0);
            retryCount = 0;
            return;
        }
        // The count is cleared once a read starts, so that refused reads add up to the prompt as well.
        state = uint16_t(LoaderState::Read);
        return;
    case LoaderState::Read:
        if (!CdReadSectors(sectorCount, readHeader, kReadMode)) {
            // A read that cannot start counts as a failed attempt too, so that the prompt comes.
            if (++retryCount > kSeekAttemptsBeforePrompt) {
                ResourceLoader_ShowPromptKind(0);
                retryCount = 0;
            }
            // Goes back to setting the location rather than repeating the read alone.
            state = uint16_t(LoaderState::Seek);
            return;
        }
        retryCount = 0;
        state = uint16_t(LoaderState::Wait);
        [[fallthrough]];
    case LoaderState::Wait: {
        // Polls without blocking: 1 means still reading, -1 means the read failed and starts over
        // from Seek.
        const int wait = CdReadWait(1, nullptr);
        if (wait == 1) {
            return;
        }
        if (wait == -1) {
            state = uint16_t(LoaderState::Seek);
            return;
        }
        if (CdImageStatus() != 0) {
            // The file is cut short: what its block holds past the read is not its data, so none of it is given.
            readHeader->type = kResourceTypePend;
            LvlArchive_ReportDamagedFile("ResourceLoader", gLvlArchive.fileName, current->name,
                                         "short read of a level archive file");
        }
        state = uint16_t(LoaderState::Split);
        return;
    }
    case LoaderState::Split:
        chunks.count = 0;
        ResourceHeap_SplitFile(readBlock, &chunks);
        state = uint16_t(LoaderState::Deliver);
        return;
    case LoaderState::Deliver:
        // Cleared before the callbacks run, so they see the loader as no longer busy.
        gResourceLoaderBusy = 0;
        Deliver();
        chunks.count = 0;
        ResourceHeap_UnlockCompaction();
        Finish();
        return;
    }
}

// Hands the chunks to each request in the order they were added. The callback runs even when
// nothing matched, so a receiver learns of failure only from its output list. The entry is still
// queued meanwhile; a callback must not call Update or WaitUntilIdle, which would process it
// again.
void ResourceLoader::Deliver()
{
    for (int16_t i = 0; i < current->requests.count; ++i) {
        auto* r = static_cast<LoadRequest*>(current->requests.items[i]);
        // A whole-file request gets every chunk, with one reference on each when addRef is set; an
        // output list without addRef receives handles that hold no reference.
        if (r->type == 0 && r->id == 0) {
            if (r->addRef || r->output) {
                for (int16_t c = 0; c < chunks.count; ++c) {
                    auto* chunk = static_cast<ResourceHandle>(chunks.items[c]);
                    if (r->addRef) {
                        ResourceHeap_AddRef(chunk);
                    }
                    if (r->output) {
                        r->output->Push(chunk);
                    }
                }
            }
        } else {
            for (int16_t c = 0; c < chunks.count; ++c) {
                auto* chunk = static_cast<ResourceHandle>(chunks.items[c]);
                const ResourceHeader* h = ResourceHeap_GetHeader(chunk);
                if (h->type == r->type && h->id == r->id) {
                    if (r->addRef) {
                        ResourceHeap_AddRef(chunk);
                    }
                    if (r->output) {
                        r->output->Push(chunk);
                    }
                    // Only the first chunk with the wanted type and id is given.
                    break;
                }
            }
        }
        if (r->callback) {
            r->callback(r->userValue);
        }
    }
}

// Ends an entry that never got a block. Compaction is not locked yet at this point, so there is
// nothing to unlock. With chunks emptied, Deliver does no more than run the callbacks, which keeps
// waiting callers from hanging.
void ResourceLoader::Drop(const char* why, bool damaged)
{
    if (damaged) {
        LvlArchive_ReportDamagedFile("ResourceLoader", gLvlArchive.fileName, current->name, why);
    } else {
        char text[200];
        std::snprintf(text, sizeof text, "%s: %s", current->name, why);
        Resource_ReportError("ResourceLoader", text);
    }
    gResourceLoaderBusy = 0;
    chunks.count = 0;
    Deliver();
    Finish();
}

// Takes the current entry off the queue (the last entry moves into its place) and frees it.
void ResourceLoader::Finish()
{
    // Must precede FreeEntry, which deletes the pointer being looked for. Files are not strictly
    // read in request order: with A, B, C queued, finishing A moves C to the front, ahead of B.
    queue.Remove(current);
    FreeEntry(current);
    current = nullptr;
    readBlock = nullptr;
    readHeader = nullptr;
    state = uint16_t(LoaderState::Idle);
}

// Blocks until the whole queue is empty, not just the caller's own file. Update runs once per
// VSync, and messages are pumped so the window keeps responding.
void ResourceLoader::WaitUntilIdle(int16_t showIcon)
{
    while (queue.count > 0) {
        LoaderCall_PumpMessages();
        Update();
        VSync(0);
        ++gLoadWaitFrames;
        // The comparison is strict, so the icon first appears when the count reaches 181.
        if (showIcon && !gLoadingIconShown && gLoadWaitFrames > kLoadingIconFrames) {
            LoaderCall_ShowLoadingIcon();
        }
    }
}

// Drops requests without running their callbacks.
void ResourceLoader::CancelAll()
{
    // The entry whose read is under way stays until its read is delivered (to nobody).
    const bool reading = current && state >= uint16_t(LoaderState::Seek);
    // Runs backwards because Remove fills the gap with the last entry; going down, that entry has
    // already been looked at.
    for (int16_t i = queue.count - 1; i >= 0; --i) {
        LoadQueueEntry* e = EntryAt(queue, i);
        if (e == current && reading) {
            for (int16_t r = 0; r < e->requests.count; ++r) {
                delete static_cast<LoadRequest*>(e->requests.items[r]);
            }
            // The array still holds the deleted pointers, and a zero count keeps Deliver from
            // following them.
            e->requests.count = 0;
            continue;
        }
        queue.Remove(e);
        FreeEntry(e);
    }
    if (!reading) {
        if (current) {
            // In Reserve the loader is marked busy but has neither block nor lock, so clearing the
            // flag and the fields is enough.
            gResourceLoaderBusy = 0;
        }
        current = nullptr;
        readBlock = nullptr;
        readHeader = nullptr;
        state = uint16_t(LoaderState::Idle);
    }
}

// Removes matching requests without calling them back, and an entry once its last request is gone.
// Requests merged in by others keep their entry queued.
void ResourceLoader::CancelByUserValue(uintptr_t userValue)
{
    for (int16_t i = 0; i < queue.count;) {
        LoadQueueEntry* e = EntryAt(queue, i);
        // The current entry is skipped whatever its state, so its requests are still delivered and
        // their targets must stay alive. This also keeps Deliver's loop intact when a callback
        // cancels.
        if (e == current) {
            ++i;
            continue;
        }
        for (int16_t r = 0; r < e->requests.count;) {
            auto* req = static_cast<LoadRequest*>(e->requests.items[r]);
            if (req->userValue == userValue) {
                e->requests.Remove(req);
                delete req;
            } else {
                ++r;
            }
        }
        if (e->requests.count == 0) {
            queue.Remove(e); // the last entry moves here and is looked at next
            FreeEntry(e);
        } else {
            ++i;
        }
    }
}

void ResourceLoader::ShowPrompt()
{
    ResourceLoader_ShowPromptKind(0);
}

// Kind 0 ignores Escape, so the result is true both on Return and when the time runs out.
bool ResourceLoader_ShowPromptKind(int discNumber)
{
    return ResourceLoader_PromptScreen(discNumber, 0);
}

namespace {

// Waits while the key is down, pumping messages and sleeping between looks.
void WaitForRelease(int vk)
{
    // Waits out the key press so that whatever reads the key next does not take the same press as
    // a new one.
    while (KEY_IsDown(vk)) {
        LoaderCall_PumpMessages();
        Sleep(1);
    }
}

} // namespace

// Holds up the caller until a key or the timeout ends it. Kind 1 shows nothing and answers false,
// kind 2 adds the line about skipping, and kind 3 shows a blank line for five seconds instead of
// one. Running out of time counts as true.
bool ResourceLoader_PromptScreen(int, int kind)
{
    if (kind == 1) {
        return false;
    }
    static const char kBlank[] = "                                ";
    const char* line1 = kind == 3 ? kBlank : kLoaderPromptInsertDisc;
    const char* line2 = kind == 2 ? kLoaderPromptSkipDemo : nullptr;
    // Compacted before the text is laid out: its primitives live in the heap until the frame is drawn.
    ResourceHeap_Compact(kPromptCompactBudget);
    LoaderCall_ShowPromptFrame(line1, line2);
    // Remembered so that only sound stopped here is resumed afterwards.
    const bool stopSound = LoaderCall_SoundHasSequences();
    if (stopSound) {
        LoaderCall_SoundStopAll();
    }
    const DWORD start = timeGetTime();
    const DWORD length = kind == 3 ? 5000 : 1000;
    bool result = true;
    // The unsigned difference survives the timer's wrap: from 0xFFFFFF00 to 0x00000100 it gives
    // 512 ms.
    while (timeGetTime() - start < length) {
        // A short nap per round: the wait needs no core of its own, and keys are still seen at once.
        Sleep(kPromptPollMs);
        LoaderCall_PumpMessages();
        if (KEY_IsDown(kVkReturn)) {
            WaitForRelease(kVkReturn);
            result = true;
            break;
        }
        if (kind != 0 && KEY_IsDown(kVkEscape)) {
            WaitForRelease(kVkEscape);
            result = false;
            break;
        }
        Sleep(1);
    }
    if (stopSound) {
        LoaderCall_SoundResumeAll();
    }
    LoaderCall_PumpMessages();
    ResourceHeap_Compact(kPromptCompactBudget);
    LoaderCall_ClearPromptFrame();
    return result;
}

int16_t ResourceHeap_LoadFile(const char* fileName, PtrArray* out)
{
    if (!gResourceLoader) {
        return 0;
    }
    // Without an output list the handles are collected here, without references, only to tell success.
    PtrArray collected(4);
    PtrArray* list = out ? out : &collected;
    // The caller's list may already hold handles, so success is judged by growth: from 3 to 5
    // returns 1, while staying at 3 returns 0.
    const int16_t before = list->count;
    gResourceLoader->RequestFile(fileName, list, 0, nullptr, out ? 1 : 0);
    // The queued request points at the list, which may be the local one, so the queue has to drain
    // before this function returns.
    gResourceLoader->WaitUntilIdle(0);
    return list->count > before ? 1 : 0;
}

// Returns 0 whether or not a request was queued; completion is learned from the callback.
// References are taken only when there is an output list to give them back from, and that list
// must live until delivery.
int16_t ResourceHeap_LoadFileAsync(const char* fileName, ResourceLoadCallback callback, uintptr_t userValue,
                                   PtrArray* out)
{
    if (gResourceLoader) {
        gResourceLoader->RequestFile(fileName, out, userValue, callback, out ? 1 : 0);
    }
    return 0;
}
