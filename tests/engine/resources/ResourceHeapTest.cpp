// Resource heap: fits, reference counts, compaction around locked blocks, handle validity and the integrity check.
#include "engine/resources/ResourceHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace resource_heap_test {

namespace {

// Drives the resource heap through its calls and checks block headers, handle nodes and global
// counters against sizes worked out by hand. A handle's data address lies just past a 16-byte
// header and the nodes are chained in address order, so the tests read the layout from offsets and
// next pointers. The fixture sets up the arena and then the heap before a test body runs, and
// checks integrity after it. Expected used counts start from zero, so they depend on that fresh
// start. The test that turns file names into ids needs no heap and stands outside the fixture.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kBlud = ResourceType_Make("Blud");

class ResourceHeapTest : public ::testing::Test
{
protected:
    // The heap lies inside the arena, so the arena must be ready first. The fatal assertion keeps
    // the test body from running when it is not.
    void SetUp() override
    {
        ASSERT_TRUE(Arena_Init());
        ResourceHeap_Init();
    }
    // An empty string means the check found no fault. Running it here makes each test also prove
    // that its own work left the chain and the used count consistent.
    void TearDown() override { EXPECT_EQ(ResourceHeap_CheckIntegrity(), ""); }

    static ArenaAddr HeaderAddr(ResourceHandle h) { return h->data - kResourceHeaderSize; }
    // Distance of a block's header from the heap's start. The lowest block is at 0, and a block of
    // 116 bytes there puts its neighbour at 116.
    static uint32_t Offset(ResourceHandle h) { return HeaderAddr(h) - ResourceHeap_Base(); }
    // Fills the block's whole data area, rounding bytes included, because the length comes from
    // the header and not from the size asked for. The step of 7 is odd, so the pattern runs
    // through all 256 byte values before it repeats, and a copy shifted by a few bytes does not
    // match.
    static void Fill(ResourceHandle h, uint8_t seed)
    {
        const uint32_t n = ResourceHeap_GetHeader(h)->size - kResourceHeaderSize;
        uint8_t* p = ResourceHeap_Data(h);
        for (uint32_t i = 0; i < n; ++i) {
            p[i] = uint8_t(seed + i * 7);
        }
    }
    // Takes the length from the caller instead of the header, so a damaged header cannot shorten
    // the comparison. The seed must be the one given to Fill.
    static bool Holds(ResourceHandle h, uint8_t seed, uint32_t n)
    {
        const uint8_t* p = ResourceHeap_Data(h);
        for (uint32_t i = 0; i < n; ++i) {
            if (p[i] != uint8_t(seed + i * 7)) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(ResourceHeapTest, StartsAsOneFreeBlockAndAllocatesFromTheBottom)
{
    // A fresh heap has one free node that covers everything, header included, and no successor.
    ResourceHandle first = ResourceHeap_FindFirstOfType(kResourceTypeFree);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ResourceHeap_GetHeader(first)->size, kResourceHeapSize);
    EXPECT_EQ(first->next, nullptr);

    ResourceHandle a = ResourceHeap_Alloc(kAnim, 7, 100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Offset(a), 0u);
    const ResourceHeader* h = ResourceHeap_GetHeader(a);
    // 100 bytes of data plus the 16-byte header make 116, already a multiple of 4.
    EXPECT_EQ(h->size, 116u);
    EXPECT_EQ(h->refCount, 1);
    EXPECT_EQ(h->flags, 0);
    EXPECT_EQ(h->type, kAnim);
    EXPECT_EQ(h->id, 7u);
    EXPECT_EQ(gResourceHeapUsed, 116u);

    ResourceHandle b = ResourceHeap_Alloc(kAnim, 8, 1);
    ASSERT_NE(b, nullptr);
    // 1 + 16 = 17 is rounded up to 20, so the used count goes from 116 to 136. Nothing has been
    // released yet, so the peak is the same number.
    EXPECT_EQ(ResourceHeap_GetHeader(b)->size, 20u);
    EXPECT_EQ(Offset(b), 116u);
    EXPECT_EQ(gResourceHeapUsed, 136u);
    EXPECT_EQ(gResourceHeapPeak, 136u);
}

TEST_F(ResourceHeapTest, SmallRemainderIsHandedOutWholeAndCountedAtItsRealSize)
{
    // The hole needs live neighbours on both sides. Without the third block it would border the
    // free top and could become part of a much larger free block.
    ResourceHandle a = ResourceHeap_Alloc(kAnim, 1, 100);
    ResourceHandle hole = ResourceHeap_Alloc(kAnim, 2, 4); // 20 bytes
    ResourceHandle c = ResourceHeap_Alloc(kAnim, 3, 100);
    ASSERT_TRUE(a && hole && c);
    ASSERT_EQ(ResourceHeap_Release(hole), 1);
    const uint32_t usedBefore = gResourceHeapUsed;

    // AllocBlock takes the size of the whole block, header included. 12 bytes out of a 20-byte
    // hole would leave 8, too few for the 16-byte header of a free block, so the hole is not
    // split.
    ResourceHandle got = ResourceHeap_AllocBlock(12, kResourceFitFirst);
    ASSERT_EQ(got, hole);
    EXPECT_EQ(ResourceHeap_GetHeader(got)->size, 20u);
    // The used count follows the bytes handed out, so releasing the block brings it back exactly.
    EXPECT_EQ(gResourceHeapUsed, usedBefore + 20);
    // AllocBlock is given no type or count, so the test writes them. The type matters: releasing a
    // block that is marked free leaves the used count alone, and the check below would then fail.
    ResourceHeap_GetHeader(got)->type = kAnim;
    ResourceHeap_GetHeader(got)->refCount = 1;
    EXPECT_EQ(ResourceHeap_Release(got), 1);
    EXPECT_EQ(gResourceHeapUsed, usedBefore);
}

TEST_F(ResourceHeapTest, HighFitTakesTheTopOfTheHighestFittingBlock)
{
    ResourceHandle high = ResourceHeap_AllocHigh(kBlud, 1, 1000);
    ASSERT_NE(high, nullptr);
    // 1000 + 16 = 1016 bytes are cut from the top end, so the block's end meets the heap's end.
    // Blocks placed high come back already locked.
    EXPECT_EQ(Offset(high) + 1016, kResourceHeapSize);
    EXPECT_EQ(ResourceHeap_GetHeader(high)->flags, ResourceFlag::Locked);
    // The lower part stays free with its own node.
    ResourceHandle lower = ResourceHeap_FindFirstOfType(kResourceTypeFree);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->next, high);
    EXPECT_EQ(ResourceHeap_GetHeader(lower)->size, kResourceHeapSize - 1016);

    // A free block of exactly the asked size is returned whole.
    ResourceHandle a = ResourceHeap_Alloc(kAnim, 1, 84);   // 100 bytes
    ResourceHandle gap = ResourceHeap_Alloc(kAnim, 2, 84); // 100 bytes
    // Takes exactly what is left: the heap less 1016 for the high block, 200 for the two small
    // ones and 16 for its own header. Once the gap is released it is the only free block, so the
    // next request can go nowhere else.
    ResourceHandle fill = ResourceHeap_Alloc(kAnim, 3, kResourceHeapSize - 1016 - 200 - 16);
    ASSERT_TRUE(a && gap && fill);
    ResourceHeap_Release(gap);
    ResourceHandle exact = ResourceHeap_AllocHigh(kBlud, 2, 84);
    // 84 + 16 = 100 matches the gap exactly, so no split is needed and the same node comes back.
    EXPECT_EQ(exact, gap);
    EXPECT_EQ(ResourceHeap_GetHeader(exact)->size, 100u);
}

TEST_F(ResourceHeapTest, ReleaseCountsDownAndFreesOnTheLastReference)
{
    ResourceHandle a = ResourceHeap_Alloc(kAnim, 1, 100);
    ResourceHeap_AddRef(a);
    EXPECT_EQ(ResourceHeap_GetHeader(a)->refCount, 2);
    // Release returns 0 while references remain and 1 once the block is free. The null handle and
    // the zero address further down also give 1.
    EXPECT_EQ(ResourceHeap_Release(a), 0);
    EXPECT_EQ(ResourceHeap_GetHeader(a)->type, kAnim);
    EXPECT_EQ(ResourceHeap_Release(a), 1);
    EXPECT_EQ(ResourceHeap_GetHeader(a)->type, kResourceTypeFree);
    EXPECT_EQ(gResourceHeapUsed, 0u);
    // A second release of a free block must not take its size off the used count again.
    EXPECT_EQ(ResourceHeap_Release(a), 1);
    EXPECT_EQ(gResourceHeapUsed, 0u);
    EXPECT_EQ(ResourceHeap_Release(nullptr), 1);
    EXPECT_EQ(ResourceHeap_ReleaseData(0), 1);

    // A block stored with a count of 0 (as files do) is freed by one release.
    ResourceHandle b = ResourceHeap_Alloc(kAnim, 2, 10);
    ResourceHeap_GetHeader(b)->refCount = 0;
    // ReleaseData finds the block from its data address instead of its handle.
    EXPECT_EQ(ResourceHeap_ReleaseData(b->data), 1);
    EXPECT_EQ(ResourceHeap_GetHeader(b)->type, kResourceTypeFree);
}

TEST_F(ResourceHeapTest, FindReturnsTheLowerCopyAndFreeByTypeKeepsMarkedBlocks)
{
    // Two blocks share type and id, a third shares only the id, and a fourth has the same type but
    // is marked to be kept. Together they separate a match on type, on id and on the flag.
    ResourceHandle low = ResourceHeap_Alloc(kAnim, 5, 40);
    ResourceHandle other = ResourceHeap_Alloc(kBlud, 5, 40);
    ResourceHandle high = ResourceHeap_Alloc(kAnim, 5, 40);
    ResourceHandle kept = ResourceHeap_Alloc(kAnim, 6, 40);
    ResourceHeap_SetFlags(kept, ResourceFlag::KeepOnFreeByType);

    // With both trailing arguments set, the lookup also takes a reference and locks the block,
    // which the next two checks read back from the header.
    ResourceHandle found = ResourceHeap_Find(kAnim, 5, 1, 1);
    EXPECT_EQ(found, low);
    EXPECT_EQ(ResourceHeap_GetHeader(low)->refCount, 2);
    EXPECT_EQ(ResourceHeap_GetHeader(low)->flags, ResourceFlag::Locked);
    EXPECT_EQ(ResourceHeap_Find(kAnim, 99, 0, 0), nullptr);
    EXPECT_EQ(ResourceHeap_FindNextOfType(low), high);
    EXPECT_EQ(ResourceHeap_FindNextOfType(kept), nullptr);

    // Neither the second reference nor the lock on the low block protects it here; only
    // KeepOnFreeByType does.
    ResourceHeap_FreeAllOfType(kAnim);
    EXPECT_EQ(ResourceHeap_GetHeader(low)->type, kResourceTypeFree);
    EXPECT_EQ(ResourceHeap_GetHeader(high)->type, kResourceTypeFree);
    EXPECT_EQ(ResourceHeap_GetHeader(kept)->type, kAnim);
    EXPECT_EQ(ResourceHeap_GetHeader(other)->type, kBlud);
    // The two survivors are 40 + 16 = 56 bytes each, so 112 remain in use.
    EXPECT_EQ(gResourceHeapUsed, 112u);
}

// Layout A, hole, L (locked), hole, C: compaction closes A's hole only up to L and moves C down against L.
TEST_F(ResourceHeapTest, CompactionKeepsLockedBlocksAndHandlesFollowMovedBlocks)
{
    // With headers the blocks take 116, 216, 116, 316, 116 and 80 bytes, so they start at 0, 116,
    // 332, 448, 764 and 880.
    ResourceHandle a = ResourceHeap_Alloc(kAnim, 1, 100);
    ResourceHandle gap1 = ResourceHeap_Alloc(kAnim, 2, 200);
    ResourceHandle l = ResourceHeap_Alloc(kAnim, 3, 100);
    ResourceHandle gap2 = ResourceHeap_Alloc(kAnim, 4, 300);
    ResourceHandle c = ResourceHeap_Alloc(kAnim, 5, 100);
    ResourceHandle d = ResourceHeap_Alloc(kAnim, 6, 64);
    Fill(a, 1);
    Fill(l, 3);
    Fill(c, 5);
    Fill(d, 6);
    ResourceHeap_SetFlags(l, ResourceFlag::Locked);
    // The address is saved before anything moves, because the node's data field is what compaction
    // rewrites for a moved block.
    const ArenaAddr lData = l->data;
    ResourceHeap_Release(gap1);
    ResourceHeap_Release(gap2);

    // A budget of 0 means no limit. C goes from 764 to 448, right behind the locked block, and D
    // from 880 to 564.
    ResourceHeap_Compact(0);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
    EXPECT_EQ(Offset(a), 0u);
    EXPECT_EQ(l->data, lData);
    EXPECT_EQ(HeaderAddr(c), HeaderAddr(l) + 116);
    EXPECT_EQ(HeaderAddr(d), HeaderAddr(c) + 116);
    EXPECT_TRUE(Holds(a, 1, 100));
    EXPECT_TRUE(Holds(l, 3, 100));
    EXPECT_TRUE(Holds(c, 5, 100));
    EXPECT_TRUE(Holds(d, 6, 64));
    EXPECT_EQ(ResourceHeap_GetHeader(c)->id, 5u);
    // The hole below the locked block is still there, as one free block.
    ASSERT_EQ(a->next->next, l);
    EXPECT_EQ(ResourceHeap_GetHeader(a->next)->type, kResourceTypeFree);
    // The released block keeps its full 200 + 16 bytes. No later block is moved into it, although
    // the last one, 80 bytes long, would fit.
    EXPECT_EQ(ResourceHeap_GetHeader(a->next)->size, 216u);
    EXPECT_EQ(ResourceHeap_Find(kAnim, 6, 0, 0), d);
}

TEST_F(ResourceHeapTest, BudgetStepsOverLargeBlocksAndLockCountStopsCompaction)
{
    // The offsets are 0 for the first gap, 116 for the big block, 10132 for the second gap and
    // 10248 for the small block.
    ResourceHandle gap = ResourceHeap_Alloc(kAnim, 1, 100);
    ResourceHandle big = ResourceHeap_Alloc(kAnim, 2, 10000);
    ResourceHandle gap2 = ResourceHeap_Alloc(kAnim, 3, 100);
    ResourceHandle small = ResourceHeap_Alloc(kAnim, 4, 100);
    Fill(small, 9);
    ResourceHeap_Release(gap);
    ResourceHeap_Release(gap2);
    const uint32_t bigAt = Offset(big);

    // While the lock is held a compaction request leaves every block where it is, even with no
    // budget limit. Each lock needs its own unlock, because the state is a count.
    ResourceHeap_LockCompaction();
    EXPECT_TRUE(ResourceHeap_IsCompactionLocked());
    ResourceHeap_Compact(0);
    EXPECT_EQ(Offset(big), bigAt);
    EXPECT_EQ(Offset(small), bigAt + 10016 + 116);
    ResourceHeap_UnlockCompaction();

    // The big block is 10016 bytes, above 500, and stays at 116. The small one is 116 bytes and
    // slides from 10248 to 10132, so a block that is stepped over does not end the pass.
    ResourceHeap_Compact(500);
    EXPECT_EQ(Offset(big), bigAt); // larger than the budget: stepped over
    EXPECT_EQ(Offset(small), bigAt + 10016);
    EXPECT_TRUE(Holds(small, 9, 100));

    ResourceHeap_Compact(0);
    EXPECT_EQ(Offset(big), 0u);
    EXPECT_EQ(Offset(small), 10016u);
    EXPECT_TRUE(Holds(small, 9, 100));
}

TEST_F(ResourceHeapTest, HeaderOnlyBlocksMoveWithoutTheirContents)
{
    ResourceHandle gap = ResourceHeap_Alloc(kAnim, 1, 100);
    ResourceHandle scratch = ResourceHeap_Alloc(ResourceType_Make("DBuf"), 2, 1000);
    ResourceHandle after = ResourceHeap_Alloc(kAnim, 3, 50);
    Fill(after, 4);
    // The flag says the contents need not survive a move. The test therefore checks the header and
    // position of this block but not its bytes, while the normal block behind it must arrive
    // intact.
    ResourceHeap_SetFlags(scratch, ResourceFlag::HeaderOnly);
    ResourceHeap_Release(gap);
    ResourceHeap_Compact(0);
    EXPECT_EQ(Offset(scratch), 0u);
    EXPECT_EQ(ResourceHeap_GetHeader(scratch)->size, 1016u);
    EXPECT_EQ(Offset(after), 1016u);
    EXPECT_TRUE(Holds(after, 4, 50));
}

TEST_F(ResourceHeapTest, FailedAllocationCompactsRetriesAndFinallyFails)
{
    // Two halves with a hole between that only compaction can join with the free top.
    const uint32_t third = kResourceHeapSize / 3;
    // Each block takes a third of the heap plus 16 bytes, which leaves slightly less than a third
    // free at the top. After the first is released, neither free area can hold a third plus 1016
    // bytes.
    ResourceHandle a = ResourceHeap_Alloc(kAnim, 1, third);
    ResourceHandle b = ResourceHeap_Alloc(kAnim, 2, third);
    ASSERT_TRUE(a && b);
    ResourceHeap_Release(a);
    ResourceHandle big = ResourceHeap_Alloc(kAnim, 3, third + 1000);
    ASSERT_NE(big, nullptr);
    // The second block now sits at the bottom, which shows that the allocation compacted the heap
    // before trying again. The failure flag stays 0 because the retry succeeded.
    EXPECT_EQ(Offset(b), 0u);
    EXPECT_EQ(gResourceHeapAllocFailed, 0);

    // The data alone would fill the heap, so the header makes it too large even for an empty one.
    EXPECT_EQ(ResourceHeap_Alloc(kAnim, 4, kResourceHeapSize), nullptr);
    // Adding the 16-byte header to this size gives exactly 2^32, which is 0 in 32 bits. The
    // request must be refused and not taken for a tiny one.
    EXPECT_EQ(ResourceHeap_Alloc(kAnim, 4, 0xFFFFFFF0u), nullptr);
    EXPECT_EQ(ResourceHeap_AllocBlock(0, kResourceFitFirst), nullptr);
    // Three refused requests still leave 1 here, so do not read it as a tally. A compaction sets
    // it back to 0, even one with a small budget.
    EXPECT_EQ(gResourceHeapAllocFailed, 1);
    ResourceHeap_Compact(100);
    EXPECT_EQ(gResourceHeapAllocFailed, 0);
}

TEST_F(ResourceHeapTest, EmptyHandlePoolHandsOutWholeBlocksInsteadOfSplitting)
{
    std::vector<ResourceHandle> blocks;
    // Each allocation that splits a free block uses up a node for the remainder. The loop stops
    // when no spare node is left but the heap still has room.
    while (ResourceHeap_FreeHandleCount() > 0) {
        ResourceHandle h = ResourceHeap_Alloc(kAnim, uint32_t(blocks.size()), 32);
        ASSERT_NE(h, nullptr);
        blocks.push_back(h);
    }
    ResourceHandle last = ResourceHeap_Alloc(kAnim, 999, 32);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->next, nullptr);
    // With no node for a remainder, the 32-byte request receives all the remaining space. Its end
    // is the heap's end, and the next request finds nothing free.
    EXPECT_EQ(Offset(last) + ResourceHeap_GetHeader(last)->size, kResourceHeapSize);
    EXPECT_EQ(ResourceHeap_Alloc(kAnim, 1000, 32), nullptr);
    EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
    ResourceHeap_Release(last);
    ResourceHeap_Release(blocks[10]);
    ResourceHeap_Release(blocks[11]);
    ResourceHeap_Compact(0);
    // Compaction gathers the three released blocks into one free block at the top. That block
    // needs one node, so two return to the pool.
    EXPECT_EQ(ResourceHeap_FreeHandleCount(), 2);
}

TEST_F(ResourceHeapTest, IntegrityCheckNamesCorruption)
{
    ResourceHandle a = ResourceHeap_Alloc(kAnim, 1, 100);
    ResourceHandle b = ResourceHeap_Alloc(kAnim, 2, 100);
    ASSERT_EQ(ResourceHeap_CheckIntegrity(), "");

    struct Case
    {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so both handles are passed
        // in as arguments.
        void (*corrupt)(ResourceHandle a, ResourceHandle b);
    };
    // Each entry breaks one rule the check relies on. Adding 2 makes the size 118, not a multiple
    // of 4; adding 16 makes 132, which is aligned but overlaps the next header. Dropping the
    // second node leaves 116 bytes that no node covers.
    const Case cases[] = {
        {"size not a multiple of 4", [](ResourceHandle x, ResourceHandle) { ResourceHeap_GetHeader(x)->size += 2; }},
        {"size running over the next block",
         [](ResourceHandle x, ResourceHandle) { ResourceHeap_GetHeader(x)->size += 16; }},
        {"node moved", [](ResourceHandle, ResourceHandle y) { y->data += 4; }},
        {"chain cycle", [](ResourceHandle x, ResourceHandle y) { y->next = x; }},
        {"used count", [](ResourceHandle, ResourceHandle) { gResourceHeapUsed += 4; }},
        {"node dropped", [](ResourceHandle x, ResourceHandle y) { x->next = y->next; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first block's header is saved because no case writes to the second one's. Both
        // nodes are saved, since either may be changed.
        const ResourceHeader savedA = *ResourceHeap_GetHeader(a);
        const ResourceHandleNode nodeA = *a, nodeB = *b;
        const uint32_t used = gResourceHeapUsed;
        c.corrupt(a, b);
        // For the cycle the check must also come to an end, not just report: following next
        // pointers alone would never reach the end of the chain.
        EXPECT_NE(ResourceHeap_CheckIntegrity(), "");
        *ResourceHeap_GetHeader(a) = savedA;
        *a = nodeA;
        *b = nodeB;
        gResourceHeapUsed = used;
        // Confirms that the repair was complete, so the next case tests its own damage and not a
        // leftover.
        EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
    }
}

// Random allocations, releases and compactions against a model of what each block must still hold.
TEST_F(ResourceHeapTest, RandomWorkKeepsEveryHandleAndItsBytes)
{
    // What the test believes about one block: the pattern seed, the size asked for and, for a
    // locked block, the address it must keep.
    struct Live
    {
        ResourceHandle h;
        uint8_t seed;
        uint32_t size;
        bool locked;
        ArenaAddr lockedAt;
    };
    std::vector<Live> live;
    // The fixed seed gives the same sequence on every run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(1234);
    for (int step = 0; step < 3000; ++step) {
        // Values 0 to 4 allocate, 5 to 7 release, 8 compacts without a limit and 9 with a budget.
        // An empty model always allocates, which also keeps the modulo by its size away from zero.
        const int what = int(rng() % 10);
        if (what < 5 || live.empty()) {
            const uint32_t size = 1 + rng() % 40000;
            const bool high = rng() % 4 == 0;
            ResourceHandle h = high ? ResourceHeap_AllocHigh(kBlud, step, size) : ResourceHeap_Alloc(kAnim, step, size);
            // A null result is accepted, because a full or fragmented heap may refuse. Nothing is
            // recorded then.
            if (h) {
                const uint8_t seed = uint8_t(rng());
                Fill(h, seed);
                live.push_back({h, seed, size, high, h->data});
            }
        } else if (what < 8) {
            const size_t i = rng() % live.size();
            EXPECT_EQ(ResourceHeap_Release(live[i].h), 1);
            // The last entry fills the gap, so removal needs no shifting. The order of the model
            // does not matter.
            live[i] = live.back();
            live.pop_back();
        } else {
            ResourceHeap_Compact(what == 8 ? 0 : 100000);
        }
        // Checking after every step ties a fault to the operation that caused it, and the fatal
        // assertion stops before further work hides it.
        ASSERT_EQ(ResourceHeap_CheckIntegrity(), "") << "step " << step;
    }
    for (const Live& l : live) {
        EXPECT_TRUE(Holds(l.h, l.seed, l.size));
        if (l.locked) {
            // Blocks from AllocHigh are locked, so no compaction in the run may have changed their
            // address.
            EXPECT_EQ(l.h->data, l.lockedAt);
        }
    }
}

TEST(ResourceIdTest, IdFromFileName)
{
    struct Case
    {
        const char* name;
        int32_t id;
    };
    // A dot ends the name: "0123.SEQ" gives the digits 9, 1, 2, 3. Only the first eight characters
    // count: "ABCDEFGHIJ" gives 5, 6, 7, 8, 9, 0, 1, 2 and its last two letters are ignored.
    const Case cases[] = {
        {"0123.SEQ", 9123}, // a leading '0' counts 9
        {"1023", 1023},     // only the very first character
        {"AB", 56},         // 65 % 10, then 66 % 10
        {"ab", 56},         // lower case: (code - 32) % 10
        {"ABCDEFGHIJ", 56789012},
        {".X", 0},
        {"", 0},
        {"A\xF9", 43}, // a negative signed code keeps its sign: 5 * 10 - 7
        {"ZZ", 0},
        {"99999999", 99999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResourceId_FromName(c.name), c.id);
    }
}

TEST_F(ResourceHeapTest, ChecksumXorsTheFirstWordOfEveryPage)
{
    const uint32_t before = ResourceHeap_Checksum();
    uint8_t* base = static_cast<uint8_t*>(Arena_Ptr(ResourceHeap_Base()));
    // Offset 4096 * 3 starts the fourth page. The changed byte is the lowest of a little-endian
    // word, so the checksum changes by exactly 0x5A.
    base[4096 * 3] ^= 0x5A;
    EXPECT_EQ(ResourceHeap_Checksum(), before ^ 0x5Au);
    base[4096 * 3 + 4] ^= 0x11; // not a page's first word
    EXPECT_EQ(ResourceHeap_Checksum(), before ^ 0x5Au);
    // Applying the same XOR again restores both bytes before the fixture's final check.
    base[4096 * 3] ^= 0x5A;
    base[4096 * 3 + 4] ^= 0x11;
}

} // namespace

} // namespace resource_heap_test
