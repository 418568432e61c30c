// Front-end menu globals that the engine core reads and writes (the menu itself comes with the front end).
#pragma once

#include <cstdint>

// Set while the main menu chains attract demos; a button that ends a demo clears it.
extern int16_t gAttractChain;
// Set while a demo picked from the menu's list plays: the demo then returns to the list's camera.
extern int16_t gDemoFromMenu;

// Takes a callback and does nothing with it.
void FrontEnd_RegisterCallback(void (*callback)());

// What the controls pages do when they are left; both write the settings file "kiv2.ini".
// Controller choice confirmed: that controller kind is taken, its names rebuilt and the file written.
void FrontEnd_ConfirmControllerChoice(int32_t choice);
// Key assignment left with Back: the file written.
void FrontEnd_LeaveKeyAssignment();
