// Application shell and system services of the Win32 layer.
#include "POS/SYS.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
