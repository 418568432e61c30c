// The engine alone, linked without any class above it: it must start, show the start level and end cleanly.
#include "POS/SYS.h"
#include "platform/host/Host.h"

int main()
{
    Host_Set(Host_CreateFromEnvironment());
    char cmdLine[] = "";
    return WinMain(nullptr, nullptr, cmdLine, 1 /* SW_SHOWNORMAL */);
}
