// Growable array of pointers; every object list is one. Removal moves the last item into the hole.
#pragma once

#include <cstdint>

class PtrArray
{
public:
    // Capacity 0 counts as 1. When the storage cannot be allocated the array has capacity 0 and refuses pushes.
    explicit PtrArray(int16_t capacity);
    // No storage until InitSlots (the resource slots of an object).
    PtrArray() = default;
    ~PtrArray();
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    // Sets the array up with n null items, so that a class can fill slots by index.
    void InitSlots(int16_t n);
    // 1 when stored (growing by growStep when full), 0 when there is no room.
    int16_t Push(void* item);
    // Removes the first item equal to item, stopping at the first null item; 1 when found.
    int16_t Remove(void* item);
    // Resizes the storage by extra items (negative shrinks); 0 and unchanged when that fails.
    int16_t Grow(int16_t extra);
    int16_t Shrink();

    void* At(int16_t index) const { return index >= 0 && index < count ? items[index] : nullptr; }

    void** items = nullptr;
    int16_t count = 0;
    int16_t capacity = 0;
    int16_t growStep = 0;

private:
    void Init(int16_t capacity);
};
