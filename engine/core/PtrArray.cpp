// Growable pointer array behind every object list.
#include "engine/core/PtrArray.h"

#include "engine/core/BlockRecycler.h"
#include "platform/faults.h"

#include <cstring>
#include <new>

namespace {

// Small arrays (an object's resource slots, short lists) share recycled blocks of kSmall items.
constexpr int32_t kSmall = 8;

BlockRecycler& SmallBlocks()
{
    // Never destroyed: arrays freed by other objects' destructors at exit still find it.
    static BlockRecycler* blocks = new BlockRecycler(sizeof(void*) * kSmall, 4096);
    return *blocks;
}

void** AllocItems(int32_t n)
{
    if (Fault_Hit("PtrArray.Alloc")) {
        return nullptr;
    }
    if (n <= kSmall) {
        return static_cast<void**>(SmallBlocks().Take());
    }
    return new (std::nothrow) void*[n];
}

// items as AllocItems(capacity) gave them.
void FreeItems(void** items, int32_t capacity)
{
    if (!items) {
        return;
    }
    if (capacity <= kSmall) {
        SmallBlocks().Give(items);
    } else {
        delete[] items;
    }
}

} // namespace

PtrArray::PtrArray(int16_t capacity_)
{
    Init(capacity_);
}

void PtrArray::Init(int16_t capacity_)
{
    if (capacity_ <= 0) {
        capacity_ = 1;
    }
    items = AllocItems(capacity_);
    count = 0;
    if (items) {
        capacity = capacity_;
        growStep = 8;
    } else {
        capacity = 0;
        growStep = 0;
    }
}

PtrArray::~PtrArray()
{
    FreeItems(items, capacity);
}

void PtrArray::InitSlots(int16_t n)
{
    FreeItems(items, capacity);
    items = nullptr;
    capacity = 0;
    Init(n);
    for (int16_t i = 0; i < n; ++i) {
        Push(nullptr);
    }
}

int16_t PtrArray::Push(void* item)
{
    if (!items) {
        return 0;
    }
    if (count == capacity && !Grow(growStep)) {
        return 0;
    }
    items[count++] = item;
    return 1;
}

int16_t PtrArray::Remove(void* item)
{
    for (int16_t i = 0; i < count && items[i]; ++i) {
        if (items[i] == item) {
            --count;
            items[i] = items[count];
            return 1;
        }
    }
    return 0;
}

int16_t PtrArray::Grow(int16_t extra)
{
    int32_t newCapacity = int32_t(capacity) + extra;
    // The counts are 16-bit: a size that does not fit, or one below the items in use, is refused.
    if (newCapacity > INT16_MAX || newCapacity < count || newCapacity < 0) {
        return 0;
    }
    void** fresh = AllocItems(newCapacity);
    if (!fresh) {
        return 0;
    }
    if (count > 0) {
        std::memcpy(fresh, items, sizeof(void*) * size_t(count));
    }
    FreeItems(items, capacity);
    items = fresh;
    capacity = int16_t(newCapacity);
    return 1;
}

int16_t PtrArray::Shrink()
{
    if (capacity == count) {
        return 0;
    }
    return Grow(int16_t(count - capacity));
}
