// Bodies of the engine's calls into modules that are linked in later: each does nothing until then.
#include "engine/core/EngineCalls.h"

#include "PSXEmu/LIBCD.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"
#include "engine/core/PtrArray.h"
#include "engine/core/Shell.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecord.h"
#include "platform/ErrorOutput.h"

#include <new>

#include <cstdio>

// Forwards the engine core's calls to the shell, resource loader, level archive, map records,
// collision lines and console library. Most bodies are a single call; the loader and start picture
// also manage ownership. EngineCall_LoadStartPicture and EngineCall_EndStartPicture form a pair
// that shares gStartCamera.
void EngineCall_PumpMessages()
{
    Shell_PumpMessages();
}

bool EngineCall_FastMode()
{
    return gShellState.fastMode != 0;
}

bool EngineCall_DebugKeys()
{
    return gShellState.debugKeys != 0;
}

void EngineCall_SetInGame(int16_t value)
{
    gInGame = value;
}

bool EngineCall_CreateResourceLoader()
{
    gResourceLoader = new (std::nothrow) ResourceLoader();
    if (gResourceLoader && (gResourceLoader->queue.capacity == 0 || gResourceLoader->chunks.capacity == 0)) {
        // A loader without its lists cannot queue anything: as good as none.
        if (gObjectList) {
            // Taken off the list before it is destroyed, so that no walk over gObjectList meets a
            // freed loader.
            gObjectList->Remove(gResourceLoader);
        }
        gResourceLoader->Destroy(1);
        gResourceLoader = nullptr;
    }
    return gResourceLoader != nullptr;
}

void EngineCall_LoaderWaitUntilIdle()
{
    if (gResourceLoader) {
        gResourceLoader->WaitUntilIdle(0);
    }
}

void EngineCall_LoaderCancelAll()
{
    if (gResourceLoader) {
        gResourceLoader->CancelAll();
    }
}

namespace {

// The camera record of the start picture: the chunks of "STP01C25.CAM", held until the picture is shown.
PtrArray* gStartCamera = nullptr;

} // namespace

// Leaves the archive open, so EngineCall_EndStartPicture must follow even when this returns null.
ResourceHandle EngineCall_LoadStartPicture()
{
    gLvlArchive.Open("\\ST.LVL;1");
    gStartCamera = new (std::nothrow) PtrArray(8);
    if (!gStartCamera) {
        return nullptr;
    }
    ResourceHeap_LoadFile("STP01C25.CAM", gStartCamera);
    // Adds a reference beside those held in gStartCamera, so the picture's handle does not depend
    // on the chunks that EngineCall_EndStartPicture releases.
    return ResourceHeap_Find(ResourceType_Make("Bits"), 125, 1, 0);
}

void EngineCall_EndStartPicture()
{
    // Closed before the null test, because the archive is open even when the chunk list could not
    // be allocated.
    gLvlArchive.Close();
    if (!gStartCamera) {
        return;
    }
    for (int16_t i = 0; i < gStartCamera->count; ++i) {
        ResourceHeap_Release(static_cast<ResourceHandle>(gStartCamera->items[i]));
    }
    delete gStartCamera;
    gStartCamera = nullptr;
}

void EngineCall_MapRecordSetState(int32_t recordId, int16_t state, int16_t created, int16_t done)
{
    MapRecord_SetState(MapRecordId(recordId), state, created, done);
}

void EngineCall_FreeCollisionLines()
{
    // Deleting null does nothing, and the pointer is cleared afterwards, so repeated calls are
    // harmless.
    delete gCollisionLines;
    gCollisionLines = nullptr;
}

void EngineCall_SysReset()
{
    SysReset();
}
void EngineCall_SysStop()
{
    SysStop();
}
void EngineCall_CdStartup()
{
    CdStartup();
}
void EngineCall_CdSetOption(int32_t option)
{
    CdSetOption(option);
}
// The last two arguments are accepted but not passed on.
void EngineCall_CdSendCommand(int32_t command, int32_t, int32_t)
{
    CdSendCommand(command);
}
void EngineCall_DrawWait()
{
    DrawWait();
}
void EngineCall_VSync()
{
    VSync(0);
}
void EngineCall_GpuReset(int32_t mode)
{
    GpuReset(mode);
}
void EngineCall_FillFrameBlack()
{
    FillImage(VramRect{0, 0, 640, 240}, 0, 0, 0);
}

void EngineCall_ReportFatal(const char* text)
{
    // The text is an argument and not the format, so a percent sign in it prints as it stands.
    ErrorOutput_Printf("%s\n", text);
}
