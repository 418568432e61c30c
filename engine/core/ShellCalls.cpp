// Bodies of the shell's calls into the sprite renderers, the sound layer and the movie player; the movie
// player comes later, so its calls only record what they were asked.
#include "engine/core/ShellCalls.h"

#include "PSXEmu/LIBGPU_compsprite.h"
#include "engine/sound/Sound.h"

ShellCallLog gShellCallLog;

void ShellCall_SetMovieFileCallbacks(const ShellFileCallbacks&) {}

void ShellCall_SelectMovieFileBackEnd(int backEnd)
{
    gShellCallLog.fileBackEnd = backEnd;
}

void ShellCall_SetMoviePictureQuality(int on)
{
    gShellCallLog.pictureQuality = on;
}

void ShellCall_SetSpriteSemiTransparency(int on)
{
    gSemiTransEnabled = on;
}

bool ShellCall_StopMovieSound()
{
    return false;
}

void ShellCall_RestartMovieSound() {}

bool ShellCall_SoundHasSequences()
{
    return gShellCallLog.hasSequences || Sound_HasSequences();
}

void ShellCall_SoundStopAll()
{
    ++gShellCallLog.soundStops;
    Sound_StopAll();
}

void ShellCall_SoundResumeAll()
{
    ++gShellCallLog.soundResumes;
    Sound_ResumeAll();
}
