// Two banks of event slots: posts go to the bank that is not current, reads come from the current one.
#include "engine/core/EventBoard.h"

#include <cassert>

namespace {

GameObject* gEventSlots[2][kEventKindCount];
int16_t gEventBank = 0;

} // namespace

void EventBoard_Post(int16_t kind, GameObject* sender)
{
    assert(kind >= 0 && kind < kEventKindCount);
    gEventSlots[gEventBank ^ 1][kind] = sender;
}

GameObject* EventBoard_Get(int16_t kind)
{
    assert(kind >= 0 && kind < kEventKindCount);
    return gEventSlots[gEventBank][kind];
}

void EventBoard_Flip()
{
    for (GameObject*& slot : gEventSlots[gEventBank]) {
        slot = nullptr;
    }
    gEventBank ^= 1;
}

void EventBoard_Reset()
{
    for (auto& bank : gEventSlots) {
        for (GameObject*& slot : bank) {
            slot = nullptr;
        }
    }
    gEventBank = 0;
}

void EventBoard_Forget(const GameObject* object)
{
    for (auto& bank : gEventSlots) {
        for (GameObject*& slot : bank) {
            if (slot == object) {
                slot = nullptr;
            }
        }
    }
}
