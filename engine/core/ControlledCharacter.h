// The character the pad drives (the hero, a creature he took over, his fart cloud or the mine car) and the one
// way of giving control back to the hero.
#pragma once

class GameObject;

extern GameObject* gControlledCharacter;

// Control goes back to the hero (null while there is no hero). Every controllable object calls it when it lets
// go of the pad or ends while it has it.
void ControlledCharacter_HandBack();
// True when the object is in gObjectList and not dead.
bool GameObject_IsLive(const GameObject* object);
