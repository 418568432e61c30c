// Program start-up and shell: platform set-up, the window, options, display check, video memory and hooks, then
// the engine; during the game the message pump, frame pacing, the frame-rate display and the developer keys.
#pragma once

#include "platform/winapi.h"

#include <cstdint>

struct ShellState
{
    char cdDrives[24];      // CD-ROM drive letters among D to Z, zero-ended
    uint8_t flags;          // bit 0: the frame-rate measurement has started
    int16_t looseFiles;     // level archive's loose-files switch
    uint8_t keyNames;       // text drawing's key-name substitution
    uint8_t debugKeys;      // "-qvcheat"
    uint32_t movieDisc[2];  // movie disc-position words
    uint32_t lastFrameTime; // clock of the previous pacing call
    int32_t frameTimeSum;   // sum of gFrameIntervals
    uint8_t showFps;        // "-qvfps"
    uint8_t noSkip;         // "-qvnoskip"
    uint8_t fastMode;       // "-qvfast"
    int32_t fastFills;      // "-qvfast": additive semi-transparent fills only tint the frame
    uint8_t quickSaveRequest;
    uint8_t quickLoadRequest;
    int32_t fpsFrameMark;
    int32_t copyMode;       // copy-mode option: 0 none, 2 "-qvfast", 1 "-qvfastest"
    uint8_t fontPixelUnits; // text widths in frame pixels instead of display units
};
extern ShellState gShellState;

inline constexpr int kShellIntervalCount = 10;
extern int32_t gFrameIntervals[kShellIntervalCount];
extern int32_t gDrawThisFrame;
extern int32_t gPresentedFrames;
extern float gFpsValue;
extern int32_t gRenderModeToggle;
extern int16_t gInGame;
inline uint8_t& gFontPixelUnits = gShellState.fontPixelUnits;

inline constexpr const char* kShellQuitQuestion = "Wollen Sie wirklich aufhören?";
inline constexpr const char* kShellQuitTitle = "Kiv's Vessanth 1.0";
inline constexpr const char* kShellDisplayMessage =
    "Dieses Programm benötigt einen High-Color-Darstellungsmodus mit 32768 oder 65536 Farben bei einer Auflösung "
    "von 640x480 Bildpunkten.";

// 0 when the game ended normally; otherwise the engine's failure status, after the errors were shown.
int Shell_Main();
// Writes every entry of the error stack to stderr and shows them in one error box (which empties the stack).
void Shell_ReportErrors();
void Shell_Init(const char* ignored, const char* commandLine);
void Shell_InstallFileCallbacks();
bool Shell_IsCdDrive(char letter);
void Shell_SetDisplayMode();
int Shell_OnPresent(int phase);
LONG Shell_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Shell_OnExit();
void Shell_PumpMessages();
void Shell_FramePacing();
// Forgets the measured frame times, so that the next frame is drawn (after a long wait such as a prompt).
void Shell_ResetFramePacing();
void Display_MarkFramePending();
float Shell_MeasureFps(int32_t frameCount);
// Draws into the emulated video memory's pixels (1024 x 512, the native layout).
void Shell_DrawFps(uint16_t* vram, int x, int y, float fps);
void Shell_ToggleCopyMode();

// The file callbacks the movie codec's reader may be given.
struct SYS_File_t;
SYS_File_t* Shell_FileOpen(const char* name);
void Shell_FileClose(SYS_File_t* file);
int Shell_FileRead(SYS_File_t* file, void* buffer, uint32_t size);
int Shell_FileWait(SYS_File_t* file);

// Offered, never called by the game.
inline constexpr int kShellDebugRectCapacity = 16;
struct ShellDebugRect
{
    int16_t left, top, right, bottom;
};
extern ShellDebugRect gShellDebugRects[kShellDebugRectCapacity];
extern int32_t gShellDebugRectCount;
void Shell_DrawDebugRects();
void Shell_UnlockVideoMemory();
void Shell_ConvertPixels(const uint16_t* source, uint16_t* destination, int32_t count);
void Shell_DebugOutput(const char* text);
void Shell_ProfileStart();
int32_t Shell_ProfileStop();
void Shell_Nop();
