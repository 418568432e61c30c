// The arena behind 32-bit addresses: allocation, alignment, reuse and address round trips.
#include "PSXEmu/Arena.h"

#include <gtest/gtest.h>

TEST(ArenaTest, AllocatesAlignedNonNullBlocksAndReusesFreedSpace)
{
    ASSERT_TRUE(Arena_Init(1 << 20));
    ArenaAddr a = Arena_Alloc(100);
    ArenaAddr b = Arena_Alloc(5000, 4096);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(b % 4096, 0u);
    EXPECT_EQ(Arena_AddrOf(Arena_Ptr(b)), b);
    EXPECT_EQ(Arena_Ptr(0), nullptr);
    EXPECT_TRUE(Arena_Contains(b, 5000));
    EXPECT_FALSE(Arena_Contains(Arena_Size() - 4, 8));
    Arena_Free(a);
    Arena_Free(b);
    EXPECT_EQ(Arena_BytesInUse(), 0u);
    // After coalescing the whole region is available again.
    ArenaAddr big = Arena_Alloc((1 << 20) - 64);
    EXPECT_NE(big, 0u);
    EXPECT_EQ(Arena_Alloc(1 << 20), 0u);
    Arena_Shutdown();
}
