// Bodies of the shell's calls into the sprite renderers, the sound layer and the movie player (through the
// front end's service table, empty when the player is not linked in).
#include "engine/core/ShellCalls.h"

#include "PSXEmu/LIBGPU_compsprite.h"
#include "engine/services/FrontEndServices.h"
#include "engine/sound/Sound.h"

ShellCallLog gShellCallLog;

void ShellCall_SetMovieFileCallbacks(const ShellFileCallbacks&) {}

void ShellCall_SelectMovieFileBackEnd(int backEnd)
{
    gShellCallLog.fileBackEnd = backEnd;
    if (gFrontEndServices.selectMovieFileBackEnd) {
        gFrontEndServices.selectMovieFileBackEnd(backEnd);
    }
}

void ShellCall_SetMoviePictureQuality(int on)
{
    gShellCallLog.pictureQuality = on;
    if (gFrontEndServices.setMoviePictureQuality) {
        gFrontEndServices.setMoviePictureQuality(on);
    }
}

void ShellCall_SetSpriteSemiTransparency(int on)
{
    gSemiTransEnabled = on;
}

bool ShellCall_StopMovieSound()
{
    return gFrontEndServices.stopMovieSound && gFrontEndServices.stopMovieSound();
}

void ShellCall_RestartMovieSound()
{
    if (gFrontEndServices.restartMovieSound) {
        gFrontEndServices.restartMovieSound();
    }
}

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
