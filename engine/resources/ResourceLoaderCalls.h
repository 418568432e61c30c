// Calls of the resource loader into modules that arrive later (text messages, display buffers, sound, loading
// icon), kept behind one seam. Each body is the least the loader needs until its module exists.
#pragma once

// The prompt frame: black display area, the message line(s) drawn, DrawWait, the whole frame marked dirty,
// frame pacing reset so that it is drawn, then presented. line2 may be null.
void LoaderCall_ShowPromptFrame(const char* line1, const char* line2);
// The display area cleared again, marked dirty, pacing reset, presented; the message objects destroyed.
void LoaderCall_ClearPromptFrame();
// Sound_HasSequences, Sound_StopAll, Sound_ResumeAll.
bool LoaderCall_SoundHasSequences();
void LoaderCall_SoundStopAll();
void LoaderCall_SoundResumeAll();
// LoadingIcon_Show.
void LoaderCall_ShowLoadingIcon();

// What the seam saw, for tests: the prompts shown (and their lines) and the loading icons shown.
int LoaderCall_PromptCount();
const char* LoaderCall_LastPromptLine(int line);
int LoaderCall_LoadingIconCount();
