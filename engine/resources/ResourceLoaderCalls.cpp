// The loader's calls into the display, the shell, sound and the loading icon.
#include "engine/resources/ResourceLoaderCalls.h"

#include "POS/VGA.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/Font.h"
#include "engine/core/GameObject.h"
#include "engine/world/MapManager.h"
#include "engine/core/PtrArray.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/core/Shell.h"
#include "engine/sound/Sound.h"
#include "engine/render/TextMessage.h"

#include <new>

namespace {

TextMessage* gPromptLines[2] = {};
int gLoadingIcons = 0;

void FillPromptArea()
{
    FillImage(VramRect{0, 0, 640, 240}, 0, 0, 0);
}

void PresentPromptFrame()
{
    DrawWait();
    VGA_MarkDirty(0, 0, 640, 240);
    Shell_ResetFramePacing();
    if (gDisplayBuffers.CurrentOrderTable()) {
        gDisplayBuffers.Present();
    }
}

} // namespace

void LoaderCall_ShowPromptFrame(const char* line1, const char* line2)
{
    // The messages draw with font 1, which the front-end menu loads when it is first made; a prompt that comes
    // before any menu loads it itself, from the start level's resident 'Font' resource.
    if (gFontSheet1.rect.width == 0) {
        gFontSheet1.Load(1);
    }
    gPromptLines[0] = new (std::nothrow) TextMessage(line1, 1, 0);
    if (line2) {
        gPromptLines[1] = new (std::nothrow) TextMessage(line2, 1, 0);
        if (gPromptLines[1]) {
            gPromptLines[1]->SetYOffset(0, 30);
        }
    }
    FillPromptArea();
    Shell_PumpMessages();
    if (uint32_t* ot = gDisplayBuffers.CurrentOrderTable()) {
        for (TextMessage* message : gPromptLines) {
            if (message) {
                message->Render(ot);
            }
        }
    }
    PresentPromptFrame();
}

void LoaderCall_ClearPromptFrame()
{
    FillPromptArea();
    PresentPromptFrame();
    for (TextMessage*& message : gPromptLines) {
        if (message) {
            if (gObjectList) {
                gObjectList->Remove(message);
            }
            message->Destroy(1);
            message = nullptr;
        }
    }
}

void LoaderCall_PumpMessages()
{
    Shell_PumpMessages();
}

bool LoaderCall_SoundHasSequences()
{
    return Sound_HasSequences();
}

void LoaderCall_SoundStopAll()
{
    Sound_StopAll();
}

void LoaderCall_SoundResumeAll()
{
    Sound_ResumeAll();
}

void LoaderCall_ShowLoadingIcon()
{
    ++gLoadingIcons;
    gLoadingIconShown = 1;
    LoadingIcon_Show();
}

int LoaderCall_LoadingIconCount()
{
    return gLoadingIcons;
}
