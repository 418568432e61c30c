// Resource loader over a data-kit archive on the virtual disc: steps, queue order, merges, cancels, failures,
// the disc prompt, and the same resources with synchronous and asynchronous reads.
#include "engine/resources/ResourceLoader.h"

#include "POS/SYS.h"
#include "PSXEmu/ByteReader.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceLoaderCalls.h"
#include "platform/winapi_mm.h"
#include "tests/engine/ArchiveFixture.h"

#include <cstring>
#include <string>

// Its own namespace: the test programs compile their files in batches.
namespace resource_loader_test {

namespace {

// Builds a small archive, opens it on the virtual disc and steps the resource loader until its
// queue is empty. A request names a file and can carry an output list, a user value, a callback
// and a reference flag; the loader looks the file up, reserves a block under the compaction lock,
// reads, splits the block into chunks and then delivers. The tests follow that path through the
// loader's state, the global heap counters and a string that records callbacks. The fixture must
// start the reader thread and open the archive before creating the loader, and it deletes the
// loader before closing the archive.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kPalt = ResourceType_Make("Palt");
constexpr uint32_t kBits = ResourceType_Make("Bits");

// Callbacks receive only an integer, so their trace is kept in a global. SetUp clears it because
// it outlives a single test.
std::string gOrder;
// Appends the request's user value as one character, so a string such as "ACB" shows both which
// callbacks ran and in what order.
void Record(uintptr_t user)
{
    gOrder += char(user);
}

class ResourceLoaderTest : public ArchiveFixture
{
protected:
    // Builds the archive that the tests share. ONE.BAN holds a single chunk, BUNDLE.BND three
    // chunks of two types, and A.CAM to C.CAM one chunk each, whose id is the letter's character
    // code.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        ASSERT_EQ(SYS_StartReader(), 0); // asynchronous reads go through the reader thread
        gOrder.clear();
        LvlArchiveWriter w;
        ResourceFileWriter one;
        one.Add(kAnim, 10, Payload(84, 1)); // one 100-byte chunk
        w.Add("ONE.BAN", one.Bytes());
        ResourceFileWriter bundle;
        bundle.Add(kAnim, 20, Payload(3000, 2));
        bundle.Add(kPalt, 21, Payload(60, 3));
        bundle.Add(kAnim, 22, Payload(400, 4));
        w.Add("BUNDLE.BND", bundle.Bytes());
        for (char c = 'A'; c <= 'C'; ++c) {
            ResourceFileWriter f;
            f.Add(kBits, uint32_t(c), Payload(40, uint8_t(c)));
            w.Add(std::string(1, c) + ".CAM", f.Bytes());
        }
        Write("st.lvl", w.Bytes());
        ASSERT_EQ(gLvlArchive.Open("\\ST.LVL;1"), 1);
        loader = new ResourceLoader;
        // The global must point at this loader as well, because free functions such as
        // ResourceHeap_LoadFileAsync take no loader argument.
        gResourceLoader = loader;
        usedAfterOpen = gResourceHeapUsed;
    }
    // The loader goes first, while the archive it reads from is still open. A lock count other
    // than 0 afterwards would mean that some path took the compaction lock without giving it back.
    void TearDown() override
    {
        delete loader;
        gLvlArchive.Close();
        EXPECT_EQ(gResourceHeapLockCount, 0);
        ArchiveFixture::TearDown();
    }

    // Returns the number of updates used. The cap turns a loader that never finishes into a large
    // count, which the callers' limits catch, instead of a hang.
    int StepsUntilIdle()
    {
        int steps = 0;
        while (loader->queue.count > 0 && steps < 1000) {
            loader->Update();
            ++steps;
        }
        return steps;
    }

