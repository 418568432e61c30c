// Application shell and system services of the Win32 layer.
#pragma once

#include "platform/winapi_base.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd);
