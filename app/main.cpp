// Process entry: picks the host, joins the arguments into one command line and hands over to WinMain.
#include "POS/SYS.h"
#include "POS/TMR.h"
#include "app/RunRecorder.h"
#include "engine/world/MapManager.h"
#include "game/GameInstall.h"
#include "platform/ErrorOutput.h"
#include "platform/host/Host.h"
#include "platform/host/headless.h"

#include <cstdio>
#include <string>

namespace {

constexpr int32_t kHeadlessDiscPrompts = 3;

} // namespace

int main(int argc, char** argv)
{
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            cmdLine += ' ';
        }
        cmdLine += argv[i];
    }
    std::string error;
    if (!RunRecorder_InstallFromEnvironment(&error)) {
        ErrorOutput_Printf("%s\n", error.c_str());
        return 2;
    }
    Game_Install();
    Host_Set(Host_CreateFromEnvironment());
    if (auto* headless = dynamic_cast<HeadlessHost*>(Host_Get())) {
        // Nobody can put a disc in on a headless run: a missing level archive ends it after a few prompts.
        MapManager_SetDiscPromptLimit(kHeadlessDiscPrompts);
        // Script times count the frames the game counts, the digest's "shown", not a movie's frames.
        headless->SetScriptFrameClock([] { return uint64_t(TMR_GetFrameCount()); });
    }
    return WinMain(nullptr, nullptr, cmdLine.data(), 1 /* SW_SHOWNORMAL */);
}