    ResourceLoader* loader = nullptr;
    uint32_t usedAfterOpen = 0;
};

TEST_F(ResourceLoaderTest, OneChunkFileTakesSixStepsUnderTheCompactionLock)
{
    struct Case
    {
        const char* name;
        int syncRead;
        // The loader's state number after each update, so the first value is already the state
        // that follows Idle.
        std::vector<uint16_t> states; // after each step
        // The lock count after each update. It rises in the step that reserves the block and falls
        // in the step that delivers, so the block cannot move while a read is writing into it.
        std::vector<int16_t> locks;
    };
    const Case cases[] = {
        // Idle -> Reserve -> Seek -> Read (and the first poll) -> Split -> Deliver -> Idle.
        {"sync", 1, {1, 2, 3, 5, 6, 0}, {0, 1, 1, 1, 1, 0}},
        // An asynchronous read is still pending at its first poll.
        {"async", 0, {1, 2, 3, 4, 5, 6, 0}, {0, 1, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is chosen before the archive and the disc image are closed and opened again, so
        // each case runs from a newly opened image.
        CdSetSyncRead(c.syncRead);
        gLvlArchive.Close();
        CdCloseImage();
        ASSERT_EQ(gLvlArchive.Open("\\ST.LVL;1"), 1);
        // Removes the chunk loaded by the previous case. If it were still resident, the request
        // would be answered at once and no steps would be recorded.
        ResourceHeap_FreeAllOfType(kAnim);
        const uint32_t used = gResourceHeapUsed;
        PtrArray out(3);
        loader->RequestResource("ONE.BAN", kAnim, 10, &out, 0, nullptr, 1);
        std::vector<uint16_t> states;
        std::vector<int16_t> locks;
        while (loader->queue.count > 0 && states.size() < 50) {
            loader->Update();
            states.push_back(loader->state);
            locks.push_back(gResourceHeapLockCount);
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(locks, c.locks);
        ASSERT_EQ(out.count, 1);
        const ResourceHeader* h = ResourceHeap_GetHeader(static_cast<ResourceHandle>(out.items[0]));
        EXPECT_EQ(h->size, 100u);
        // The file stores a count of 0, and the request's last argument of 1 adds one reference.
        EXPECT_EQ(h->refCount, 1);
        // A whole sector was reserved for the read, but after the split only the chunk's 84 + 16 =
        // 100 bytes stay in use.
        EXPECT_EQ(gResourceHeapUsed, used + 100);
        EXPECT_EQ(gResourceLoaderBusy, 0);
    }
}

TEST_F(ResourceLoaderTest, RequestsForOnePairMergeIntoOneEntry)
{
    PtrArray first(3), second(3);
    // Both requests want the same type and id from the same file, so the second joins the waiting
    // entry and the file is read once. The user values 1 and 2 tell the callbacks apart.
    loader->RequestResource("BUNDLE.BND", kPalt, 21, &first, 1, Record, 1);
    loader->RequestResource("BUNDLE.BND", kPalt, 21, &second, 2, Record, 1);
    ASSERT_EQ(loader->queue.count, 1);
    EXPECT_EQ(static_cast<LoadQueueEntry*>(loader->queue.items[0])->requests.count, 2);
    loader->WaitUntilIdle(0);
    ASSERT_EQ(first.count, 1);
    ASSERT_EQ(second.count, 1);
    EXPECT_EQ(first.items[0], second.items[0]);
    // The stored count is 0; each request added one.
    EXPECT_EQ(ResourceHeap_GetHeader(static_cast<ResourceHandle>(first.items[0]))->refCount, 2);
    // Merged requests are answered in the order they were made.
    EXPECT_EQ(gOrder, std::string("\x01\x02"));

    // Now resident: answered at once, with a reference added whatever the flag says.
    PtrArray third(3);
    // The flag is 0 here, yet the count below rises from 2 to 3. A caller answered from a resident
    // block owes a release in either case.
    loader->RequestResource("BUNDLE.BND", kPalt, 21, &third, 3, Record, 0);
    EXPECT_EQ(loader->queue.count, 0);
    EXPECT_EQ(third.items[0], first.items[0]);
    EXPECT_EQ(ResourceHeap_GetHeader(static_cast<ResourceHandle>(first.items[0]))->refCount, 3);
}

TEST_F(ResourceLoaderTest, ListRequestsAnswerResidentPairsAtOnceAndMergeByName)
{
    // The first word is the number of pairs, followed by a type and an id for each.
    static const uint32_t list[] = {2, kAnim, 20, kAnim, 22};
    PtrArray out(3);
    loader->RequestResources("BUNDLE.BND", list, &out, 7, Record, 1);
    static const uint32_t more[] = {1, kPalt, 21};
    PtrArray out2(3);
    loader->RequestResources("BUNDLE.BND", more, &out2, 8, Record, 1);
    ASSERT_EQ(loader->queue.count, 1);
    // Each pair becomes a request of its own: two from the first list and one from the second, all
    // in the one entry for this file.
    EXPECT_EQ(static_cast<LoadQueueEntry*>(loader->queue.items[0])->requests.count, 3);
    loader->WaitUntilIdle(0);
    ASSERT_EQ(out.count, 2);
    // Results come in the order of the list, so the second item is the chunk with id 22.
    EXPECT_EQ(ResourceHeap_GetHeader(static_cast<ResourceHandle>(out.items[1]))->id, 22u);
    ASSERT_EQ(out2.count, 1);
    EXPECT_EQ(gOrder, std::string("\x07\x07\x08")); // the callback runs once per pair

    PtrArray again(3);
    loader->RequestResources("BUNDLE.BND", list, &again, 9, Record, 0);
    // Nothing is queued when every pair of the list is resident, and the output is filled before
    // the call returns.
    EXPECT_EQ(loader->queue.count, 0);
    EXPECT_EQ(again.count, 2);
    EXPECT_EQ(again.items[0], out.items[0]);

    // Resident pairs asked for without an output list: nothing is read again and no reference is taken.
    const int16_t countBefore = ResourceHeap_GetHeader(static_cast<ResourceHandle>(out.items[0]))->refCount;
    loader->RequestResources("BUNDLE.BND", list, nullptr, 10, Record, 1);
    EXPECT_EQ(loader->queue.count, 0);
    EXPECT_EQ(ResourceHeap_GetHeader(static_cast<ResourceHandle>(out.items[0]))->refCount, countBefore);
}

TEST_F(ResourceLoaderTest, QueueIsReadHeadFirstWithTheLastEntryMovingToTheHead)
{
    loader->RequestFile("A.CAM", nullptr, 'A', Record, 0);
    loader->RequestFile("B.CAM", nullptr, 'B', Record, 0);
    loader->RequestFile("C.CAM", nullptr, 'C', Record, 0);
    StepsUntilIdle();
    // When A is finished, the last entry, C, moves into its place at the head and is read before
    // B. Code that needs files in a certain order cannot rely on the order of its requests.
    EXPECT_EQ(gOrder, "ACB");
    for (char c = 'A'; c <= 'C'; ++c) {
        EXPECT_NE(ResourceHeap_Find(kBits, uint32_t(c), 0, 0), nullptr) << c;
    }
}

TEST_F(ResourceLoaderTest, WholeFileRequestIsNeverMergedAndTheLowerCopyIsFound)
{
    PtrArray whole(3), single(3);
    loader->RequestFile("BUNDLE.BND", &whole, 0, nullptr, 1);
    loader->RequestResource("BUNDLE.BND", kAnim, 22, &single, 0, nullptr, 1);
    // The single request does not join the entry for the whole file, though that file holds the
    // chunk. Two entries mean two reads and two copies.
    EXPECT_EQ(loader->queue.count, 2);
    loader->WaitUntilIdle(0);
    ASSERT_EQ(whole.count, 3);
    ASSERT_EQ(single.count, 1);
    EXPECT_NE(single.items[0], whole.items[2]); // read a second time, higher in the heap
    // With two copies resident, a lookup gives the one from the first read, which lies lower.
    EXPECT_EQ(ResourceHeap_Find(kAnim, 22, 0, 0), whole.items[2]);
}

TEST_F(ResourceLoaderTest, CancelByUserValueLeavesTheFileBeingRead)
{
    // A and B share the user value 'x', so one cancel call matches both a file in progress and one
    // still waiting.
    loader->RequestFile("A.CAM", nullptr, 'x', Record, 0);
    loader->RequestFile("B.CAM", nullptr, 'x', Record, 0);
    loader->RequestFile("C.CAM", nullptr, 'y', Record, 0);
    loader->Update(); // A is current
    // The second update reserves the block, and from here the entry can no longer just be removed.
    loader->Update();
    loader->CancelByUserValue('x');
    // B is gone; A and C remain. A's request survives with its entry, so its callback still runs
    // and the order is "xy".
    EXPECT_EQ(loader->queue.count, 2);
    StepsUntilIdle();
    EXPECT_EQ(gOrder, "xy");
    EXPECT_EQ(ResourceHeap_Find(kBits, 'B', 0, 0), nullptr);
}

TEST_F(ResourceLoaderTest, CancelAllDuringAReadLetsItFinishIntoUnownedBlocks)
{
    PtrArray out(3);
    loader->RequestFile("BUNDLE.BND", &out, 1, Record, 1);
    loader->RequestFile("A.CAM", nullptr, 2, Record, 0);
    for (int i = 0; i < 4; ++i) {
        loader->Update(); // reserve, seek, read started
    }
    // The fourth update starts the read. The check allows later states too, because the read may
    // already be finished at its first poll.
    ASSERT_GE(loader->state, uint16_t(LoaderState::Wait));
    loader->CancelAll();
    // The waiting file is dropped, but the entry being read stays in the queue without its
    // requests, since its block is still the target of the read.
    EXPECT_EQ(loader->queue.count, 1);
    StepsUntilIdle();
    EXPECT_EQ(gOrder, "");
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(gResourceHeapLockCount, 0);
    const ResourceHandle kept = ResourceHeap_Find(kAnim, 20, 0, 0);
    ASSERT_NE(kept, nullptr);
    // No request was left to add a reference, so the chunk keeps the stored count of 0. It is
    // resident and can be found, but nobody owns it.
    EXPECT_EQ(ResourceHeap_GetHeader(kept)->refCount, 0);
    EXPECT_EQ(ResourceHeap_Find(kBits, 'A', 0, 0), nullptr);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");

    // Cancelled before its block was reserved, an entry simply goes.
    loader->RequestFile("B.CAM", nullptr, 3, Record, 0);
    // One update only looks the file up. No block or lock is held yet, so there is nothing to
    // finish.
    loader->Update();
    loader->CancelAll();
    EXPECT_EQ(loader->queue.count, 0);
    EXPECT_EQ(loader->state, uint16_t(LoaderState::Idle));
    EXPECT_EQ(gResourceLoaderBusy, 0);
}

TEST_F(ResourceLoaderTest, DestroyingTheLoaderMidReadLeavesTheHeapWhole)
{
    loader->RequestFile("BUNDLE.BND", nullptr, 1, Record, 0);
    for (int i = 0; i < 4; ++i) {
        loader->Update();
    }
    // Deleting in the middle of a read must give back the compaction lock and leave a consistent
    // heap, without running the pending callback.
    delete loader;
    // TearDown deletes the pointer again, which does nothing for null.
    loader = nullptr;
    EXPECT_EQ(gResourceHeapLockCount, 0);
    EXPECT_EQ(gOrder, "");
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
}

// Files that cannot be loaded are dropped with an error; their requests get nothing and their callbacks run.
TEST_F(ResourceLoaderTest, UnloadableFilesAreDroppedAndReported)
{
    const int errors = Resource_ErrorCount();
    PtrArray out(3);
    loader->RequestFile("MISSING.BAN", &out, 'm', Record, 1);
    // A small step count shows that the missing file was given up and not tried again. The
    // callback still runs, so a waiting caller is not left hanging.
    EXPECT_LT(StepsUntilIdle(), 10);
    EXPECT_EQ(gOrder, "m");
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(Resource_ErrorCount(), errors + 1);
    EXPECT_NE(std::string(Resource_LastError()).find("MISSING.BAN"), std::string::npos);

    // A file that does not fit even after a full compaction is not retried for ever.
    ResourceHandle hog = ResourceHeap_Alloc(kAnim, 99, kResourceHeapSize - gResourceHeapUsed - 1000);
    ASSERT_NE(hog, nullptr);
    loader->RequestFile("BUNDLE.BND", &out, 'f', Record, 1);
    EXPECT_LT(StepsUntilIdle(), 10);
    EXPECT_EQ(gOrder, "mf");
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(Resource_ErrorCount(), errors + 2);
    EXPECT_EQ(gResourceLoaderBusy, 0);
    // The space is needed again for the direct loads below.
    ResourceHeap_Release(hog);

    EXPECT_EQ(ResourceHeap_LoadFile("MISSING.BAN", nullptr), 0);
    // The direct call returns the number of chunks loaded, 1 for this file and 0 for the missing
    // one. Neither call adds to the queue; the one entry counted at the end comes from the
    // asynchronous call.
    EXPECT_EQ(ResourceHeap_LoadFile("ONE.BAN", nullptr), 1);
    EXPECT_EQ(ResourceHeap_LoadFileAsync("A.CAM", Record, 'a', nullptr), 0);
    EXPECT_EQ(loader->queue.count, 1);
}

TEST_F(ResourceLoaderTest, BadEntriesOfAGoodArchiveAreDroppedNotRetried)
{
    gLvlArchive.Close();
    LvlArchiveWriter w;
    w.Add("ZERO.BAN", ResourceFileWriter().Bytes());
    w.Add("HUGE.BAN", ResourceFileWriter().Bytes());
    std::vector<uint8_t> bytes = w.Bytes();
    // The word at offset 16 of a directory entry is the file's length in sectors. One file gets no
    // sectors at all, the other 100000, far past the end of this small archive.
    StoreLE32(&bytes[LvlArchiveWriter::EntryOffset(0) + 16], 0);
    StoreLE32(&bytes[LvlArchiveWriter::EntryOffset(1) + 16], 100000);
    Write("bad.lvl", bytes);
    ASSERT_EQ(gLvlArchive.Open("BAD.LVL"), 1);
    // The counter is global and keeps growing, so the test compares the difference and not the
    // value.
    const int32_t damaged = gLvlArchiveDamagedFiles;
    loader->RequestFile("ZERO.BAN", nullptr, 'z', Record, 0);
    loader->RequestFile("HUGE.BAN", nullptr, 'h', Record, 0);
    EXPECT_LT(StepsUntilIdle(), 10);
    EXPECT_EQ(gOrder, "zh");
    EXPECT_EQ(gLvlArchiveDamagedFiles, damaged + 2) << "both count as damage of the archive";
    EXPECT_NE(std::string(Resource_LastError()).find("HUGE.BAN in bad.lvl: "), std::string::npos)
        << Resource_LastError();
}

TEST_F(ResourceLoaderTest, AFileCutShortIsDroppedWholeAndCountedAsDamage)
{
    gLvlArchive.Close();
    LvlArchiveWriter w;
    ResourceFileWriter file;
    // 3000 + 16 bytes of chunk and a 16-byte end marker make 3032, which needs two sectors.
    file.Add(kAnim, 30, Payload(3000, 5)); // two sectors
    w.Add("CUT.BAN", file.Bytes());
    std::vector<uint8_t> bytes = w.Bytes();
    // The archive ends inside the file's second sector: the entry is within the image, the read comes up short.
    ByteReader entry(&bytes[LvlArchiveWriter::EntryOffset(0) + 12], 8);
    // The entry's two words are read in order, first the starting sector and then the sector
    // count, so these calls cannot be swapped.
    const uint32_t sector = entry.U32();
    ASSERT_EQ(entry.U32(), 2u);
    // Keeps everything up to the end of the file's first sector and 100 bytes of the second. The
    // start of the second sector still exists, so only the read itself can reveal the loss.
    bytes.resize(size_t(sector + 1) * kCdSectorSize + 100);
    Write("cut.lvl", bytes);
    ASSERT_EQ(gLvlArchive.Open("CUT.LVL"), 1);
    const uint32_t used = gResourceHeapUsed;
    const int32_t damaged = gLvlArchiveDamagedFiles;
    PtrArray out(3);
    loader->RequestFile("CUT.BAN", &out, 'c', Record, 1);
    EXPECT_LT(StepsUntilIdle(), 20);
    EXPECT_EQ(gOrder, "c") << "the request is answered";
    EXPECT_EQ(out.count, 0) << "with nothing: past the read its block holds no data of the file";
    // The chunk's header lies in the first sector and was read intact, yet the chunk must not
    // appear, because part of its data never arrived.
    EXPECT_EQ(ResourceHeap_Find(kAnim, 30, 0, 0), nullptr);
    EXPECT_EQ(gResourceHeapUsed, used) << "the block is free again";
    EXPECT_EQ(gLvlArchiveDamagedFiles, damaged + 1);
    EXPECT_NE(std::string(Resource_LastError()).find("CUT.BAN in cut.lvl: short read"), std::string::npos)
        << Resource_LastError();
}

TEST_F(ResourceLoaderTest, LongWaitShowsTheLoadingIconOnce)
{
    gLoadWaitFrames = 0;
    gLoadingIconShown = 0;
    // Whole-file requests are not merged, so this queues 32 entries. At six steps or more for
    // each, they make at least 192 steps, enough to pass the 180 frames checked below.
    for (int i = 0; i < 32; ++i) {
        loader->RequestFile(i % 2 ? "A.CAM" : "B.CAM", nullptr, 0, nullptr, 0);
    }
    loader->WaitUntilIdle(1);
    EXPECT_GT(gLoadWaitFrames, 180);
    EXPECT_EQ(LoaderCall_LoadingIconCount(), 1);

    // Both globals are reset so that the second wait starts from zero. One small file ends before
    // the icon is due, so the total number of icons stays 1.
    gLoadWaitFrames = 0;
    gLoadingIconShown = 0;
    loader->RequestFile("A.CAM", nullptr, 0, nullptr, 0);
    loader->WaitUntilIdle(1);
    EXPECT_EQ(LoaderCall_LoadingIconCount(), 1);
}

TEST_F(ResourceLoaderTest, PromptWaitsOneSecondAndKindOneIsRefused)
{
    // Differences of the unsigned millisecond clock stay correct even when the clock wraps between
    // the two readings.
    const DWORD refused = timeGetTime();
    // Through PromptScreen kind 1 is turned down without the wait, while ShowPromptKind below
    // accepts the same number and holds for a second.
    EXPECT_FALSE(ResourceLoader_PromptScreen(1, 1));
    EXPECT_LT(timeGetTime() - refused, 1000u);

    const DWORD start = timeGetTime();
    EXPECT_TRUE(ResourceLoader_ShowPromptKind(1));
    EXPECT_GE(timeGetTime() - start, 1000u);

    EXPECT_TRUE(ResourceLoader_PromptScreen(1, 2));
    const DWORD start3 = timeGetTime();
    EXPECT_TRUE(ResourceLoader_PromptScreen(1, 3));
    // Kind 3 holds for at least five seconds, so a caller is blocked much longer than with kind 1.
    EXPECT_GE(timeGetTime() - start3, 5000u);
}

// The disc goes away after the file was looked up: reads are refused, the prompt comes after 20 failed
// attempts, and once the disc is back the read goes on.
TEST_F(ResourceLoaderTest, LostDiscShowsThePromptAndRetries)
{
    PtrArray out(3);
    loader->RequestFile("ONE.BAN", &out, 'o', Record, 1);
    loader->Update(); // looked up
    loader->Update(); // block reserved
    // The file's place is known and its block reserved, so what fails from here on is the reading
    // and not the lookup.
    CdCloseImage();
    // The prompt is the step that waits its second.
    bool prompted = false;
    int steps = 0;
    while (!prompted && steps < 200) {
        // The prompt is recognised by time alone: the update that takes a second or more is the
        // one that showed it. The cap of 200 steps ends the loop if none does.
        const DWORD before = timeGetTime();
        loader->Update();
        prompted = timeGetTime() - before >= 1000;
        ++steps;
    }
    EXPECT_TRUE(prompted);
    EXPECT_GE(steps, 40); // twenty refused reads, each after a seek
    // Unlike a missing or damaged file, a lost disc does not cost the entry its place in the
    // queue.
    EXPECT_EQ(loader->queue.count, 1);
    // Only the image is opened again. The archive's directory and the loader's entry are still in
    // memory, so loading continues without a new request.
    ASSERT_EQ(CdOpenImage("\\ST.LVL;1", 1), 1);
    StepsUntilIdle();
    EXPECT_EQ(gOrder, "o");
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(ResourceHeap_GetHeader(static_cast<ResourceHandle>(out.items[0]))->id, 10u);
}

// The same archive loaded with synchronous and with asynchronous reads gives the same resident blocks.
class ResourceLoaderReadModeTest : public ResourceLoaderTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ResourceLoaderReadModeTest, SameResourcesEitherWay)
{
    // The parameter is the read mode, 0 for asynchronous and 1 for synchronous. It is set before
    // the image is reopened, as in the step-by-step test above.
    CdSetSyncRead(GetParam());
    gLvlArchive.Close();
    CdCloseImage();
    ASSERT_EQ(gLvlArchive.Open("\\ST.LVL;1"), 1);
    PtrArray out(3);
    // Both requests share one output list, which receives the three chunks of the bundle and then
    // the one from ONE.BAN.
    loader->RequestFile("BUNDLE.BND", &out, 0, nullptr, 1);
    loader->RequestFile("ONE.BAN", &out, 0, nullptr, 1);
    loader->WaitUntilIdle(0);
    ASSERT_EQ(out.count, 4);
    struct Want
    {
        uint32_t type, id, size;
        uint8_t seed;
        size_t payload;
    };
    // In delivery order. Each size is the payload plus the 16-byte header, such as 3000 + 16 =
    // 3016, and the seeds are those used in SetUp.
    const Want want[] = {
        {kAnim, 20, 3016, 2, 3000}, {kPalt, 21, 76, 3, 60}, {kAnim, 22, 416, 4, 400}, {kAnim, 10, 100, 1, 84}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ResourceHandle h = static_cast<ResourceHandle>(out.items[i]);
        const ResourceHeader* hdr = ResourceHeap_GetHeader(h);
        EXPECT_EQ(hdr->type, want[i].type);
        EXPECT_EQ(hdr->id, want[i].id);
        EXPECT_EQ(hdr->size, want[i].size);
        // The bytes are generated again from seed and length, so both read modes are compared with
        // the source data and not merely with each other.
        const std::vector<uint8_t> expect = Payload(want[i].payload, want[i].seed);
        EXPECT_EQ(0, std::memcmp(ResourceHeap_Data(h), expect.data(), expect.size()));
    }
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
}

// The name generator puts the mode into the test's name, so a failure report shows which way of
// reading broke.
INSTANTIATE_TEST_SUITE_P(Reads, ResourceLoaderReadModeTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param ? "SyncRead" : "AsyncRead"; });

} // namespace

} // namespace resource_loader_test
