// Splitting resource files read onto a heap block: good files, end markers, and bad chunk headers on kit fixtures.
#include "POS/SYS.h"
#include "PSXEmu/ByteReader.h"
#include "engine/core/PtrArray.h"
#include "engine/resources/ResourceHeap.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace resource_file_test {

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kPalt = ResourceType_Make("Palt");

std::vector<uint8_t> Payload(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = uint8_t(seed + i);
    }
    return v;
}

class ResourceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SYS_ErrorStack.count = 0;
        ASSERT_TRUE(Arena_Init());
        ResourceHeap_Init();
        below = ResourceHeap_Alloc(kPalt, 1, 60);
    }
    void TearDown() override
    {
        EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
        if (sentinel) {
            // The block after the read block is never touched.
            const uint8_t* p = ResourceHeap_Data(sentinel);
            for (int i = 0; i < 64; ++i) {
                ASSERT_EQ(p[i], uint8_t(0xA0 + i)) << i;
            }
            EXPECT_EQ(ResourceHeap_GetHeader(sentinel)->type, kPalt);
        }
    }

    // Reserves a block of whole sectors as the loader does, with a live block right after it, and lays the
    // file's bytes onto the block's header.
    ResourceHandle Read(const std::vector<uint8_t>& file, uint32_t sectors)
    {
        ResourceHandle block = ResourceHeap_AllocBlock(sectors * 2048, kResourceFitFirst);
        EXPECT_NE(block, nullptr);
        ResourceHeap_GetHeader(block)->type = kResourceTypePend;
        sentinel = ResourceHeap_Alloc(kPalt, 2, 64);
        uint8_t* p = ResourceHeap_Data(sentinel);
        for (int i = 0; i < 64; ++i) {
            p[i] = uint8_t(0xA0 + i);
        }
        usedBefore = gResourceHeapUsed - sectors * 2048;
        uint8_t* at = reinterpret_cast<uint8_t*>(ResourceHeap_GetHeader(block));
        std::memset(at, 0, sectors * 2048);
        std::memcpy(at, file.data(), std::min<size_t>(file.size(), sectors * 2048));
        return block;
    }

    ResourceHandle below = nullptr;
    ResourceHandle sentinel = nullptr;
    uint32_t usedBefore = 0;
};

TEST_F(ResourceFileTest, OneChunkFileBecomesOneBlockAndTheRestOfTheSectorIsFree)
{
    ResourceFileWriter w;
    w.Add(kAnim, 5, Payload(84, 3)); // a 100-byte chunk
    ResourceHandle block = Read(w.Bytes(), 1);
    PtrArray out(3);
    EXPECT_EQ(ResourceHeap_SplitFile(block, &out), 1);
    ASSERT_EQ(out.count, 1);
    ResourceHandle chunk = static_cast<ResourceHandle>(out.items[0]);
    EXPECT_EQ(chunk, block);
    const ResourceHeader* h = ResourceHeap_GetHeader(chunk);
    EXPECT_EQ(h->size, 100u);
    EXPECT_EQ(h->type, kAnim);
    EXPECT_EQ(h->id, 5u);
    EXPECT_EQ(h->refCount, 0);
    EXPECT_EQ(ResourceHeap_Data(chunk)[83], uint8_t(3 + 83));
    EXPECT_EQ(gResourceHeapUsed, usedBefore + 100);
    ASSERT_EQ(chunk->next->next, sentinel);
    EXPECT_EQ(ResourceHeap_GetHeader(chunk->next)->type, kResourceTypeFree);
    EXPECT_EQ(ResourceHeap_GetHeader(chunk->next)->size, 2048u - 100);
    EXPECT_EQ(ResourceHeap_Find(kAnim, 5, 0, 0), chunk);
}

TEST_F(ResourceFileTest, ChunksKeepStoredCountsAndFlagsAndZeroPaddingEndsTheFile)
{
    ResourceFileWriter w;
    w.Add(kAnim, 1, Payload(3000, 1), 0, 0);
    w.Add(kPalt, 7, Payload(10, 2), 2, ResourceFlag::KeepOnFreeByType);
    std::vector<uint8_t> bytes = w.Bytes();
    bytes.resize(bytes.size() - 16); // no 'End!': the zeros after the last chunk end the file
    ResourceHandle block = Read(bytes, 2);
    PtrArray out(3);
    EXPECT_EQ(ResourceHeap_SplitFile(block, &out), 2);
    ASSERT_EQ(out.count, 2);
    const ResourceHeader* second = ResourceHeap_GetHeader(static_cast<ResourceHandle>(out.items[1]));
    EXPECT_EQ(second->size, 28u);
    EXPECT_EQ(second->refCount, 2);
    EXPECT_EQ(second->flags, ResourceFlag::KeepOnFreeByType);
    EXPECT_EQ(gResourceHeapUsed, usedBefore + 3016 + 28);
}

