// The pad's character and the hand-back to the hero.
#include "engine/core/ControlledCharacter.h"

#include "engine/core/GameObject.h"

GameObject* gControlledCharacter = nullptr;

void ControlledCharacter_HandBack()
{
    // The hero is a GameObject through single inheritance, so the pointer is the same object.
    gControlledCharacter = gHero == kNoHero ? nullptr : reinterpret_cast<GameObject*>(gHero);
}

bool GameObject_IsLive(const GameObject* object)
{
    if (!object || !gObjectList) {
        return false;
    }
    for (int16_t i = 0; i < gObjectList->count && gObjectList->items[i]; ++i) {
        if (gObjectList->items[i] == object) {
            return !object->Has(ObjectFlag::Dead);
        }
    }
    return false;
}
