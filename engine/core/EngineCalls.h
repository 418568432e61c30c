// Calls of the engine core into the resource heap and loader, the level archive, map records, collision lines and
// the console-library emulation, kept behind one seam until those modules are linked in. Each body is the single
// call it stands for; the comment on each line names that call.
#pragma once

#include "engine/resources/ResourceHeap.h"

#include <cstdint>

// Shell: Shell_PumpMessages ().
void EngineCall_PumpMessages();
// Shell: gShellState.fastMode ("-qvfast") and gShellState.debugKeys ("-qvcheat").
bool EngineCall_FastMode();
bool EngineCall_DebugKeys();
// Shell: gInGame = value.
void EngineCall_SetInGame(int16_t value);

// gResourceLoader = a new ResourceLoader; false when the allocation failed.
bool EngineCall_CreateResourceLoader();
// ResourceLoader::WaitUntilIdle (gResourceLoader, 0).
void EngineCall_LoaderWaitUntilIdle();
// ResourceLoader::CancelAll (gResourceLoader).
void EngineCall_LoaderCancelAll();

// Start picture: LvlArchive::Open ("\ST.LVL;1"), ResourceHeap_LoadFile ("STP01C25.CAM") into a local camera
// record, waiting; returns ResourceHeap_Find ('Bits', 125, add a reference, do not lock).
ResourceHandle EngineCall_LoadStartPicture();
// Start picture done: LvlArchive::Close, the local camera record destroyed (its resources released).
void EngineCall_EndStartPicture();

// MapRecord_SetState (recordId, state, created, done).
void EngineCall_MapRecordSetState(int32_t recordId, int16_t state, int16_t created, int16_t done);
// The current path's collision lines destroyed and freed when they exist.
void EngineCall_FreeCollisionLines();

// Console-library emulation.
void EngineCall_SysReset();                                           // SysReset ()
void EngineCall_SysStop();                                            // SysStop ()
void EngineCall_CdStartup();                                          // CdStartup ()
void EngineCall_CdSetOption(int32_t option);                          // CdSetOption (option)
void EngineCall_CdSendCommand(int32_t command, int32_t a, int32_t b); // CdSendCommand (command, a, b)
void EngineCall_DrawWait();                                           // DrawWait (0)
void EngineCall_VSync();                                              // VSync (0)
void EngineCall_GpuReset(int32_t mode);                               // GpuReset (mode)
void EngineCall_FillFrameBlack();                                     // FillImage (0, 0, 640, 240) with black (0, 0, 0)

// A start-up failure the program cannot go on after: shown as the port layer's fatal error box.
void EngineCall_ReportFatal(const char* text);
