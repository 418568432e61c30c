// Program start-up and shell.
#include "engine/Shell.h"

#include "POS/SYS.h"

// Brings up the platform layer, opens the window, pumps messages and shuts down again, returning 0
// on both paths.
int Shell_Main()
{
    SYS_Init(0);
    KEY_ResumeChars();
    if (SYS_CreateWindow("KIV_WINCLASS", "Varnholt Kiv's Vessanth", 32, 64, 640, 480) != 0) {
        SYS_ErrorShow(1);
        SYS_Shutdown();
        return 0;
    }
    SYS_SetOutputDevice(SYS_GetWindow());
    SYS_PumpMessages();
    SYS_Shutdown();
    return 0;
}
