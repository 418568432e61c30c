// Windows entry point: stores the shell's arguments and runs the program's main routine.
#include "POS/SYS.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd)
{
    gSysShell.instance = instance;
    gSysShell.prevInstance = prevInstance;
    gSysShell.cmdLine = cmdLine;
    gSysShell.showCmd = showCmd;
    Shell_Main();
    return gSysShell.exitCode;
}
