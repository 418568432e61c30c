// Removal-safe walk over a PtrArray.
#include "engine/core/PtrArrayIter.h"

void* PtrArrayIter::Next()
{
    if (!array || index >= array->count) {
        return nullptr;
    }
    void* item = array->items[index];
    // A null item does not advance index, so further calls stop at the same slot.
    if (item) {
        ++index;
    }
    return item;
}

void* PtrArrayIter::RemoveCurrent()
{
    if (!array || index <= 0 || array->count <= 0) {
        return nullptr;
    }
    // Stepping back makes the moved item the next one visited; removing the last item returns that
    // item itself.
    --index;
    --array->count;
    void* moved = array->items[array->count];
    array->items[index] = moved;
    return moved;
}
