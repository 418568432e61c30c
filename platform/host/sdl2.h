// The SDL2 host: a scaled window with a streaming texture, keyboard and game pad, audio callback, message boxes.
#pragma once

class Host;

// Null when SDL's video cannot start (no display) or no window can be made. The host lives until the process
// ends. KIV_FRAMES and KIV_SHOT work as on the headless host; the shot is read back from the presented picture.
Host* Host_CreateSdl2();
// Writes the picture last presented by the SDL host as a BMP now; false without an SDL host or a shown frame.
bool Host_Sdl2WriteShot(const char* path);
