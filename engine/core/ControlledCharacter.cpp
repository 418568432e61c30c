// The pad's character and the hand-back to the hero.
#include "engine/core/ControlledCharacter.h"

#include "engine/core/GameObject.h"

// Holds the character under control, returns control to the hero and checks whether an object
// still lives.
GameObject* gControlledCharacter = nullptr;

void ControlledCharacter_HandBack()
{
    gControlledCharacter = Hero_Object();
}

bool GameObject_IsLive(const GameObject* object)
{
    if (!object || !gObjectList) {
        return false;
    }
    // A stale pointer is only compared, never followed, until the list confirms it.
    for (int16_t i = 0; i < gObjectList->count && gObjectList->items[i]; ++i) {
        if (gObjectList->items[i] == object) {
            return !object->Has(ObjectFlag::Dead);
        }
    }
    return false;
}
