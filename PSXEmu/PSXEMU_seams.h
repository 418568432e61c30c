// Seams from the console-library emulation to other modules: error stack, boxes, sound tick and frame counter
// forward to theirs; presentation and the shell's fast option wait for the display module.
#pragma once

#include <cstdint>

// Error stack of the system services: source file, line, code, text.
void PsxSeam_ErrorPush(const char* source, int32_t line, int32_t code, const char* text);
// Message box with an OK button titled "source : line".
int PsxSeam_ErrorBox(const char* source, int32_t line, const char* text);
// The newest pushed error text and the count pushed so far (tests look at what a failure reported).
const char* PsxSeam_LastError();
int PsxSeam_ErrorCount();
const char* PsxSeam_LastBox();

// The sound library's sequencer tick.
void PsxSeam_SndTick();
int PsxSeam_SndTickCount();
// Milliseconds from now until the tick's next pass is due (0: due now).
uint32_t PsxSeam_SndTickDueIn(uint32_t now);

// Frame counter of the timer module.
void PsxSeam_CountFrame();

// Presentation of the display module: copy of a rectangle of the video memory to the screen.
void PsxSeam_CopyToFrontRect(int left, int top, int right, int bottom, int mode);
void PsxSeam_CopyToFrontMode(int left, int top, int right, int bottom, int mode);
bool PsxSeam_IsFullScreen();
void PsxSeam_PresentDirty(int left, int top, int width, int height);
void PsxSeam_ClearDirty();
int PsxSeam_FrontWidth();
int PsxSeam_PresentCount();

// Screen shake and flash collectors of the display module.
extern int32_t gPsxSeamShakeX;
extern int32_t gPsxSeamShakeY;
extern uint32_t gPsxSeamFlashRGB[3];

// The shell's fast-fill option ("-qvfast").
extern int32_t gPsxSeamFastFills;