TEST_F(ResourceFileTest, FileFillingItsSectorsExactlyNeedsNoEndMarker)
{
    ResourceFileWriter w;
    w.Add(kAnim, 1, Payload(2048 - 16, 1));
    ResourceHandle block = Read(w.Bytes(), 1); // the 'End!' header falls outside the block and is not read
    EXPECT_EQ(ResourceHeap_SplitFile(block, nullptr), 1);
    EXPECT_EQ(block->next, sentinel);
    EXPECT_EQ(gResourceHeapUsed, usedBefore + 2048);
}

TEST_F(ResourceFileTest, UnreadBlockBecomesFreeAgain)
{
    ResourceHandle block = ResourceHeap_AllocBlock(4096, kResourceFitFirst);
    ResourceHeader* h = ResourceHeap_GetHeader(block);
    h->type = kResourceTypePend;
    const uint32_t used = gResourceHeapUsed - 4096;
    EXPECT_EQ(ResourceHeap_SplitFile(block, nullptr), 0);
    EXPECT_EQ(h->type, kResourceTypeFree);
    EXPECT_EQ(h->size, 4096u); // up to the next block, the free rest of the heap
    EXPECT_EQ(gResourceHeapUsed, used);
}

// A bad chunk header ends the file: the chunks before it are kept, everything from it is free, nothing past
// the read block is written, and an error names the place.
TEST_F(ResourceFileTest, BadChunkHeadersEndTheFileWithoutTouchingTheNextBlock)
{
    struct Case
    {
        const char* name;
        uint32_t size;
        uint32_t type;
        bool reported;
    };
    const Case cases[] = {
        {"size not a multiple of 4", 102, kAnim, true},
        {"size smaller than a header", 8, kAnim, true},
        {"size running past the block", 4000, kAnim, true},
        {"size of the whole heap", kResourceHeapSize, kAnim, true},
        {"huge size", 0xFFFFFFF0u, kAnim, true},
        {"type Free", 100, kResourceTypeFree, true},
        {"type Pend", 100, kResourceTypePend, false},
        {"end marker", 100, kResourceTypeEnd, false},
        {"size zero", 0, kAnim, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceHeap_Init();
        below = ResourceHeap_Alloc(kPalt, 1, 60);
        ResourceFileWriter w;
        w.Add(kAnim, 1, Payload(84, 1));
        w.Add(kAnim, 2, Payload(84, 2)); // this one's header is spoiled below
        w.Add(kAnim, 3, Payload(84, 3));
        std::vector<uint8_t> bytes = w.Bytes();
        StoreLE32(&bytes[100], c.size);
        StoreLE32(&bytes[108], c.type);
        const int errors = Resource_ErrorCount();
        ResourceHandle block = Read(bytes, 1);
        PtrArray out(3);
        EXPECT_EQ(ResourceHeap_SplitFile(block, &out), 1);
        EXPECT_EQ(out.count, 1);
        EXPECT_EQ(Resource_ErrorCount() - errors, c.reported ? 1 : 0);
        EXPECT_EQ(ResourceHeap_Find(kAnim, 2, 0, 0), nullptr);
        EXPECT_EQ(ResourceHeap_Find(kAnim, 3, 0, 0), nullptr);
        EXPECT_EQ(gResourceHeapUsed, usedBefore + 100);
        EXPECT_EQ(block->next->next, sentinel);
        EXPECT_EQ(ResourceHeap_CheckIntegrity(), "");
    }
}

TEST_F(ResourceFileTest, SlackTooSmallForAFreeHeaderStaysWithTheLastChunk)
{
    ResourceFileWriter w;
    w.Add(kAnim, 1, Payload(2048 - 16 - 8, 1)); // 8 bytes left after it: no room for an end marker
    ResourceHandle block = Read(w.Bytes(), 1);
    EXPECT_EQ(ResourceHeap_SplitFile(block, nullptr), 1);
    EXPECT_EQ(ResourceHeap_GetHeader(block)->size, 2048u);
    EXPECT_EQ(block->next, sentinel);
}

TEST_F(ResourceFileTest, RunningOutOfHandlesKeepsTheChunksSoFar)
{
    // Use up the pool but for two nodes (the read block and the sentinel take one each... then two are left).
    std::vector<ResourceHandle> fill;
    while (ResourceHeap_FreeHandleCount() > 4) {
        fill.push_back(ResourceHeap_Alloc(kPalt, 100 + uint32_t(fill.size()), 16));
    }
    ResourceFileWriter w;
    for (uint32_t i = 0; i < 10; ++i) {
        w.Add(kAnim, i, Payload(20, uint8_t(i)));
    }
    ResourceHandle block = Read(w.Bytes(), 1);
    const int errors = Resource_ErrorCount();
    const int kept = ResourceHeap_SplitFile(block, nullptr);
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(Resource_ErrorCount() - errors, 1);
    EXPECT_EQ(ResourceHeap_FreeHandleCount(), 0);
    EXPECT_EQ(gResourceHeapUsed, usedBefore + 2048);
}

} // namespace

} // namespace resource_file_test
