// Two banks of event slots: posts go to the bank that is not current, reads come from the current one.
#include "engine/core/EventBoard.h"

#include "engine/core/AnimatedObject.h"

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

GameObject* EventBoard_GetNear(int16_t kind, Fixed16 fx, Fixed16 fy, int16_t layer)
{
    const int32_t x = fx.raw(), y = fy.raw();
    GameObject* sender = EventBoard_Get(kind);
    constexpr uint16_t kDrawn = ObjectFlag::Animated | ObjectFlag::Drawable;
    if (!sender || (sender->flags & kDrawn) != kDrawn) {
        return nullptr;
    }
    const auto* drawn = static_cast<const AnimatedObject*>(sender); // the Animated flag says so
    if (layer != -1 && drawn->layer != layer) {
        return nullptr;
    }
    // Whole units first, then the cell; both divisions round toward zero.
    const auto cellX = [](int32_t v) { return v / 65536 / 375; };
    const auto cellY = [](int32_t v) { return v / 65536 / 260; };
    if (cellX(x) != cellX(drawn->x) || cellY(y) != cellY(drawn->y)) {
        return nullptr;
    }
    return sender;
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
