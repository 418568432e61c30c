// The engine's main routine and its frame loop, the one place where objects are updated, drawn and deleted.
#pragma once

#include <cstdint>

class GameObject;
class WordMemory;

extern GameObject* gUpdateLastObject; // updated after the delete pass instead of in the update pass
extern int16_t gStopUpdatePass;       // set by a quick load: the update pass ends before its next item
extern int16_t gQuitGame;
extern int16_t gFreezeCounter;
extern int32_t gFrameCounter;
extern WordMemory* gWordMemory;
extern GameObject* gCheatWatcher;
// Called at the end of every frame when set (run recorders and scripted runs of the program).
extern void (*gEngineFrameHook)();

// Start-up, frame loop, teardown; 0 at the end, 1 when start-up failed or a place had to be entered without
// its level data (both reported).
int32_t Engine_Main();
// Steps 1-11 of the start-up: lists, services, start picture, first map change. False (reported) when a list
// or service could not be made; what was made is then torn down again.
bool Engine_Startup();
// Runs frames until the object list is empty, the quit flag is set or a place lacks its level data, then
// deletes every object.
void Engine_Loop();
// One frame; false when the quit flag ended it.
bool Engine_RunFrame();
// Takes every object off gObjectList and destroys it, also those made or deleted by destructors.
void Engine_DeleteAllObjects();
// Greys the whole frame over the given table (a blended polygon at layer 39); the game never calls it.
void Engine_FillScreenGrey(uint32_t* orderingTable);
// Frees the lists and services in teardown order; lists that were never made are skipped.
void Engine_Shutdown();
