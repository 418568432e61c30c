// Front-end menu globals that the engine core reads and writes (the menu itself comes with the front end).
#pragma once

#include <cstdint>

// Set while the main menu chains attract demos; a button that ends a demo clears it.
extern int16_t gAttractChain;
// Set while a demo picked from the menu's list plays: the demo then returns to the list's camera.
extern int16_t gDemoFromMenu;

// Takes a callback and does nothing with it.
void FrontEnd_RegisterCallback(void (*callback)());
