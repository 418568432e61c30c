// Program start-up and shell: platform set-up, the window, options, display check, then the engine.
#pragma once

// Not yet built whole: sets up the platform layer and the window, then shuts down.
int Shell_Main();
