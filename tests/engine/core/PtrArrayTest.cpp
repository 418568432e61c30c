// PtrArray growth and swap-removal, and walks that delete items on the way.
#include "engine/core/PtrArray.h"
#include "engine/core/PtrArrayIter.h"
#include "platform/faults.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tests the pointer array alone, without booting the engine: growth and shrinking, refused
// allocations, removal and the iterator that can delete as it walks. The items are small numbers
// cast to pointers, which Items casts back for comparison; they are never followed. Removal does
// not keep the order, and a null item ends both searches and walks, so several tests check the
// exact contents left behind.
void* P(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

std::vector<intptr_t> Items(const PtrArray& a)
{
    std::vector<intptr_t> out;
    for (int16_t i = 0; i < a.count; ++i) {
        out.push_back(reinterpret_cast<intptr_t>(a.items[i]));
    }
    return out;
}

TEST(PtrArrayTest, CapacityZeroCountsAsOneAndSlotsAreNull)
{
    PtrArray empty(0);
    EXPECT_EQ(empty.capacity, 1);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.growStep, 8);

    PtrArray slots;
    // The slots count as used items although they are null, so the next push lands behind them at
    // index 3.
    slots.InitSlots(3);
    ASSERT_EQ(slots.count, 3);
    EXPECT_EQ(Items(slots), (std::vector<intptr_t>{0, 0, 0}));
    ASSERT_EQ(slots.Push(P(7)), 1);
    EXPECT_EQ(slots.items[3], P(7));
}

TEST(PtrArrayTest, GrowsByEightWhenFullKeepingItems)
{
    PtrArray list(50);
    for (intptr_t i = 1; i <= 50; ++i) {
        ASSERT_EQ(list.Push(P(i)), 1);
    }
    EXPECT_EQ(list.capacity, 50);
    // The list is full, so this push first adds one step of 8 slots: 50 + 8 = 58.
    ASSERT_EQ(list.Push(P(51)), 1);
    EXPECT_EQ(list.capacity, 58);
    EXPECT_EQ(list.count, 51);
    for (intptr_t i = 1; i <= 51; ++i) {
        ASSERT_EQ(list.items[i - 1], P(i));
    }
    // Cuts the capacity down to the 51 items in use and returns 1; with nothing left to cut, the
    // second call returns 0.
    EXPECT_EQ(list.Shrink(), 1);
    EXPECT_EQ(list.capacity, 51);
    EXPECT_EQ(list.Shrink(), 0);
}

TEST(PtrArrayTest, FailedAllocationsLeaveTheArrayAsItWas)
{
    Fault_Arm("PtrArray.Alloc", 0);
    PtrArray none(4);
    EXPECT_EQ(none.capacity, 0);
    // An array that got no storage refuses the item and reports 0 instead of writing to it.
    EXPECT_EQ(none.Push(P(1)), 0);
    EXPECT_EQ(none.count, 0);

    PtrArray full(1);
    ASSERT_EQ(full.Push(P(1)), 1);
    Fault_Arm("PtrArray.Alloc", 0);
    EXPECT_EQ(full.Push(P(2)), 0);
    EXPECT_EQ(full.capacity, 1);
    EXPECT_EQ(Items(full), (std::vector<intptr_t>{1}));
    EXPECT_EQ(full.Grow(-1), 0); // never below the items in use
}

TEST(PtrArrayTest, RemoveMovesTheLastItemIntoTheHole)
{
    PtrArray list(4);
    for (intptr_t i = 10; i < 14; ++i) {
        list.Push(P(i));
    }
    // The 13 from the end takes the place of 11, so an index kept from before a removal may name
    // another item or none.
    ASSERT_EQ(list.Remove(P(11)), 1);
    EXPECT_EQ(Items(list), (std::vector<intptr_t>{10, 13, 12}));
    ASSERT_EQ(list.Remove(P(12)), 1); // the last item: the list just shortens
    EXPECT_EQ(Items(list), (std::vector<intptr_t>{10, 13}));
    EXPECT_EQ(list.Remove(P(99)), 0);

    PtrArray withNull(4);
    // The search stops at the first null, so an item behind it is reported as not found and stays
    // in the array.
    withNull.Push(P(1));
    withNull.Push(nullptr);
    withNull.Push(P(3));
    EXPECT_EQ(withNull.Remove(P(3)), 0); // stands after a null item
    EXPECT_EQ(withNull.count, 3);
}

TEST(PtrArrayTest, WalkWithDeletionsVisitsEveryItemOnce)
{
    PtrArray list(8);
    for (intptr_t i = 1; i <= 6; ++i) {
        list.Push(P(i));
    }
    std::vector<intptr_t> visited;
    PtrArrayIter it(&list);
    while (void* item = it.Next()) {
        const intptr_t v = reinterpret_cast<intptr_t>(item);
        visited.push_back(v);
        if (v % 2 == 0) {
            // The iterator has to stay at this index, because the former last item now stands
            // there; moving on would skip it.
            it.RemoveCurrent();
        }
    }
    // 2 goes, 6 moves into its place and is visited next (and goes); then 5 fills the hole.
    EXPECT_EQ(visited, (std::vector<intptr_t>{1, 2, 6, 5, 3, 4}));
    EXPECT_EQ(Items(list), (std::vector<intptr_t>{1, 5, 3}));

    PtrArray withNull(4);
    withNull.Push(P(1));
    withNull.Push(nullptr);
    withNull.Push(P(3));
    PtrArrayIter stop(&withNull);
    EXPECT_EQ(stop.Next(), P(1));
    // Next also returns null at the real end, so the caller cannot tell the two apart, and the 3
    // is never visited.
    EXPECT_EQ(stop.Next(), nullptr);
}

} // namespace
