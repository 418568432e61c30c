// Least behaviour behind the loader's seam: prompt texts and loading icons are remembered, nothing is drawn yet.
#include "engine/resources/ResourceLoaderCalls.h"

#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"

#include <string>

#include "engine/resources/ResourceLoader.h"

namespace {

int gPromptCount = 0;
std::string gPromptLines[2];
int gLoadingIcons = 0;

} // namespace

void LoaderCall_ShowPromptFrame(const char* line1, const char* line2)
{
    ++gPromptCount;
    gPromptLines[0] = line1 ? line1 : "";
    gPromptLines[1] = line2 ? line2 : "";
}

void LoaderCall_ClearPromptFrame() {}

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

int LoaderCall_PromptCount()
{
    return gPromptCount;
}

const char* LoaderCall_LastPromptLine(int line)
{
    return line >= 0 && line < 2 ? gPromptLines[line].c_str() : "";
}

int LoaderCall_LoadingIconCount()
{
    return gLoadingIcons;
}
