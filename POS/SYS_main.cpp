// Windows entry point: stores the shell's arguments and runs the program's main routine.
#include "POS/SYS.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd)
{
    gSysShell.instance = instance;
    gSysShell.prevInstance = prevInstance;
    gSysShell.cmdLine = cmdLine;
    gSysShell.showCmd = showCmd;
    // A failed run ends with the program's own status; otherwise with the message loop's.
    const int status = Shell_Main();
    return status != 0 ? status : gSysShell.exitCode;
}
