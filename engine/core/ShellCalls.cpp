// Bodies of the shell's calls into the sprite renderers, the sound layer and the movie player (through the
// front end's service table, empty when the player is not linked in).
#include "engine/core/ShellCalls.h"

#include "POS/SYS.h"
#include "PSXEmu/LIBGPU_compsprite.h"
#include "engine/services/FrontEndServices.h"
#include "engine/sound/Sound.h"

// Passes shell requests on to the sound and sprite layers, or through pointers in
// gFrontEndServices that are tested first, so a missing player turns the call into nothing. File
// access runs the other way: the player calls the adapters below, which cast its untyped handle
// and use the callbacks stored in gShellFiles. Those must therefore be stored before the adapters
// are registered.
ShellCallLog gShellCallLog;

namespace {

// The shell's file callbacks in the movie player's form.
ShellFileCallbacks gShellFiles = {};

void* ShellOpen(const char* name)
{
    return gShellFiles.open(name);
}
void ShellClose(void* file)
{
    gShellFiles.close(static_cast<SYS_File_t*>(file));
}
int32_t ShellRead(void* file, void* buffer, size_t size)
{
    return gShellFiles.read(static_cast<SYS_File_t*>(file), buffer, uint32_t(size));
}
int32_t ShellWait(void* file)
{
    return gShellFiles.wait(static_cast<SYS_File_t*>(file));
}
int32_t ShellSeek(void* file, long offset, int origin)
{
    // Seeking has no slot in ShellFileCallbacks and goes straight to SYS_FileSeek, so an open
    // callback must return a handle that function accepts. A non-zero result is folded into -1.
    return SYS_FileSeek(static_cast<SYS_File_t*>(file), offset, origin) == 0 ? 0 : -1;
}

} // namespace

void ShellCall_SetMovieFileCallbacks(const ShellFileCallbacks& callbacks)
{
    gShellFiles = callbacks;
    // The adapters call the stored pointers without a null test, so they are registered only when
    // all four are set.
    if (gFrontEndServices.setMovieFileFunctions && callbacks.open && callbacks.close && callbacks.read &&
        callbacks.wait) {
        gFrontEndServices.setMovieFileFunctions(ShellOpen, ShellClose, ShellRead, ShellWait, ShellSeek);
    }
}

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
    return Sound_HasSequences();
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
