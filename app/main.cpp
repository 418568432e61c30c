// Process entry: picks the host, joins the arguments into one command line and hands over to WinMain.
#include "POS/SYS.h"
#include "app/RunRecorder.h"
#include "game/GameInstall.h"
#include "platform/host/Host.h"

#include <cstdio>
#include <string>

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
        std::fprintf(stderr, "kiv2: %s\n", error.c_str());
        return 2;
    }
    Game_Install();
    Host_Set(Host_CreateFromEnvironment());
    return WinMain(nullptr, nullptr, cmdLine.data(), 1 /* SW_SHOWNORMAL */);
}
