// Walks a PtrArray that may lose items on the way: the item moved into a hole is visited next.
#pragma once

#include "engine/core/PtrArray.h"

class PtrArrayIter
{
public:
    explicit PtrArrayIter(PtrArray* array_) : array(array_) {}

    // The next item, or null at the end of the array or at the first null item.
    void* Next();
    // Takes the item just visited off the array by moving the last item into its place; returns the moved item.
    void* RemoveCurrent();

    PtrArray* array;
    int16_t index = 0; // one past the item just visited
};
