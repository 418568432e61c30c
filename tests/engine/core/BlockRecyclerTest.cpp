// Recycled blocks: a freed block serves the next request, and only as many are kept as asked.
#include "engine/core/BlockRecycler.h"
#include "engine/core/PtrArray.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(BlockRecyclerTest, FreedBlocksAreHandedOutAgainUpToTheKeptNumber)
{
    BlockRecycler recycler(48, 2);
    EXPECT_EQ(recycler.BlockSize(), 48u);
    void* a = recycler.Take();
    void* b = recycler.Take();
    void* c = recycler.Take();
    ASSERT_TRUE(a && b && c);
    recycler.Give(a);
    recycler.Give(b);
    recycler.Give(c); // beyond the two kept: back to the heap
    recycler.Give(nullptr);
    const std::set<void*> again = {recycler.Take(), recycler.Take()};
    EXPECT_EQ(again, (std::set<void*>{a, b}));
    for (void* p : again) {
        recycler.Give(p);
    }
}

TEST(BlockRecyclerTest, SmallPointerArraysReuseTheStorageOfFreedOnes)
{
    void* first = nullptr;
    {
        PtrArray a(2);
        ASSERT_EQ(a.Push(&a), 1);
        first = a.items;
    }
    PtrArray b(3);
    EXPECT_EQ(b.items, first);
    // Growing past the small size leaves the recycled blocks and keeps the items.
    for (intptr_t i = 1; i <= 20; ++i) {
        ASSERT_EQ(b.Push(reinterpret_cast<void*>(i)), 1);
    }
    ASSERT_EQ(b.count, 20);
    for (intptr_t i = 1; i <= 20; ++i) {
        EXPECT_EQ(b.items[i - 1], reinterpret_cast<void*>(i));
    }
    ASSERT_EQ(b.Grow(int16_t(b.count - b.capacity)), 1);
    EXPECT_EQ(b.capacity, 20);
}
