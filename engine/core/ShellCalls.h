// Calls of the shell into the movie player, the sprite renderers and the sound layer, kept behind one seam until
// those modules offer them. Each body is the least the shell needs; the seam counts what it saw, for tests.
#pragma once

#include <cstdint>

struct SYS_File_t;
struct ShellFileCallbacks
{
    SYS_File_t* (*open)(const char* name);
    void (*close)(SYS_File_t* file);
    int (*read)(SYS_File_t* file, void* buffer, uint32_t size);
    int (*wait)(SYS_File_t* file);
};

// The movie codec's file slots: the shell's own callbacks stored, then MOV_SetFileBackEnd (1) (reader thread).
void ShellCall_SetMovieFileCallbacks(const ShellFileCallbacks& callbacks);
void ShellCall_SelectMovieFileBackEnd(int backEnd);
// The movie player's picture-quality switch; the sprite renderers' semi-transparency switch (gSemiTransEnabled).
void ShellCall_SetMoviePictureQuality(int on);
void ShellCall_SetSpriteSemiTransparency(int on);
// The movie sound buffer: stopped, restarted looping; false when no movie sound exists.
bool ShellCall_StopMovieSound();
void ShellCall_RestartMovieSound();
// Sound_HasSequences, Sound_StopAll, Sound_ResumeAll.
bool ShellCall_SoundHasSequences();
void ShellCall_SoundStopAll();
void ShellCall_SoundResumeAll();

// What the seam saw, for tests.
struct ShellCallLog
{
    int fileBackEnd = -1;
    int pictureQuality = -1;
    int soundStops = 0;
    int soundResumes = 0;
};
extern ShellCallLog gShellCallLog;
