// Calls of the resource loader into other modules (text messages, display buffers, shell, sound, loading icon),
// kept behind one seam.
#pragma once

// The prompt frame: the message line(s) made, the display area filled black, messages pumped, the lines
// rendered into the current ordering table, DrawWait, the whole frame marked dirty, frame pacing reset so
// that it is drawn, then presented. line2 may be null.
void LoaderCall_ShowPromptFrame(const char* line1, const char* line2);
// The display area cleared again, DrawWait, marked dirty, pacing reset, presented; the message objects taken
// out of the object list and destroyed.
void LoaderCall_ClearPromptFrame();
// The shell's pump: ends the program on the quit message, reads the pads otherwise.
void LoaderCall_PumpMessages();
// Sound_HasSequences, Sound_StopAll, Sound_ResumeAll.
bool LoaderCall_SoundHasSequences();
void LoaderCall_SoundStopAll();
void LoaderCall_SoundResumeAll();
// LoadingIcon_Show.
void LoaderCall_ShowLoadingIcon();

// The loading icons shown so far, for tests.
int LoaderCall_LoadingIconCount();
